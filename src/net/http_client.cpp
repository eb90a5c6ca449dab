/*
 * Carries out one HTTP/1.1 exchange per call on a fresh TCP stream and hands back the status, the
 * body as text and both ends' addresses. The request is serialised in one piece, the answer is
 * collected whole under a time and a size limit, and only then is it parsed: head split from body,
 * status read, chunked coding undone. Failures on the way come back as an Io error with a text,
 * and nothing is kept between calls.
 */
#include "net/http_client.hpp"

#include <algorithm>
#include <array>

#include "core/number_text.hpp"
#include "core/text.hpp"
#include "net/natpmp.hpp"

namespace gw::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view HEAD_END = "\r\n\r\n";

// The range from tab to carriage return includes the line feed, so words are also split at line
// ends.
bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The second word of the head, split at ASCII white space.
std::optional<std::string_view> second_word(std::string_view head) {
    std::size_t at = 0;
    for (int word = 0;; ++word) {
        while (at < head.size() && ascii_space(head[at])) ++at;
        // Reached when the head has fewer than two words. For "HTTP/1.1 200 OK", word 0 ends at
        // offset 8 and word 1 is "200", from offset 9.
        if (at == head.size()) return std::nullopt;
        const std::size_t start = at;
        while (at < head.size() && !ascii_space(head[at])) ++at;
        if (word == 1) return head.substr(start, at - start);
    }
}

}  // namespace

std::optional<std::uint32_t> UpnpError::soap_code() const {
    if (const auto* soap = std::get_if<Soap>(&value_)) return soap->code;
    return std::nullopt;
}

std::string UpnpError::to_string() const {
    if (std::holds_alternative<NoGateway>(value_)) return "NoGateway";
    if (std::holds_alternative<NoService>(value_)) return "NoService";
    if (const auto* io = std::get_if<Io>(&value_)) return "Io(" + quoted_error_text(io->text) + ")";
    // The tests above must cover every other alternative, since std::get throws when the value is
    // not a Soap.
    const auto& soap = std::get<Soap>(value_);
    return "Soap(" + std::to_string(soap.code) + ", " + quoted_error_text(soap.description) + ")";
}

// The scheme must match in lower case. After it, "router/desc.xml" gives the host "router:80" and
// the path "/desc.xml", while "router:5000" keeps its port and gets the path "/".
std::optional<HttpUrl> parse_http_url(std::string_view url) {
    constexpr std::string_view SCHEME = "http://";
    if (!url.starts_with(SCHEME)) return std::nullopt;
    const std::string_view rest = url.substr(SCHEME.size());
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    HttpUrl out;
    out.host_port = std::string(authority);
    if (authority.find(':') == std::string_view::npos) out.host_port += ":80";
    out.path = slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
    return out;
}

std::string http_request_bytes(std::string_view host_port, std::string_view method, std::string_view path,
                               const HttpHeaders& headers, std::span<const std::uint8_t> body) {
    std::string out;
    out.reserve(128 + body.size());
    out.append(method).append(" ").append(path).append(" HTTP/1.1\r\n");
    out.append("Host: ").append(host_port).append("\r\n");
    // Asking the peer to close matters to http_request, which does not look at the answer's length
    // and reads until the stream ends or a limit is hit.
    out.append("Connection: close\r\n");
    out.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
    for (const auto& [name, value] : headers) out.append(name).append(": ").append(value).append("\r\n");
    out.append("\r\n");
    out.append(reinterpret_cast<const char*>(body.data()), body.size());
    return out;
}

// A status such as 500 is still a value here, not an error; judging it is left to the caller.
std::expected<std::pair<std::uint32_t, std::string>, UpnpError> read_http_answer(std::span<const std::uint8_t> answer) {
    const std::string_view raw(reinterpret_cast<const char*>(answer.data()), answer.size());
    // CR and LF are never part of an invalid sequence, so the first head end
    // of the bytes is the first of the text too.
    const std::size_t end = raw.find(HEAD_END);
    if (end == std::string_view::npos) return std::unexpected(UpnpError::Io{"no HTTP header end"});
    const std::string head = utf8_lossy(raw.substr(0, end));
    const std::optional<std::string_view> word = second_word(head);
    // A missing word is turned into a number error, so that it and an unreadable number share the
    // one failure below.
    const auto status = word ? parse_u32(*word) : std::unexpected(NumberError{NumberError::Kind::Empty});
    if (!status) return std::unexpected(UpnpError::Io{"no HTTP status"});
    const std::string_view body = raw.substr(end + HEAD_END.size());
    const std::optional<std::string> coding = header_value(head, "transfer-encoding");
    // Chunk sizes count raw bytes, so the chunks are joined before the text is repaired: a
    // replacement character could change the lengths, and a character split between two chunks
    // would be lost.
    if (coding && is_chunked(*coding)) return std::pair{*status, utf8_lossy(dechunk(body))};
    return std::pair{*status, utf8_lossy(body)};
}

std::expected<HttpResponse, UpnpError> http_request(std::string_view host_port, std::string_view method,
                                                    std::string_view path, const HttpHeaders& headers,
                                                    std::span<const std::uint8_t> body) {
    auto addresses = platform::resolve_host_port(host_port);
    if (!addresses) return std::unexpected(UpnpError::Io{addresses.error()});
    if (addresses->empty()) return std::unexpected(UpnpError::Io{"no address for " + std::string(host_port)});
    // Only the first address is tried; the stream closes on every path out.
    const platform::SocketAddress peer = addresses->front();
    auto stream = platform::TcpStream::connect(peer, HTTP_CONNECT_TIMEOUT);
    if (!stream) return std::unexpected(UpnpError::Io{stream.error().text});
    (void)stream->set_read_timeout(HTTP_READ_TIMEOUT_MS);
    (void)stream->set_write_timeout(HTTP_WRITE_TIMEOUT_MS);
    // Taken while the stream is open, because the response reports it; a failure here ends the
    // call before anything is sent.
    const auto local = stream->local_addr();
    if (!local) return std::unexpected(UpnpError::Io{local.error().text});
    const std::string request = http_request_bytes(host_port, method, path, headers, body);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.data());
    if (auto written = stream->write_all({bytes, request.size()}); !written)
        return std::unexpected(UpnpError::Io{written.error().text});

    std::vector<std::uint8_t> answer;
    std::array<std::uint8_t, 16384> buffer{};
    // One deadline covers the whole answer. With the per-read timeout alone, a peer sending a byte
    // now and then could hold the call far longer.
    const auto deadline = Clock::now() + HTTP_ANSWER_TIME_LIMIT;
    while (answer.size() < HTTP_ANSWER_LIMIT) {
        // The cast drops fractions, so less than a millisecond left counts as zero and ends the
        // loop.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        const auto wait = std::min(left, std::chrono::milliseconds(HTTP_READ_TIMEOUT_MS));
        // The last read is cut to the space left, so the answer never exceeds the limit.
        const std::size_t room = std::min(buffer.size(), HTTP_ANSWER_LIMIT - answer.size());
        const auto got = stream->read_some(std::span(buffer).first(room), wait);
        // A failed or timed-out read ends the answer with what arrived.
        if (!got || *got == 0) break;
        answer.insert(answer.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    // An answer cut short still succeeds if its head arrived complete with a readable status; the
    // body is then whatever came.
    auto read = read_http_answer(answer);
    if (!read) return std::unexpected(read.error());
    return HttpResponse{std::move(read->second), read->first, *local, peer};
}

std::optional<std::string> header_value(std::string_view head, std::string_view name) {
    std::size_t at = 0;
    while (at <= head.size()) {
        const std::size_t lf = head.find('\n', at);
        std::string_view line = head.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
        // Without a further line feed the position moves past the end, which stops the loop. A
        // head ending in a line feed gives one last empty line, skipped for want of a colon.
        at = lf == std::string_view::npos ? head.size() + 1 : lf + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // The first line with a matching name wins; later duplicates are not seen.
        if (equal_ignoring_ascii_case(trim_white_space(line.substr(0, colon)), name))
            return std::string(trim_white_space(line.substr(colon + 1)));
    }
    return std::nullopt;
}

bool is_chunked(std::string_view transfer_encoding) {
    // Only the single word matches; a list such as "gzip, chunked" does not, and its body is left
    // as it came.
    return transfer_encoding.size() == 7 && equal_ignoring_ascii_case(transfer_encoding, "chunked");
}

std::string dechunk(std::string_view chunked) {
    // The chunks' bytes never outnumber the text's, so one allocation does.
    std::string out;
    out.reserve(chunked.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t line_end = chunked.find("\r\n", at);
        if (line_end == std::string_view::npos) break;
        std::string_view size_line = chunked.substr(at, line_end - at);
        // Anything after a semicolon is a chunk extension and is dropped; without one the whole
        // line is kept.
        size_line = size_line.substr(0, size_line.find(';'));
        const auto size = parse_u64_radix(trim_white_space(size_line), 16);
        // The zero chunk ends the body, and trailers after it are ignored. An unreadable size ends
        // it too, keeping the chunks already joined.
        if (!size || *size == 0) break;
        at = line_end + 2;
        // Compared with what remains, never added to the position.
        if (*size > chunked.size() - at) break;
        // For "4\r\nWiki\r\n0\r\n\r\n" the data starts at 3, four bytes are taken, and the line
        // break at 7 is skipped so the next size is read at 9. A chunk longer than the remaining
        // text never gets here, not even in part.
        out.append(chunked.substr(at, static_cast<std::size_t>(*size)));
        at += static_cast<std::size_t>(*size);
        if (chunked.substr(at).starts_with("\r\n")) at += 2;
    }
    return out;
}

}  // namespace gw::net

// The small blocking HTTP/1.1 client of the UPnP code: one request per TCP
// connection with "Connection: close", the answer read to the end of the
// stream. Also the URL splitter, the header lookup (SSDP answers use it too)
// and the decoder of chunked transfer coding. No redirects, retries, proxies,
// authentication or TLS. Nothing outlives a call.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/socket.hpp"

namespace gw::net {

// The error of the UPnP client, its HTTP exchanges included.
class UpnpError {
public:
    struct NoGateway {
        bool operator==(const NoGateway&) const = default;
    };
    struct NoService {
        bool operator==(const NoService&) const = default;
    };
    struct Io {
        std::string text;
        bool operator==(const Io&) const = default;
    };
    struct Soap {
        std::uint32_t code = 0;
        std::string description;
        bool operator==(const Soap&) const = default;
    };

    UpnpError(NoGateway v) : value_(v) {}
    UpnpError(NoService v) : value_(v) {}
    UpnpError(Io v) : value_(std::move(v)) {}
    UpnpError(Soap v) : value_(std::move(v)) {}

    const std::variant<NoGateway, NoService, Io, Soap>& value() const { return value_; }
    // The SOAP fault code; none for any other error.
    std::optional<std::uint32_t> soap_code() const;
    // "NoGateway", "NoService", Io("…") or Soap(718, "…"), texts quoted with
    // backslash and quote escaped.
    std::string to_string() const;
    bool operator==(const UpnpError&) const = default;

private:
    std::variant<NoGateway, NoService, Io, Soap> value_;
};

inline constexpr std::chrono::milliseconds HTTP_CONNECT_TIMEOUT{2000};
inline constexpr std::uint32_t HTTP_READ_TIMEOUT_MS = 3000;
inline constexpr std::uint32_t HTTP_WRITE_TIMEOUT_MS = 3000;
// A device that keeps sending would otherwise hold the caller and its memory
// without bound: an answer is read for at most this long and this much, and
// what arrived by then is the answer.
inline constexpr std::chrono::milliseconds HTTP_ANSWER_TIME_LIMIT{10000};
inline constexpr std::size_t HTTP_ANSWER_LIMIT = 256 * 1024;

struct HttpUrl {
    // The authority, with ":80" appended when it holds no ":".
    std::string host_port;
    // From the first "/" after the authority, query included; "/" when there is none.
    std::string path;
    bool operator==(const HttpUrl&) const = default;
};

// Only "http://" exactly (lower case); none for any other scheme.
std::optional<HttpUrl> parse_http_url(std::string_view url);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    // After the head, chunked coding undone when the answer declares it.
    std::string body;
    std::uint32_t status = 0;
    // This end of the connection, and the peer it was made to.
    platform::SocketAddress local_addr;
    platform::SocketAddress peer_addr;
};

// The request as it goes on the wire: request line, Host, "Connection:
// close", Content-Length (always), the caller's headers in order, the empty
// line and the body.
std::string http_request_bytes(std::string_view host_port, std::string_view method, std::string_view path,
                               const HttpHeaders& headers, std::span<const std::uint8_t> body);

// The status and body of a whole answer as it arrived: "no HTTP header end",
// "no HTTP status". Chunks are undone on the bytes, before the body becomes
// text (invalid UTF-8 replaced), so a character split between two chunks
// comes out whole.
std::expected<std::pair<std::uint32_t, std::string>, UpnpError> read_http_answer(std::span<const std::uint8_t> answer);

// One exchange with the first address `host_port` resolves to: 2 s to
// connect, 3 s for each read and write, the answer read until the peer
// closes, a read fails or times out, or the limits above are reached.
std::expected<HttpResponse, UpnpError> http_request(std::string_view host_port, std::string_view method,
                                                    std::string_view path, const HttpHeaders& headers,
                                                    std::span<const std::uint8_t> body);

// The trimmed value of the first line "name: value" whose name matches
// ignoring ASCII case; lines split at LF, a trailing CR dropped, only the
// first ":" divides.
std::optional<std::string> header_value(std::string_view head, std::string_view name);

// Exactly "chunked", ignoring ASCII case (no lists).
bool is_chunked(std::string_view transfer_encoding);

// The chunks' bytes up to a size-0 chunk, a bad size line, or a chunk longer
// than what remains (which is left out). Never fails.
std::string dechunk(std::string_view chunked);

}  // namespace gw::net

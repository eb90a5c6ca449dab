/*
 * Runs each request to the lobby service as a curl process on a detached worker and feeds the
 * outcome back to the session through a channel. The steps `host`, `list` and `lookup_code` poll
 * that channel: while it is empty they return, and once an outcome is there they apply it and may
 * start the next request. Each state holds at most one pending request, and its owner must keep
 * calling the step for anything to progress. `run_request` turns curl's output into a status and a
 * body, and the steps decide what these mean.
 */
#include "net/lobby_service.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/json.hpp"
#include "core/text.hpp"
#include "net/join_code.hpp"
#include "platform/process.hpp"
#include "platform/thread.hpp"

namespace gw::net {
namespace {

// Counted from the step that reads the reply, not from when the request was sent.
constexpr std::uint64_t CODE_LIFETIME_MS = 120000;
constexpr std::uint64_t LIST_SPACING_MS = 5000;
// Handed to curl as its `--max-time`, which bounds how long a worker waits for the transfer.
constexpr std::uint32_t REQUEST_SECONDS = 8;

std::string_view without_trailing_slashes(std::string_view base) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return base;
}

// `max - b` cannot wrap, so the test is exact; a sum that would overflow becomes the largest time
// instead of an early one.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The host of an http URL when it is the loopback host, so that a test
// service on this machine may go without TLS.
bool loopback_http(std::string_view url) {
    constexpr std::string_view SCHEME = "http://";
    if (!url.starts_with(SCHEME)) return false;
    std::string_view authority = url.substr(SCHEME.size());
    // Cuts off path, query and fragment; without any of them `find_first_of` gives npos and the
    // whole text stays.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const std::size_t colon = authority.rfind(':');
    // A last colon with a "]" after it lies inside an IPv6 literal and is no port separator:
    // "[::1]" stays whole, while "[::1]:8080" is split after the bracket.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.find_first_not_of("0123456789") != std::string_view::npos) return false;
        authority = authority.substr(0, colon);
    }
    return authority == "127.0.0.1" || authority == "[::1]" || authority == "localhost";
}

// A request's outcome as the steps read it: the reply when one came.
std::optional<LobbyOutcome> take_outcome(std::optional<PendingRequest>& pending) {
    auto received = pending->try_receive();
    if (std::holds_alternative<platform::ChannelEmpty>(received)) return std::nullopt;
    pending.reset();
    if (auto* outcome = std::get_if<LobbyOutcome>(&received)) return std::move(*outcome);
    // The worker went without a word (it cannot, but a closed channel must not wait forever).
    return LobbyOutcome(std::unexpected(std::string("the request ended without an outcome")));
}

// The pointer leads into `outcome`, so the caller must keep that object alive while using the
// reply.
const LobbyReply* ok_reply(const LobbyOutcome& outcome) {
    return outcome && outcome->status == 200 ? &*outcome : nullptr;
}

std::string quoted_for_message(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

CodeLookupState CodeLookupState::new_lookup(std::string base_url, std::string code) {
    CodeLookupState state;
    state.base_url = std::move(base_url);
    state.code = std::move(code);
    return state;
}

std::string lobby_version_text() { return fmt::format("{}.{}", 8, 1); }

std::string lobby_host_url(std::string_view base) { return std::string(without_trailing_slashes(base)) + "/v1/host"; }

// Every byte outside the unreserved URL characters is percent-encoded, so a version cannot add
// parameters of its own: "8.1" stays as it is and "8 1" becomes "8%201". The cast to unsigned char
// keeps bytes above 127 at two hex digits.
std::string lobby_list_url(std::string_view base, std::string_view version) {
    std::string url = std::string(without_trailing_slashes(base)) + "/v1/lobbies?version=";
    for (const char c : version) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) url += c;
        else url += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
    return url;
}

// The code goes into the path unencoded; `lookup_code` checks it with `is_short_code` before
// calling this.
std::string lobby_code_url(std::string_view base, std::string_view code) {
    return std::string(without_trailing_slashes(base)) + "/v1/code/" + std::string(code);
}

// Doubled braces are literal braces to fmt. The text members have no quotes in the format because
// `json_quote` supplies them, and the arguments must stay in the order of the member names.
std::string lobby_publish_body(const LobbyListing& listing, const std::optional<std::string>& code) {
    return fmt::format(R"({{"version":{},"name":{},"map":{},"scenario":{},"players":{},"max":{},"public":{},)"
                       R"("lan":{},"port":{},"code":{}}})",
                       json_quote(listing.version), json_quote(listing.name), listing.map, listing.scenario,
                       listing.players, listing.max, listing.is_public ? "true" : "false", json_quote(listing.lan),
                       listing.port, code ? json_quote(*code) : std::string("null"));
}

bool lobby_url_allowed(std::string_view url) { return url.starts_with("https://") || loopback_http(url); }

// The `-w` format makes curl print a line break and the status after the body, which `run_request`
// relies on to separate the two. No option makes curl fail on an HTTP error, so a 404 arrives as
// an ordinary reply.
std::vector<std::string> lobby_curl_arguments(const LobbyRequest& request) {
    // "-q" first: the user's own curl configuration must not change the request.
    std::vector<std::string> args = {"-q", "-sS", "--max-time", std::to_string(request.max_time_secs),
                                     "-H", "User-Agent: GlasswingPort-lobby", "-H", "Accept: application/json",
                                     "-w", "\n%{http_code}", "-X", request.method, "-o", "-"};
    if (request.body) {
        // The body must directly follow `--data-binary` as its value. curl reads a value starting
        // with "@" as a file name; the publish body starts with "{" and is sent as it is.
        for (const char* a : {"-H", "Content-Type: application/json", "--data-binary"}) args.emplace_back(a);
        args.push_back(*request.body);
    }
    const bool plain_allowed = loopback_http(request.url) ||
                               (request.url.starts_with("https://") && loopback_http("http://" + request.url.substr(8)));
    for (const char* a : {"--proto", plain_allowed ? "=http,https" : "=https", "--proto-redir", "=https",
                          "--max-filesize"}) {
        args.emplace_back(a);
    }
    args.push_back(std::to_string(LOBBY_BODY_LIMIT));
    args.emplace_back("--url");
    args.push_back(request.url);
    return args;
}

// The error side means that no usable answer came: a refused address, curl missing or failing, or
// output without a status. Any HTTP status, 500 included, is a reply for the caller to judge.
LobbyOutcome LobbyService::run_request(const LobbyRequest& request) const {
    if (!lobby_url_allowed(request.url)) return std::unexpected("not an https address: " + request.url);
    const auto program = platform::find_program(curl_.string());
    if (!program) return std::unexpected(std::string("couldn't run curl: ") + std::strerror(ENOENT));
    platform::ChildSpec spec;
    spec.program = *program;
    spec.args = lobby_curl_arguments(request);
    spec.capture_errors = true;
    // The 16 bytes beyond the body limit leave room for the line break and the status digits after
    // a body of full size.
    const auto run = platform::run_child_capture(spec, LOBBY_BODY_LIMIT + 16);
    if (!run) return std::unexpected("couldn't run curl: " + run.error().io.text);
    if (run->signal || run->exit_code != 0) {
        const std::string how = run->signal ? fmt::format("signal: {}", *run->signal)
                                            : fmt::format("exit code: {}", run->exit_code);
        return std::unexpected(fmt::format("curl failed ({}): {}", how, trim_white_space(utf8_lossy(run->error))));
    }
    const std::string output = utf8_lossy(run->output);
    // The last line break is the one `-w` added, so line breaks in the body do no harm:
    // "{\n}\n200" gives the body "{\n}" and status 200. An empty body leaves the break at position
    // 0.
    const std::size_t line_end = output.rfind('\n');
    if (line_end == std::string::npos) return std::unexpected(std::string("curl printed nothing"));
    const std::string_view tail = trim_white_space(std::string_view(output).substr(line_end + 1));
    const auto status = parse_decimal(tail, 5, 65535, true);
    if (!status) return std::unexpected("curl printed no status: " + quoted_for_message(tail));
    return LobbyReply{output.substr(0, line_end), static_cast<std::uint16_t>(*status)};
}

PendingRequest LobbyService::start_request(LobbyRequest request) const {
    auto [sender, receiver] = platform::make_channel<LobbyOutcome>();
    // The worker owns copies of all it uses, so it may outlive the service and the state.
    const bool started = platform::spawn_detached(
        "gw-cloud", [service = *this, request = std::move(request), out = std::move(sender)]() mutable {
            out.send(service.run_request(request));
        });
    if (!started) fatal_error("spawn the cloud request thread", "the system could not start a thread");
    // A structured binding is not moved implicitly on return, so the move has to be written out.
    return std::move(receiver);
}

// One step of publishing. The reply is read before the next listing goes out, so a code that has
// just arrived is already part of the next body. While a request is in flight the listing stays
// where it is, and `set_listing` may replace it; only the newest one is then sent.
void LobbyService::host(LobbyHostState& state, std::uint64_t now_ms) const {
    if (state.withdrawn) return;
    if (state.pending) {
        const auto outcome = take_outcome(state.pending);
        if (!outcome) return;
        if (const LobbyReply* reply = ok_reply(*outcome)) {
            // A failed request or an unusable body leaves the earlier code and its expiry
            // untouched.
            if (auto code = decode_publish_reply(reply->body)) {
                state.code = std::move(*code);
                state.code_expires_ms = saturating_add(now_ms, CODE_LIFETIME_MS);
            }
        }
    }
    if (!state.listing) return;
    LobbyRequest request{lobby_host_url(state.base_url), lobby_publish_body(*state.listing, state.code), "POST",
                         REQUEST_SECONDS};
    state.pending = start_request(std::move(request));
    // Cleared as soon as the request has started, not when it succeeds: a failed publish is not
    // repeated until `set_listing` supplies another listing.
    state.listing.reset();
}

void LobbyService::withdraw(LobbyHostState& state) const {
    if (state.withdrawn) return;
    state.withdrawn = true;
    // Dropping the receiver only discards the outcome; a publish already running on its worker
    // still goes to its end.
    state.pending.reset();
    // Nobody waits for the answer, and a withdraw that cannot start is let go.
    platform::spawn_detached("gw-cloud-leave",
                             [service = *this, request = LobbyRequest{lobby_host_url(state.base_url), std::nullopt,
                                                                      "DELETE", REQUEST_SECONDS}] {
                                 (void)service.run_request(request);
                             });
}

void LobbyService::list(LobbyListState& state, std::uint64_t now_ms) const {
    if (state.pending) {
        const auto outcome = take_outcome(state.pending);
        if (!outcome) return;
        if (const LobbyReply* reply = ok_reply(*outcome)) {
            // Only a list that decodes replaces the entries, so a failed refresh keeps the old
            // ones on show, while a valid empty list clears them.
            if (auto entries = decode_lobby_list(reply->body)) state.entries = std::move(*entries);
        }
    }
    // The spacing runs from the start of a request, and none starts while another is pending.
    // After a request at 1000, a reply read at 1300 leaves the next one for 6000; a reply read at
    // 7000 is followed by a new request in the same step.
    if (now_ms < state.next_request_ms) return;
    state.next_request_ms = saturating_add(now_ms, LIST_SPACING_MS);
    state.pending = start_request({lobby_list_url(state.base_url, state.version), std::nullopt, "GET", REQUEST_SECONDS});
}

// Takes at least two calls for a valid code: one starts the request, a later one reads its
// outcome. Once `outcome` is set it is final and further calls return at once, so a new attempt
// needs a new state.
void LobbyService::lookup_code(CodeLookupState& state) const {
    if (state.outcome) return;
    // The code becomes part of the request's path: anything but a short code
    // is refused unasked, so no other path of the service can be reached.
    if (!is_short_code(state.code)) {
        state.outcome = std::unexpected(CodeLookupError::CodeUnknown);
        return;
    }
    if (!state.pending) {
        state.pending = start_request({lobby_code_url(state.base_url, state.code), std::nullopt, "GET", REQUEST_SECONDS});
        return;
    }
    const auto outcome = take_outcome(state.pending);
    if (!outcome) return;
    // The missing reply is tested first because `value()` throws without one. After this branch
    // the status can only be 200 or 404.
    if (!*outcome || (outcome->value().status != 200 && outcome->value().status != 404)) {
        state.outcome = std::unexpected(CodeLookupError::ServiceUnreachable);
    } else if (outcome->value().status == 404) {
        state.outcome = std::unexpected(CodeLookupError::CodeUnknown);
    } else if (auto reply = decode_code_reply(outcome->value().body)) {
        state.outcome = std::move(*reply);
    } else {
        state.outcome = std::unexpected(CodeLookupError::ServiceUnreachable);
    }
}

}  // namespace gw::net

// The lobby service's client: one HTTP request per run of the system's curl
// program on a short-lived worker thread, and the three states the session's
// poll steps without ever waiting (the host's publishing, the browsed lobby
// list and one short-code look-up).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/lobby_replies.hpp"
#include "platform/channel.hpp"

namespace gw::net {

struct LobbyRequest {
    std::string url;  // base, path and query
    std::optional<std::string> body;  // the publish request's JSON only
    std::string method;  // "POST", "GET" or "DELETE"
    std::uint32_t max_time_secs = 8;
    bool operator==(const LobbyRequest&) const = default;
};

// Whatever the service answered, an error status included.
struct LobbyReply {
    std::string body;  // invalid UTF-8 replaced
    std::uint16_t status = 0;
    bool operator==(const LobbyReply&) const = default;
};

// A reply, or why the request got none.
using LobbyOutcome = std::expected<LobbyReply, std::string>;

// The one outcome of a request in flight; asking never waits, and dropping
// it abandons the request (the worker finishes and its outcome is lost).
using PendingRequest = platform::Receiver<LobbyOutcome>;

// What a host publishes about its lobby.
struct LobbyListing {
    std::string version;
    std::string name;
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint8_t players = 0;
    std::uint8_t max = 0;
    bool is_public = true;
    std::string lan;  // "a.b.c.d:port" of the outgoing interface, or empty
    std::uint16_t port = 0;
};

struct LobbyHostState {
    std::string base_url;
    std::optional<PendingRequest> pending;  // the publish in flight
    std::optional<LobbyListing> listing;    // waiting to be sent; each is sent once
    std::optional<std::string> code;        // the short code the service last gave
    std::uint64_t code_expires_ms = 0;      // the code is current while this is not earlier than now
    bool withdrawn = false;                 // set once; the state then does nothing

    // Replaces the waiting listing.
    void set_listing(LobbyListing next) { listing = std::move(next); }
};

struct LobbyListState {
    std::string base_url;
    std::string version;
    std::optional<PendingRequest> pending;
    std::vector<LobbyEntry> entries;  // as last received
    std::uint64_t next_request_ms = 0;
};

struct CodeLookupState {
    std::string base_url;
    std::string code;
    std::optional<PendingRequest> pending;
    std::optional<std::expected<CodeLookupReply, CodeLookupError>> outcome;

    static CodeLookupState new_lookup(std::string base_url, std::string code);
};

// "8.1": the protocol version and build number of the session's Hello.
std::string lobby_version_text();

// Base address without its trailing "/" characters, then the path.
std::string lobby_host_url(std::string_view base);
std::string lobby_list_url(std::string_view base, std::string_view version);
std::string lobby_code_url(std::string_view base, std::string_view code);
// The publish body: ten members, no white space, "code" null without one.
std::string lobby_publish_body(const LobbyListing& listing, const std::optional<std::string>& code);

// Everything a step does with the network goes through here. Times are the
// session's milliseconds, passed in.
class LobbyService {
public:
    // `curl`: the program run for each request, looked up on PATH when it is a bare name.
    explicit LobbyService(std::filesystem::path curl = "curl") : curl_(std::move(curl)) {}

    // The request on this thread, waiting for curl to finish.
    LobbyOutcome run_request(const LobbyRequest& request) const;
    // The request on a worker thread of its own; returns at once.
    PendingRequest start_request(LobbyRequest request) const;

    void host(LobbyHostState& state, std::uint64_t now_ms) const;
    // One DELETE, the first time only; the state sends nothing afterwards.
    void withdraw(LobbyHostState& state) const;
    void list(LobbyListState& state, std::uint64_t now_ms) const;
    // A code that is not four characters of the short-code alphabet is
    // refused as unknown without a request.
    void lookup_code(CodeLookupState& state) const;

private:
    std::filesystem::path curl_;
};

// The largest body kept: anything longer is cut by curl's size limit, and the
// status line after it needs the few bytes more.
inline constexpr std::size_t LOBBY_BODY_LIMIT = 1024 * 1024;

// The argument vector curl gets for a request (after its own name).
std::vector<std::string> lobby_curl_arguments(const LobbyRequest& request);

// True for an https address, and for plain http on the loopback host
// (127.0.0.1, [::1], localhost) alone.
bool lobby_url_allowed(std::string_view url);

}  // namespace gw::net

// The client side of a lobby server, the small UDP service that hands out
// four-character short codes: a hosting machine registers its game with its
// LAN beacon and gets a code back ("GWDR", "GWDA"); a joining machine sends a
// code and gets the host's public and LAN addresses and its beacon ("GWDS",
// then "GWDT" or "GWDN"); a LAN search reads the server's directory of
// registered games ("GWDE"). All integers are little-endian; IPv4 addresses
// travel as their four bytes in address order.
//
// The look-up and the registration are plain records: they take the clock
// value and a send operation from their owner, and are offered the datagrams
// that the session's own decoder did not take. Whatever they do not take
// (foreign senders, other nonces, malformed packets) stays for the other
// readers of those datagrams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/join_code.hpp"
#include "net/lan_beacon.hpp"
#include "platform/socket.hpp"

namespace gw::net {

using platform::SocketAddress;

inline constexpr std::size_t LOOKUP_REQUEST_SIZE = 13;
inline constexpr std::size_t LOOKUP_REFUSAL_SIZE = 9;
inline constexpr std::size_t REGISTRATION_ANSWER_SIZE = 12;
inline constexpr std::uint32_t LOOKUP_TRIES = 10;
inline constexpr std::uint64_t LOOKUP_INTERVAL_MS = 400;
// One answer keeps the code for three registration rounds of 5000 ms, so a
// lost answer does not lose it.
inline constexpr std::uint64_t SHORT_CODE_VALID_MS = 15'000;
// What a taken registration answer adds to the nonce, with wrap-around, so
// that the next registration carries a new nonce and an answer repeated by
// the network no longer matches. Twice an odd number: a nonce that starts odd
// stays odd and comes back only after 2^31 answers.
inline constexpr std::uint32_t REGISTRATION_NONCE_STEP = 0x3C6E'F372;
static_assert(REGISTRATION_NONCE_STEP % 4 == 2, "twice an odd number keeps the nonce odd, with period 2^31");

enum class LookupFailure : std::uint8_t { NotFound, RateLimited, Unsupported, NoAnswer };
// "NotFound", "RateLimited", "Unsupported" or "NoAnswer", as the log prints them.
std::string_view lookup_failure_text(LookupFailure failure);

// A look-up still asking the server.
struct LookupWaiting {
    SocketAddress server;
    ShortCode code{};
    std::uint32_t nonce = 0;
    std::uint32_t tries_left = LOOKUP_TRIES;
    std::uint64_t next_request_ms = 0;  // 0: the first request goes out on the first step
    bool operator==(const LookupWaiting&) const = default;
};

// The host the server knows under the code.
struct LookupFound {
    SocketAddress public_address;  // IPv4
    // Only when the answer's LAN address and port are both non-zero.
    std::optional<SocketAddress> lan_address;
    LanBeacon beacon;
    bool operator==(const LookupFound&) const = default;
};

// One request to send: where, and the 13 bytes.
struct LookupRequest {
    SocketAddress to;
    std::array<std::uint8_t, LOOKUP_REQUEST_SIZE> bytes{};
};

// A joiner's look-up of a short code.
struct LobbyServerLookup {
    using State = std::variant<LookupWaiting, LookupFailure, LookupFound>;
    State state;

    // Waiting, with every try left and the first request due at once.
    LobbyServerLookup(const SocketAddress& server, const ShortCode& code, std::uint32_t nonce)
        : state(LookupWaiting{server, code, nonce}) {}

    // The request due at `now_ms`, none while waiting for an answer or no
    // longer waiting. Taking it spends a try and sets the next one 400 ms
    // later; the last try fails the look-up with `NoAnswer` as it goes out,
    // so no answer to it is taken.
    std::optional<LookupRequest> take_due_request(std::uint64_t now_ms);
    // Sends the due request, if any, through `send(to, bytes)`.
    template <class Send>
    void step(std::uint64_t now_ms, Send&& send) {
        if (const std::optional<LookupRequest> request = take_due_request(now_ms))
            send(request->to, std::span<const std::uint8_t>(request->bytes));
    }
    // Takes the datagram when it is this look-up's answer from exactly the
    // server's address; whether it did.
    bool accept(const SocketAddress& from, std::span<const std::uint8_t> bytes);
};

// A host's registration with the lobby server.
struct LobbyServerRegistration {
    std::uint32_t nonce = 1;
    ShortCode code{};
    bool received = false;  // a code has come back
    std::uint64_t expiry_ms = 0;

    // The entry's beacon (echo 0) under the magic "GWDR", then 1, the nonce
    // and the LAN IPv4 address and port, or six zero bytes without one (an
    // IPv6 address has no place in the packet and counts as none).
    std::vector<std::uint8_t> datagram(const OwnLobbyEntry& entry,
                                       const std::optional<SocketAddress>& lan_address) const;
    // Takes a 12-byte "GWDA" answering the current nonce: the code is kept
    // until `now_ms` + 15000 and the nonce moves on. Any sender is believed:
    // only the nonce ties the answer to the registration.
    bool accept(std::span<const std::uint8_t> bytes, std::uint64_t now_ms);
};

// The registration's code as text while it is valid (up to and including its
// expiry time); none without a registration or a code, or after expiry.
std::optional<std::string> current_short_code(const std::optional<LobbyServerRegistration>& registration,
                                              std::uint64_t now_ms);

struct DirectoryEntry {
    SocketAddress address;  // IPv4, as the server lists it
    LanBeacon beacon;
    bool operator==(const DirectoryEntry&) const = default;
};

struct DirectoryAnswer {
    std::uint64_t echo = 0;  // bytes 4..11 of the directory query
    std::vector<DirectoryEntry> entries;  // in packet order
    bool operator==(const DirectoryAnswer&) const = default;
};

// None unless more than 12 bytes start with "GWDE" and every entry lies
// inside the datagram with a beacon that decodes: one bad entry rejects the
// whole answer. Bytes after the last entry are not read.
std::optional<DirectoryAnswer> decode_directory(std::span<const std::uint8_t> bytes);

}  // namespace gw::net

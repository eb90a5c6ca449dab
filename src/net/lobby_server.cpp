/*
 * Builds and reads the UDP packets exchanged with a lobby server and keeps the state between them.
 * A look-up starts as `LookupWaiting`; the last try in `take_due_request` or a matching packet in
 * `accept` replaces that with a result, after which both functions do nothing. A registration has
 * no end state: `datagram` carries the current nonce, `accept` matches it and moves it on, and
 * `current_short_code` reads the code that was kept. `decode_directory` holds no state and takes
 * an answer whole or not at all.
 */
#include "net/lobby_server.hpp"

#include <algorithm>
#include <limits>

#include "core/buf.hpp"
#include "net/wire.hpp"

namespace gw::net {

namespace {

constexpr PacketMagic LOOKUP_MAGIC{'G', 'W', 'D', 'S'};
constexpr PacketMagic FOUND_MAGIC{'G', 'W', 'D', 'T'};
constexpr PacketMagic REFUSAL_MAGIC{'G', 'W', 'D', 'N'};
constexpr PacketMagic REGISTRATION_MAGIC{'G', 'W', 'D', 'R'};
constexpr PacketMagic ANSWER_MAGIC{'G', 'W', 'D', 'A'};
constexpr PacketMagic DIRECTORY_MAGIC{'G', 'W', 'D', 'E'};
constexpr std::uint8_t PACKET_VERSION = 1;

// "GWDT": magic, nonce, public address and port, LAN address and port in
// 20 bytes, then the beacon, whose own reader checks its length; an answer
// must be longer than 24 bytes to be read at all.
constexpr std::size_t FOUND_BEACON_AT = 20;
// Magic in bytes 0 to 3, echo in 4 to 11, entry count in byte 12.
constexpr std::size_t DIRECTORY_HEAD = 13;
// IPv4 address in four bytes, port in two, beacon length in two; the beacon itself follows.
constexpr std::size_t DIRECTORY_ENTRY_HEAD = 8;

std::array<std::uint8_t, 4> octets_at(const std::uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

// A reason byte other than 0 or 1 still ends the look-up, as `Unsupported`.
LookupFailure failure_of(std::uint8_t reason) {
    switch (reason) {
    case 0: return LookupFailure::NotFound;
    case 1: return LookupFailure::RateLimited;
    default: return LookupFailure::Unsupported;
    }
}

}  // namespace

std::string_view lookup_failure_text(LookupFailure failure) {
    switch (failure) {
    case LookupFailure::NotFound: return "NotFound";
    case LookupFailure::RateLimited: return "RateLimited";
    case LookupFailure::Unsupported: return "Unsupported";
    case LookupFailure::NoAnswer: return "NoAnswer";
    }
    // Reached only by a value outside the enumerators.
    return "Unsupported";
}

std::optional<LookupRequest> LobbyServerLookup::take_due_request(std::uint64_t now_ms) {
    auto* waiting = std::get_if<LookupWaiting>(&state);
    if (!waiting || now_ms < waiting->next_request_ms) return std::nullopt;
    // Counted from the actual step, not from the planned time, so a late step does not cause a
    // burst of requests. Stepped on time from 0, the ten requests go out at 0, 400 and so on up to
    // 3600.
    waiting->next_request_ms = now_ms + LOOKUP_INTERVAL_MS;
    const std::uint32_t tries_before = waiting->tries_left;
    waiting->tries_left = tries_before == 0 ? 0 : tries_before - 1;
    LookupRequest request{waiting->server, {}};
    std::uint8_t* p = request.bytes.data();
    std::copy(LOOKUP_MAGIC.begin(), LOOKUP_MAGIC.end(), p);
    // After the magic come the version at 4, the nonce at 5 to 8 and the code at 9 to 12, 13 bytes
    // in all.
    p[4] = PACKET_VERSION;
    store_u32(p + 5, waiting->nonce);
    std::copy(waiting->code.begin(), waiting->code.end(), p + 9);
    // Must stay after the last use of `waiting`: the assignment destroys the `LookupWaiting` it
    // points into.
    if (tries_before <= 1) state = LookupFailure::NoAnswer;
    return request;
}

bool LobbyServerLookup::accept(const SocketAddress& from, std::span<const std::uint8_t> bytes) {
    const auto* waiting = std::get_if<LookupWaiting>(&state);
    if (!waiting || from != waiting->server) return false;
    const std::uint8_t* p = bytes.data();
    // The length test also covers the fixed fields read below, which end at byte 19.
    if (bytes.size() > FOUND_BEACON_AT + 4 && starts_with_magic(bytes, FOUND_MAGIC)) {
        std::optional<LanBeacon> beacon = decode_lan_beacon(bytes.subspan(FOUND_BEACON_AT));
        // Returning false leaves the look-up waiting, so a later good answer can still be taken.
        if (!beacon || le32(p + 4) != waiting->nonce) return false;
        LookupFound found;
        found.public_address = SocketAddress::from_ipv4(octets_at(p + 8), le16(p + 12));
        // An unknown LAN address may come as either field zero; the other
        // field then says nothing.
        const std::array<std::uint8_t, 4> lan = octets_at(p + 14);
        const std::uint16_t lan_port = le16(p + 18);
        if (lan != std::array<std::uint8_t, 4>{} && lan_port != 0)
            found.lan_address = SocketAddress::from_ipv4(lan, lan_port);
        found.beacon = std::move(*beacon);
        // `found` is built completely first, because this assignment ends the life of `*waiting`.
        state = std::move(found);
        return true;
    }
    // Magic, nonce and one reason byte at 8. A refusal is final whatever its reason: even
    // `RateLimited` stops the remaining tries.
    if (bytes.size() == LOOKUP_REFUSAL_SIZE && starts_with_magic(bytes, REFUSAL_MAGIC) &&
        le32(p + 4) == waiting->nonce) {
        state = failure_of(p[8]);
        return true;
    }
    return false;
}

std::vector<std::uint8_t> LobbyServerRegistration::datagram(const OwnLobbyEntry& entry,
                                                            const std::optional<SocketAddress>& lan_address) const {
    std::vector<std::uint8_t> out = encode_lan_beacon(entry, 0);
    // The beacon's own first four bytes are overwritten, not preceded, so the beacon fields keep
    // their offsets. What is appended after them is always 11 bytes: version, nonce, address and
    // port.
    std::copy(REGISTRATION_MAGIC.begin(), REGISTRATION_MAGIC.end(), out.begin());
    put_u8(out, PACKET_VERSION);
    put_u32(out, nonce);
    const std::optional<std::array<std::uint8_t, 4>> lan = lan_address ? lan_address->ipv4() : std::nullopt;
    if (lan) {
        out.insert(out.end(), lan->begin(), lan->end());
        put_u16(out, lan_address->port());
    } else {
        out.insert(out.end(), 6, 0);
    }
    return out;
}

bool LobbyServerRegistration::accept(std::span<const std::uint8_t> bytes, std::uint64_t now_ms) {
    if (bytes.size() != REGISTRATION_ANSWER_SIZE || !starts_with_magic(bytes, ANSWER_MAGIC) ||
        le32(bytes.data() + 4) != nonce)
        return false;
    // Only a matching answer moves the nonce, so registrations repeated before one arrives all
    // carry the same nonce. From 1 it goes to 0x3C6EF373.
    nonce += REGISTRATION_NONCE_STEP;  // unsigned: wraps around
    std::copy(bytes.begin() + 8, bytes.end(), code.begin());
    received = true;
    constexpr std::uint64_t LAST = std::numeric_limits<std::uint64_t>::max();
    // The comparison subtracts from the maximum because the sum itself could wrap and make a new
    // code look expired.
    expiry_ms = now_ms > LAST - SHORT_CODE_VALID_MS ? LAST : now_ms + SHORT_CODE_VALID_MS;
    return true;
}

std::optional<std::string> current_short_code(const std::optional<LobbyServerRegistration>& registration,
                                              std::uint64_t now_ms) {
    if (!registration || !registration->received || now_ms > registration->expiry_ms) return std::nullopt;
    return short_code_text(registration->code);
}

std::optional<DirectoryAnswer> decode_directory(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < DIRECTORY_HEAD || !starts_with_magic(bytes, DIRECTORY_MAGIC)) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    DirectoryAnswer answer;
    // The low half comes first on the wire; widening to 64 bits before the shift keeps the high
    // half.
    answer.echo = std::uint64_t{le32(p + 4)} | std::uint64_t{le32(p + 8)} << 32;
    const std::size_t count = p[12];
    // The count is a single byte, so at most 255 entries are reserved, whatever the packet claims.
    answer.entries.reserve(count);
    std::size_t at = DIRECTORY_HEAD;
    for (std::size_t k = 0; k < count; ++k) {
        // Each length is checked against what is left before it is used.
        if (bytes.size() - at < DIRECTORY_ENTRY_HEAD) return std::nullopt;
        const std::uint8_t* e = p + at;
        const std::size_t length = le16(e + 6);
        at += DIRECTORY_ENTRY_HEAD;
        // `at` never passes the end of the datagram, so the unsigned subtraction cannot wrap. With
        // 40 bytes and one entry, `at` is 21 here and a beacon length of up to 19 is accepted.
        if (bytes.size() - at < length) return std::nullopt;
        std::optional<LanBeacon> beacon = decode_lan_beacon(bytes.subspan(at, length));
        if (!beacon) return std::nullopt;
        at += length;
        answer.entries.push_back(DirectoryEntry{SocketAddress::from_ipv4(octets_at(e), le16(e + 4)), std::move(*beacon)});
    }
    return answer;
}

}  // namespace gw::net

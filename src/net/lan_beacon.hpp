// What a hosting machine says about its game to a machine that searches the
// local network or to a lobby server: its own lobby entry, written as the
// "GWLB" beacon. A beacon answers exactly one 12-byte "GWLQ" query and
// echoes the query's nonce and send time, so the searcher knows its own
// answers. All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/wire.hpp"

namespace gw::net {

inline constexpr PacketMagic LAN_QUERY_MAGIC{'G', 'W', 'L', 'Q'};
inline constexpr std::size_t LAN_QUERY_SIZE = 12;
inline constexpr std::size_t LAN_BEACON_HEAD = 31;  // before the two texts
inline constexpr std::size_t BEACON_GAME_NAME_LIMIT = 32;
inline constexpr std::size_t BEACON_HOST_NAME_LIMIT = 20;

// The game this machine hosts, as it announces it.
struct OwnLobbyEntry {
    std::string game_name;
    std::string host_name;
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint32_t build = 1;
    std::uint16_t protocol_version = 8;
    std::uint16_t port = 0;  // the host's game port
    bool running = false;
    std::uint8_t players = 0;
    std::uint8_t max_players = 16;
    bool operator==(const OwnLobbyEntry&) const = default;
};

// A beacon as read.
struct LanBeacon {
    std::uint64_t echo = 0;  // the query's nonce (low half) and send time
    std::uint16_t protocol_version = 0;
    std::uint32_t build = 0;
    std::uint16_t port = 0;
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint8_t players = 0;
    std::uint8_t max_players = 0;
    bool running = false;
    std::string game_name;
    std::string host_name;
    bool operator==(const LanBeacon&) const = default;
};

// A length byte and the text's first bytes, at most `limit` (and 255), cut
// at a byte even inside a character.
void write_short_text(std::vector<std::uint8_t>& out, std::string_view text, std::size_t limit);
// The short text at `at`, which moves past it, invalid UTF-8 replaced; none
// when it does not lie inside `bytes`.
std::optional<std::string> read_short_text(std::span<const std::uint8_t> bytes, std::size_t& at);

// The beacon of `entry` answering a query whose bytes 4..11 were `echo`.
std::vector<std::uint8_t> encode_lan_beacon(const OwnLobbyEntry& entry, std::uint64_t echo);
// None unless at least 31 bytes start with "GWLB" and both texts lie inside;
// bytes after the second text are not read.
std::optional<LanBeacon> decode_lan_beacon(std::span<const std::uint8_t> bytes);
// The beacon to send back for a datagram that is exactly one "GWLQ" query;
// none for anything else.
std::optional<std::vector<std::uint8_t>> answer_lan_query(std::span<const std::uint8_t> bytes,
                                                          const OwnLobbyEntry& entry);

}  // namespace gw::net

/*
 * Writes and reads the beacon packet: a 31-byte head at fixed offsets, then two texts, each behind
 * a length byte. On the host's side answer_lan_query checks a query and hands its eight echo bytes
 * to the encoder; decode_lan_beacon is the reading side. Both use the same literal offsets, so a
 * field can move only if both change together.
 */
#include "net/lan_beacon.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/buf.hpp"
#include "core/text.hpp"
#include "net/wire.hpp"

namespace gw::net {

namespace {

constexpr PacketMagic BEACON_MAGIC{'G', 'W', 'L', 'B'};
// The encoder casts the cut lengths straight to a byte, without the cap of 255 that
// write_short_text applies.
static_assert(BEACON_GAME_NAME_LIMIT < 256 && BEACON_HOST_NAME_LIMIT < 256, "a length is one byte");

}  // namespace

void write_short_text(std::vector<std::uint8_t>& out, std::string_view text, std::size_t limit) {
    const std::size_t n = std::min({text.size(), limit, std::size_t{255}});
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

std::optional<std::string> read_short_text(std::span<const std::uint8_t> bytes, std::size_t& at) {
    if (at >= bytes.size()) return std::nullopt;
    const std::size_t n = bytes[at];
    // `at` is inside `bytes` here, so the subtraction cannot wrap. A text that ends exactly at the
    // last byte is accepted, and on failure `at` stays where it was.
    if (bytes.size() - at - 1 < n) return std::nullopt;
    std::string text = utf8_lossy(bytes.subspan(at + 1, n));
    at += 1 + n;
    return text;
}

std::vector<std::uint8_t> encode_lan_beacon(const OwnLobbyEntry& entry, std::uint64_t echo) {
    // Sized once and stored in place: the host answers every query of every
    // searcher on its network with one of these.
    const std::size_t game = std::min(entry.game_name.size(), BEACON_GAME_NAME_LIMIT);
    const std::size_t host = std::min(entry.host_name.size(), BEACON_HOST_NAME_LIMIT);
    // The size must match the stores below exactly: names of 5 and 3 bytes give 31 + 1 + 5 + 1 + 3
    // = 41 bytes, with the second length at 37 and its text from 38.
    std::vector<std::uint8_t> out(LAN_BEACON_HEAD + 1 + game + 1 + host);
    std::uint8_t* p = out.data();
    std::copy(BEACON_MAGIC.begin(), BEACON_MAGIC.end(), p);
    // Low half first, the order in which answer_lan_query reads it, so the query's bytes return
    // unchanged.
    store_u32(p + 4, static_cast<std::uint32_t>(echo));
    store_u32(p + 8, static_cast<std::uint32_t>(echo >> 32));
    store_u16(p + 12, entry.protocol_version);
    store_u32(p + 14, entry.build);
    store_u16(p + 18, entry.port);
    store_u32(p + 20, entry.map);
    store_u32(p + 24, entry.scenario);
    p[28] = entry.players;
    p[29] = entry.max_players;
    p[30] = entry.running ? 1 : 0;
    p[31] = static_cast<std::uint8_t>(game);
    std::memcpy(p + 32, entry.game_name.data(), game);
    p[32 + game] = static_cast<std::uint8_t>(host);
    std::memcpy(p + 33 + game, entry.host_name.data(), host);
    return out;
}

std::optional<LanBeacon> decode_lan_beacon(std::span<const std::uint8_t> bytes) {
    // The size test also covers the fixed reads below, which go up to byte 30.
    if (bytes.size() < LAN_BEACON_HEAD || !starts_with_magic(bytes, BEACON_MAGIC)) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    LanBeacon beacon;
    beacon.echo = std::uint64_t{le32(p + 4)} | std::uint64_t{le32(p + 8)} << 32;
    beacon.protocol_version = le16(p + 12);
    beacon.build = le32(p + 14);
    beacon.port = le16(p + 18);
    beacon.map = le32(p + 20);
    beacon.scenario = le32(p + 24);
    beacon.players = p[28];
    beacon.max_players = p[29];
    beacon.running = p[30] != 0;
    std::size_t at = LAN_BEACON_HEAD;
    // The two reads share `at`, so they must follow the order of writing. A length of 0 gives an
    // empty name, not a failure.
    std::optional<std::string> game = read_short_text(bytes, at);
    if (!game) return std::nullopt;
    std::optional<std::string> host = read_short_text(bytes, at);
    if (!host) return std::nullopt;
    beacon.game_name = std::move(*game);
    beacon.host_name = std::move(*host);
    return beacon;
}

std::optional<std::vector<std::uint8_t>> answer_lan_query(std::span<const std::uint8_t> bytes,
                                                          const OwnLobbyEntry& entry) {
    // The exact size also guarantees that bytes 4 to 11 exist for the echo.
    if (bytes.size() != LAN_QUERY_SIZE || !starts_with_magic(bytes, LAN_QUERY_MAGIC)) return std::nullopt;
    const std::uint64_t echo = std::uint64_t{le32(bytes.data() + 4)} | std::uint64_t{le32(bytes.data() + 8)} << 32;
    return encode_lan_beacon(entry, echo);
}

}  // namespace gw::net

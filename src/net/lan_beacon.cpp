#include "net/lan_beacon.hpp"

#include <algorithm>
#include <array>

#include "core/buf.hpp"
#include "core/text.hpp"
#include "net/wire.hpp"

namespace gw::net {

namespace {

constexpr std::array<std::uint8_t, 4> QUERY_MAGIC{'G', 'W', 'L', 'Q'};
constexpr std::array<std::uint8_t, 4> BEACON_MAGIC{'G', 'W', 'L', 'B'};
// The longest beacon: the head and both texts at their limits.
constexpr std::size_t BEACON_MAX = LAN_BEACON_HEAD + 1 + BEACON_GAME_NAME_LIMIT + 1 + BEACON_HOST_NAME_LIMIT;

bool starts_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, 4>& magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

void write_short_text(std::vector<std::uint8_t>& out, std::string_view text, std::size_t limit) {
    const std::size_t n = std::min({text.size(), limit, std::size_t{255}});
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

std::optional<std::string> read_short_text(std::span<const std::uint8_t> bytes, std::size_t& at) {
    if (at >= bytes.size()) return std::nullopt;
    const std::size_t n = bytes[at];
    if (bytes.size() - at - 1 < n) return std::nullopt;
    std::string text = utf8_lossy(bytes.subspan(at + 1, n));
    at += 1 + n;
    return text;
}

std::vector<std::uint8_t> encode_lan_beacon(const OwnLobbyEntry& entry, std::uint64_t echo) {
    std::vector<std::uint8_t> out;
    out.reserve(BEACON_MAX);
    out.insert(out.end(), BEACON_MAGIC.begin(), BEACON_MAGIC.end());
    put_u64(out, echo);
    put_u16(out, entry.protocol_version);
    put_u32(out, entry.build);
    put_u16(out, entry.port);
    put_u32(out, entry.map);
    put_u32(out, entry.scenario);
    put_u8(out, entry.players);
    put_u8(out, entry.max_players);
    put_u8(out, entry.running ? 1 : 0);
    write_short_text(out, entry.game_name, BEACON_GAME_NAME_LIMIT);
    write_short_text(out, entry.host_name, BEACON_HOST_NAME_LIMIT);
    return out;
}

std::optional<LanBeacon> decode_lan_beacon(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < LAN_BEACON_HEAD || !starts_with(bytes, BEACON_MAGIC)) return std::nullopt;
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
    if (bytes.size() != LAN_QUERY_SIZE || !starts_with(bytes, QUERY_MAGIC)) return std::nullopt;
    const std::uint64_t echo = std::uint64_t{le32(bytes.data() + 4)} | std::uint64_t{le32(bytes.data() + 8)} << 32;
    return encode_lan_beacon(entry, echo);
}

}  // namespace gw::net

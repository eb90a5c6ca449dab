#include "net/lan_discovery.hpp"

#include <algorithm>
#include <tuple>

#include "net/lobby_server.hpp"
#include "net/wire.hpp"

namespace gw::net {

namespace {

constexpr PacketMagic DIRECTORY_LIST_MAGIC{'G', 'W', 'D', 'L'};

}  // namespace

bool AddressOrder::operator()(const SocketAddress& a, const SocketAddress& b) const {
    // Octets compare as unsigned bytes in address order: the big-endian
    // number of an IPv4 address (its unused octets are zero), the eight
    // groups of an IPv6 one.
    const auto fa = a.family(), fb = b.family();
    const auto pa = a.port(), pb = b.port();
    const auto la = a.flow_info(), lb = b.flow_info();
    const auto sa = a.scope_id(), sb = b.scope_id();
    return std::tie(fa, a.octets(), pa, la, sa) < std::tie(fb, b.octets(), pb, lb, sb);
}

LanGame lan_game(const FoundGame& game) {
    return LanGame{game.game_name,
                   game.host_name,
                   game.address.text(),
                   game.map,
                   game.scenario,
                   game.build,
                   game.running,
                   static_cast<std::uint8_t>(game.protocol_version & 0xFF),
                   game.players,
                   game.max_players};
}

std::array<std::uint8_t, LAN_QUERY_SIZE> encode_lan_query(const PacketMagic& magic, std::uint32_t nonce,
                                                          std::uint64_t now_ms) {
    std::array<std::uint8_t, LAN_QUERY_SIZE> out{};
    std::copy(magic.begin(), magic.end(), out.begin());
    store_u32(out.data() + 4, nonce);
    store_u32(out.data() + 8, static_cast<std::uint32_t>(now_ms));
    return out;
}

LanDiscovery LanDiscovery::new_search(std::uint32_t seed) { return new_search(seed, outgoing_interface_probe()); }

LanDiscovery LanDiscovery::new_search(std::uint32_t seed, std::optional<Ipv4> local) {
    LanDiscovery search;
    if (local) {
        if (auto bound = platform::UdpSocket::bind(SocketAddress::from_ipv4(*local, 0))) search.socket.emplace(std::move(*bound));
    }
    if (!search.socket) {
        if (auto bound = platform::UdpSocket::bind(SocketAddress())) search.socket.emplace(std::move(*bound));
    }
    if (search.socket) {
        // Without broadcast only the directed targets are reached; the
        // search still works for them.
        (void)search.socket->set_broadcast(true);
        (void)search.socket->set_nonblocking(true);
    }
    std::vector<Ipv4> addresses;
    if (local) addresses.push_back({(*local)[0], (*local)[1], (*local)[2], 255});
    addresses.push_back({255, 255, 255, 255});
    addresses.push_back({127, 0, 0, 1});
    if (local) addresses.push_back(*local);
    for (const Ipv4& address : addresses)
        for (const std::uint16_t port : LAN_PORTS) search.targets.push_back(SocketAddress::from_ipv4(address, port));
    search.nonce = seed | 1;
    return search;
}

void LanDiscovery::poll(std::uint64_t now_ms) {
    if (!socket) return;
    if (now_ms >= next_query_ms) {
        next_query_ms = now_ms + LAN_QUERY_INTERVAL_MS;
        const auto query = encode_lan_query(LAN_QUERY_MAGIC, nonce, now_ms);
        for (const SocketAddress& target : targets) (void)socket->send_to(target, query);
        if (directory) (void)socket->send_to(*directory, encode_lan_query(DIRECTORY_LIST_MAGIC, nonce, now_ms));
    }
    std::array<std::uint8_t, LAN_RECEIVE_BUFFER> buffer;
    while (const std::optional<platform::UdpSocket::Received> got = socket->receive(buffer)) {
        // A datagram longer than the buffer is no answer of ours.
        if (got->truncated) continue;
        take(got->from, std::span<const std::uint8_t>(buffer.data(), got->size), now_ms);
    }
    std::erase_if(found, [&](const auto& entry) { return now_ms - entry.second.last_seen_ms > LAN_GAME_KEEP_MS; });
}

void LanDiscovery::take(const SocketAddress& from, std::span<const std::uint8_t> bytes, std::uint64_t now_ms) {
    if (directory && from == *directory) {
        // An answer that does not decode is dropped whole.
        const std::optional<DirectoryAnswer> answer = decode_directory(bytes);
        if (!answer) return;
        for (const DirectoryEntry& entry : answer->entries) store(entry.address, entry.beacon, answer->echo, now_ms);
        return;
    }
    if (const std::optional<LanBeacon> beacon = decode_lan_beacon(bytes)) store(from, *beacon, beacon->echo, now_ms);
}

void LanDiscovery::store(const SocketAddress& address, const LanBeacon& beacon, std::uint64_t echo,
                         std::uint64_t now_ms) {
    if (static_cast<std::uint32_t>(echo) != nonce) return;
    const auto known = found.find(address);
    if (known == found.end() && found.size() >= LAN_FOUND_LIMIT) return;
    FoundGame game{beacon.game_name, beacon.host_name,       beacon.map,     beacon.scenario,
                   beacon.build,     beacon.protocol_version, beacon.port,    beacon.running,
                   beacon.players,   beacon.max_players,      address,        now_ms};
    if (known == found.end()) {
        found.emplace(address, std::move(game));
    } else {
        known->second = std::move(game);
    }
}

std::vector<FoundGame> LanDiscovery::list() const {
    // The join page asks for the list every frame, so the entries are sorted
    // by reference on a cheap key and copied once, in their final order. The
    // key holds a name's first eight bytes as a big-endian number (zeros
    // after a short name): it orders names as their bytes do, and only
    // names that agree there are compared whole. The map runs in address
    // order, so its position settles equal names.
    struct Ranked {
        bool running;
        std::uint64_t head;
        std::size_t position;
        const FoundGame* game;
    };
    std::vector<Ranked> order;
    order.reserve(found.size());
    for (const auto& [address, game] : found) {
        std::uint64_t head = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            const auto byte = k < game.game_name.size() ? static_cast<std::uint8_t>(game.game_name[k]) : 0;
            head = head << 8 | byte;
        }
        order.push_back({game.running, head, order.size(), &game});
    }
    std::ranges::sort(order, [](const Ranked& a, const Ranked& b) {
        if (a.running != b.running) return !a.running;
        if (a.head != b.head) return a.head < b.head;
        if (const auto c = a.game->game_name.compare(b.game->game_name); c != 0) return c < 0;
        return a.position < b.position;
    });
    std::vector<FoundGame> games;
    games.reserve(order.size());
    for (const Ranked& r : order) games.push_back(*r.game);
    return games;
}

}  // namespace gw::net

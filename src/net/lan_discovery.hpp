// The searching side of LAN discovery: a machine on the join page asks its
// local network (and the configured lobby server's directory) which games
// are hosted, keeps a table of the answers it heard, forgets games that went
// silent and hands the menu a sorted list. Queries go out every 1500 ms on
// the four LAN ports; an answer counts only when it echoes this searcher's
// nonce. Nothing here reads a clock: the session's millisecond time is
// handed in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/lan_beacon.hpp"
#include "net/local_address.hpp"
#include "platform/socket.hpp"

namespace gw::net {

using platform::SocketAddress;

inline constexpr std::array<std::uint16_t, 4> LAN_PORTS{27420, 27421, 27422, 27423};
inline constexpr std::uint64_t LAN_QUERY_INTERVAL_MS = 1500;
// A game stays listed this long after its last answer.
inline constexpr std::uint64_t LAN_GAME_KEEP_MS = 5000;
// At most this many games are kept: a flood of forged beacons cannot grow
// the table (and the menu's list) without bound. A new address beyond it is
// dropped until an entry ages out; known addresses still update.
inline constexpr std::size_t LAN_FOUND_LIMIT = 256;
inline constexpr std::size_t LAN_RECEIVE_BUFFER = 1500;

// IPv4 before IPv6; IPv4 as a big-endian number, IPv6 by its eight groups;
// then port, flow information and scope.
struct AddressOrder {
    bool operator()(const SocketAddress& a, const SocketAddress& b) const;
};

// One game heard from: its beacon's fields, where it answered from (or where
// the directory says it is) and when it was last heard.
struct FoundGame {
    std::string game_name;
    std::string host_name;
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint32_t build = 0;
    std::uint16_t protocol_version = 0;
    std::uint16_t port = 0;
    bool running = false;
    std::uint8_t players = 0;
    std::uint8_t max_players = 0;
    SocketAddress address;
    std::uint64_t last_seen_ms = 0;
    bool operator==(const FoundGame&) const = default;
};

// A found game as the join page's row shows it. Peer texts are as received:
// the menu's text routine draws them, nothing writes them to a log.
struct LanGame {
    std::string game_name;
    std::string host_name;
    std::string address;  // "a.b.c.d:port"
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint32_t build = 0;
    bool running = false;
    std::uint8_t protocol_version = 0;  // the low byte of the beacon's
    std::uint8_t players = 0;
    std::uint8_t max_players = 0;
    bool operator==(const LanGame&) const = default;
};

LanGame lan_game(const FoundGame& game);

// The 12-byte query under `magic` ("GWLQ" for the network, "GWDL" for the
// directory): the nonce and the low 32 bits of the send time.
std::array<std::uint8_t, LAN_QUERY_SIZE> encode_lan_query(const PacketMagic& magic, std::uint32_t nonce,
                                                          std::uint64_t now_ms);

struct LanDiscovery {
    // The search socket; without one the search does nothing.
    std::optional<platform::UdpSocket> socket;
    // Where queries go: each target address with each LAN port.
    std::vector<SocketAddress> targets;
    // The lobby server whose directory is asked too; the caller sets it.
    std::optional<SocketAddress> directory;
    std::uint64_t next_query_ms = 0;
    // One entry per address the game answered from.
    std::map<SocketAddress, FoundGame, AddressOrder> found;
    std::uint32_t nonce = 1;  // odd

    // A search on this machine's outgoing address (probed now).
    static LanDiscovery new_search(std::uint32_t seed);
    // A search from the given local address, or from any when none: bound
    // to it with port 0, else to "0.0.0.0:0", else without a socket; queries
    // to a.b.c.255, 255.255.255.255, 127.0.0.1 and the address itself.
    static LanDiscovery new_search(std::uint32_t seed, std::optional<Ipv4> local);

    // One step at the session's time: a query round when it is due, every
    // waiting answer taken, games silent too long forgotten.
    void poll(std::uint64_t now_ms);
    // One received datagram as `poll` takes it: the directory's answer from
    // the directory's address, a beacon from anyone else.
    void take(const SocketAddress& from, std::span<const std::uint8_t> bytes, std::uint64_t now_ms);
    // The found games: not running first, then by name byte by byte (a
    // shorter prefix first), then by address.
    std::vector<FoundGame> list() const;

private:
    void store(const SocketAddress& address, const LanBeacon& beacon, std::uint64_t echo, std::uint64_t now_ms);
};

}  // namespace gw::net

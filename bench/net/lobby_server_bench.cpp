// The lobby server's directory and the look-up's idle step. `decode_directory`
// of a 32-entry "GWDE" is timed against 32 `decode_lan_beacon` calls on the
// same beacons, found by offsets worked out beforehand, with their addresses
// copied into the same records: the directory's own checks and walk should
// cost at most half as much again. `idle_lookup_step` is a look-up stepped
// while its next request is not due, as every frame of a join does; it
// should stay under 20 ns. Items are datagrams and steps.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/lobby_server.hpp"
#include "net/wire.hpp"

namespace {

using namespace gw::net;

constexpr std::size_t ENTRIES = 32;

struct Directory {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> beacon_at;
    std::vector<std::size_t> beacon_size;
};

Directory directory() {
    Directory d;
    d.bytes = {'G', 'W', 'D', 'E', 1, 2, 3, 4, 5, 6, 7, 8, static_cast<std::uint8_t>(ENTRIES)};
    for (std::size_t k = 0; k < ENTRIES; ++k) {
        OwnLobbyEntry e;
        e.game_name = "Game " + std::to_string(k);
        e.host_name = "Host";
        e.map = 0x07000021;
        e.port = static_cast<std::uint16_t>(27020 + k);
        e.players = static_cast<std::uint8_t>(k % 8);
        const std::vector<std::uint8_t> beacon = encode_lan_beacon(e, 0);
        d.bytes.insert(d.bytes.end(), {192, 168, 1, static_cast<std::uint8_t>(k)});
        put_u16(d.bytes, e.port);
        put_u16(d.bytes, static_cast<std::uint16_t>(beacon.size()));
        d.beacon_at.push_back(d.bytes.size());
        d.beacon_size.push_back(beacon.size());
        d.bytes.insert(d.bytes.end(), beacon.begin(), beacon.end());
    }
    return d;
}

void decode_gwde(benchmark::State& state) {
    const Directory d = directory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.bytes.data());
        std::optional<DirectoryAnswer> answer = decode_directory(d.bytes);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}

void decode_beacons_alone(benchmark::State& state) {
    const Directory d = directory();
    const std::span<const std::uint8_t> all(d.bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.bytes.data());
        std::vector<DirectoryEntry> entries;
        entries.reserve(ENTRIES);
        for (std::size_t k = 0; k < ENTRIES; ++k) {
            const std::uint8_t* e = d.bytes.data() + d.beacon_at[k] - 8;
            const std::uint16_t port = static_cast<std::uint16_t>(e[4] | e[5] << 8);
            entries.push_back(DirectoryEntry{SocketAddress::from_ipv4({e[0], e[1], e[2], e[3]}, port),
                                             *decode_lan_beacon(all.subspan(d.beacon_at[k], d.beacon_size[k]))});
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations());
}

void idle_lookup_step(benchmark::State& state) {
    LobbyServerLookup lookup(SocketAddress::from_ipv4({127, 0, 0, 1}, 27500), ShortCode{'K', '7', 'P', '9'}, 1);
    std::size_t sent = 0;
    const auto send = [&sent](const SocketAddress&, std::span<const std::uint8_t>) { ++sent; };
    lookup.step(0, send);  // the first request; the next is due at 400
    std::uint64_t now = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(now);
        lookup.step(now, send);
        benchmark::ClobberMemory();
    }
    if (sent != 1) state.SkipWithError("a request went out while none was due");
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(decode_gwde);
BENCHMARK(decode_beacons_alone);
BENCHMARK(idle_lookup_step);

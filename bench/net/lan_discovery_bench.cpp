// The LAN search as the join page runs it every frame. `lan_idle_poll` is a
// poll between query rounds with nothing waiting: it should cost at most
// half as much again as `lan_bare_receive`, one non-blocking receive on an
// empty socket. `lan_list_64` sorts and copies a table of 64 games; it should
// stay within twice `lan_copy_64`, the same 64 entries copied into a vector.
// Everything is on 127.0.0.1 and nothing is sent. Items are polls,
// receives and lists.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "net/lan_discovery.hpp"

namespace {

using namespace gw::net;

std::optional<gw::platform::UdpSocket> loopback_socket() {
    auto bound = gw::platform::UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    if (!bound) return std::nullopt;
    return std::move(*bound);
}

void lan_idle_poll(benchmark::State& state) {
    LanDiscovery search;
    search.socket = loopback_socket();
    if (!search.socket) {
        state.SkipWithError("no loopback socket");
        return;
    }
    search.poll(0);  // the first round (no targets); the next is due at 1500
    std::uint64_t now = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(now);
        search.poll(now);
        benchmark::ClobberMemory();
    }
    if (search.next_query_ms != 1500) state.SkipWithError("a query round ran while none was due");
    state.SetItemsProcessed(state.iterations());
}

void lan_bare_receive(benchmark::State& state) {
    std::optional<gw::platform::UdpSocket> socket = loopback_socket();
    if (!socket) {
        state.SkipWithError("no loopback socket");
        return;
    }
    std::array<std::uint8_t, LAN_RECEIVE_BUFFER> buffer;
    for (auto _ : state) {
        auto got = socket->receive(buffer);
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations());
}

LanDiscovery table_of_64() {
    LanDiscovery search;
    for (std::uint8_t k = 0; k < 64; ++k) {
        FoundGame game;
        // Names in no order against the addresses, some running.
        game.game_name = "Game " + std::to_string((k * 37) % 64);
        game.host_name = "Host " + std::to_string(k);
        game.running = k % 5 == 0;
        game.players = static_cast<std::uint8_t>(k % 8);
        game.max_players = 8;
        game.address = SocketAddress::from_ipv4({192, 168, 1, k}, 27020);
        game.last_seen_ms = 1000;
        search.found[game.address] = game;
    }
    return search;
}

void lan_list_64(benchmark::State& state) {
    const LanDiscovery search = table_of_64();
    for (auto _ : state) {
        std::vector<FoundGame> games = search.list();
        benchmark::DoNotOptimize(games.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void lan_copy_64(benchmark::State& state) {
    const LanDiscovery search = table_of_64();
    for (auto _ : state) {
        std::vector<FoundGame> games;
        games.reserve(search.found.size());
        for (const auto& entry : search.found) games.push_back(entry.second);
        benchmark::DoNotOptimize(games.data());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(lan_idle_poll);
BENCHMARK(lan_bare_receive);
BENCHMARK(lan_list_64);
BENCHMARK(lan_copy_64);

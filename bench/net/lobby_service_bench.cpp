// The list state's step while its request is in flight (what every frame pays
// while the user browses) as a time ratio against one try_receive on an
// empty channel, the least such a step can cost.
#include <chrono>
#include <cstdint>
#include <optional>

#include <benchmark/benchmark.h>

#include "net/lobby_service.hpp"

namespace {

using namespace gw::net;

void BM_LobbyListStep_InFlight(benchmark::State& state) {
    constexpr int STEPS = 1'000'000;
    auto [base_sender, base_receiver] = gw::platform::make_channel<LobbyOutcome>();
    const auto seconds = [](auto work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // A request that never answers: the sender is kept, nothing is sent.
    auto [sender, receiver] = gw::platform::make_channel<LobbyOutcome>();
    LobbyListState list{"https://lobby.invalid", lobby_version_text(), std::move(receiver), {}, 0};
    const LobbyService service;
    double ours = 1e9, base = 1e9;
    for (auto _ : state) {
        base = std::min(base, seconds([&] {
            for (int i = 0; i < STEPS; ++i) benchmark::DoNotOptimize(base_receiver.try_receive());
        }));
        ours = std::min(ours, seconds([&] {
            for (int i = 0; i < STEPS; ++i) {
                service.list(list, static_cast<std::uint64_t>(i));
                benchmark::DoNotOptimize(list.pending);
            }
        }));
    }
    state.counters["step_ns"] = ours / STEPS * 1e9;
    state.counters["try_receive_ns"] = base / STEPS * 1e9;
    state.counters["ratio"] = ours / base;  // target ≤ 1.5
}

}  // namespace

BENCHMARK(BM_LobbyListStep_InFlight)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The host's per-frame poll of a started match with 15 joiners on loopback
// (their frame's datagrams received, the inputs exchanged, the events
// translated) beside the receive step and the exchange called by hand on
// the same traffic, in the same run: the poll's own order and translation
// should cost little over the two (target: at most 1.2 times). And a poll
// with nothing waiting (report; target: 2 µs at most).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host_match.hpp"

namespace {

using namespace gw::bench;

constexpr std::size_t JOINERS = 15;

// One host frame per iteration, the joiners' sends and the drain of their
// sockets outside the timing.
template <class Step>
void frames(benchmark::State& state, Step step) {
    Match match(JOINERS);
    for (auto _ : state) {
        state.PauseTiming();
        match.joiners_send();
        state.ResumeTiming();
        step(match);
        state.PauseTiming();
        for (UdpSocket& j : match.joiners) drain(j);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * JOINERS);  // per peer
}

void by_hand(benchmark::State& state) { frames(state, [](Match& m) { m.frame(); }); }

void polled(benchmark::State& state) {
    frames(state, [](Match& m) {
        m.host->poll();
        benchmark::DoNotOptimize(m.host->take_events());
    });
}

void idle_poll(benchmark::State& state) {
    Match match(JOINERS);
    for (UdpSocket& j : match.joiners) drain(j);
    for (auto _ : state) {
        match.host->poll();
        benchmark::DoNotOptimize(match.host->take_events());
    }
}

BENCHMARK(by_hand);
BENCHMARK(polled);
BENCHMARK(idle_poll);

}  // namespace

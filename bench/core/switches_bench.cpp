// A once-read switch after its first read beside a relaxed load of an atomic
// byte, in the same run: a check on a hot path must cost about one load.
#include <atomic>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "core/switches.hpp"

namespace {

void once_read_flag(benchmark::State& state) {
    (void)gw::cull_on();  // the first read
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            bool on = gw::cull_on();
            benchmark::DoNotOptimize(on);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(once_read_flag);

std::atomic<std::uint8_t> plain_byte{0};

void relaxed_atomic_byte(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            bool on = plain_byte.load(std::memory_order_relaxed) != 0;
            benchmark::DoNotOptimize(on);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(relaxed_atomic_byte);

void once_read_number(benchmark::State& state) {
    (void)gw::max_ticks_per_frame();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            std::uint64_t n = gw::max_ticks_per_frame();
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(once_read_number);

}  // namespace

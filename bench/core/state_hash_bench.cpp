// The match-state hash runs once per tick on every peer: a full match state
// (16 score records, six form-C lists of 8) should cost at most three times a
// plain FNV-1a loop over the same bytes, and at most 10 us.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/state_hash.hpp"
#include "support/state_hash_kit.hpp"

namespace {

// Every byte that is not zero costs one xor and one multiplication waiting on
// the last (a zero byte only multiplies, and a run of them is one product), so
// `nonzero_bytes` times that latency is the floor of any loop that keeps FNV's
// order; the counter shows how far the full state sits above it.
void BM_StateHashFullMatch(benchmark::State& state) {
    const gw::MpStateHashInput input = gw::test::filled_state_hash_input(8);
    for (auto _ : state) benchmark::DoNotOptimize(gw::state_hash(input));
    const std::vector<std::uint8_t> bytes = gw::test::state_hash_bytes(input);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["nonzero_bytes"] =
        static_cast<double>(std::ranges::count_if(bytes, [](std::uint8_t b) { return b != 0; }));
}
BENCHMARK(BM_StateHashFullMatch);

// The yardstick: the same bytes, already laid out, through the textbook loop.
void BM_PlainFnvSameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = gw::test::state_hash_bytes(gw::test::filled_state_hash_input(8));
    for (auto _ : state) benchmark::DoNotOptimize(gw::test::plain_fnv1a(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainFnvSameBytes);

}  // namespace

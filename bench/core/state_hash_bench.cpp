// The match-state hash runs once per tick on every peer: a full match state
// (16 score records, six form-C lists of 8) should cost at most three times a
// plain FNV-1a loop over the same bytes, and at most 10 us.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/state_hash.hpp"
#include "support/state_hash_kit.hpp"

namespace {

void BM_StateHashFullMatch(benchmark::State& state) {
    const gw::MpStateHashInput input = gw::test::filled_state_hash_input(8);
    for (auto _ : state) benchmark::DoNotOptimize(gw::state_hash(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(gw::test::state_hash_bytes(input).size()));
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

// Throughput of the placement reader and the cut-scene stream decoder.
#include <benchmark/benchmark.h>

#include "formats/level/level.hpp"
#include "formats/level/nis.hpp"
#include "support/level/level_records.hpp"

namespace {

void BM_ReadPlacements(benchmark::State& state) {
    std::vector<gw::test::PlacementSpec> specs(4000);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // Kind words cycle through 0 to 255, so each value turns up 15 or 16 times among the 4,000
        // records.
        specs[i].kind_word = static_cast<std::uint32_t>(i & 0xFF);
        // 0 to 7 parameters in turn, 14,000 over the whole set, so records differ in how much the
        // reader has to take in.
        for (std::uint32_t t = 0; t < i % 8; ++t) specs[i].params.push_back({t, t * 3});
    }
    const auto bytes = gw::test::placements_payload(specs);
    for (auto _ : state) {
        auto got = gw::read_placements(bytes);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadPlacements);

void BM_DecodeNisStream(benchmark::State& state) {
    // A mix of times, camera moves, object events with id lists and unknown bytes.
    const std::vector<std::uint8_t> pattern{4, 0x10, 0, 0, 13, 1, 2, 0, 5, 0, 0, 7, 1, 0, 0, 5, 1, 3, 0, 0, 2,
                                            8, 0, 0, 0, 9, 0, 0, 0, 0, 30, 1, 0, 0, 0, 2, 0, 0, 6, 0x20, 0, 0, 0xF0};
    // Whole copies of the pattern are appended until 1 MiB is reached, so the stream never ends
    // partway through one: 24,386 copies of 43 bytes give 1,048,598 bytes.
    std::vector<std::uint8_t> code;
    while (code.size() < (1u << 20)) code.insert(code.end(), pattern.begin(), pattern.end());
    for (auto _ : state) {
        auto events = gw::NisStream::decode(code);
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * code.size()));
}
BENCHMARK(BM_DecodeNisStream);

}  // namespace

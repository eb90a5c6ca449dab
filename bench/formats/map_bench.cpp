// Splitting archives and map block chains. Throughput is reported as bytes of
// input per second; BM_MemcpyChain copies the same bytes for comparison.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/level/levelbin.hpp"
#include "formats/level/map.hpp"
#include "support/level/archive_builder.hpp"

namespace {

// 4,000 blocks with payloads from 4 to 1,024 bytes: about 2 MB, the size of a large level chain.
std::vector<std::uint8_t> sample_chain(bool table) {
    gw::test::MapChainBuilder b;
    if (table) b.with_offset_table();
    // The payload size takes every value from 4 to 1,024 before repeating, since 1,021 is prime:
    // block 28 gets 4 + 1036 % 1021 = 19 bytes. Kinds cycle through 0 to 49 with 29 replaced by 4.
    for (std::uint32_t i = 0; i < 4000; ++i) b.block(static_cast<std::uint8_t>(i % 50 == 29 ? 4 : i % 50), std::vector<std::uint8_t>(4 + (i * 37) % 1021));
    return b.end().build().bytes;
}

void BM_MapBlocksParse(benchmark::State& state) {
    const auto chain = sample_chain(state.range(0) != 0);
    // 4,001 is the 4,000 blocks of the loop plus the one end() adds. This is checked once before
    // timing, so a sample that splits wrongly is reported as an error instead of a speed.
    if (auto check = gw::MapBlocks::parse(chain); !check || check->blocks.size() != 4001)
        state.SkipWithError("sample chain does not parse to 4001 blocks");
    for (auto _ : state) {
        auto blocks = gw::MapBlocks::parse(chain);
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chain.size()));
}
BENCHMARK(BM_MapBlocksParse)->Arg(0)->Arg(1);

void BM_MemcpyChain(benchmark::State& state) {
    // Without the offset table, these are the same bytes that BM_MapBlocksParse reads with
    // argument 0.
    const auto chain = sample_chain(false);
    std::vector<std::uint8_t> copy(chain.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), chain.data(), chain.size());
        // Nothing reads copy, so this compiler barrier is there to keep the stores from being
        // dropped as dead.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chain.size()));
}
BENCHMARK(BM_MemcpyChain);

void BM_BinArchiveParse(benchmark::State& state) {
    gw::test::BinArchiveBuilder b;
    for (int i = 0; i < 2000; ++i) b.add("entry_" + std::to_string(i), static_cast<std::uint8_t>(i % 8), std::vector<std::uint8_t>(512));
    const auto archive = b.build().bytes;
    for (auto _ : state) {
        auto parsed = gw::BinArchive::parse(archive);
        benchmark::DoNotOptimize(parsed);
    }
    // kIsRate divides the total by elapsed time. The 2000 repeats the loop bound above, and the
    // two must stay equal.
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BinArchiveParse);

}  // namespace

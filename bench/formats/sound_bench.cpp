// PS-ADPCM decoding speed: samples and speech (decode_adpcm) and music, which
// is decoded while sound plays and must not allocate beyond its output.
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "formats/sound/music.hpp"
#include "formats/sound/vag.hpp"
#include "support/sound/sound_builders.hpp"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// Counts every allocation of the benchmark program, so a benchmark can report
// how many its code made per call. The replacements pair malloc with free,
// which GCC cannot see through once it inlines them into this file's callers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace gw {
namespace {

void BM_DecodeAdpcm(benchmark::State& state) {
    const auto data = test::adpcm_blocks(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(decode_adpcm(data));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 28);  // samples
}
BENCHMARK(BM_DecodeAdpcm)->Arg(64)->Arg(65536);

// One second of 48 kHz stereo music: 48000 frames, 215 chunks of 224.
void BM_DecodeMusicOneSecond(benchmark::State& state) {
    constexpr std::size_t chunks = (48000 + 223) / 224;
    const auto left = test::adpcm_blocks(8 * chunks, 2), right = test::adpcm_blocks(8 * chunks, 3);
    const auto ssd = test::ssd_chunks(left, right);
    MusicDecodeState decoder;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
        auto frames = decode_music_chunks(decoder, ssd);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(frames.data());
    }
    state.counters["allocs/call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chunks * 224));
}
BENCHMARK(BM_DecodeMusicOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gw

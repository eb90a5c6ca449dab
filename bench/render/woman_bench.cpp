// The animated picture's decode against a memset of its 16 KiB frame (aim:
// one step at most 2× the memset), on streams of zero runs and copy groups
// that fill each frame: short runs (up to 64 zeros, sub-runs up to 96) and
// long ones (up to 2,048 zeros, sub-runs up to 255).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "render/woman.hpp"

namespace {

std::vector<std::uint8_t> woman_stream(unsigned max_zeros, unsigned max_length) {
    std::mt19937 random(122);
    std::vector<std::uint8_t> rle;
    for (int frame = 0; frame < 348; ++frame) {
        std::size_t filled = 0;
        while (filled < 16384) {
            const auto zeros = static_cast<unsigned>(random() % max_zeros);
            rle.push_back(static_cast<std::uint8_t>(zeros >> 8));
            rle.push_back(static_cast<std::uint8_t>(zeros));
            filled += zeros;
            if (filled >= 16384) break;  // the frame ends here: the next run is the next frame's
            const unsigned group = 1 + random() % 8;
            rle.push_back(0);
            rle.push_back(static_cast<std::uint8_t>(group));
            for (unsigned i = 0; i < group; ++i) {
                const auto length = static_cast<std::uint8_t>(random() % max_length);
                rle.push_back(length);
                filled += length;
            }
        }
    }
    return rle;
}

void BM_WomanDecode(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(64 * 256 + 16384);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 13);
    const bool long_runs = state.range(0) != 0;
    gw::render::Woman woman =
        gw::render::Woman::create(woman_stream(long_runs ? 2048 : 64, long_runs ? 256 : 96), pixels, {});
    for (auto _ : state) {
        // Every second step decodes; the pair is one decoded frame.
        benchmark::DoNotOptimize(woman.step());
        benchmark::DoNotOptimize(woman.step());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WomanDecode)->Arg(0)->Arg(1);

void BM_WomanFrameMemset(benchmark::State& state) {
    std::vector<std::uint8_t> frame(16384);
    for (auto _ : state) {
        std::memset(frame.data(), static_cast<int>(state.iterations() & 0xFF), frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WomanFrameMemset);

}  // namespace

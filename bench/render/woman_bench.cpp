// The animated picture's decode against a memset of its 16 KiB frame (aim:
// one step at most 2× the memset), on streams of zero runs and copy groups
// that fill each frame: short runs of random lengths (up to 64 zeros,
// sub-runs up to 96), long ones (up to 2,048 zeros, sub-runs up to 255), and
// the coding of a moving figure, row by row as a picture codes: the zeros
// between one row's figure and the next as one run, each row's figure and
// the holes through it as one group.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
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

// An ellipse that breathes and sways, with a hole through its middle rows
// and a slit higher up.
std::vector<std::uint8_t> figure_stream() {
    std::vector<std::uint8_t> rle;
    std::vector<bool> inside(16384);
    const auto push16 = [&](std::size_t v) {
        rle.push_back(static_cast<std::uint8_t>(v >> 8));
        rle.push_back(static_cast<std::uint8_t>(v));
    };
    for (int frame = 0; frame < 348; ++frame) {
        const double rx = 34 + 8 * std::sin(frame * 0.07), cx = 64 + 6 * std::sin(frame * 0.05);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const double dx = (x - cx) / rx, dy = (y - 64) / 58.0;
                bool in = dx * dx + dy * dy <= 1.0;
                if (y > 50 && y < 80 && std::abs(x - cx) < 6 + 3 * std::sin(y * 0.3 + frame * 0.1)) in = false;
                if (y > 20 && y < 40 && std::abs(x - cx - 15) < 3) in = false;
                inside[static_cast<std::size_t>(y * 128 + x)] = in;
            }
        std::size_t p = 0;
        while (p < 16384) {
            std::size_t z = p;
            while (z < 16384 && !inside[z]) ++z;
            push16(z - p);
            p = z;
            if (p == 16384) break;
            const std::size_t row_end = (p / 128 + 1) * 128;
            std::vector<std::size_t> lengths;
            while (p < row_end && inside[p]) {
                std::size_t c = p;
                while (c < row_end && inside[c]) ++c;
                lengths.push_back(c - p);
                p = c;
                std::size_t g = p;
                while (g < row_end && !inside[g]) ++g;
                if (g == row_end) break;  // the row's last zeros join the next zero run
                lengths.push_back(g - p);
                p = g;
            }
            push16(lengths.size());
            for (const std::size_t length : lengths) rle.push_back(static_cast<std::uint8_t>(length));
        }
    }
    return rle;
}

void BM_WomanDecode(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(64 * 256 + 16384);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 13);
    const std::int64_t kind = state.range(0);
    gw::render::Woman woman = gw::render::Woman::create(
        kind == 2 ? figure_stream() : woman_stream(kind == 1 ? 2048 : 64, kind == 1 ? 256 : 96), pixels, {});
    state.SetLabel(kind == 0 ? "short runs" : kind == 1 ? "long runs" : "figure");
    for (auto _ : state) {
        // Every second step decodes; the pair is one decoded frame.
        benchmark::DoNotOptimize(woman.step());
        benchmark::DoNotOptimize(woman.step());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WomanDecode)->Arg(0)->Arg(1)->Arg(2);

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

// write_png of a 1920×1080 RGBA frame with screenshot-like content, as a time
// ratio against zlib at level 1 compressing the same filtered rows.
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "core/png.hpp"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;

// A rendered-looking frame: a sky gradient, a floor of a tiled texture that
// shrinks towards the horizon, walls of a second texture with lighting, a
// little dither noise, and flat HUD panels with text-like marks.
const std::vector<std::uint8_t>& frame() {
    // Built once, on the first call, from a fixed seed, so write_png and the zlib yardstick work
    // on identical pixels in every process. Both callers ask for the frame before their clocks
    // start.
    static const std::vector<std::uint8_t> pixels = [] {
        std::mt19937 rng(3);
        std::vector<std::uint8_t> tex_a(64 * 64 * 3), tex_b(32 * 32 * 3);
        for (std::size_t i = 0; i < tex_a.size(); ++i) tex_a[i] = static_cast<std::uint8_t>(90 + rng() % 60);
        for (std::size_t i = 0; i < tex_b.size(); ++i) tex_b[i] = static_cast<std::uint8_t>(40 + rng() % 30);
        std::vector<std::uint8_t> px(std::size_t{W} * H * 4);
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t x = 0; x < W; ++x) {
                std::uint8_t* p = px.data() + (std::size_t{y} * W + x) * 4;
                int r, g, b;
                // The sky rises evenly down to the horizon: at y = 359 it reaches r = 60 + 44 =
                // 104, g = 90 + 59 = 149 and b = 160 + 71 = 231.
                if (y < 360) {
                    r = 60 + static_cast<int>(y / 8);
                    g = 90 + static_cast<int>(y / 6);
                    b = 160 + static_cast<int>(y / 5);
                } else if (x < 400 || x > 1520) {
                    const std::uint32_t u = (x / 3) % 32, v = (y / 3) % 32;
                    // Light grows from 0 at the outer edge to 49 beside the floor, and is mirrored
                    // on the right: x = 399 and x = 1521 both give 399 / 8 = 49.
                    const int light = static_cast<int>((x < 400 ? x : 1920 - x) / 8);
                    const std::uint8_t* t = tex_b.data() + (v * 32 + u) * 3;
                    r = t[0] + light, g = t[1] + light, b = t[2] + light / 2;
                } else {
                    // The sky branch takes every y below 360, so depth runs from 1 to 720 and the
                    // division by it below can't meet zero.
                    const std::uint32_t depth = y - 359;
                    // The arithmetic is unsigned: x - 960 wraps for the left half, and adding 4096
                    // brings it back before the multiplication. At x = 400 the sum is 3536, and
                    // the largest product, 4656 * 720, is far from overflowing.
                    const std::uint32_t u = ((x - 960 + 4096) * depth / 256) % 64, v = (40000 / depth) % 64;
                    const std::uint8_t* t = tex_a.data() + (v * 64 + u) * 3;
                    r = t[0], g = t[1], b = t[2];
                }
                // Drawn for every pixel, even where a panel then ignores it, so moving a panel
                // leaves the noise elsewhere unchanged. One value of -1, 0 or 1 serves all three
                // channels.
                const int dither = static_cast<int>(rng() % 3) - 1;
                const bool panel = (y > 960 && y < 1060 && x > 40 && x < 600) || (y > 30 && y < 90 && x > 1600 && x < 1880);
                if (panel) {
                    // Three tests cut the marks into glyph-sized pieces. At (48, 974), 48 / 6 = 8
                    // leaves 2, 974 / 9 = 108 is even, and 3258 % 11 = 2, so the pixel is lit.
                    const bool mark = ((x / 6) % 3 != 0) && ((y / 9) % 2 == 0) && ((x * 7 + y * 3) % 11 < 5);
                    r = mark ? 230 : 20, g = mark ? 230 : 30, b = mark ? 200 : 40;
                } else {
                    r += dither, g += dither, b += dither;
                }
                p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
                p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
                p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
                p[3] = 255;
            }
        }
        return px;
    }();
    return pixels;
}

// Puts the filter-type byte 0 (None) before each row, as PNG's image data has it, so zlib gets the
// raw pixels: 1080 rows of 7681 bytes, 8,295,480 in all.
std::vector<std::uint8_t> filtered_rows() {
    const std::vector<std::uint8_t>& px = frame();
    std::vector<std::uint8_t> rows;
    rows.reserve(std::size_t{H} * (W * 4 + 1));
    for (std::uint32_t y = 0; y < H; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), px.begin() + std::ptrdiff_t{y} * W * 4, px.begin() + std::ptrdiff_t{y + 1} * W * 4);
    }
    return rows;
}

// Best time of a few zlib level-1 compressions of the same filtered rows, and its output size.
std::pair<double, std::size_t> zlib_level1() {
    const std::vector<std::uint8_t> rows = filtered_rows();
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(rows.size())));
    double best = std::numeric_limits<double>::max();
    uLongf len = 0;
    for (int run = 0; run < 5; ++run) {
        // compress2 reads len as the room in out and overwrites it with the compressed size, so it
        // has to be reset before every run. Otherwise the second run would be offered only as much
        // room as the first one's output took.
        len = static_cast<uLongf>(out.size());
        const auto start = std::chrono::steady_clock::now();
        compress2(out.data(), &len, rows.data(), static_cast<uLong>(rows.size()), 1);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return {best, len};
}

void BM_WritePng_1920x1080(benchmark::State& state) {
    const std::vector<std::uint8_t>& px = frame();
    const auto [zlib_time, zlib_size] = zlib_level1();
    double best = std::numeric_limits<double>::max();
    std::size_t size = 0;
    for (auto _ : state) {
        // Timed by hand because the ratio needs the fastest single call, where the library reports
        // a mean. The clock stops before png is freed, so the ratio leaves that out.
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t> png = gw::write_png(W, H, px);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["ours_ms"] = best * 1e3;
    state.counters["zlib1_ms"] = zlib_time * 1e3;
    state.counters["ratio"] = best / zlib_time;  // target ≤ 4
    state.counters["png_KiB"] = static_cast<double>(size) / 1024;
    state.counters["zlib1_KiB"] = static_cast<double>(zlib_size) / 1024;
}

}  // namespace

BENCHMARK(BM_WritePng_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(2.0);

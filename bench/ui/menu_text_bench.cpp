// The two line breakers of the pages against laying the same 2 KB paragraph
// out once (the yardstick of both), and the local address probe that the
// host pages run every frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/exe/hud.hpp"
#include "net/local_address.hpp"
#include "ui/menu_aids.hpp"

namespace gw::ui {
namespace {

// Letters of a body font's size, a few kerning pairs, the letters declared as
// the font's range.
HudFont bench_font() {
    std::vector<Glyph> glyphs;
    for (char c = 'A'; c <= 'z'; ++c) {
        if (c > 'Z' && c < 'a') continue;
        Glyph g;
        g.code = static_cast<std::uint8_t>(c);
        g.width = static_cast<std::int16_t>(5 + c % 4);
        g.height = 14;
        g.advance = 1;
        if (c == 'A' || c == 'T') g.kerning = {{'V', -2}, {'a', -1}, {'o', -1}};
        glyphs.push_back(std::move(g));
    }
    return HudFont(std::move(glyphs), 2.0f, 4.0f, 'A', 'z');
}

// About 2 KB of words of 1 to 10 letters, always the same.
std::string paragraph() {
    std::mt19937 rng(2048);
    std::string text;
    while (text.size() < 2048) {
        if (!text.empty()) text += ' ';
        const int length = std::uniform_int_distribution(1, 10)(rng);
        for (int k = 0; k < length; ++k) {
            const int pick = std::uniform_int_distribution(0, 51)(rng);
            text += static_cast<char>(pick < 26 ? 'a' + pick : 'A' + pick - 26);
        }
    }
    return text;
}

constexpr float WIDTH = 404.0f;

void BM_LayoutWholeParagraph(benchmark::State& s) {
    const HudFont font = bench_font();
    const std::string text = paragraph();
    for (auto _ : s) benchmark::DoNotOptimize(font.layout(text, 0, 0));
}
BENCHMARK(BM_LayoutWholeParagraph);

// Should stay within 8 times the whole layout.
void BM_WrapTextLines(benchmark::State& s) {
    const HudFont font = bench_font();
    const std::string text = paragraph();
    for (auto _ : s) benchmark::DoNotOptimize(wrap_text_lines(text, font, WIDTH));
}
BENCHMARK(BM_WrapTextLines);

// Should stay within 1.5 times the whole layout.
void BM_BreakTextToWidth(benchmark::State& s) {
    const HudFont font = bench_font();
    const std::string text = paragraph();
    for (auto _ : s) benchmark::DoNotOptimize(break_text_to_width(text, font, WIDTH));
}
BENCHMARK(BM_BreakTextToWidth);

// A report: the host pages ask for the address every frame.
void BM_LocalIpv4Address(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(net::local_ipv4_address());
}
BENCHMARK(BM_LocalIpv4Address);

}  // namespace
}  // namespace gw::ui

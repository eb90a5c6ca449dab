// The 2-D draw list's costs, each against a yardstick in the same run, the
// ratio reported as a counter:
//   submit_draw_list of 2,730 items on random layers (a full frame's worth)
//   against std::stable_sort of the same items by layer plus one copy of
//   their vertices (aim: ratio at most 1.5); both start from a copy of the
//   items, as a frame's list is new each frame;
//   draw_text of 1,000 characters with kerning against HudFont::layout of
//   the same text alone (aim: ratio at most 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "render/draw_list_2d.hpp"
#include "support/render/draw_list_kit.hpp"

namespace {

using namespace gw;
using namespace gw::render;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Times `work` and `yardstick` one after the other in every iteration and
// reports each one's mean in microseconds and their ratio.
template <typename Work, typename Yardstick>
void race(benchmark::State& state, const char* work_name, Work work, const char* yardstick_name, Yardstick yardstick) {
    double worked = 0, measured = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        yardstick();
        const auto t2 = Clock::now();
        worked += seconds(t0, t1);
        measured += seconds(t1, t2);
        benchmark::ClobberMemory();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters[std::string(work_name) + "_us"] = 1e6 * worked / n;
    state.counters[std::string(yardstick_name) + "_us"] = 1e6 * measured / n;
    state.counters[std::string("ratio_to_") + yardstick_name] = measured > 0 ? worked / measured : 0;
}

constexpr std::size_t FRAME_ITEMS = 2730;

void BM_SubmitDrawList(benchmark::State& state) {
    const std::vector<HudSprite> sprites = {{HUD_TEXT_SHEET, 256, 256}};
    std::mt19937 rng(2730);
    std::uniform_int_distribution<std::int32_t> layer(-8, 8);
    std::vector<DrawItem2d> items(FRAME_ITEMS);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].layer = layer(rng);
        items[i].key = i % 3;
        items[i].vertices[0].x = static_cast<float>(i);
    }
    const auto submit = [&] {
        DrawList2d list(sprites, 16.0f / 9.0f);
        list.items = items;
        DrawFrame2d frame = submit_draw_list(std::move(list));
        benchmark::DoNotOptimize(frame.vertices.data());
    };
    const auto stable_sort = [&] {
        std::vector<DrawItem2d> sorted = items;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const DrawItem2d& a, const DrawItem2d& b) { return a.layer > b.layer; });
        std::vector<Vertex2d> vertices;
        vertices.reserve(sorted.size() * 6);
        for (const DrawItem2d& item : sorted)
            vertices.insert(vertices.end(), item.vertices.begin(), item.vertices.end());
        benchmark::DoNotOptimize(vertices.data());
    };
    race(state, "submit", submit, "stable_sort", stable_sort);
}
BENCHMARK(BM_SubmitDrawList)->Unit(benchmark::kMicrosecond);

void BM_DrawText(benchmark::State& state) {
    // Every pair of neighbouring letters kerned, so each glyph after the first looks one up.
    std::vector<test::KernPair> kerning;
    for (const char a : test::KIT_FONT_CHARS)
        for (const char b : std::string_view("aeinorst")) kerning.push_back({a, b, static_cast<std::int8_t>(-1)});
    const HudFont font = test::kit_font(test::KIT_FONT_CHARS, kerning);
    const std::vector<HudSprite> sprites = {test::kit_font_sheet(HUD_TEXT_SHEET)};
    std::mt19937 rng(1000);
    std::uniform_int_distribution<std::size_t> pick(0, test::KIT_FONT_CHARS.size() + 6);
    std::string text;
    for (std::size_t i = 0; i < 1000; ++i) {
        const std::size_t k = pick(rng);
        text += k < test::KIT_FONT_CHARS.size() ? test::KIT_FONT_CHARS[k] : ' ';
    }
    std::size_t glyphs = 0;
    const auto drawn = [&] {
        DrawList2d list(sprites, 16.0f / 9.0f);
        draw_text(list, ScreenAnchor::Centre, font, 0, HUD_TEXT_SHEET, text, 20, 40, false, {1, 1, 1, 1}, std::nullopt,
                  1.0f);
        benchmark::DoNotOptimize(list.items.data());
        glyphs = list.items.size();
    };
    const auto laid = [&] {
        const LaidOutText layout = font.layout(text, 20, 40);
        benchmark::DoNotOptimize(layout.placements.data());
    };
    race(state, "draw_text", drawn, "layout", laid);
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

}  // namespace

// The pointer runs on every pointer move: the hover over a list page beside
// a plain test of the five row bands' bounds over the same points in the same
// run (target: at most 1.5 times), and an option row's value step (reported).
#include <array>
#include <cstddef>

#include <benchmark/benchmark.h>

#include "ui/option_pages.hpp"
#include "ui/pointer.hpp"

namespace {

using namespace gw;

// Points sweeping the list rows and the space around them.
std::array<std::array<float, 2>, 256> points() {
    std::array<std::array<float, 2>, 256> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {250.0f + static_cast<float>(i % 16) * 10.0f, 100.0f + static_cast<float>(i / 16) * 11.5f};
    return out;
}

void BM_HoverOverTheMissionList(benchmark::State& state) {
    ui::MenuState m = ui::MenuState::reset(true);
    m.page = ui::Page::MissionSelect;
    const auto at = points();
    for (auto _ : state) {
        for (const auto& [x, y] : at) {
            m.cursor = 5;
            m.sound_cues.clear();
            benchmark::DoNotOptimize(ui::menu_hover(m, x, y));
        }
    }
}
BENCHMARK(BM_HoverOverTheMissionList);

// The least the hover does: find the band of each point.
void BM_FiveBandBounds(benchmark::State& state) {
    constexpr std::array<std::array<float, 2>, 5> bands{{{117, 146}, {146, 175}, {176, 205}, {205, 234}, {235, 264}}};
    const auto at = points();
    for (auto _ : state) {
        for (const auto& [x, y] : at) {
            int band = -1;
            if (x >= 290.0f)
                for (std::size_t b = 0; b < bands.size(); ++b)
                    if (y >= bands[b][0] && y < bands[b][1]) band = static_cast<int>(b);
            benchmark::DoNotOptimize(band);
        }
    }
}
BENCHMARK(BM_FiveBandBounds);

void BM_OptionStep(benchmark::State& state) {
    ui::MenuState m = ui::MenuState::reset(false);
    int direction = 1;
    for (auto _ : state) {
        ui::option_step(m, ui::AV_OPTION_ROWS[4], direction);
        direction = -direction;
        m.sound_cues.clear();
    }
}
BENCHMARK(BM_OptionStep);

}  // namespace

// The radar's 24 blips against the matrix-vector products and square roots
// alone (the markers may take at most three times as long), and the loading
// screen's overlay as a report.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "ui/hud_widgets.hpp"
#include "ui/loading_overlay.hpp"

namespace gw::ui {
namespace {

constexpr ViewRotation ROTATION{0.8f, 0.0f, 0.6f, 0.0f, 1.0f, 0.0f, -0.6f, 0.0f, 0.8f};

std::vector<RadarBlip> blips() {
    std::vector<RadarBlip> out;
    for (int i = 0; i < 24; ++i)
        out.push_back({static_cast<float>(i * 3 - 30), 1.0f, static_cast<float>(40 - i * 2), 0x80FF00FFu,
                       static_cast<std::uint16_t>(i % 9)});
    return out;
}

void BM_BuildRadarMarkers(benchmark::State& s) {
    const std::vector<RadarBlip> b = blips();
    for (auto _ : s)
        benchmark::DoNotOptimize(build_radar_markers(ROTATION, {1, 2, 3}, 64, 64, {16, 496, 16, 432}, true, b));
}
BENCHMARK(BM_BuildRadarMarkers);

// The yardstick: the 24 rotations and distances alone.
void BM_RadarRotationsAlone(benchmark::State& s) {
    const std::vector<RadarBlip> b = blips();
    for (auto _ : s) {
        float sum = 0.0f;
        for (const RadarBlip& p : b) {
            const float dx = p.x - 1, dy = p.y - 2, dz = p.z - 3;
            const float a = ROTATION[0] * dx + ROTATION[1] * dy + ROTATION[2] * dz;
            const float c = ROTATION[3] * dx + ROTATION[4] * dy + ROTATION[5] * dz;
            const float e = ROTATION[6] * dx + ROTATION[7] * dy + ROTATION[8] * dz;
            sum += std::sqrt(a * a + c * c + e * e);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RadarRotationsAlone);

void BM_DrawLoadingScreen(benchmark::State& s) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    for (auto _ : s)
        benchmark::DoNotOptimize(draw_loading_screen(font, nullptr, table, 16.0f / 9.0f, 0x07000001, 0, 0, 3));
}
BENCHMARK(BM_DrawLoadingScreen);

}  // namespace
}  // namespace gw::ui

// The radar's 24 blips against the matrix-vector products and square roots
// alone (the markers may take at most three times as long); as reports, the
// target markers of 50 points beside their 50 line-of-sight tests alone, and
// the loading screen's overlay.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/world/world.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/hud_kit.hpp"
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

// 50 points on a ring around the eye, half of them behind the wall and half
// of the rest behind the eye.
std::vector<Vec3> target_points() {
    std::vector<Vec3> out;
    for (int i = 0; i < 50; ++i) {
        const float a = static_cast<float>(i) * 0.1256637f;
        out.push_back({6.0f * std::sin(a), 0.5f, 8.0f * std::cos(a)});
    }
    return out;
}

void BM_VisibleTargetMarkers(benchmark::State& s) {
    const std::unique_ptr<world::World> world = test::one_wall_world(5.0f);
    const HudView view = hud_view(test::HudSimKit().eye({0, 0, 0}).build());
    const std::vector<Vec3> points = target_points();
    for (auto _ : s) benchmark::DoNotOptimize(visible_target_markers(*world, view, view.eye, {0, 0, 0}, points));
}
BENCHMARK(BM_VisibleTargetMarkers);

// The share of the markers above that is the world's line-of-sight tests.
void BM_TargetFirstHitsAlone(benchmark::State& s) {
    const std::unique_ptr<world::World> world = test::one_wall_world(5.0f);
    const std::vector<Vec3> points = target_points();
    for (auto _ : s) {
        int hits = 0;
        for (const Vec3& p : points) hits += world->first_hit(p, {0, 0, 0}) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_TargetFirstHitsAlone);

void BM_DrawLoadingScreen(benchmark::State& s) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    for (auto _ : s)
        benchmark::DoNotOptimize(draw_loading_screen(font, nullptr, table, 16.0f / 9.0f, 0x07000001, 0, 0, 3));
}
BENCHMARK(BM_DrawLoadingScreen);

}  // namespace
}  // namespace gw::ui

// Searchlights and the render lights' picking.
//
// Targets: Searchlights::step within 3 us per head and within 3x one
// segment_sweep of its 100 m beam in the same run (BM_SegmentSweepBeam);
// pick_for_render over 200 lights within 2 us, growing linearly with the list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "game/objects/lights.hpp"
#include "game/objects/searchlights.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/searchlight_kit.hpp"

namespace {

using gw::Vec3;
using namespace gw::objects;

constexpr std::size_t HEADS = 16;

struct Scene {
    std::unique_ptr<gw::world::World> world = gw::test::floor_world();
    gw::Level level;
    Searchlights lights;
    std::vector<std::size_t> heads;

    Scene() {
        std::vector<gw::Placement> placements;
        for (std::size_t k = 0; k < HEADS; ++k)
            for (const gw::Placement& p : gw::test::searchlight_group(
                     {static_cast<float>(k % 4) * 20 - 30, 10, static_cast<float>(k / 4) * 20 - 30}))
                placements.push_back(p);
        level = gw::test::searchlight_level(placements);
        gw::Rng rng = gw::Rng::for_level(0);
        lights = Searchlights::build(level.parts[0].placements, rng, level, 0);
        for (std::size_t i = 0; i < lights.lights.size(); ++i)
            if (lights.lights[i].role == SEARCHLIGHT_HEAD) heads.push_back(i);
    }
};

// The sweep clock never wraps: the sine's range reduction takes one pass per
// turn of its angle, so a head costs more the longer the level runs. The clock
// is wound back every 4800 ticks (80 s) to time the first minutes of a level.
constexpr std::uint32_t SWEEP_WINDOW = 4800;

void BM_SearchlightStep(benchmark::State& state) {
    Scene scene;
    gw::Channels channels;
    const SearchlightViewer viewer{{500, 0, 500}, {0, 2, -40}};
    std::vector<float> clocks;
    for (const std::size_t h : scene.heads) clocks.push_back(scene.lights.lights[h].sweep_time);
    std::uint32_t frame = 0;
    for (auto _ : state) {
        if (++frame % SWEEP_WINDOW == 0)
            for (std::size_t k = 0; k < scene.heads.size(); ++k)
                scene.lights.lights[scene.heads[k]].sweep_time = clocks[k];
        for (const std::size_t h : scene.heads) {
            auto sounds = scene.lights.step(h, *scene.world, viewer, channels, {}, frame);
            benchmark::DoNotOptimize(sounds);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * scene.heads.size()));
}
BENCHMARK(BM_SearchlightStep);

// One sweep of the beam a head casts, for the yardstick of the step above.
void BM_SegmentSweepBeam(benchmark::State& state) {
    Scene scene;
    std::vector<std::pair<Vec3, Vec3>> beams;
    for (std::uint32_t t = 0; t < 480; t += 7) {
        const auto [pitch, yaw] = sweep_angles(static_cast<float>(t), 0.26f, 0.78f, 0.0f);
        const Vec3 f = gw::vector_from_angles(100.0f, yaw, gw::flip_sign(pitch));
        const Vec3 at{static_cast<float>(t % 4) * 20 - 30, 10, 0};
        beams.push_back({at, {at.x + f.x, at.y + f.y, at.z + f.z}});
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& [a, b] = beams[k++ % beams.size()];
        auto hit = scene.world->segment_sweep(a, b, false, false);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SegmentSweepBeam);

void BM_PickForRender(benchmark::State& state) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coord(-200.0f, 200.0f), radius(2.0f, 12.0f);
    std::uniform_int_distribution<int> kind(0, 4);
    std::vector<RenderLight> lights(static_cast<std::size_t>(state.range(0)));
    for (RenderLight& l : lights) {
        l.position = {coord(random), coord(random) * 0.1f, coord(random), 1};
        l.target = {coord(random), 0, coord(random), 1};
        l.colour = {100, 100, 100};
        l.intensity = 1;
        const float r = radius(random);
        l.inv_radius_sq = 1.0f / (r * r);
        l.on = 1;
        l.kind = static_cast<std::uint8_t>(kind(random));
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const Vec3 c{static_cast<float>(k % 40) - 20, 0, static_cast<float>(k % 23) - 11};
        auto rows = pick_for_render(lights, c, 1.5f, k % 2 == 0 ? 0x80u : 0x0u);
        benchmark::DoNotOptimize(rows);
        ++k;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PickForRender)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Complexity(benchmark::oN);

}  // namespace

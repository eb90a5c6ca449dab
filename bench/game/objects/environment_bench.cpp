// The weather, the pulse slots and the helicopter step.
//
// Targets: Weather::step over 4096 live particles with 20 boxes within 100 us
// and within 4x a loop adding one vector to the same particles in the same run
// (BM_WeatherAddVector); Copter::step with its sight test within 1.5x one
// World::segment_clear of that segment (BM_CopterSightSegment); SlotTable::step
// with 21 armed slots within 1 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rng.hpp"
#include "game/objects/copter.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/slot_table.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/copter_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace {

using gw::Vec3;
using namespace gw::objects;

// 20 boxes, 12 of them reaching into the cube around the viewer; every
// particle alive, so the step moves all 4096 and respawns those that end.
Weather busy_weather() {
    std::vector<Box> boxes;
    for (int k = 0; k < 20; ++k) {
        const float x = static_cast<float>(k % 5) * 12.0f - 24.0f, z = static_cast<float>(k / 5) * 12.0f - 18.0f;
        boxes.push_back({{x, -40.0f, z}, {x + 11.0f, 40.0f, z + 11.0f}});
    }
    gw::Rng rng = gw::Rng::from_seed(1);
    Weather w = Weather::create(0, 0x07000001, boxes, rng);
    w.reset = 1;
    w.step(rng, {0, 0, 0}, 0.0f);
    return w;
}

void BM_WeatherStep(benchmark::State& state) {
    Weather w = busy_weather();
    gw::Rng rng = gw::Rng::from_seed(2);
    int tick = 0;
    for (auto _ : state) {
        // Scatter afresh now and then (untimed) so that the cloud stays full.
        if (++tick % 200 == 0) {
            state.PauseTiming();
            w.reset = 1;
            w.step(rng, {0, 0, 0}, 0.0f);
            state.ResumeTiming();
        }
        w.step(rng, {0, 0, 0}, 0.25f);
        benchmark::DoNotOptimize(w.particles.data());
    }
}
BENCHMARK(BM_WeatherStep);

// The yardstick: one vector added to the same 4096 particles.
void BM_WeatherAddVector(benchmark::State& state) {
    Weather w = busy_weather();
    const Vec3 v{0.001f, -0.05f, 0.002f};
    for (auto _ : state) {
        for (WeatherParticle& p : w.particles) {
            p.x += v.x;
            p.y += v.y;
            p.z += v.z;
        }
        benchmark::DoNotOptimize(w.particles.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WeatherAddVector);

// A helicopter flying its path past a wall that hides the target: every step
// samples the path and makes the sight test, which fails at the wall.
struct BlockedSky {
    // A quarter turn about y: the nose points along the x axis.
    std::vector<std::vector<std::uint8_t>> blocks{gw::test::flight_block(
        {{0, 0, -3}, {0, 1, 0}, {0, 0, 3}, {0, -1, 0}, {0, 0, -3}}, {0, 0.70710677f, 0, 0.70710677f})};
    std::unique_ptr<gw::world::World> world;
    EnvObjects env;
    Copter copter;
    CopterContext context;
    gw::Channels channels;
    ParticleList particles;

    BlockedSky() {
        const std::vector<gw::Placement> placements{
            gw::test::flight_placement({.group = 1, .key_count = 5, .rate = 600})};
        env = EnvObjects::build(placements, blocks);
        copter = Copter::build(placements, env.paths, 1).at(0);
        copter.state = CopterState::Fly;
        gw::Rng rng;
        copter.follow_path(env.paths, rng);
        copter.path_position = 0.0f;
        const float side = copter.forward().x > 0.0f ? 1.0f : -1.0f;
        world = gw::test::walled_world(5.0f * side);
        context.world = world.get();
        context.target = {10.0f * side, 0, 0};
        context.eye = {10.0f * side, 0.5f, 0};
    }
};

void BM_CopterStepWithSight(benchmark::State& state) {
    BlockedSky sky;
    gw::Rng rng = gw::Rng::from_seed(4);
    for (auto _ : state) {
        sky.copter.attack_timer = 1000;  // past the wait, so every step looks
        benchmark::DoNotOptimize(
            sky.copter.step(sky.env.paths, sky.channels, sky.particles, 1, false, rng, sky.context));
    }
    if (sky.copter.state != CopterState::Fly) state.SkipWithError("the helicopter saw through the wall");
}
BENCHMARK(BM_CopterStepWithSight);

// The yardstick: the sight segment alone, from the nose to the eye.
void BM_CopterSightSegment(benchmark::State& state) {
    BlockedSky sky;
    const Vec3 p = sky.copter.position(), f = sky.copter.forward();
    const Vec3 nose{p.x + 4.0f * f.x, p.y + 4.0f * f.y, p.z + 4.0f * f.z};
    for (auto _ : state)
        benchmark::DoNotOptimize(sky.world->segment_clear(nose, sky.context.eye, Copter::SIGHT_FLAGS, {}, false));
}
BENCHMARK(BM_CopterSightSegment);

void BM_SlotTableStep(benchmark::State& state) {
    SlotTable t;
    for (std::size_t i = 0; i < SlotTable::SLOT_COUNT; ++i)
        t.slots[i] = Slot{.second = static_cast<std::uint32_t>(i + 1),
                          .range = 120,
                          .reload = 30,
                          .key = static_cast<std::uint8_t>(i % 2)};
    gw::Rng rng = gw::Rng::from_seed(3);
    for (auto _ : state) benchmark::DoNotOptimize(t.step(rng));
}
BENCHMARK(BM_SlotTableStep);

}  // namespace

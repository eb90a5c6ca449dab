// The watching and switching devices' per-tick work: a path rotator sweeping
// its path and testing its view, and the use action over a level's worth of
// use objects and switches.
//
// Targets: PathRotator::step in Sweep within 2 us; use_step with 100 use
// objects and 50 switches within 10 us.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/objects/path_objects.hpp"
#include "game/objects/use_objects.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace {

using namespace gw::objects;

void BM_PathRotatorStepSweep(benchmark::State& state) {
    const auto world = gw::test::walled_world(6.0f);
    const std::vector<std::vector<std::uint8_t>> blocks{gw::test::turning_block({}, -1.2, 1.2, 5)};
    const std::vector<gw::Placement> one{gw::test::rotator_placement({0, 1, 0}, {}, 50, 15, 60, 61, 5, 200)};
    PathRotators rotators = build_path_rotators(one, blocks);
    PathRotator& r = rotators.rotators.at(0);
    gw::Channels channels;
    SoundEvents sounds;
    // In reach but outside the cone: the view test runs its distance and cone steps.
    const RotatorTarget target{{0.0f, 1.0f, -8.0f}, {0.0f, 1.0f, -8.0f}};
    std::uint32_t tick = 0;
    for (auto _ : state) {
        r.step(*world, target, channels, ++tick, sounds, rotators.sound_notes);
        if (rotators.sound_notes.size() > 64) {
            rotators.sound_notes.clear();
            sounds.voices.clear();
            r.voice = 0;
        }
        benchmark::DoNotOptimize(r.transform);
    }
}
BENCHMARK(BM_PathRotatorStepSweep);

// The same with the target in the cone: the eye segment is tested every tick.
// The sight count is reset so the rotator stays in Sweep.
void BM_PathRotatorStepSweepSeeing(benchmark::State& state) {
    const auto world = gw::test::walled_world(6.0f);
    const std::vector<std::vector<std::uint8_t>> blocks{gw::test::turning_block({}, -0.2, 0.2, 5)};
    const std::vector<gw::Placement> one{gw::test::rotator_placement({0, 1, 0}, {}, 90, 15, 60, 61, 5, 200)};
    PathRotators rotators = build_path_rotators(one, blocks);
    PathRotator& r = rotators.rotators.at(0);
    gw::Channels channels;
    SoundEvents sounds;
    const RotatorTarget target{{0.5f, 1.0f, 5.0f}, {0.5f, 1.5f, 5.0f}};
    std::uint32_t tick = 0;
    std::int64_t seen = 0;
    for (auto _ : state) {
        r.step(*world, target, channels, ++tick, sounds, rotators.sound_notes);
        seen += r.seen;
        r.sight_count = 0;
        if (rotators.sound_notes.size() > 64) {
            rotators.sound_notes.clear();
            sounds.voices.clear();
            r.voice = 0;
        }
    }
    state.counters["seen_share"] = static_cast<double>(seen) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PathRotatorStepSweepSeeing);

void BM_UseStep(benchmark::State& state) {
    std::vector<gw::Placement> placements;
    for (int i = 0; i < 100; ++i)
        placements.push_back(
            gw::test::use_object_placement({static_cast<float>(i % 10) * 3.0f, 0.0f, static_cast<float>(i / 10) * 3.0f},
                                           static_cast<std::uint32_t>(i), 0, 1, 0));
    for (int i = 0; i < 50; ++i)
        placements.push_back(gw::test::switch_placement(
            {static_cast<float>(i % 10) * 3.0f + 1.5f, 0.0f, static_cast<float>(i / 10) * 3.0f + 1.5f},
            static_cast<std::uint32_t>(100 + i)));
    UseObjects u = build_use_object_lists(placements);
    gw::Channels channels;
    const ShapeTriangles shapes;
    std::vector<CharacterInstance> characters;
    // Between objects: nothing in reach, so every test runs each call.
    const gw::Vec3 point{13.5f, 0.0f, 40.0f};
    for (auto _ : state) {
        const bool used = u.use_step(characters, channels, point, {0.0f, 0.0f, 0.0f}, 1, shapes, {});
        benchmark::DoNotOptimize(used);
    }
}
BENCHMARK(BM_UseStep);

}  // namespace

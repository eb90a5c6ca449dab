// The local player's body phase: with 30 guards about (5 of them downed
// within reach) it stays within 2× the walk alone plus the posing of the
// downed guards' capsules; finding that no guard is in reach among 100
// stays under 1 µs.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/sim/body_phase.hpp"
#include "game/sim/guard_capsules.hpp"
#include "game/sim/sim.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace {

using namespace gw;

objects::Drone guard_at(const test::PoseKit& k, Vec3 p, bool down) {
    objects::Drone g = k.guard(test::PoseKit::skin_id(56), test::PoseKit::script_id(56, 0.9f), 0.0f, p);
    g.in_play = 1;
    g.awake = 1;
    g.dead = down ? 1 : 0;
    return g;
}

// 30 guards, 5 downed within reach of (5, 1, 5).
std::vector<objects::Drone> crowd(const test::PoseKit& k) {
    std::vector<objects::Drone> guards;
    for (int i = 0; i < 30; ++i) {
        const bool near = i % 6 == 0;
        const Vec3 p = near ? Vec3{5.0f + 0.2f * static_cast<float>(i % 5), 1.0f, 5.5f}
                            : Vec3{20.0f + static_cast<float>(i), 1.0f, 20.0f};
        guards.push_back(guard_at(k, p, near));
    }
    return guards;
}

void BM_GuardCapsulesNoneInReach(benchmark::State& state) {
    const test::PoseKit k;
    std::vector<objects::Drone> guards;
    for (int i = 0; i < 100; ++i) guards.push_back(guard_at(k, {10.0f + static_cast<float>(i), 0, 10}, i % 2 == 0));
    const auto assets = [&k] { return k.assets; };
    for (auto _ : state) benchmark::DoNotOptimize(sim::guard_capsules_near(guards, assets, {0, 0, 0}));
}
BENCHMARK(BM_GuardCapsulesNoneInReach)->Unit(benchmark::kMicrosecond);

void BM_GuardCapsulesFiveDowned(benchmark::State& state) {
    const test::PoseKit k;
    const std::vector<objects::Drone> guards = crowd(k);
    const auto assets = [&k] { return k.assets; };
    for (auto _ : state) benchmark::DoNotOptimize(sim::guard_capsules_near(guards, assets, {5, 1, 5}));
}
BENCHMARK(BM_GuardCapsulesFiveDowned)->Unit(benchmark::kMicrosecond);

// The phase on the two-cell level with the crowd, the level's character
// tables those of the crowd's skins, so the five downed guards are posed
// into capsules every tick; and the walk alone beside it.
void BM_PlayerBodyPhase(benchmark::State& state) {
    const test::PoseKit k;
    sim::Sim s = test::slot_bodies::bodies_sim();
    s.drones.guards = crowd(k);
    s.assets.scripts = k.anim.scripts();
    s.assets.seqs = k.anim.sequences();
    s.assets.skins = k.anim.skins();
    s.assets.skeletons = k.anim.skeletons();
    s.assets.collision_bones = k.collision;
    if (sim::guard_capsules_near(s, {5, 1, 5}).size() != 5) {
        state.SkipWithError("the downed guards are not posed");
        return;
    }
    s.local_slot.body = world::Body::spawn(*s.world, {5, 1, 5}, 0.0f);
    sim::ControllerRecord controls;
    controls.forward = 0.5f;
    const world::Body start = *s.local_slot.body;
    for (auto _ : state) {
        *s.local_slot.body = start;
        sim::player_body_phase(s, controls, false);
        benchmark::DoNotOptimize(s.local_slot.body->position);
    }
}
BENCHMARK(BM_PlayerBodyPhase)->Unit(benchmark::kMicrosecond);

void BM_WalkAlone(benchmark::State& state) {
    sim::Sim s = test::slot_bodies::bodies_sim();
    s.local_slot.body = world::Body::spawn(*s.world, {5, 1, 5}, 0.0f);
    world::MoveInput input;
    input.forward = 0.5f;
    const world::Body start = *s.local_slot.body;
    for (auto _ : state) {
        *s.local_slot.body = start;
        world::WalkContext context = s.slot_walk;
        s.local_slot.body->walk(*s.world, context, input);
        benchmark::DoNotOptimize(s.local_slot.body->position);
    }
}
BENCHMARK(BM_WalkAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

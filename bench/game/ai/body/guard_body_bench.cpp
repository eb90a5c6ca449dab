// Posing guard bodies and the queries on a posed body.
//
// Targets: posing 60-bone guards grows linearly with the guards (20, 60 and
// 150 guards, with and without a sample cache); the head angles toward a
// point within 1.3x one pose (they are one pose and a little geometry); the
// hit volumes within 1.5x the world bones (the same pose plus one box per
// collision entry). Compare the figures of one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/ai/body/posed_skeleton.hpp"
#include "support/game/ai/body/pose_kit.hpp"

namespace {

using gw::test::PoseKit;

// Guards on the 60-bone body, each at its own frame with its torso and head
// turned, half of them with a fading layer.
std::vector<gw::objects::Drone> guards(const PoseKit& k, std::int64_t count) {
    std::vector<gw::objects::Drone> out;
    for (std::int64_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i % 11);
        gw::objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, PoseKit::ROOT_HEIGHTS[i % 4]), f,
                                       {f, 0.5f, -f}, 0.1f * f);
        g.twist = 0.05f * f - 0.2f;
        g.aim_pitch = 0.1f;
        g.head_yaw = 0.3f;
        g.head_pitch = -0.1f;
        if (i % 2 == 0)
            g.blend_layers.push_back({.sequence = PoseKit::layer_script_id(60), .time = f + 0.5f, .step = 1.0f,
                                      .fade_left = 4.0f, .fade_length = 8.0f, .turn = 0.2f});
        out.push_back(g);
    }
    return out;
}

void BM_PoseBones(benchmark::State& state) {
    const PoseKit k;
    const std::vector<gw::objects::Drone> gs = guards(k, state.range(0));
    for (auto _ : state)
        for (const gw::objects::Drone& g : gs) benchmark::DoNotOptimize(gw::ai::pose_bones(g, k.assets, true));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoseBones)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);

void BM_PoseBonesCached(benchmark::State& state) {
    const PoseKit k;
    const std::vector<gw::objects::Drone> gs = guards(k, state.range(0));
    gw::anim::SampleCache cache;
    for (auto _ : state)
        for (const gw::objects::Drone& g : gs) benchmark::DoNotOptimize(gw::ai::pose_bones(g, k.assets, true, &cache));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoseBonesCached)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);

// One guard's queries, each over the same 20 guards.
template <typename Query>
void run_queries(benchmark::State& state, Query query) {
    const PoseKit k;
    const std::vector<gw::objects::Drone> gs = guards(k, 20);
    for (auto _ : state)
        for (const gw::objects::Drone& g : gs) benchmark::DoNotOptimize(query(g, k.assets));
    state.SetItemsProcessed(state.iterations() * 20);
}

void BM_PoseOne(benchmark::State& state) {
    run_queries(state, [](const gw::objects::Drone& g, const gw::anim::PoseAssets& a) {
        return gw::ai::pose_bones(g, a, true);
    });
}
void BM_HeadLookAngles(benchmark::State& state) {
    run_queries(state, [](const gw::objects::Drone& g, const gw::anim::PoseAssets& a) {
        return gw::ai::head_look_angles(g, a, {g.pos.x + 2.0f, g.pos.y + 1.0f, g.pos.z + 3.0f});
    });
}
void BM_WorldBones(benchmark::State& state) {
    run_queries(state, [](const gw::objects::Drone& g, const gw::anim::PoseAssets& a) {
        return gw::ai::world_bones(g, a);
    });
}
void BM_HitVolumes(benchmark::State& state) {
    run_queries(state, [](const gw::objects::Drone& g, const gw::anim::PoseAssets& a) {
        return gw::ai::hit_volumes(g, a);
    });
}
BENCHMARK(BM_PoseOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadLookAngles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldBones)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitVolumes)->Unit(benchmark::kMicrosecond);

}  // namespace

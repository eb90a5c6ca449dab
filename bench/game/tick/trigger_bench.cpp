// The triggers of a tick.
//
// Targets: the presence pass (trigger_calc) over 100 presence triggers of 12
// triangles with 66 probes, 5% of the probe-trigger pairs past the box test,
// in 60 us or less; a box-rejected trigger_volume_hit in 8 ns or less and at
// most 1/20 of a swept hit in the same run; 100 logic triggers stepped in
// 5 us or less.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/tick/trigger_pass.hpp"
#include "game/script/triggers.hpp"
#include "support/game/objects/trigger_kit.hpp"

namespace {

namespace kit = gw::test;
using gw::Vec3;
using gw::script::Trigger;
using gw::script::TriggerProbe;

Trigger cube_at(Vec3 at, std::uint8_t channel) {
    Trigger t = kit::volume_trigger(2, kit::box(at, {at.x + 2, at.y + 2, at.z + 2}, kit::Facing::Outside), 24);
    t.origin = 0;
    t.channel = channel;
    return t;
}

// Five triggers stand around the probes' square, the other 95 far away, so
// 5 of every 100 probe-trigger pairs pass the box test.
struct PresenceScene {
    std::vector<Trigger> triggers;
    std::vector<TriggerProbe> probes;
    PresenceScene() {
        for (int i = 0; i < 100; ++i) {
            const bool near = i % 20 == 0;
            const Vec3 at = near ? Vec3{static_cast<float>(i / 20) * 0.5f - 1, 0, -1}
                                 : Vec3{100.0f + static_cast<float>(i % 10) * 8, 0, static_cast<float>(i / 10) * 8};
            triggers.push_back(cube_at(at, static_cast<std::uint8_t>(100 + i)));
        }
        for (int k = 0; k < 66; ++k) {
            // Beside the cluster: inside every near box's margin, touching none.
            const float x = static_cast<float>(k % 11) * 0.05f - 0.3f, z = -1.45f;
            probes.push_back(k == 0 ? kit::player_probe({x, 1, z}) : kit::guard_probe({x, 1, z}, k));
        }
    }
};

void BM_TriggerCalc(benchmark::State& state) {
    PresenceScene scene;
    gw::Channels channels;
    std::uint32_t tick = 0;
    for (auto _ : state) {
        gw::ai::trigger_calc(0x7000001, scene.triggers, channels, scene.probes, {}, ++tick);
        benchmark::DoNotOptimize(channels.values.data());
    }
}
BENCHMARK(BM_TriggerCalc);

void BM_VolumeHitBoxRejected(benchmark::State& state) {
    Trigger t = cube_at({0, 0, 0}, 1);
    t.sweep_test = 1;
    const TriggerProbe probe{{5, 0, 0}, {5, 1, 0}, 0.4f, 0, 0, 0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(gw::script::trigger_volume_hit(t, probe));
}
BENCHMARK(BM_VolumeHitBoxRejected);

void BM_VolumeHitSwept(benchmark::State& state) {
    Trigger t = cube_at({0, 0, 0}, 1);
    t.sweep_test = 1;
    // Falls onto the top (+y) face, the 8th of the 12 triangles; the faces
    // before it are tested and missed.
    const TriggerProbe probe{{1.5f, 3, 1.5f}, {1.5f, 2.1f, 1.5f}, 0.4f, 0, 0, 0, 0};
    if (!gw::script::trigger_volume_hit(t, probe)) state.SkipWithError("the swept probe misses");
    for (auto _ : state) benchmark::DoNotOptimize(gw::script::trigger_volume_hit(t, probe));
}
BENCHMARK(BM_VolumeHitSwept);

void BM_LogicStep(benchmark::State& state) {
    std::vector<Trigger> triggers;
    const std::uint8_t types[] = {3, 4, 5, 12, 13};
    for (int i = 0; i < 100; ++i) {
        Trigger t;
        t.type = types[i % 5];
        t.channel = static_cast<std::uint8_t>(150 + i % 50);
        t.once = 1;
        t.list = {static_cast<std::uint32_t>(10 + i % 30),
                  static_cast<std::uint32_t>(11 + i % 30),
                  static_cast<std::uint32_t>(12 + i % 30),
                  0,
                  0,
                  0,
                  0};
        triggers.push_back(t);
    }
    gw::Channels channels;
    for (std::uint32_t c = 10; c < 45; c += 2) channels.set(c, 1, c);
    std::uint32_t tick = 100;
    for (auto _ : state) {
        ++tick;
        for (Trigger& t : triggers) t.step(channels, {}, {}, tick);
        benchmark::DoNotOptimize(channels.values.data());
    }
}
BENCHMARK(BM_LogicStep);

}  // namespace

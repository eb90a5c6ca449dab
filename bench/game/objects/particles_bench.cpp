// The particle list's frame update, the dust puff, a guard's animation events
// and the weather's set-up.
//
// Targets: `ParticleList::update` over 128 mixed particles within 3 us and
// within 3x of a bare velocity-add loop over the same particles in the same
// run (the renewed pair: see there); `spawn_dust_cloud` within 40 ns; `drone_anim_events` over 32 events
// within 150 ns; `env_particles_new` of 4096 particles within 40 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/rng.hpp"
#include "game/ai/body/anim_events.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/particles.hpp"

namespace {

using namespace gw;
using namespace gw::objects;

// 128 particles of every motion, none dying during the run.
ParticleList mixed_list() {
    ParticleList list;
    const std::uint8_t kinds[] = {0, 4, 7, 11, 9, 10, 1, 3};
    for (std::size_t i = 0; i < ParticleList::CAPACITY; ++i) {
        Particle p;
        p.kind = kinds[i % 8];
        p.flow_present = i % 3 == 0 ? 1 : 0;
        p.flow_value = 100.0f;
        p.velocity = {0.01f, 0.02f, -0.01f};
        p.size_rate = 0.001f;
        p.colour = {100, 100, 100, 100};
        p.colour_rate = {0.01f, -0.01f, 0.01f, -0.01f};
        p.life_left = 1e9f;
        list.particles.push_back(p);
    }
    return list;
}

void BM_ParticleUpdate(benchmark::State& state) {
    ParticleList list = mixed_list();
    std::uint32_t frame = 0;
    for (auto _ : state) {
        // Frames that never emit, so the list keeps its size.
        frame = (frame + 4) & ~3u;
        list.update(frame);
        benchmark::DoNotOptimize(list.particles.data());
    }
}
BENCHMARK(BM_ParticleUpdate);

// Runs `step` on the same list, renewed every 128 frames. Over a longer run the drag
// brings the falling and drifting particles' velocities down to the
// smallest subnormal, where 0.95 and 0.933 times the value round back to it:
// from then on every update multiplies subnormals, which this processor
// does far more slowly than normal numbers, and the figure above measures
// that more than the update. No particle lives that long in a level (their
// lives are at most a few hundred frames), so the renewed update is the
// update's figure, and its yardstick renews its list alike.
template <class Step>
void run_renewed(benchmark::State& state, Step&& step) {
    const ParticleList fresh = mixed_list();
    ParticleList list = fresh;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        frame = (frame + 4) & ~3u;
        if ((frame & 511u) == 0) list.particles = fresh.particles;
        step(list, frame);
        benchmark::DoNotOptimize(list.particles.data());
    }
}

void bare_velocity_add(ParticleList& list) {
    for (Particle& p : list.particles) {
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
    }
    benchmark::DoNotOptimize(list.particles.data());
    benchmark::ClobberMemory();
}

void BM_ParticleUpdateRenewed(benchmark::State& state) {
    run_renewed(state, [](ParticleList& list, std::uint32_t frame) { list.update(frame); });
}
BENCHMARK(BM_ParticleUpdateRenewed);

void BM_BareVelocityAddRenewed(benchmark::State& state) {
    run_renewed(state, [](ParticleList& list, std::uint32_t) { bare_velocity_add(list); });
}
BENCHMARK(BM_BareVelocityAddRenewed);

void BM_BareVelocityAdd(benchmark::State& state) {
    ParticleList list = mixed_list();
    for (auto _ : state) bare_velocity_add(list);
}
BENCHMARK(BM_BareVelocityAdd);

void BM_SpawnDustCloud(benchmark::State& state) {
    ParticleList list;
    list.particles.reserve(ParticleList::CAPACITY);
    Rng rng = Rng::for_level(1);
    const FlowSample ceiling{1, 3.0f, {}};
    for (auto _ : state) {
        if (list.particles.size() == ParticleList::CAPACITY) list.particles.clear();
        spawn_dust_cloud(list, rng, {1, 2, 3}, ceiling);
    }
}
BENCHMARK(BM_SpawnDustCloud);

void BM_DroneAnimEvents(benchmark::State& state) {
    world::SequenceTables records;
    SequenceTable& t = records[0x4000001];
    t.value = 64;
    for (std::uint16_t i = 0; i < 32; ++i) {
        const std::uint16_t f = static_cast<std::uint16_t>(2 * i);
        t.records.push_back(i % 2 == 0 ? SequenceRecord{{f, 300}, 1}
                                       : SequenceRecord{{f, 2, static_cast<std::uint16_t>(i % 19)}, 4});
    }
    Drone g;
    g.anim_present = 1;
    g.anim_resource = 0x4000001;
    g.health = 1.0f;
    g.sound_requests.reserve(64);
    std::uint32_t from = 0;
    for (auto _ : state) {
        const std::uint32_t to = (from + 3) % 65;
        ai::drone_anim_events(g, &records, from, to, to < from);
        from = to;
        g.sound_requests.clear();
        g.foot_events.clear();
        g.anim_action_words.clear();
    }
}
BENCHMARK(BM_DroneAnimEvents);

void BM_EnvParticlesNew(benchmark::State& state) {
    for (auto _ : state) {
        Rng rng{0, 0x3A252362, 0x7E675DE9};
        Weather w = env_particles_new(0, {{{-20, -5, -20}, {20, 15, 20}}}, 0x7000003, rng);
        benchmark::DoNotOptimize(w.particles.data());
    }
}
BENCHMARK(BM_EnvParticlesNew);

}  // namespace

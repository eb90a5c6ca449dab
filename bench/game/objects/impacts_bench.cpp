// One bullet impact with five debris pieces and three particle emitters, and
// the same number of bare generator draws as its yardstick.
//
// Targets: bullet_impact (5 debris, 3 emitters) within 3 us, and within 3x the
// time of its 48 bare Rng draws measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/objects/impacts.hpp"

namespace {

using namespace gw::objects;
using gw::EffectInfo;

// The first level seed whose debris roll gives the most pieces of five.
gw::Rng five_pieces() {
    for (std::uint32_t seed = 1;; ++seed) {
        gw::Rng r = gw::Rng::for_level(seed);
        r.step();
        if ((((r.b & 0xFFFFu) * 5) >> 16) + 1 == 5) return gw::Rng::for_level(seed);
    }
}

EffectInfo entry() {
    EffectInfo e;
    e.effect_kind = 0x300;
    e.restitution = 0.5f;
    e.ricochet_range = 12;
    e.debris_model = 0x2000500;
    e.debris_enabled = 1;
    e.debris_max_count = 5;
    e.debris_life_base = 60;
    e.debris_spread = 1.5f;
    e.debris_spin_spread = 0.3f;
    for (std::uint32_t j = 0; j < 3; ++j) {
        e.emitters[j].sprite = 0x2000200 + j;
        e.emitters[j].particle_kind = 1;
        e.emitters[j].life = 30;
        e.emitters[j].start_colour = 0x80FFFFFF;
        e.emitters[j].end_colour = 0xFFFFFF01;
        e.emitters[j].start_size = 0.1f;
        e.emitters[j].end_size = 0.4f;
        e.emitters[j].against_normal = j == 2 ? 1 : 0;
    }
    return e;
}

ImpactShot wall_shot() {
    ImpactShot s;
    s.point = {1, 1.5f, -2};
    s.normal = {0.6f, 0, 0.8f};
    s.material = 1;
    s.direction = {-0.8f, 0, -0.6f};
    s.flags = IMPACT_EFFECTS | IMPACT_RICOCHET;
    s.always_particles = true;
    s.ricochet_mask = 8;
    return s;
}

void BM_BulletImpact(benchmark::State& state) {
    const std::vector<EffectInfo> table(2, entry());
    const gw::Rng start = five_pieces();
    const ImpactShot shot = wall_shot();
    Effects effects;
    ParticleList particles;
    BurstSink world_fx;
    effects.debris.reserve(8);
    particles.particles.reserve(ParticleList::CAPACITY);
    std::uint64_t draws = 0;
    for (auto _ : state) {
        gw::Rng rng = start;
        effects.debris.clear();
        particles.particles.clear();
        auto r = bullet_impact({effects, rng, table, particles, world_fx}, shot);
        benchmark::DoNotOptimize(r);
        draws = rng.draws;
    }
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["debris"] = static_cast<double>(effects.debris.size());
    state.counters["particles"] = static_cast<double>(particles.particles.size());
}
BENCHMARK(BM_BulletImpact);

// The impact's 48 draws alone: every one a centred float draw.
void BM_BulletImpactBareDraws(benchmark::State& state) {
    const gw::Rng start = five_pieces();
    for (auto _ : state) {
        gw::Rng rng = start;
        float sum = 0.0f;
        for (int k = 0; k < 48; ++k) sum += rng.centered(1.5f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BulletImpactBareDraws);

}  // namespace

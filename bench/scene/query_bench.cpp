// The renderer's scene queries: the weather quads of 2,000 particles beside a
// plain loop writing the same vertices (the query should stay within twice
// it), the effect sprites of 500 particles in 8 groups, and the near-cel
// rescue over 200 object cels for a still eye with a warm cache (no segment
// test at all; target 5 us).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/sim/sim.hpp"
#include "scene/render_queries.hpp"
#include "scene/scene.hpp"
#include "scene/vis_steps.hpp"

namespace {

using namespace gw;
using namespace gw::scene;

const Vec3 RIGHT{0.8f, 0, 0.6f}, UP{0, 1, 0};

std::unique_ptr<Scene> weather_scene(std::size_t count) {
    auto s = std::make_unique<Scene>();
    s->sim.emplace();
    s->sim->drones.level_id = 0x7000005;
    objects::Weather w;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-15, 15);
    for (std::size_t i = 0; i < count; ++i) {
        w.particles.push_back({coord(rng), coord(rng), coord(rng), 0});
        w.alive.push_back(i % 10 == 0 ? 0 : 1);
    }
    s->sim->drones.weather = std::move(w);
    return s;
}

void BM_EnvParticleQuads(benchmark::State& state) {
    const auto s = weather_scene(2000);
    for (auto _ : state) benchmark::DoNotOptimize(s->env_particle_quads(RIGHT, UP));
}
BENCHMARK(BM_EnvParticleQuads);

// The same vertices from a loop that knows nothing of the scene.
void BM_EnvParticleQuadsPlainLoop(benchmark::State& state) {
    const auto s = weather_scene(2000);
    const auto& w = *s->sim->drones.weather;
    const float h = env_particle_half_size(0x7000005);
    const Vec3 r{RIGHT.x * h, RIGHT.y * h, RIGHT.z * h}, u{UP.x * h, UP.y * h, UP.z * h};
    for (auto _ : state) {
        std::vector<LooseVertex> out;
        out.reserve(w.particles.size() * 6);
        for (std::size_t i = 0; i < w.particles.size(); ++i) {
            if (w.alive[i] == 0) continue;
            const auto& p = w.particles[i];
            const Vec3 a{p.x - r.x - u.x, p.y - r.y - u.y, p.z - r.z - u.z};
            const Vec3 b{p.x + r.x - u.x, p.y + r.y - u.y, p.z + r.z - u.z};
            const Vec3 c{p.x + r.x + u.x, p.y + r.y + u.y, p.z + r.z + u.z};
            const Vec3 d{p.x - r.x + u.x, p.y - r.y + u.y, p.z - r.z + u.z};
            constexpr std::uint32_t grey = 0x7F3F3F3Fu;
            out.push_back({a, 0, 1, grey, 0});
            out.push_back({b, 1, 1, grey, 0});
            out.push_back({c, 1, 0, grey, 0});
            out.push_back({a, 0, 1, grey, 0});
            out.push_back({c, 1, 0, grey, 0});
            out.push_back({d, 0, 0, grey, 0});
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EnvParticleQuadsPlainLoop);

void BM_EffectSpriteQuads(benchmark::State& state) {
    Scene s;
    s.sim.emplace();
    auto& fx = s.sim->drones.world_fx;
    // Eight definitions: four textures, two blends each.
    for (std::uint32_t d = 0; d < 8; ++d) {
        auto& def = fx.defs[d];
        def.count = 64;
        def.draw_word = 0x100 + d / 2;
        def.draw_flag = static_cast<std::uint16_t>(d % 2);
        def.draw_size = 0.5f;
        s.effect_texture_index[0x100 + d / 2] = d / 2;
    }
    for (std::uint32_t e = 0; e < 10; ++e) {
        objects::FxEmitter em;
        em.def_id = e % 8;
        em.particles.resize(50);
        for (std::size_t i = 0; i < em.particles.size(); ++i) {
            em.particles[i].position = {float(i), float(e), 0};
            em.particles[i].colour = 0xFF808080u;
        }
        fx.emitters.push_back(std::move(em));
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.effect_sprite_quads(RIGHT, UP));
}
BENCHMARK(BM_EffectSpriteQuads);

void BM_RescueNearCelsStillEye(benchmark::State& state) {
    world::CelGraph g;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-40, 40);
    for (int i = 0; i < 200; ++i) {
        world::CelGraphCell c;
        const Vec3 at{coord(rng), coord(rng), coord(rng)};
        c.box_min = {at.x - 0.5f, at.y - 0.5f, at.z - 0.5f};
        c.box_max = {at.x + 0.5f, at.y + 0.5f, at.z + 0.5f};
        c.centre = at;
        c.radius = 0.87f;
        c.flags = 0x8018;
        g.cells.push_back(c);
    }
    const std::vector<world::Plane> planes(4, world::Plane{0, 0, 0, 1});
    std::uint64_t tests = 0;
    const SegmentBlocked blocked = [&](const Vec3& a, const Vec3&) {
        ++tests;
        return a.x > 100.0f;
    };
    RescueCache cache;
    const Vec3 eye{1, 2, 3};
    std::vector<std::uint8_t> mask(g.cells.size());
    rescue_near_cels(g, mask, eye, planes, blocked, RESCUE_REACH, cache);  // warms the cache
    tests = 0;
    for (auto _ : state) {
        std::fill(mask.begin(), mask.end(), 0);
        benchmark::DoNotOptimize(rescue_near_cels(g, mask, eye, planes, blocked, RESCUE_REACH, cache));
    }
    state.counters["segment_tests"] = static_cast<double>(tests);
}
BENCHMARK(BM_RescueNearCelsStillEye);

}  // namespace

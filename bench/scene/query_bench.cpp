// The renderer's scene queries: the weather quads of 2,000 particles beside a
// plain loop writing the same vertices (the query should stay within twice
// it), the effect sprites of 500 particles in 8 groups, and the near-cel
// rescue over 200 object cels for a still eye with a warm cache (no segment
// test at all; target 5 us), and every character vertex of 20 guards of 60
// bones posed and coloured on the processor beside the skin palette of the
// same frame (reported, the two paths side by side).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "game/sim/sim.hpp"
#include "scene/render_queries.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"
#include "scene/vis_steps.hpp"
#include "support/scene/scene_kit.hpp"

namespace {

using namespace gw;
using namespace gw::scene;

// Both vectors have length 1 (0.8² + 0.6² = 1) and are perpendicular, so scaling them by a half
// size gives square quads turned about the vertical axis.
const Vec3 RIGHT{0.8f, 0, 0.6f}, UP{0, 1, 0};

// The fixed seed gives every call with the same count the same particles, so the query and the
// plain loop work on equal input. The particles and their alive bytes are parallel lists and must
// grow together.
std::unique_ptr<Scene> weather_scene(std::size_t count) {
    auto s = std::make_unique<Scene>();
    s->sim.emplace();
    s->sim->drones.level_id = 0x7000005;
    objects::Weather w;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-15, 15);
    for (std::size_t i = 0; i < count; ++i) {
        w.particles.push_back({coord(rng), coord(rng), coord(rng), 0});
        // Every tenth particle is dead, starting with the first: of 2,000, 1,800 are left to draw,
        // which is 10,800 vertices in the plain loop.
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
    // The id must match the one weather_scene sets, or the two benchmarks could write quads of
    // different sizes.
    const float h = env_particle_half_size(0x7000005);
    const Vec3 r{RIGHT.x * h, RIGHT.y * h, RIGHT.z * h}, u{UP.x * h, UP.y * h, UP.z * h};
    for (auto _ : state) {
        // The list is made afresh inside the timed loop, because the query also returns its
        // vertices anew on each call.
        std::vector<LooseVertex> out;
        // Room for every particle, dead ones included (12,000 vertices for 2,000), so the list
        // never reallocates while it is filled.
        out.reserve(w.particles.size() * 6);
        for (std::size_t i = 0; i < w.particles.size(); ++i) {
            if (w.alive[i] == 0) continue;
            const auto& p = w.particles[i];
            // The corners run around the quad from minus right, minus up. The two triangles, a b c
            // and a c d, share the diagonal from a to c.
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
        // Halving the index pairs the definitions by texture while its lowest bit picks the blend,
        // so all eight combinations differ: definition 5 gets draw word 0x102 and flag 1.
        def.draw_word = 0x100 + d / 2;
        def.draw_flag = static_cast<std::uint16_t>(d % 2);
        def.draw_size = 0.5f;
        s.effect_texture_index[0x100 + d / 2] = d / 2;
    }
    for (std::uint32_t e = 0; e < 10; ++e) {
        objects::FxEmitter em;
        // Ten emitters over eight definitions: 0 and 1 get two emitters each, hence 100 particles,
        // and the others 50.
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
        // Just over half the diagonal of the unit box (about 0.866), so the sphere encloses the
        // box.
        c.radius = 0.87f;
        c.flags = 0x8018;
        g.cells.push_back(c);
    }
    // With a zero normal, a plane's value is the same at every point, so the planes cannot tell
    // one cel from another by its position.
    const std::vector<world::Plane> planes(4, world::Plane{0, 0, 0, 1});
    std::uint64_t tests = 0;
    // Counts its calls. The eye is at x = 1 and no box reaches past 40.5, so a segment starting at
    // either is never blocked.
    const SegmentBlocked blocked = [&](const Vec3& a, const Vec3&) {
        ++tests;
        return a.x > 100.0f;
    };
    RescueCache cache;
    const Vec3 eye{1, 2, 3};
    std::vector<std::uint8_t> mask(g.cells.size());
    rescue_near_cels(g, mask, eye, planes, blocked, RESCUE_REACH, cache);  // warms the cache
    // Drops the tests made while warming, so the counter shows only those of the timed loop. It is
    // a total over all iterations, not a mean.
    tests = 0;
    for (auto _ : state) {
        // Each pass starts from the same cleared mask as the warming call; the clearing is part of
        // the measured time.
        std::fill(mask.begin(), mask.end(), 0);
        benchmark::DoNotOptimize(rescue_near_cels(g, mask, eye, planes, blocked, RESCUE_REACH, cache));
    }
    state.counters["segment_tests"] = static_cast<double>(tests);
}
BENCHMARK(BM_RescueNearCelsStillEye);

// Each frame: the processor path, then the palette of the same pose.
void BM_PosedVerticesAgainstSkinPalette(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    test::SceneKit k({.guards = 20, .guard_bones = {60}, .extras = false});
    Scene& s = k.scene;
    // Set before the character vertices are appended, so that they fall outside the static range.
    s.static_vertex_count = s.vertices.size();
    constexpr std::uint32_t PER_CHARACTER = 400;
    for (std::uint32_t c = 0; c < s.skinned_models.size(); ++c) {
        for (std::uint32_t i = 0; i < PER_CHARACTER; ++i) {
            Vertex v;
            v.colour = {200, 150, 100, 128};
            s.vertices.push_back(v);
            // One extra goes in per vertex, keeping the added entries of both lists in step.
            VertexExtra r;
            r.owner = c;
            // A grid of 20 by 20 points: vertex 399 lies at 0.19, 0.95.
            r.model_position = {0.01f * float(i % 20), 0.05f * float(i / 20), 0.1f};
            // Two different bones, seven apart and wrapped to stay below the guards' 60: vertex 55
            // uses bones 55 and 2.
            r.indices = {std::uint16_t(i % 60), std::uint16_t((i + 7) % 60)};
            r.weight = 0.75f;
            s.vertex_extras.push_back(r);
        }
    }
    // Taken once the scene is complete, then used for every frame.
    const PaletteLayout layout = s.palette_layout();
    std::vector<Mat4> pal;
    std::vector<std::array<float, 4>> cols;
    double posed = 0, palette = 0;
    std::size_t vertices = 0;
    std::uint32_t f = 0;
    for (auto _ : state) {
        const std::uint32_t frame = f++ % 200;
        // Stepping lies outside both stopwatch spans, so the counters leave it out, though the
        // benchmark's own time includes it.
        k.step(frame);
        const float time = test::SceneKit::frame_time(frame);
        const ViewRecord view = test::SceneKit::view(frame);
        Clock::time_point start = Clock::now();
        const std::vector<LooseVertex> out = s.posed_vertices(0, 0, time, view);
        posed += std::chrono::duration<double>(Clock::now() - start).count();
        vertices = out.size();
        benchmark::DoNotOptimize(out.data());
        start = Clock::now();
        // The two output lists live outside the loop and can keep their storage between frames,
        // while the processor path returns a new list each time.
        s.skin_palette(layout, 0, 0, time, view, pal, cols);
        palette += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(pal.data());
    }
    const double frames = f;
    // Without a frame there is nothing to average, and the divisions below would be by zero.
    if (frames == 0) return;
    state.counters["us_posed_vertices"] = posed / frames * 1e6;
    state.counters["us_skin_palette"] = palette / frames * 1e6;
    // Above 1, the processor path is the slower of the two.
    state.counters["ratio"] = palette > 0 ? posed / palette : 0.0;
    state.counters["vertices"] = static_cast<double>(vertices);
}
// The fixed count runs each of the 200 frame numbers exactly once.
BENCHMARK(BM_PosedVerticesAgainstSkinPalette)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

// The world effects' tick.
//
// Target: WorldFx::tick with 50 placed emitters of 64 slots each and 20 smoke
// vents within 100 us, measured once the emitters run full.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "game/objects/particles.hpp"
#include "game/objects/world_fx.hpp"
#include "support/game/objects/fx_kit.hpp"

namespace {

using namespace gw::objects;

// The level, emitters and generator are set up ahead of the timing loop, so their cost stays out
// of the figure. Google Benchmark may call this function several times with growing iteration
// counts, and the set-up and warm-up then run anew.
void BM_WorldFxTick(benchmark::State& state) {
    const std::vector<gw::CurveKey> keys{
        {{255, 200, 100, 255}, 0.0f}, {{100, 50, 25, 128}, 0.5f}, {{0, 0, 0, 0}, 1.0f}};
    const gw::EffectDef def = gw::test::effect_def({.id = 1,
                                                    .count = 64,
                                                    .per_tick = 4,
                                                    .life_base = 0.8f,
                                                    .life_spread = 0.4f,
                                                    .speed_base = 2.0f,
                                                    .speed_spread = 1.0f,
                                                    .polar_spread = 0.8f,
                                                    .azimuth_spread = 6.2831855f,
                                                    .gravity = 1.0f,
                                                    .colour_keys = keys});
    std::vector<gw::Placement> placements;
    // The emitters stand one unit apart along x, from 0 to 49. Their quaternion is a 45 degree
    // turn about y (0.38268343 is the sine of 22.5 degrees, 0.9238795 the cosine), so the
    // orientation is not the identity.
    for (int k = 0; k < 50; ++k)
        placements.push_back(gw::test::emitter_placement({.def_id = 1,
                                                          .position = {static_cast<float>(k), 0, 0},
                                                          .orientation = {0.0f, 0.38268343f, 0.0f, 0.9238795f}}));
    for (int k = 0; k < 20; ++k)
        placements.push_back(gw::test::smoke_vent_placement({0, 0, static_cast<float>(k)}, 1, 3));
    WorldFx fx = WorldFx::build(gw::test::fx_level(placements, {def}), 0);
    gw::Channels channels;
    ParticleList particles;
    gw::Rng rng = gw::Rng::for_level(0);
    std::uint32_t frame = 0;
    for (int t = 0; t < 120; ++t) fx.tick(channels, ++frame, particles, rng);  // every slot in use
    for (auto _ : state) {
        // Emptied before every measured tick, inside the timed part, so output cannot pile up over
        // the iterations; the first clear also drops what the warm-up left.
        particles.particles.clear();
        fx.tick(channels, ++frame, particles, rng);
        benchmark::DoNotOptimize(fx.emitters.data());
    }
    // The 64 repeats the definition's count and has to change with it: 50 emitters give 3200
    // slots.
    state.counters["slots"] = static_cast<double>(fx.emitters.size() * 64);
}
BENCHMARK(BM_WorldFxTick)->Unit(benchmark::kMicrosecond);

}  // namespace

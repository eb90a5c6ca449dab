// The gun's step of the player tick on its own. Target: an idle tick (the
// idle script looping, no input) at most 150 ns.
#include <benchmark/benchmark.h>

#include "game/player/gun_update.hpp"
#include "game/player/player_tick.hpp"
#include "support/game/player/gun_kit.hpp"

namespace {

void GunUpdateIdle(benchmark::State& state) {
    const auto sim = gw::test::gun_sim(gw::test::guns::CUE_3, 8, 0);
    gw::player::PlayerSim parts = gw::sim::player_sim(*sim);
    const gw::player::SlotPoints sp = gw::player::local_slot_points(sim->local_slot);
    const gw::player::PlayerInputs in{sp.floor, sp.floor, sp.eye, {0.0f, 0.0f, 1.0f}};
    const gw::player::PlayerContext ctx = gw::player::player_context(parts, in);
    gw::Vec3 aim = in.view;
    for (auto _ : state) {
        gw::player::gun_update(parts, ctx, in, false, aim);
        benchmark::DoNotOptimize(aim);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GunUpdateIdle);

}  // namespace

// The blast pass at its longest chain. Target: BlastChain32Charges at most
// 50 µs: one blast sets off 32 placed charges in a row, each the next, with
// 16 targets in reach.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "game/mp/combat_state.hpp"
#include "support/game/mp/thrown_kit.hpp"

namespace {

using namespace gw;

// Builds a row of charges, a row of targets beside it and an objective sphere once, then times
// step_objects on a single starting blast. Each pass works on its own copy of the starting state,
// so every chain begins with all 32 charges.
void BlastChain32Charges(benchmark::State& state) {
    const std::unique_ptr<world::World> w = test::thrown_world();
    const WeaponTable weapons = test::thrown_weapon_table();
    mp::CombatState start;
    for (int i = 0; i < 32; ++i) {
        // The charges stand 2 apart along x, from -30 to 32.
        mp::ThrownObject o = test::placed_object(55, {static_cast<float>(i) * 2.0f - 30.0f, 0.04f, 0},
                                                 static_cast<std::int64_t>(i % 16));
        o.life = 7777;
        start.thrown.push_back(o);
    }
    std::vector<mp::ShotTarget> targets;
    for (std::uint64_t s = 0; s < 16; ++s)
        targets.push_back(test::shot_target(s, {static_cast<float>(s) * 4.0f - 30.0f, 0, 2}, 0.3f * float(s)));
    const std::optional<mp::ObjectiveSphere> objective = mp::ObjectiveSphere{{0, 1, 3}, 1.0f};
    std::size_t blasts_made = 0;
    for (auto _ : state) {
        // This copy and the fresh output lists fall inside the timed part.
        mp::CombatState combat = start;
        Rng rng = Rng::for_level(1);
        std::vector<mp::Blast> blasts;
        std::vector<mp::HitRecord> hits;
        // The first blast sits at x = -32, one spacing before the first charge.
        combat.step_objects(*w, weapons, targets, objective, rng, {mp::Blast{{-32, 0.04f, 0}, 4, 60, 0, 0}}, blasts,
                            hits);
        blasts_made = blasts.size();
        benchmark::DoNotOptimize(hits.data());
    }
    // Holds the last pass's count; a low one means the chain broke off early.
    state.counters["blasts"] = static_cast<double>(blasts_made);
}
BENCHMARK(BlastChain32Charges)->Unit(benchmark::kMicrosecond);

}  // namespace

// The three-thousand-tick combat match seen through its effects: the
// muzzle lights and smoke, gun sounds, the local player's hurt marks, the
// other slots' deaths and the sound record. Frozen as one hash of the
// effects' state and particles after every tick, beside the match's own;
// the effects log never changes either.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/state_hash.hpp"
#include "game/sim/net_combat.hpp"

#include "support/game/mp/combat_damage_kit.hpp"
#include "support/game/mp/combat_scenario_kit.hpp"

namespace gw::sim {
namespace {

namespace cs = test::combat_scenario;

struct FxOutcome {
    std::uint64_t state = 0;    // every tick's match state, folded
    std::uint64_t effects = 0;  // every tick's effects and particles, folded
    std::uint64_t end = 0;
    std::size_t sounds = 0;  // sound record entries at the end
    std::uint32_t deaths_announced = 0;
    std::uint32_t lights = 0;
    std::uint32_t hurt_flashes = 0;
};

FxOutcome run_fx_scenario() {
    Sim s = cs::make_sim();
    FxOutcome r;
    StateHash state, effects;
    float flash = 0.0f;
    for (std::uint32_t t = 0; t < 3000; ++t) {
        step_net_combat(s, cs::inputs(s, t), cs::LOCAL);
        state.add(cs::hash_sim(s));
        effects.add(cs::hash_effects(s));
        for (const std::uint8_t a : s.mp_fx.death_announced) r.deaths_announced += a;
        r.lights += static_cast<std::uint32_t>(s.drones.dynamic_lights.lights.size());
        if (s.drones.player_health.pain > flash) ++r.hurt_flashes;
        flash = s.drones.player_health.pain;
        cs::between_ticks(s, t);
    }
    r.state = state.value();
    r.effects = effects.value();
    r.end = cs::hash_effects(s);
    r.sounds = s.mp_fx.sound_record.size();
    return r;
}

TEST(CombatFxScenario, ThreeThousandTicksWithEffects) {
    const FxOutcome r = run_fx_scenario();
    // The effects reach what they are meant to: sounds kept, lights made,
    // deaths of the other slots announced, the local player hurt.
    EXPECT_GT(r.sounds, 100u);
    EXPECT_GT(r.lights, 0u);
    EXPECT_GT(r.deaths_announced, 0u);
    EXPECT_GT(r.hurt_flashes, 0u);

    // The match itself is the combat run's, effects or not.
    EXPECT_EQ(r.state, 0x8289db774ec003aeull) << std::hex << r.state;
    EXPECT_EQ(r.effects, 0x7d8def87a0d2d7daull) << std::hex << r.effects;
    EXPECT_EQ(r.end, 0x89ee965e9e388119ull) << std::hex << r.end;
}

TEST(CombatFxScenario, TheEffectsLogChangesNothing) {
    const FxOutcome quiet = run_fx_scenario();
    FxOutcome logged;
    std::string log;
    {
        const test::ScopedSwitch on("GW_MPFX_LOG");
        testing::internal::CaptureStderr();
        logged = run_fx_scenario();
        log = testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(log.find("[mpfx] f"), std::string::npos);
    EXPECT_EQ(logged.state, quiet.state);
    EXPECT_EQ(logged.effects, quiet.effects);
}

}  // namespace
}  // namespace gw::sim

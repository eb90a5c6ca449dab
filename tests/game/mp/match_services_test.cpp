/*
 * Checks that the match's thrown-object step reaches the guard tick unchanged. One test steps the
 * same object through match_services() and directly through thrown_object_step, then requires
 * equal objects and an event that repeats the outcome's position plus the weapon, owner, material
 * and blast figures. The other checks which services a simulation hands on: the match's own when
 * it holds a match state, the neutral ones otherwise.
 */
#include "game/mp/match_services.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/rng.hpp"
#include "game/ai/guard_state.hpp"
#include "game/player/sim_refs.hpp"
#include "game/sim/sim.hpp"
#include "support/game/mp/thrown_kit.hpp"

namespace gw::mp {
namespace {

TEST(MatchServices, TheGuardTickSeesEachOutcomeOfTheMatchStep) {
    const std::unique_ptr<world::World> w = test::thrown_world();
    struct Row {
        const char* name;
        ThrownObject object;
        std::uint8_t kind;
    };
    ThrownObject resting = test::thrown_object(61, {1, 0.04f, 2}, {}, 6);
    resting.at_rest = 1;
    resting.life = 0;
    ThrownObject mine = test::placed_object(58, {0, 0.002f, 0}, 6);
    ThrownObject bomb = test::placed_object(59, {0, 0.04f, 0}, 6);
    bomb.life = 602;  // ten seconds left after the tick
    const Row rows[] = {
        {"flying", test::thrown_object(60, {0, 5, 0}, {0.1f, 0, 0}, 6), 0xFF},
        {"bouncing", test::thrown_object(60, {40, 0.3f, 0}, {0, -0.5f, 0}, 6), 0},
        {"sticking", test::thrown_object(55, {0, 0.8f, 0}, {0, -0.2f, 0}, 6), 1},
        {"going off", resting, 2},
        {"arming", mine, 3},
        {"beeping", bomb, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both steps change the object and may draw, so each gets its own copy and its own
        // generator from the same level seed; sharing either would make the second step start from
        // the first one's result.
        ThrownObject o = row.object, same = row.object;
        Rng rng = Rng::for_level(3), rng2 = rng;
        const ai::ThrownEvent ev = match_services().thrown_step(o, w.get(), rng);
        const ThrownOutcome out = thrown_object_step(same, *w, rng2);
        EXPECT_EQ(o, same);
        EXPECT_EQ(ev.kind, row.kind);
        // Kind 0xFF stands for no event, so the flying row has no further fields to compare.
        if (row.kind == 0xFF) continue;
        EXPECT_EQ(ev.position, out.position);
        EXPECT_EQ(ev.weapon, row.object.weapon);
        EXPECT_EQ(ev.owner, 6u);
        EXPECT_EQ(ev.material, row.kind == 0 ? 15 : 0);
        EXPECT_EQ(ev.radius, row.kind == 2 ? 4.0f : 0.0f);
        EXPECT_EQ(ev.strength, row.kind == 2 ? 60.0f : 0.0f);
    }
    // Without a world nothing moves.
    ThrownObject o = rows[0].object;
    Rng rng = Rng::for_level(3);
    EXPECT_EQ(match_services().thrown_step(o, nullptr, rng).kind, 0xFF);
    EXPECT_EQ(o, rows[0].object);
    EXPECT_EQ(rng.draws, 0u);
}

TEST(MatchServices, AMatchSimulationHandsThemToTheGuardTick) {
    for (const bool match : {false, true}) {
        SCOPED_TRACE(match);
        sim::Sim s;
        if (match) s.mp = MpState::create(MatchStart{});
        const player::PlayerSim p = sim::player_sim(s);
        ai::TickRefs scratch;
        const ai::TickRefs& refs = player::tick_refs(p, scratch);
        // Addresses are compared: the refs must point at the shared services object, not at an
        // equal copy.
        EXPECT_EQ(refs.match, match ? &match_services() : &ai::MatchServices::neutral());
    }
}

}  // namespace
}  // namespace gw::mp

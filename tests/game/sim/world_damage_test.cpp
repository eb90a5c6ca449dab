/*
 * Checks how damage from the world reaches a slot in a match: what is refused, how armour and
 * health share a hit, who is credited with a death, and how the viewed slot's pain meter rises. A
 * hit works on the slot's health, its armour in slot_values and its dead flag, while deaths and
 * kills go to the match's scores. Most cases call world_damage directly. Falls and drowning take a
 * longer path: gather_walk_damage puts them in the tick's list, and networked_tail later applies
 * and empties it.
 */
#include "game/sim/world_damage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/sim/after_player_tick.hpp"
#include "game/sim/sim_test_kit.hpp"
#include "support/game/mp/combat_damage_kit.hpp"

namespace gw::sim {
namespace {

using test::damage_sim;

// Each row has exactly one reason for refusal, and everything else about the hit would be
// accepted.
TEST(WorldDamage, RefusedHitsChangeNothingAndDrawNothing) {
    struct Row {
        const char* name;
        std::uint32_t dead;
        float damage, health;
        bool match;
    };
    const Row rows[] = {
        {"dead slot", 1, 10.0f, 100.0f, true},
        {"no damage", 0, 0.0f, 100.0f, true},
        {"negative damage", 0, -5.0f, 100.0f, true},
        {"no health", 0, 10.0f, 0.0f, true},
        {"no match", 0, 10.0f, 100.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(2);
        if (!row.match) sim.mp.reset();
        sim.slot_dead[1] = row.dead;
        sim.slot_health[1] = row.health;
        sim.slot_values[1] = 20.0f;
        // The whole generator is compared, because a refused hit that still drew a number would
        // shift every later random result.
        const Rng before = sim.drones.rng;
        world_damage(sim, 1, row.damage, 6);
        EXPECT_EQ(sim.slot_health[1], row.health);
        EXPECT_EQ(sim.slot_values[1], 20.0f);
        EXPECT_EQ(sim.slot_dead[1], row.dead);
        EXPECT_EQ(sim.drones.rng, before);
    }
}

TEST(WorldDamage, ArmourTriplingAndDeathsByTheMatchRule) {
    struct Row {
        const char* name;
        float health, armour, damage;
        std::uint32_t pain;
        bool triple;
        float health_after, armour_after;
        std::uint32_t dead;
    };
    // Pain type 0 spends armour first: 30 against 20 armour leaves 10 for health, so 100 becomes
    // 90. Type 6 goes straight to health. Tripling makes 10 into 30. In the last row 10.5 - 10
    // leaves 0.5, which counts as dead, and health is written as 0.
    const Row rows[] = {
        {"walk hazard passes the armour", 100, 50, 30, 6, false, 70, 50, 0},
        {"blast: the armour takes it", 100, 50, 30, 0, false, 100, 20, 0},
        {"armour takes what it holds", 100, 20, 30, 0, false, 90, 0, 0},
        {"tripled", 100, 0, 10, 7, true, 70, 0, 0},
        {"half a point left kills", 10.5f, 0, 10, 6, false, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(2);
        sim.mp->setup.triple_damage = row.triple ? 1 : 0;
        sim.slot_health[1] = row.health;
        sim.slot_values[1] = row.armour;
        const std::uint64_t draws = sim.drones.rng.draws;
        testing::internal::CaptureStderr();
        world_damage(sim, 1, row.damage, row.pain);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sim.slot_health[1], row.health_after);
        EXPECT_EQ(sim.slot_values[1], row.armour_after);
        EXPECT_EQ(sim.slot_dead[1], row.dead);
        // The slot starts without deaths, so the dead flag, 0 or 1, is also the expected death
        // count.
        EXPECT_EQ(sim.mp->scores[1].deaths, static_cast<std::int32_t>(row.dead));
        // One draw per accepted hit; the match's rules make their own on a death.
        if (row.dead == 0) {
            EXPECT_EQ(sim.drones.rng.draws - draws, 1u);
        }
        // A survivor logs nothing; a death logs exactly one line with the slot, pain type and
        // frame.
        EXPECT_EQ(err, row.dead == 0 ? std::string{}
                                     : "[mp] slot 1 died to the world (pain type " + std::to_string(row.pain) +
                                           ", frame " + std::to_string(test::DAMAGE_FRAME) + ")\n");
    }
}

TEST(WorldDamage, ABlastKillIsCreditedOnlyToAnotherSlot) {
    struct Row {
        const char* name;
        // Optional because 0 is itself a slot number, so no killer needs a value of its own.
        std::optional<std::uint64_t> killer;
        std::int32_t kills_of_2;
    };
    const Row rows[] = {{"own blast", 1, 0}, {"another slot's blast", 2, 1}, {"no killer", std::nullopt, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(3);
        testing::internal::CaptureStderr();
        // 500 is far more than the slot can absorb, so each row ends in a death and only the
        // credit differs.
        world_damage(sim, 1, 500.0f, 0, row.killer);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sim.slot_dead[1], 1u);
        EXPECT_EQ(sim.mp->scores[2].kills, row.kills_of_2);
        // Looks for the line anywhere in the output, so other lines may stand beside it.
        EXPECT_NE(err.find("[mp] slot 1 died to the world (pain type 0, frame"), std::string::npos);
    }
}

TEST(WorldDamage, RaisesThePainMeterOfTheViewedSlotOnly) {
    struct Row {
        const char* name;
        std::uint64_t slot;
        float before, damage, after;
    };
    // 3 giving 64 and 6 giving 128 both fit 64/3 per point. One hit adds at most 128 and the meter
    // stops at 255: 200 + 128 would be 328. The old value loses its fraction first, so 10.75
    // becomes 10 and 10 + 64 gives 74.
    const Row rows[] = {
        {"3 dealt adds 64", 0, 0.0f, 3.0f, 64.0f},
        {"6 dealt adds 128", 0, 0.0f, 6.0f, 128.0f},
        {"at most 128 a hit", 0, 0.0f, 50.0f, 128.0f},
        {"from 200 a hit of 6 ends at 255", 0, 200.0f, 6.0f, 255.0f},
        {"the old value is cut to a whole number", 0, 10.75f, 3.0f, 74.0f},
        {"another slot's hit leaves it", 1, 10.0f, 6.0f, 10.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(2);
        sim.drones.player_health.pain = row.before;
        world_damage(sim, row.slot, row.damage, 6);
        EXPECT_EQ(sim.drones.player_health.pain, row.after);
    }
}

// The walk's hazards join the tick's world damage in the walk's order, and
// bypass the armour when the tail applies them.
TEST(WorldDamage, TheWalksFallAndDrowningAreGatheredForTheTail) {
    struct Row {
        const char* name;
        // Empty means that the walk reported no such hazard this tick.
        std::optional<float> fall, drown;
        bool match;
        std::vector<WorldHit> want;
    };
    // A hit lists the slot, the damage, the pain type and the killer, which is empty for the
    // walk's hazards. Without a match, nothing is gathered even when both are reported.
    const std::vector<Row> rows{
        {"a long fall", 30.0f, std::nullopt, true, {{2, 30.0f, FALL_PAIN, std::nullopt}}},
        {"drowning", std::nullopt, 2.0f, true, {{2, 2.0f, DROWN_PAIN, std::nullopt}}},
        {"both, the fall first", 10.0f, 2.0f, true,
         {{2, 10.0f, FALL_PAIN, std::nullopt}, {2, 2.0f, DROWN_PAIN, std::nullopt}}},
        {"nothing reported", std::nullopt, std::nullopt, true, {}},
        {"no match", 30.0f, 2.0f, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(3);
        if (!row.match) sim.mp.reset();
        world::Body body;
        body.fall_damage = row.fall;
        body.drown_damage = row.drown;
        gather_walk_damage(sim, 2, body);
        EXPECT_EQ(sim.tick_end.world_hits, row.want);
    }
    Sim sim = damage_sim(3);
    // Gives the fall some armour to pass by: health drops from 100 to 70 while the 50 stays whole.
    sim.slot_values[2] = 50.0f;
    world::Body body;
    body.fall_damage = 30.0f;
    gather_walk_damage(sim, 2, body);
    // Whatever the tail writes is captured and dropped; this part checks only the state.
    testing::internal::CaptureStderr();
    networked_tail(sim, {});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sim.slot_health[2], 70.0f);
    EXPECT_EQ(sim.slot_values[2], 50.0f) << "a hazard passes by the armour";
    // The list must be empty after the tail, or the same fall would be applied again on the next
    // tick.
    EXPECT_TRUE(sim.tick_end.world_hits.empty());
}

}  // namespace
}  // namespace gw::sim

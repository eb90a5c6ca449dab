/*
 * Checks the values a new Sim starts with and the two views handed out for a tick: SimTickRefs for
 * the guards and player_sim for the player. Both views are compared by address, because they have
 * to refer to the Sim's own parts and not to copies; the Sim therefore has to outlive them. Parts
 * that are not filled in appear as null or as a neutral service.
 */
#include "game/sim/sim.hpp"

#include <gtest/gtest.h>

#include "game/player/death.hpp"
#include "game/sim/sim_tick_refs.hpp"

namespace gw::sim {
namespace {

TEST(Sim, StartsWithTheValuesOfAFreshSimulation) {
    const Sim sim;
    for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
        EXPECT_FALSE(sim.slots[s].body.has_value()) << s;
        EXPECT_EQ(sim.slot_health[s], 100.0f) << s;
        EXPECT_EQ(sim.slot_dead[s], 0u) << s;
        EXPECT_EQ(sim.slot_values[s], 0.0f) << s;
        EXPECT_EQ(sim.slot_speeds[s], 0.0f) << s;
        EXPECT_EQ(sim.slot_weapons[s], 2u) << s;
    }
    EXPECT_FALSE(sim.local_slot.body.has_value());
    EXPECT_FALSE(sim.mp.has_value());
    // The two conditions share one check: neither the per-slot vitals nor the player body flag may
    // be on at the start.
    EXPECT_FALSE(per_slot_vitals(sim) || sim.player_body);
    EXPECT_EQ(sim.view_a, (std::array<float, 4>{0.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(float_bits(sim.view_b[0]), float_bits(100.0f));
    EXPECT_EQ(float_bits(sim.view_b[1]), 0x3FAAAAABu);  // the float nearest to 4/3
    EXPECT_EQ(float_bits(sim.small_float), float_bits(0.37f));
    EXPECT_EQ(sim.small_word, 1u);
    EXPECT_EQ(sim.small_colour, (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(sim.small_flag, 0u);
    EXPECT_EQ(sim.small_mark, 255u);
    EXPECT_EQ(sim.mp_anim_present, 0u);
}

TEST(Sim, GuardTickReadsTheSimulationsLevel) {
    Sim sim;
    sim.navigation.volumes.resize(2);
    sim.navigation.points.resize(3);
    // The speech lines are filled while the sounds are left out, so one set of references covers
    // both cases: a pointer into the optional's value, and null.
    sim.level_tables.speech_lines.emplace(1);
    sim.drones.level_id = 0x07000005;
    sim.drones.difficulty = 3;
    sim.assets.skeletons[1] = Skeleton{};
    const SimTickRefs single(sim);
    const ai::TickRefs& refs = single.refs();
    EXPECT_EQ(refs.nav, &sim.navigation.graph);
    EXPECT_EQ(refs.ai_volumes, &sim.navigation.volumes);
    EXPECT_EQ(refs.ai_points, &sim.navigation.points);
    EXPECT_EQ(refs.cover_points, &sim.navigation.cover);
    EXPECT_EQ(refs.speech_lines, &*sim.level_tables.speech_lines);
    EXPECT_EQ(refs.sounds, nullptr);  // the level has none
    EXPECT_EQ(refs.tuning, &sim.level_tables.tuning);
    EXPECT_EQ(refs.anim_records, &sim.assets.scripts);
    ASSERT_NE(refs.pose_assets, nullptr);
    // The skeletons are reached through pose_assets, yet the address must be that of the
    // simulation's own table.
    EXPECT_EQ(&refs.pose_assets->skeletons, &sim.assets.skeletons);
    EXPECT_EQ(refs.level_id, 0x07000005u);
    EXPECT_EQ(refs.difficulty, 3u);
    EXPECT_EQ(refs.match, &ai::MatchServices::neutral());
    EXPECT_EQ(refs.player, &player::GamePlayerServices::game());
    EXPECT_EQ(refs.setup, &ai::GuardSetup::neutral());  // no world to walk
    sim.mp.emplace();
    // The references are built anew after the match is added, and only the choice of match service
    // is checked on them.
    EXPECT_NE(SimTickRefs(sim).refs().match, &ai::MatchServices::neutral());
}

TEST(Sim, HandsThePlayerTickItsOwnParts) {
    Sim sim;
    EXPECT_EQ(sim.player.weapon, player::WeaponState{});
    EXPECT_EQ(sim.player.weapon.variant_choice.size(), player::VARIANT_CHOICES);
    EXPECT_EQ(sim.local_slot.notice, 0xFF);
    player::PlayerSim parts = player_sim(sim);
    EXPECT_EQ(&parts.player, &sim.player);
    EXPECT_EQ(&parts.drones, &sim.drones);
    EXPECT_EQ(&parts.slot, &sim.local_slot);
    EXPECT_EQ(parts.weapons, nullptr);  // no table: every weapon lies outside it
    EXPECT_TRUE(parts.weapon_table().weapons.empty());
    EXPECT_EQ(parts.gun_scripts, &sim.gun_scripts);
    EXPECT_FALSE(parts.multiplayer);
    sim.weapons.emplace();
    sim.mp.emplace();
    // The parts are taken again because the first view was made before the weapons and the match
    // existed.
    const player::PlayerSim match = player_sim(sim);
    EXPECT_EQ(match.weapons, &*sim.weapons);
    EXPECT_TRUE(match.multiplayer);
}

}  // namespace
}  // namespace gw::sim

/*
 * Checks how one hit record changes a match when it goes through `apply_damage`: health and
 * armour, deaths and scores, the effect events, the local player's feedback and the random draws.
 * Each case builds a `Sim` with the damage kit, applies rounds, blasts or objective hits in order,
 * and reads the state back. The draw counter is compared as closely as the health, so a hit that
 * is refused or dropped must leave the generator untouched. The third argument is the local slot,
 * 0 except in the death test.
 */
#include "game/sim/apply_damage.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "game/sim/sim_test_kit.hpp"
#include "support/game/mp/combat_damage_kit.hpp"

namespace gw::sim {
namespace {

using test::blast_hit;
using test::damage_bot;
using test::damage_sim;
using test::DAMAGE_FRAME;
using test::round_hit;

// Picks the hit effects out of the mixed event list as copies in their original order; `get_if`
// gives null for the other kinds, which are skipped.
std::vector<mp::MpHitFx> hit_events(const Sim& sim) {
    std::vector<mp::MpHitFx> events;
    for (const mp::MpFxEvent& e : sim.mp_fx.events)
        if (const auto* hit = std::get_if<mp::MpHitFx>(&e)) events.push_back(*hit);
    return events;
}

TEST(MatchDamageFactors, TakesTheSimulationsScaleHeadLegArmOrder) {
    Sim sim = damage_sim(2);
    // Four different factors make a swapped pair visible: the simulation lists leg before arm,
    // while `DamageFactors` is checked by name with arm 7 and leg 5.
    sim.mp_damage_factors = {2.0f, 3.0f, 5.0f, 7.0f};
    sim.mp->setup.locational_damage = 4;
    sim.mp->setup.triple_damage = 0;
    const mp::DamageFactors f = match_damage_factors(sim);
    EXPECT_EQ(f.scale, 2.0f);
    EXPECT_EQ(f.head, 3.0f);
    EXPECT_EQ(f.arm, 7.0f);
    EXPECT_EQ(f.leg, 5.0f);
    // The setup's 4 becomes 1: the factor is a flag, not a copy of the setting.
    EXPECT_EQ(f.locational, 1);
    EXPECT_EQ(f.triple, 0);

    // An arm hit through the whole path.
    apply_damage(sim, round_hit(1, 0, 1.0f, 21), 0);
    // Part 21 counts as an arm, so 1 damage times scale 2 times arm 7 takes 14 from 100.
    EXPECT_EQ(sim.slot_health[0], 86.0f);
}

TEST(ApplyDamage, SlotHitsWriteHealthArmourAndOneDraw) {
    struct Row {
        const char* name;
        mp::HitRecord hit;
        float armour;
        float health_after, armour_after;
        std::uint64_t draws;
        std::uint64_t event_attacker;
        Vec3 event_direction;
    };
    // Armour 30 absorbs 30 of the 50 and health pays the other 20. Attacker 16 is outside the
    // slots and is reported as NO_SLOT. A blast carries no direction, so its event has a zero one.
    // A round of 0 damage still makes an event but draws nothing.
    const Row rows[] = {
        {"round", round_hit(1, 2, 12.5f), 0, 87.5f, 0, 1, 1, {0, 0, 1}},
        {"armour 30 against 50", round_hit(1, 2, 50.0f), 30, 80, 0, 1, 1, {0, 0, 1}},
        {"blast of a slot", blast_hit(3, 2, 10.0f), 0, 90, 0, 1, 3, {}},
        {"blast of no slot", blast_hit(16, 2, 10.0f), 0, 90, 0, 1, NO_SLOT, {}},
        {"no damage: shown, nothing more", round_hit(1, 2, 0.0f), 0, 100, 0, 0, 1, {0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(4);
        sim.slot_values[2] = row.armour;
        // Only the difference counts, so draws made while the match was set up do not matter.
        const std::uint64_t draws = sim.drones.rng.draws;
        apply_damage(sim, row.hit, 0);
        EXPECT_EQ(sim.slot_health[2], row.health_after);
        EXPECT_EQ(sim.slot_values[2], row.armour_after);
        EXPECT_EQ(sim.drones.rng.draws - draws, row.draws);
        EXPECT_EQ(sim.slot_dead[2], 0u);
        const std::vector<mp::MpHitFx> events = hit_events(sim);
        ASSERT_EQ(events.size(), 1u);
        const mp::MpHitFx& e = events[0];
        EXPECT_EQ(e.victim, 2u);
        EXPECT_EQ(e.attacker, row.event_attacker);
        EXPECT_EQ(e.direction, row.event_direction);
        const Vec3 point{2.0f, 1.1f + 1.0f, 0.0f};  // a metre above the body's position
        EXPECT_EQ(e.victim_point, point);
        // The source lies one direction vector back from the victim's point; for a blast the two
        // coincide.
        EXPECT_EQ(e.source, (Vec3{point.x - row.event_direction.x, point.y - row.event_direction.y,
                                  point.z - row.event_direction.z}));
        // The event carries the damage of the record, not what reached health: the armour row
        // reports 50 although health lost 20. The generic lambda compiles only while every
        // alternative of `HitRecord` has a `damage` member.
        EXPECT_EQ(e.damage, std::visit([](const auto& h) { return h.damage; }, row.hit));
    }
}

TEST(ApplyDamage, ASecondHitOfTheTickFindsTheVictimDead) {
    Sim sim = damage_sim(4);
    sim.slot_health[2] = 10.6f;
    testing::internal::CaptureStderr();
    apply_damage(sim, round_hit(1, 2, 10.0f), 0);
    // Taken after the killing hit, so the later comparison covers the second hit alone. That hit
    // gives slot 3 no kill, draws nothing and adds no event.
    const std::uint64_t draws = sim.drones.rng.draws;
    apply_damage(sim, round_hit(3, 2, 10.0f), 0);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "[mp] slot 1 killed slot 2 (frame 1000)\n");
    EXPECT_EQ(sim.slot_health[2], 0.0f);  // 0.6 left counts as dead
    EXPECT_EQ(sim.slot_dead[2], 1u);
    EXPECT_EQ(sim.mp->scores[2].deaths, 1);
    EXPECT_EQ(sim.mp->scores[1].kills, 1);
    EXPECT_EQ(sim.mp->scores[3].kills, 0);
    EXPECT_EQ(sim.drones.rng.draws, draws);
    EXPECT_EQ(hit_events(sim).size(), 1u);
}

TEST(ApplyDamage, ARefusedRoundStillShowsItsEvent) {
    // Slots 1 and 2 on one side, friendly fire off.
    Sim sim = damage_sim(4, test::MatchStartBuilder{}.scenario(mp::SCENARIO_TEAM_KILLS).team(1, 1).team(2, 1));
    const std::uint64_t draws = sim.drones.rng.draws;
    apply_damage(sim, round_hit(1, 2, 30.0f), 0);
    EXPECT_EQ(sim.slot_health[2], 100.0f);
    EXPECT_EQ(sim.drones.rng.draws, draws);
    EXPECT_EQ(hit_events(sim).size(), 1u);

    // A blast asks no rules: the same pair is hurt.
    apply_damage(sim, blast_hit(1, 2, 30.0f), 0);
    EXPECT_EQ(sim.slot_health[2], 70.0f);
    EXPECT_EQ(hit_events(sim).size(), 2u);
}

TEST(ApplyDamage, HitsOnAbsentOrDeadSlotsAreDropped) {
    struct Row {
        const char* name;
        std::uint64_t victim;
        std::uint32_t dead;
        float health;
    };
    // A set dead flag with full health and zero health without the flag are each enough to drop a
    // hit. Victim 20 is no slot, and no bot carries that number either.
    const Row rows[] = {
        {"dead", 2, 1, 100},
        {"no health", 2, 0, 0},
        {"beyond the slots, no bot", 20, 0, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(4);
        // Victim 20 has no entry in the slot arrays, so the guard keeps the set-up from writing
        // past them.
        if (row.victim < SLOT_COUNT) {
            sim.slot_dead[row.victim] = row.dead;
            sim.slot_health[row.victim] = row.health;
        }
        // The whole generator is compared here, not just its draw count.
        const Rng rng = sim.drones.rng;
        const std::array<float, SLOT_COUNT> health = sim.slot_health;
        apply_damage(sim, round_hit(1, row.victim, 30.0f), 0);
        EXPECT_TRUE(sim.mp_fx.events.empty());
        EXPECT_EQ(sim.drones.rng, rng);
        EXPECT_EQ(sim.slot_health, health);
    }
    // A hit on a slot without a body is applied but shows nothing.
    Sim sim = damage_sim(4);
    // The event takes its point from the body's position, so without a body there is nothing to
    // place it at, while health still drops by 30.
    sim.slots[3].body.reset();
    apply_damage(sim, round_hit(1, 3, 30.0f), 0);
    EXPECT_EQ(sim.slot_health[3], 70.0f);
    EXPECT_TRUE(sim.mp_fx.events.empty());
}

TEST(ApplyDamage, TheHuntersHeadHitOrHitFromBehindKillsItsTarget) {
    struct Row {
        const char* name;
        std::uint16_t part;
        Vec3 direction;
        std::uint64_t attacker;
        bool dies;
    };
    // The target faces +z: a round flying along +z comes from behind.
    const Row rows[] = {
        {"head", 5, {0, 0, -1}, 1, true},
        {"side", 20, {0, 0, 1}, 1, false},
        {"legs", 49, {0, 0, 1}, 1, false},
        {"body from behind", 4, {0, 0, 1}, 1, true},
        {"part 1 at 60 degrees", 1, {0.8660254f, 0, 0.5f}, 1, true},
        {"body at 80 degrees", 4, {0.98480775f, 0, 0.17364818f}, 1, false},
        {"body from the front", 4, {0, 0, -1}, 1, false},
        {"head by another slot", 5, {0, 0, 1}, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(4, test::MatchStartBuilder{}.scenario(mp::SCENARIO_TARGET));
        sim.mp->hunter = 1;
        sim.mp->target = 2;
        testing::internal::CaptureStderr();
        apply_damage(sim, round_hit(row.attacker, 2, 10.0f, row.part, row.direction), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(sim.slot_dead[2], row.dies ? 1u : 0u);
        EXPECT_EQ(sim.slot_health[2], row.dies ? 0.0f : 90.0f);
    }
}

TEST(ApplyDamage, TheLocalSlotFlashesAndMarksTheSideOfTheHit) {
    struct Row {
        const char* name;
        mp::HitRecord hit;
        float flash;
        float flash_after;
        std::uint8_t bits;
    };
    // The side is a bit mask: 8 for a round moving along +x, 4 along -x, 2 down, 1 up. With no
    // clear side, as for a blast or a mostly forward round, 8 and 4 are set together, giving 12. A
    // hit of 1 adds 21 to the flash and a hit of 10 adds 128, so 100 becomes 228 and 200 stops at
    // 255. Starting at -50 gives 21 only because the old value is raised to 0 before the addition.
    const Row rows[] = {
        {"from the left going right", round_hit(1, 0, 1.0f, 4, {1, 0, 0}), 0, 21, 8},
        {"going left", round_hit(1, 0, 1.0f, 4, {-1, 0, 0}), 0, 21, 4},
        {"going down", round_hit(1, 0, 1.0f, 4, {0, -1, 0}), 0, 21, 2},
        {"going up", round_hit(1, 0, 1.0f, 4, {0, 1, 0}), 0, 21, 1},
        {"straight on", round_hit(1, 0, 1.0f, 4, {0.3f, 0.3f, 1}), 0, 21, 12},
        {"blast", blast_hit(1, 0, 10.0f), 100, 228, 12},
        {"flash full", blast_hit(1, 0, 10.0f), 200, 255, 12},
        {"flash beyond 255 first clamped", blast_hit(1, 0, 1.0f), 300, 255, 12},
        {"flash below 0 first clamped", blast_hit(1, 0, 1.0f), -50, 21, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(2);
        sim.drones.player_health.pain = row.flash;
        sim.drones.hit_side = 0;
        apply_damage(sim, row.hit, 0);
        EXPECT_EQ(sim.drones.player_health.pain, row.flash_after);
        EXPECT_EQ(sim.drones.hit_side, row.bits);
    }
    // Another slot's hit leaves the local player's feedback alone.
    Sim sim = damage_sim(2);
    apply_damage(sim, round_hit(0, 1, 10.0f), 0);
    EXPECT_EQ(sim.drones.player_health.pain, 0.0f);
    EXPECT_EQ(sim.drones.hit_side, 0);
}

TEST(ApplyDamage, TheCombatLogWritesShortestFloats) {
    Sim sim = damage_sim(4);
    const test::ScopedSwitch log("GW_MPCOMBAT_LOG");
    testing::internal::CaptureStderr();
    apply_damage(sim, round_hit(1, 2, 12.5f, 20), 0);
    apply_damage(sim, blast_hit(16, 2, 0.1f), 0);
    apply_damage(sim, blast_hit(2, 2, 100.0f), 0);
    // A blast has no body part and logs -1, and NO_SLOT prints as the largest 64-bit value. The
    // dealt figure is not cut to the health left: the last blast deals 100 to a slot with 87.4. A
    // hit's combat line comes before the kill line it causes.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[mpcombat] frame 1000: slot 1 -> slot 2 round part 20 raw 12.5 dealt 12.5 hp 100 -> 87.5\n"
              "[mpcombat] frame 1000: slot 18446744073709551615 -> slot 2 blast part -1 raw 0.1 dealt 0.1 "
              "hp 87.5 -> 87.4\n"
              "[mpcombat] frame 1000: slot 2 -> slot 2 blast part -1 raw 100 dealt 100 hp 87.4 -> 0\n"
              "[mp] slot 2 killed slot 2 (frame 1000)\n");
}

TEST(ApplyDamage, BotHitsRaiseTheGoalTimerOfAChasingBot) {
    struct Row {
        const char* name;
        std::uint8_t goal;
        std::uint8_t state;
        float timer;
        float timer_after;
    };
    // The hit of 5 adds 40 to the timer, then the sum is held between 0 and the current goal's own
    // limit: 30 + 40 = 70 stops at 50 for goal 0, and -100 + 40 ends at 0. With goal 0xFF there is
    // no limit to look up, so the timer stays as it was.
    const Row rows[] = {
        {"chasing goal 1: 5 damage adds 40", 1, 0xEB, 5, 45},
        {"clamped to the goal's limit", 0, 0xEB, 30, 50},
        {"clamped to 0", 1, 0xEB, -100, 0},
        {"another state", 1, 0xEA, 5, 5},
        {"no goal", 0xFF, 0xEB, 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = damage_sim(2);
        mp::MpBot bot = damage_bot(4, 2);
        bot.goals[0].time_limit = 50.0f;
        bot.goals[1].time_limit = 60.0f;
        bot.current_goal = row.goal;
        bot.brain_state = row.state;
        bot.goal_timer = row.timer;
        sim.mp->bots = {bot};
        apply_damage(sim, round_hit(1, 4, 5.0f), 0);
        EXPECT_EQ(sim.mp->bots[0].health, 95.0f);
        EXPECT_EQ(sim.mp->bots[0].goal_timer, row.timer_after);
    }
}

TEST(ApplyDamage, BotsTakeArmourFirstAndDieWithTheirDrawsAndClaims) {
    Sim sim = damage_sim(2);
    mp::MpBot bot = damage_bot(4, 2, {1.0f, 2.0f, 3.0f});
    bot.inventory.armour = 20;
    bot.deaths = 3;
    // The hit's victim 4 is found by the bot's number, not by its place in this vector, which is
    // why another bot comes first.
    sim.mp->bots = {damage_bot(5, 3), bot};
    sim.mp->scores[4].present = 1;
    sim.bot_pickups.resize(2);
    // Filled with a nonzero value so that both the cleared claim and the untouched neighbour can
    // be told apart.
    for (mp::BotPickupEntry& e : sim.bot_pickups) e.per_bot.fill(7);
    const std::vector<ai::SpeechLine> lines = test::bark_lines();

    // Hurt: armour first, one bark draw; no slot's event.
    std::uint64_t draws = sim.drones.rng.draws;
    apply_damage(sim, round_hit(1, 4, 50.0f), 0, lines);
    // This reference is used up to the end of the test, so no call in between may make the bot
    // vector reallocate.
    mp::MpBot& b = sim.mp->bots[1];
    EXPECT_EQ(b.inventory.armour, 0);
    // Armour takes 20 of the 50 and health the remaining 30.
    EXPECT_EQ(b.health, 70.0f);
    EXPECT_EQ(sim.drones.rng.draws - draws, 1u);
    EXPECT_TRUE(sim.mp_fx.events.empty());
    EXPECT_EQ(sim.mp->bots[0].health, 100.0f);

    // Death: hurt and death barks, the claims of its list position cleared,
    // the kill registered.
    draws = sim.drones.rng.draws;
    // 69.5 from 70 leaves 0.5, which counts as dead, and health is then written as 0.
    apply_damage(sim, blast_hit(1, 4, 69.5f), 0, lines);
    EXPECT_EQ(b.health, 0.0f);
    EXPECT_EQ(b.dead, 1);
    EXPECT_EQ(b.deaths, 4u);
    EXPECT_EQ(b.respawn_tick, DAMAGE_FRAME + 180);
    EXPECT_EQ(sim.drones.rng.draws - draws, 2u);
    for (const mp::BotPickupEntry& e : sim.bot_pickups) {
        // Claims are indexed by the second number given to `damage_bot`, 2 for this bot, not by
        // its number 4 or its vector index 1.
        EXPECT_EQ(e.per_bot[2], 0u);
        EXPECT_EQ(e.per_bot[3], 7u);
    }
    EXPECT_EQ(sim.mp->scores[4].dead, 1);
    EXPECT_EQ(sim.mp->scores[1].kills, 1);

    // A dead bot takes nothing and draws nothing.
    draws = sim.drones.rng.draws;
    apply_damage(sim, round_hit(1, 4, 50.0f), 0, lines);
    EXPECT_EQ(sim.drones.rng.draws, draws);
    EXPECT_EQ(b.deaths, 4u);
}

TEST(ApplyDamage, ARefusedRoundOnABotDrawsNothing) {
    // Team entry 4 belongs to the bot with number 4, which puts it on the shooter's side.
    Sim sim = damage_sim(2, test::MatchStartBuilder{}.scenario(mp::SCENARIO_TEAM_KILLS).team(1, 1).team(4, 1));
    sim.mp->bots = {damage_bot(4, 0)};
    const std::uint64_t draws = sim.drones.rng.draws;
    apply_damage(sim, round_hit(1, 4, 50.0f), 0);
    EXPECT_EQ(sim.mp->bots[0].health, 100.0f);
    EXPECT_EQ(sim.drones.rng.draws, draws);
}

TEST(ApplyDamage, ObjectiveHitsGoToTheMatchRules) {
    Sim sim = damage_sim(2, test::MatchStartBuilder{}.scenario(mp::SCENARIO_ATTACK_0));
    mp::ObjectiveItem& item = sim.mp->objectives[3];
    item.state = mp::ObjectiveItem::IN_WORLD;
    item.status = 100;
    // An objective hit names no victim slot; its 30 comes off the item's status, 100 to 70, and
    // the attacker is noted on the item.
    apply_damage(sim, mp::ObjectiveHit{30.0f, 1}, 0);
    EXPECT_EQ(item.status, 70);
    EXPECT_EQ(item.attacker, 1);
}

TEST(ApplyDamage, NothingHappensWithoutAMatch) {
    Sim sim = damage_sim(2);
    // Without match state the call must return before it touches health or events, even though the
    // slots still exist.
    sim.mp.reset();
    apply_damage(sim, round_hit(1, 0, 50.0f), 0);
    EXPECT_EQ(sim.slot_health[0], 100.0f);
    EXPECT_TRUE(sim.mp_fx.events.empty());
}

TEST(ApplyDamageDeathTest, ALocalSlotBeyondTheSlotsStopsBeforeAnyHit) {
    // Index 16 is the first past the slots. The `^` ties the message to the start of the error
    // output, so a kill line printed earlier by the 500 damage would fail the match.
    Sim sim = damage_sim(2);
    // A killing hit: nothing of it, not the kill line, comes before the stop.
    EXPECT_DEATH(apply_damage(sim, round_hit(1, 0, 500.0f), 16), "^player tick: index 16 outside the player slots");
}

}  // namespace
}  // namespace gw::sim

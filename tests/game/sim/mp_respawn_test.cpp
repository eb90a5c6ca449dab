/*
 * Drives the multiplayer respawn code through a hand-built Sim and checks the state it leaves
 * behind. The cases cover the per-tick slot pass with and without a round restart, the local
 * player's death and timed return, a joiner taking a slot, and the draining of queued match
 * sounds. A life is spread over the score records, the per-slot health, death and value arrays,
 * the guns, the bodies and the local death record, so most cases check that these change together.
 * The local player's body lives in local_slot and not in the slots array, which is why slot 0 is
 * treated apart throughout.
 */
#include "game/sim/mp_respawn.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/mp/gun_state.hpp"
#include "game/objects/sound_events.hpp"
#include "support/game/mp/equip_kit.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::sim {
namespace {

using test::MatchStartBuilder;

// Nonzero, so that a respawn tick computed from the frame differs from an unset one: 1000 at a
// restart, 1180 for a bot that has just died.
constexpr std::uint32_t RESPAWN_FRAME = 1000;

// A match of `humans` humans on the arena with two spawn points, the local
// player on slot 0, the equipment kit's weapons and one gun per human.
Sim respawn_sim(std::uint32_t humans) {
    Sim sim;
    sim.world = test::arena_world();
    mp::MatchStart settings = MatchStartBuilder{}.humans(humans).spawn_rule(1).build();
    // Only slot 0 has the bonus, so a respawn gives it 100 + 20 = 120 health and the other slots
    // 100. The two totals show whose settings were used.
    settings.slots[0].health_bonus = 20;
    sim.mp = mp::MpState::create(settings);
    sim.mp->add_spawn_point({0.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, 0, *sim.world);
    sim.mp->add_spawn_point({10.0f, 1.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, 0, *sim.world);
    sim.weapons = test::equip_table_builder().build();
    sim.weapon_availability = test::AvailabilityBuilder().build();
    sim.drones.inventory =
        objects::Inventory::with_defaults(objects::ITEM_TABLE_WEAPONS, objects::ITEM_TABLE_AMMO_KINDS);
    sim.drones.frame = RESPAWN_FRAME;
    // Guns are indexed by slot, so a test that looks at slot 3's gun needs four humans.
    sim.combat.guns.assign(humans, mp::GunState::create());
    for (mp::GunState& gun : sim.combat.guns) {
        // None of these three values is what a respawn writes (weapon 6, stage 0, cooldown 0), so
        // a gun still holding 44 proves that its slot was not re-equipped.
        gun.held_weapon = 44;
        gun.reload_stage = 5;
        gun.cooldown = 3.0f;
    }
    return sim;
}

// Fills the remote slot array only. A body here is what puts a remote slot in play; the local slot
// counts as in play without one.
void give_body(Sim& sim, std::size_t slot) { sim.slots[slot].body = world::Body::spawn(*sim.world, {}, 0.0f); }

// Sets only the local death record and leaves the scores and slot_dead alone, so a test can tell
// whether the code under test registered the death. Forty ticks is well short of the 300 at which
// the player returns.
void kill_local(Sim& sim) {
    sim.drones.death.dying = true;
    sim.drones.death.ticks = 40;
    sim.drones.death.events.push_back({});
}

// Health and deaths start at values that a death changes (80 to 0, 2 to 3), so an untouched bot
// can be told from one that was processed. The list position is separate from the slot and indexes
// the pickup rows.
mp::MpBot bot_on(std::uint64_t slot, std::uint16_t list_position) {
    mp::MpBot bot;
    bot.slot = slot;
    bot.list_position = list_position;
    bot.health = 80.0f;
    bot.deaths = 2;
    return bot;
}

TEST(RespawnSlots, RoundRestartPlacesTheHumansInPlayAndReequipsThem) {
    Sim sim = respawn_sim(3);
    mp::MpState& mp = *sim.mp;
    mp.restarted = 1;
    give_body(sim, 1);  // slot 2 holds no body: not in play
    for (std::size_t s = 0; s < 3; ++s) {
        mp.scores[s].present = 1;
        // Everyone starts at the same far spot, which makes the choice of spawn point predictable.
        // Seen from above, point 0 is about 70.7 away (50 and 50) and point 1 about 64.0 (40 and
        // 50), so slot 0 gets point 0.
        mp.scores[s].pos = {50.0f, 0.0f, 50.0f};
        mp.scores[s].dead = 1;
        mp.scores[s].last_killer = 2;
        sim.slot_dead[s] = 1;
        sim.slot_values[s] = 9.0f;
        sim.slot_health[s] = 0.0f;
    }
    // Slot 7 is not among the humans; its record shows that the restart clears attackers in the
    // whole score table and not just for the slots it places.
    mp.scores[7].last_attacker = 4;
    kill_local(sim);
    mp.bots = {bot_on(3, 0)};

    respawn_slots(sim);

    // The restart request is used up by one call, so the next call takes the ordinary path and
    // does not place everyone again.
    EXPECT_EQ(mp.restarted, 0);
    // ASSERT and not EXPECT, because the checks below dereference both bodies and must not run if
    // either is empty.
    ASSERT_TRUE(sim.local_slot.body.has_value());
    ASSERT_TRUE(sim.slots[1].body.has_value());
    EXPECT_FALSE(sim.slots[0].body.has_value());  // the local body goes to its own place
    EXPECT_FALSE(sim.slots[2].body.has_value());
    EXPECT_EQ(sim.drones.player_health.health, 120.0f);
    EXPECT_FALSE(sim.drones.death.dying);
    EXPECT_EQ(sim.drones.death.ticks, 0u);
    EXPECT_TRUE(sim.drones.death.events.empty());
    for (std::size_t s : {0u, 1u}) {
        SCOPED_TRACE(s);
        const world::Body& body = s == 0 ? *sim.local_slot.body : *sim.slots[s].body;
        EXPECT_EQ(mp.scores[s].pos, body.position);
        EXPECT_EQ(mp.scores[s].dead, 0);
        EXPECT_EQ(sim.slot_dead[s], 0u);
        EXPECT_EQ(sim.slot_values[s], 0.0f);
        EXPECT_EQ(sim.slot_health[s], s == 0 ? 120.0f : 100.0f);
        EXPECT_EQ(sim.combat.guns[s].held_weapon, 6);
        EXPECT_EQ(sim.combat.guns[s].reload_stage, 0);
        EXPECT_EQ(sim.combat.guns[s].cooldown, 0.0f);
    }
    // Slot 0 takes the point farther from the others, point 0; slot 1 then
    // finds slot 0 standing on it and takes point 1.
    EXPECT_EQ(sim.local_slot.body->position.x, 0.0f);
    EXPECT_EQ(sim.slots[1].body->position.x, 10.0f);
    // Slot 2 had no body, so its death mark and its gun stay as they were, although its killer and
    // attacker are still cleared with the rest.
    EXPECT_EQ(sim.slot_dead[2], 1u);
    EXPECT_EQ(sim.combat.guns[2].held_weapon, 44);
    EXPECT_EQ(sim.player.weapon.requested, 6);  // the local equipment ran
    for (const mp::ScoreRecord& r : mp.scores) {
        EXPECT_EQ(r.last_killer, -1);
        EXPECT_EQ(r.last_attacker, -1);
    }
    // Every bot respawns now; its slot's death mark is not its own.
    EXPECT_EQ(mp.bots[0].dead, 1);
    EXPECT_EQ(mp.bots[0].respawn_tick, RESPAWN_FRAME);
    // A restart is not a death: the count stays at 2 and the bot is due at once, without the
    // 180-tick wait.
    EXPECT_EQ(mp.bots[0].deaths, 2u);
}

// Either sign of death, the slot mark or the dying flag, is enough to clear the record. The player
// gets a body in all three rows, so the third shows that placing alone leaves the ticks and events
// in place.
TEST(RespawnSlots, RoundRestartClearsTheLocalDeathOnlyWhenMarkedDead) {
    struct Row {
        const char* name;
        std::uint32_t slot_dead;
        bool dying;
        bool cleared;
    };
    const Row rows[] = {
        {"slot marked dead", 1, false, true},
        {"dead flag set", 0, true, true},
        {"alive", 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = respawn_sim(1);
        sim.mp->restarted = 1;
        sim.mp->scores[0].present = 1;
        sim.slot_dead[0] = row.slot_dead;
        sim.drones.death.dying = row.dying;
        sim.drones.death.ticks = 40;
        sim.drones.death.events.push_back({});
        respawn_slots(sim);
        EXPECT_TRUE(sim.local_slot.body.has_value());
        EXPECT_EQ(sim.drones.death.ticks, row.cleared ? 0u : 40u);
        EXPECT_EQ(sim.drones.death.events.empty(), row.cleared);
    }
}

TEST(RespawnSlots, WithoutARestartOnlyNewlyDeadBotsChange) {
    Sim sim = respawn_sim(1);
    mp::MpState& mp = *sim.mp;
    mp.scores[0].present = 1;
    mp.scores[4].dead = 1;
    mp.scores[6].dead = 1;
    // One bot for each case: slot 4 newly dead, slot 5 alive, slot 6 dead but already waiting, and
    // slot 20 past the sixteen slots. A lookup that wrapped 20 round to 4 would find a death mark
    // there and wrongly change the last bot.
    mp.bots = {bot_on(4, 1), bot_on(5, 2), bot_on(6, 3), bot_on(20, 4)};
    mp.bots[2].dead = 1;  // already waiting
    mp::BotPickupEntry row;
    row.per_bot.fill(7);
    sim.bot_pickups = {row, row};
    const std::vector<mp::MpBot> before = mp.bots;

    respawn_slots(sim);

    const mp::MpBot& dead = mp.bots[0];
    EXPECT_EQ(dead.dead, 1);
    EXPECT_EQ(dead.health, 0.0f);
    EXPECT_EQ(dead.deaths, 3u);
    EXPECT_EQ(dead.respawn_tick, RESPAWN_FRAME + 180);
    for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(mp.bots[i], before[i]) << i;
    std::array<std::uint32_t, 16> expected{};
    expected.fill(7);
    // The cleared column is the bot's list position, 1. Neither its index in the bots vector (0)
    // nor its slot (4) would give this result, and every pickup row must be cleared in that
    // column.
    expected[1] = 0;
    for (const mp::BotPickupEntry& entry : sim.bot_pickups) EXPECT_EQ(entry.per_bot, expected);
    // Without a restart nobody is placed or re-equipped, even though the local player is present
    // and has no body.
    EXPECT_FALSE(sim.local_slot.body.has_value());
    EXPECT_EQ(sim.combat.guns[0].held_weapon, 44);
}

TEST(RespawnSlots, DeathMarksReachTheVitals) {
    struct Row {
        const char* name;
        bool network;
        bool dying;
        std::array<std::uint32_t, 3> slot_dead;
        std::array<float, 3> slot_health;
        float local_health;
    };
    // Slots 0 (local), 1 (a body) and 2 (no body) are all marked dead by the rules.
    const Row rows[] = {
        {"network play marks the slots in play", true, false, {1, 1, 0}, {0.0f, 0.0f, 100.0f}, 50.0f},
        {"local play: the local health drops", false, false, {0, 0, 0}, {100.0f, 100.0f, 100.0f}, 0.0f},
        {"local play while dying keeps it", false, true, {0, 0, 0}, {100.0f, 100.0f, 100.0f}, 50.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = respawn_sim(3);
        // A parked Rng is what puts this sim into network play. The marks then go to the slot
        // arrays and the local health stays at 50; without it the slot arrays stay untouched and
        // only the local health may drop.
        if (row.network) sim.player.replay_stream.parked = Rng{};
        give_body(sim, 1);
        for (std::size_t s = 0; s < 3; ++s) sim.mp->scores[s].dead = 1;
        sim.drones.player_health.health = 50.0f;
        sim.drones.death.dying = row.dying;
        respawn_slots(sim);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array{sim.slot_dead[0], sim.slot_dead[1], sim.slot_dead[2]}), row.slot_dead);
        EXPECT_EQ((std::array{sim.slot_health[0], sim.slot_health[1], sim.slot_health[2]}), row.slot_health);
        EXPECT_EQ(sim.drones.player_health.health, row.local_health);
    }
}

TEST(MpLocalDeath, RegistersTheDeathCreditingOnlyTheFirstEightSlots) {
    struct Row {
        std::int16_t last_attacker;
        bool skip;
        bool registered;
        bool credited;
    };
    const Row rows[] = {
        {3, false, true, true},
        {9, false, true, false},   // slots 8..15 get no credit
        {-2, false, true, false},  // no attacker since the spawn
        {3, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.last_attacker);
        Sim sim = respawn_sim(4);
        sim.mp->scores[0].last_attacker = row.last_attacker;
        kill_local(sim);
        mp_local_death(sim, row.skip);
        EXPECT_EQ(sim.mp->scores[0].dead, row.registered ? 1 : 0);
        EXPECT_EQ(sim.mp->scores[0].deaths, row.registered ? 1 : 0);
        EXPECT_EQ(sim.mp->kill_history.size(), row.credited ? 1u : 0u);
        // No body yet in any row: the death is 40 ticks old, so registering it and returning from
        // it happen in separate calls.
        EXPECT_FALSE(sim.local_slot.body.has_value());
    }
}

// Tests both sides of the limit: at 299 ticks nothing changes, at 300 the body, health, gun and
// score all come back in the same call.
TEST(MpLocalDeath, RespawnsAfterThreeHundredTicksDead) {
    for (const std::uint32_t ticks : {299u, 300u}) {
        SCOPED_TRACE(ticks);
        Sim sim = respawn_sim(1);
        kill_local(sim);
        sim.drones.death.ticks = ticks;
        sim.drones.player_health.health = 0.0f;
        // The score's dead mark is what stops a death from being counted on every tick; with it
        // set, deaths must stay at 0 whether or not the player returns.
        sim.mp->scores[0].dead = 1;  // registered on an earlier tick
        mp_local_death(sim, false);
        const bool back = ticks == 300;
        EXPECT_EQ(sim.local_slot.body.has_value(), back);
        EXPECT_EQ(sim.drones.death.dying, !back);
        EXPECT_EQ(sim.mp->scores[0].dead, back ? 0 : 1);
        EXPECT_EQ(sim.mp->scores[0].deaths, 0);  // no second registration
        EXPECT_EQ(sim.drones.player_health.health, back ? 120.0f : 0.0f);
        EXPECT_EQ(sim.combat.guns[0].held_weapon, back ? 6 : 44);
        if (back) {
            EXPECT_EQ(sim.mp->scores[0].pos, sim.local_slot.body->position);
        }
    }
}

TEST(MpLocalDeath, DiesAndRespawnsAsTheMatchsLocalSlot) {
    // A machine that joined plays slot 3: its death is slot 3's, and so is
    // the spawn that ends it, while slot 0 (the host) is untouched.
    Sim sim = respawn_sim(4);
    sim.mp->local_slot = 3;
    sim.mp->scores[3].last_attacker = 1;
    kill_local(sim);
    mp_local_death(sim, false);
    EXPECT_EQ(sim.mp->scores[3].dead, 1);
    EXPECT_EQ(sim.mp->scores[3].deaths, 1);
    EXPECT_EQ(sim.mp->scores[0].dead, 0);
    EXPECT_EQ(sim.mp->scores[0].deaths, 0);

    // The first call only registered the death at 40 ticks. Moving the counter to the limit makes
    // the second call end it, which must clear the mark on slot 3.
    sim.drones.death.ticks = 300;
    mp_local_death(sim, false);
    ASSERT_TRUE(sim.local_slot.body.has_value());
    EXPECT_EQ(sim.mp->scores[3].dead, 0);
    EXPECT_EQ(sim.mp->scores[3].present, 1);
    EXPECT_EQ(sim.mp->scores[3].pos, sim.local_slot.body->position);
    EXPECT_EQ(sim.combat.guns[3].held_weapon, 6);
    EXPECT_EQ(sim.combat.guns[0].held_weapon, 44);
}

TEST(MpLocalDeath, ARespawnedBodyIsAnchoredWhereItStandsNotAtAnEarlierJump) {
    // The local body's last life jumped far away; each way back into the
    // match anchors the new body at its spawn, so a recovery pulls it there.
    using Respawn = void (*)(Sim&);
    struct Row {
        const char* name;
        Respawn respawn;
    };
    const Row rows[] = {
        {"after three hundred ticks dead",
         [](Sim& sim) {
             sim.drones.death.ticks = 300;
             sim.mp->scores[0].dead = 1;
             mp_local_death(sim, false);
         }},
        {"at a round restart",
         [](Sim& sim) {
             sim.mp->restarted = 1;
             sim.mp->scores[0].present = 1;
             respawn_slots(sim);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = respawn_sim(1);
        sim.local_slot.anchor = Vec3{40.0f, 1.0f, 40.0f};
        kill_local(sim);
        row.respawn(sim);
        ASSERT_TRUE(sim.local_slot.body.has_value());
        // Compares optional with optional, so an anchor left empty fails the check instead of
        // being dereferenced.
        EXPECT_EQ(sim.local_slot.anchor, std::optional<Vec3>(sim.local_slot.body->position));
    }
}

TEST(RespawnSlotAtJoin, PlacesAJoinerOnlyIntoAnEmptyRemoteSlot) {
    struct Row {
        const char* name;
        std::uint64_t slot;
        bool occupied;
        bool match;
        bool joins;
    };
    const Row rows[] = {
        {"empty slot", 2, false, true, true},        {"occupied slot", 2, true, true, false},
        {"the local slot 0", 0, false, true, false}, {"past the slots", 16, false, true, false},
        {"no match", 2, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = respawn_sim(3);
        if (row.occupied) give_body(sim, row.slot);
        if (!row.match) sim.mp.reset();
        sim.slot_health[2] = 0.0f;
        sim.slot_dead[2] = 1;
        sim.slot_values[2] = 5.0f;
        // Slot 16 is one past the end, so the array is read only for slots below it; the same
        // guard is repeated after the call.
        const std::optional<world::Body> body_before = row.slot < 16 ? sim.slots[row.slot].body : std::nullopt;
        EXPECT_EQ(respawn_slot_at_join(sim, row.slot), row.joins);
        if (!row.joins) {
            if (row.slot < 16) {
                EXPECT_EQ(sim.slots[row.slot].body, body_before);
            }
            // A refused join must leave the old vitals alone, dead mark included; only a
            // successful one resets them.
            EXPECT_EQ(sim.slot_health[2], 0.0f);
            EXPECT_EQ(sim.slot_dead[2], 1u);
            continue;
        }
        ASSERT_TRUE(sim.slots[2].body.has_value());
        EXPECT_EQ(sim.mp->scores[2].present, 1u);
        EXPECT_EQ(sim.mp->scores[2].pos, sim.slots[2].body->position);
        EXPECT_EQ(sim.slot_health[2], 100.0f);
        EXPECT_EQ(sim.slot_dead[2], 0u);
        EXPECT_EQ(sim.slot_values[2], 0.0f);
    }
}

TEST(DrainMatchSounds, PlaysEveryQueuedSoundButNonesWithinTheLimits) {
    Sim sim = respawn_sim(1);
    objects::SoundEvents sink;
    // The second and third entries share the low sixteen bits 0xFFFF and both are dropped, so the
    // higher bits do not turn a none into a sound. The other two keep their queue order.
    sim.mp->sounds = {5, 0xFFFF, 0x10FFFF, 7};
    drain_match_sounds(sim, sink);
    EXPECT_TRUE(sim.mp->sounds.empty());
    ASSERT_EQ(sink.requests.size(), 2u);
    EXPECT_EQ(sink.requests[0].id, 5u);
    EXPECT_EQ(sink.requests[1].id, 7u);

    // More than a frame takes: requests and voices stop at 256.
    objects::SoundEvents full;
    sim.mp->sounds.assign(300, 9);
    drain_match_sounds(sim, full);
    EXPECT_EQ(full.requests.size(), objects::SoundEvents::MAX_REQUESTS);
    EXPECT_EQ(full.voices.size(), objects::SoundEvents::MAX_VOICES);
    // The 44 sounds over the limit are discarded and not kept for the next drain.
    EXPECT_TRUE(sim.mp->sounds.empty());
}

}  // namespace
}  // namespace gw::sim

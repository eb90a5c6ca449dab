/*
 * Checks one tick of the multiplayer bots and the functions it is built from. A case sets up a
 * match on the arena, with the bots in the slots after the humans, changes a few fields, runs the
 * step and reads back bots, score records and per-slot arrays. Within a tick dead bots may
 * respawn, live ones think and hand over shots, health and speed, and pick-up claims are stored
 * after the last bot. The remaining cases cover target lists, the pick-up table, the objective's
 * visibility, the preferred weapon and the exact text of the log lines.
 */
#include "game/sim/mp_bots_step.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "game/mp/equipment.hpp"
#include "game/sim/sim_test_kit.hpp"
#include "support/game/mp/bot_kit.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::sim {
namespace {

using test::MatchStartBuilder;

constexpr Vec3 SPAWN{6.0f, 1.0f, -4.0f};

// Eye height above a body's position. It is written out here as a number, so the expected
// positions do not depend on the constant that live_bot uses.
Vec3 raised(Vec3 p) { return {p.x, p.y + 0.7f, p.z}; }

// Makes a bot with full health and nothing to do: no goal, no claim, and a body whose previous
// position equals its present one.
mp::MpBot live_bot(std::uint64_t slot, std::uint16_t list_position, Vec3 eye) {
    mp::MpBot bot;
    bot.slot = slot;
    bot.list_position = list_position;
    bot.position = eye;
    // The walk puts the eye back above the body each tick.
    bot.body.position = bot.body.previous_position = {eye.x, eye.y - mp::MpBot::EYE_RAISE, eye.z};
    bot.health = bot.max_health = 100.0f;
    // 0xFF stands for no current goal.
    bot.current_goal = 0xFF;
    // All bits set is a row number past any table, so the bot claims nothing when the claims are
    // stored.
    bot.pickup_claim = ~std::uint64_t{0};
    return bot;
}

// A match of `humans` humans and `bots` live bots on the arena, one spawn point.
Sim match_sim(MatchStartBuilder settings, std::uint32_t humans, std::size_t bots) {
    Sim sim;
    // The world has to be there before the spawn point is added, since adding one dereferences it.
    sim.world = test::arena_world();
    sim.mp = settings.humans(humans).state();
    sim.mp->add_spawn_point(SPAWN, {0.0f, 0.5f, 0.0f}, 0, *sim.world);
    for (std::size_t i = 0; i < bots; ++i)
        sim.mp->bots.push_back(
            live_bot(humans + i, static_cast<std::uint16_t>(i), {static_cast<float>(i) * 3.0f, 1.7f, 10.0f}));
    sim.drones.frame = FRAME;
    // A fixed seed, so that the number of draws and the choices made from them repeat between
    // runs.
    sim.drones.rng = Rng::from_seed(7);
    return sim;
}

// Row 3 of the matrix holds the translation, which is where the position of a pick-up is read
// from.
ai::Pickup lying_pickup(std::uint16_t kind, std::uint16_t weapon, Vec3 at, std::uint8_t hidden = 0) {
    ai::Pickup p;
    p.kind = kind;
    p.weapon = weapon;
    p.hidden = hidden;
    p.matrix[3][0] = at.x;
    p.matrix[3][1] = at.y;
    p.matrix[3][2] = at.z;
    return p;
}

// Returns what one step writes to the error stream, which is where the bot log goes.
std::string captured_step(Sim& sim) {
    testing::internal::CaptureStderr();
    step_mp_bots(sim);
    return testing::internal::GetCapturedStderr();
}

TEST(StepMpBots, AMatchWithoutBotsTouchesNothingAndLogsNothing) {
    Sim sim = match_sim(MatchStartBuilder{}, 2, 0);
    // 120 is a multiple of sixty, a tick on which the periodic log lines would be due, so the
    // silence comes from the lack of bots.
    sim.drones.frame = 120;
    sim.drones.pickups = {lying_pickup(1, 5, {})};
    sim.mp->removed_items = {3};
    const Rng rng = sim.drones.rng;
    EXPECT_EQ(captured_step(sim), "");
    EXPECT_TRUE(sim.bot_pickups.empty());
    // With bots in the match the step empties this list. Here it must stay, as must the pick-up
    // table and the random state.
    EXPECT_EQ(sim.mp->removed_items, std::vector<std::uint64_t>{3});
    EXPECT_EQ(sim.drones.rng, rng);
}

TEST(StepMpBots, ADeadBotComesBackOnlyWhenTheMatchLetsIt) {
    struct Row {
        const char* what;
        std::uint32_t respawn_tick, enabled, phase, scenario;
        std::int32_t deaths, limit;
        bool back;
    };
    // The first row has 9 deaths against a limit of 3 and still comes back, so lives count under
    // elimination alone. There the deaths must be below the limit: 2 of 3 returns, 3 of 3 does
    // not, and with limit -1 even 0 deaths is not below it.
    const Row rows[] = {
        {"its tick has come", FRAME, 1, 0, 1, 9, 3, true},
        {"its tick is still ahead", FRAME + 1, 1, 0, 1, 0, 3, false},
        {"the match is disabled", FRAME, 0, 0, 1, 0, 3, false},
        {"the match is past its first phase", FRAME, 1, 2, 1, 0, 3, false},
        {"elimination with lives left", FRAME, 1, 0, mp::SCENARIO_ELIMINATION, 2, 3, true},
        {"elimination out of lives", FRAME, 1, 0, mp::SCENARIO_ELIMINATION, 3, 3, false},
        {"elimination without a limit", FRAME, 1, 0, mp::SCENARIO_ELIMINATION, 0, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sim sim = match_sim(MatchStartBuilder{}.scenario(row.scenario).score_limit(row.limit), 1, 1);
        sim.mp->setup.enabled = row.enabled;
        sim.mp->phase = row.phase;
        mp::MpBot& bot = sim.mp->bots[0];
        bot.dead = 1;
        bot.health = 0.0f;
        bot.respawn_tick = row.respawn_tick;
        // With one human in slot 0 the bot plays slot 1, so its deaths are read from score record
        // 1.
        sim.mp->scores[1].deaths = row.deaths;
        step_mp_bots(sim);
        EXPECT_EQ(sim.mp->bots[0].dead == 0, row.back);
    }
}

// A respawn replaces the bot by a fresh one and carries over the figures that belong to the match.
// Two bots come back in the same tick, one with its own health ceiling and one without.
TEST(StepMpBots, ARespawnMakesANewBotThatKeepsTheMatchFigures) {
    mp::BotProfile profile = test::bot_profile(0, 6, 0);
    profile.bytes[12] = 0x10;  // regenerates
    Sim sim = match_sim(MatchStartBuilder{}.profile(profile).profile(profile), 2, 2);
    mp::MpState& mp = *sim.mp;
    mp.tick = 77;
    sim.mp->bots[0].dead = 1;  // position 0: its profile's health, no ceiling of its own
    sim.mp->bots[0].max_health = 0.0f;
    mp::MpBot& old = mp.bots[1];
    old.dead = 1;
    old.health = 0.0f;
    // A ceiling above zero is kept and becomes the new health, 150 here. The bot at position 0 has
    // ceiling 0 and so takes 100 for both.
    old.max_health = 150.0f;
    old.deaths = 3;
    old.spawns = 2;
    old.shots_fired = 40;
    old.weapon_shots = {0, 5, 6};
    old.team = 1;
    old.respawn_tick = FRAME;
    // State and opponent belong to the life that ended. They are set to values a fresh bot does
    // not have, so that a leftover would show.
    old.brain_state = 0xD2;
    old.opponent = 2;
    // Gives the record of slot 3 values that must change, such as carry and the last attacker,
    // beside ones that must survive, such as score and deaths.
    mp.scores[3] = {.present = 0,
                    .pos = {},
                    .team_hit_timer = 0,
                    .own_item_timer = 0,
                    .score = 4.0f,
                    .kills = 1,
                    .deaths = 3,
                    .spawn_kills = 2,
                    .spawn_tick = 5,
                    .last_killer = 1,
                    .last_attacker = 1,
                    .carry = 0x11,
                    .dead = 1};

    const Rng before = sim.drones.rng;
    step_mp_bots(sim);
    // The draw count covers the whole step, so a further draw anywhere in this tick would also
    // fail here and shift the random sequence for later users.
    EXPECT_EQ(sim.drones.rng.draws, before.draws + 6);  // three per new bot

    // The expected eye is found by spawning a body at the same point, so the check follows the
    // height that Body::spawn gives and does not assume that of SPAWN.
    const Vec3 eye = raised(world::Body::spawn(*sim.world, mp.spawns[0].pos, 0.5f).position);
    EXPECT_EQ(mp.bots[0].health, 100.0f);
    EXPECT_EQ(mp.bots[0].max_health, 100.0f);
    const mp::MpBot& bot = mp.bots[1];
    EXPECT_EQ(bot.dead, 0);
    EXPECT_EQ(bot.health, 150.0f);
    EXPECT_EQ(bot.max_health, 150.0f);
    // Spawns is the one carried figure that moves, from 2 to 3, while deaths, shots, the counters
    // per weapon and the team stay as they were.
    EXPECT_EQ(bot.spawns, 3u);
    EXPECT_EQ(bot.deaths, 3u);
    EXPECT_EQ(bot.shots_fired, 40u);
    EXPECT_EQ(bot.weapon_shots, (std::vector<std::uint32_t>{0, 5, 6}));
    EXPECT_EQ(bot.team, 1);
    EXPECT_EQ(bot.list_position, 1);
    EXPECT_EQ(bot.slot, 3u);
    EXPECT_EQ(bot.position, eye);
    EXPECT_EQ(bot.brain_state, 0xC3);
    EXPECT_EQ(bot.regen_tick, 60u);
    EXPECT_FALSE(bot.opponent.has_value());

    // Slot 3 is the second bot's, after two humans and the first bot. Its record is marked alive
    // and present again, and its spawn tick is taken from the match tick 77, not from the frame.
    const mp::ScoreRecord& record = mp.scores[3];
    EXPECT_EQ(record.present, 1u);
    EXPECT_EQ(record.pos, eye);
    EXPECT_EQ(record.spawn_kills, 0);
    EXPECT_EQ(record.last_attacker, -2);
    EXPECT_EQ(record.carry, 0);
    EXPECT_EQ(record.dead, 0);
    EXPECT_EQ(record.spawn_tick, 77u);
    EXPECT_EQ(record.deaths, 3);
    EXPECT_EQ(record.score, 4.0f);
}

// Targets are indexed by slot. Humans come from their bodies and bots from their own records, and
// where a human's health comes from depends on whether vitals per slot are in use.
TEST(BuildBotTargets, SlotsWithAndWithoutPerSlotVitals) {
    Sim sim = match_sim(MatchStartBuilder{}.team(1, 1).team(3, 1), 3, 2);
    sim.mp->local_slot = 1;
    sim.slots[0].body = world::Body::spawn(*sim.world, {1.0f, 1.0f, 0.0f}, 0.25f);
    sim.local_slot.body = world::Body::spawn(*sim.world, {2.0f, 1.0f, 0.0f}, 0.5f);
    // Slot 1 is the local player, whose body is kept in local_slot. This body at x = 50 is a decoy
    // that must not be read.
    sim.slots[1].body = world::Body::spawn(*sim.world, {50.0f, 1.0f, 0.0f}, 0.0f);  // not the local player's record
    // Slot 2 has no body.
    sim.mp->bots[1].dead = 1;
    sim.mp->bots[0].body.heading = 1.25f;
    sim.mp->scores[1].score = 3.0f;
    sim.mp->scores[3].score = 2.0f;
    // Every slot gets 60 health, yet slot 0 is marked dead and the single player health is 0. The
    // three sources disagree, so the results show which one was used.
    sim.slot_health = per_slot(60.0f);
    sim.slot_dead[0] = 1;
    sim.drones.player_health.health = 0.0f;

    const auto human = [&](std::uint64_t s, Vec3 feet, float yaw, std::uint32_t team, float hp, bool alive,
                           float score) {
        return mp::BotTarget{.slot = s,
                             .pos = raised(feet),
                             .team = team,
                             .flags = 0,
                             .dist2 = 0.0f,
                             .hp = hp,
                             .score = score,
                             .yaw = yaw,
                             .alive = alive};
    };
    // The positions are read back from the bodies, so the expectation holds whatever height the
    // spawn settled on.
    const Vec3 feet0 = sim.slots[0].body->position, feet1 = sim.local_slot.body->position;
    const mp::BotTarget bot3{.slot = 3,
                             .pos = {0.0f, 1.7f, 10.0f},
                             .team = 1,
                             .flags = 0,
                             .dist2 = 0.0f,
                             .hp = 100.0f,
                             .score = 2.0f,
                             .yaw = 1.25f,
                             .alive = true};
    // The dead bot's own health field still holds 100 from live_bot. Its target has to report 0
    // and not alive.
    const mp::BotTarget bot4{.slot = 4,
                             .pos = {3.0f, 1.7f, 10.0f},
                             .team = 0,
                             .flags = 0,
                             .dist2 = 0.0f,
                             .hp = 0.0f,
                             .score = 0.0f,
                             .yaw = 0.0f,
                             .alive = false};

    {
        SCOPED_TRACE("without vitals: slot 0 by the player's health, the rest at 100");
        const auto t = build_bot_targets(sim);
        // Slot 0 has hp 0 from the player's health, although its slot health is 60.
        EXPECT_EQ(t[0], human(0, feet0, 0.25f, 0, 0.0f, false, 0.0f));
        EXPECT_EQ(t[1], human(1, feet1, 0.5f, 1, 100.0f, true, 3.0f));
        EXPECT_EQ(t[2], mp::BotTarget{});
        EXPECT_EQ(t[3], bot3);
        EXPECT_EQ(t[4], bot4);
        EXPECT_EQ(t[5], mp::BotTarget{});
    }
    {
        SCOPED_TRACE("with vitals: every slot by its own health and death mark");
        // Setting this optional is what turns on the vitals per slot. Its content, a default
        // random state, plays no part in the comparison.
        sim.player.replay_stream.swapped_in = Rng{};
        sim.slot_health[1] = 0.0f;
        const auto t = build_bot_targets(sim);
        // Health and the death mark are separate: slot 0 now shows 60 hp and is still not alive
        // because of its mark. Slot 1 has no mark and is not alive because its health is 0.
        EXPECT_EQ(t[0], human(0, feet0, 0.25f, 0, 60.0f, false, 0.0f));
        EXPECT_EQ(t[1], human(1, feet1, 0.5f, 1, 0.0f, false, 3.0f));
        EXPECT_EQ(t[2], mp::BotTarget{});
        EXPECT_EQ(t[3], bot3);
        // Raising the health to 30 makes slot 1 alive again, with the death mark untouched.
        sim.slot_health[1] = 30.0f;
        EXPECT_EQ(build_bot_targets(sim)[1], human(1, feet1, 0.5f, 1, 30.0f, true, 3.0f));
    }
}

TEST(StepMpBots, BotsPastTheLastSlotGetNoEntryAndDoNoHarm) {
    // 14 humans fill slots 0 to 13, so the bots play 14, 15 and 16. The last slot with an entry is
    // 15.
    Sim sim = match_sim(MatchStartBuilder{}, 14, 3);
    const auto t = build_bot_targets(sim);
    EXPECT_EQ(t[14].slot, 14u);
    EXPECT_TRUE(t[14].alive);
    EXPECT_EQ(t[15].slot, 15u);
    EXPECT_EQ(t[15].pos, (Vec3{3.0f, 1.7f, 10.0f}));
    // The third bot plays slot 16: it thinks and respawns without a slot record.
    sim.mp->bots[2].shots = {{.tick = 0, .origin = {}, .direction = {0.0f, 0.0f, 1.0f}, .weapon = 9}};
    step_mp_bots(sim);
    // The shot is added to the bot's own total even though there is no slot array entry to receive
    // its weapon.
    EXPECT_EQ(sim.mp->bots[2].shots_fired, 1u);
    sim.mp->bots[2].dead = 1;
    sim.mp->bots[2].respawn_tick = 0;
    step_mp_bots(sim);
    EXPECT_EQ(sim.mp->bots[2].dead, 0);
    EXPECT_EQ(sim.mp->bots[2].spawns, 1u);
}

// The table holds the usable pick-ups in order, with one column of claims per bot. Claims are tied
// to row numbers, so they lose their meaning when rows are added or removed.
TEST(CollectBotPickups, KeepsTheClaimsWhileTheCountHoldsAndClearsThemWhenItChanges) {
    Sim sim = match_sim(MatchStartBuilder{}, 1, 0);
    // States 2, 4 and 6 are not for bots.
    sim.drones.pickups = {lying_pickup(0, 7, {1.0f, 0.0f, 0.0f}),    lying_pickup(2, 8, {}),
                          lying_pickup(3, 0, {2.0f, 0.0f, 0.0f}, 1), lying_pickup(4, 9, {}),
                          lying_pickup(1, 12, {3.0f, 0.0f, 0.0f}),   lying_pickup(6, 10, {})};
    mp::BotPickupEntry stale;
    stale.per_bot.fill(5);
    stale.id = 99;
    // Three stale rows match the three usable pick-ups of kinds 0, 3 and 1. Id 99 must be
    // overwritten, while the claims of 5 must survive.
    std::vector<mp::BotPickupEntry> table(3, stale);

    collect_bot_pickups(sim, table);
    ASSERT_EQ(table.size(), 3u);
    // Column 15 is the last one. Checking it shows that the claims were kept or cleared to the end
    // of the row.
    const auto expect_entry = [](const mp::BotPickupEntry& e, std::uint16_t id, std::uint8_t state, float x,
                                 std::uint8_t available, std::uint32_t claims) {
        EXPECT_EQ(e.id, id);
        EXPECT_EQ(e.state, state);
        EXPECT_EQ(e.pos, (Vec3{x, 0.0f, 0.0f}));
        EXPECT_EQ(e.available, available);
        EXPECT_EQ(e.per_bot[15], claims);
    };
    expect_entry(table[0], 7, 0, 1.0f, 1, 5);
    // Weapon becomes the id and kind becomes the state. The hidden pick-up keeps its row and is
    // just marked unavailable, so hiding one does not move the rows behind it.
    expect_entry(table[1], 0, 3, 2.0f, 0, 5);
    expect_entry(table[2], 12, 1, 3.0f, 1, 5);

    sim.drones.pickups.push_back(lying_pickup(1, 13, {4.0f, 0.0f, 0.0f}));
    collect_bot_pickups(sim, table);
    ASSERT_EQ(table.size(), 4u);
    // The count went from 3 to 4, so the claims of the old rows are cleared too, even though those
    // rows still describe the same pick-ups.
    expect_entry(table[0], 7, 0, 1.0f, 1, 0);
    expect_entry(table[3], 13, 1, 4.0f, 1, 0);
}

TEST(StepMpBots, ClaimsLandAfterEveryBotWithinTheTable) {
    // 17 bots: the last one's list position has no column.
    Sim sim = match_sim(MatchStartBuilder{}, 1, 17);
    sim.drones.pickups = {lying_pickup(0, 1, {}), lying_pickup(1, 2, {})};
    mp::BotPickupEntry row;
    row.per_bot.fill(9);
    // Two rows for two pick-ups, so the step keeps the table and its nines. A nine in the result
    // therefore means that nobody wrote to that cell.
    sim.bot_pickups = {row, row};
    std::vector<mp::MpBot>& bots = sim.mp->bots;
    // The claim is the row and the bot's list position the column: bot 0 with claim 1 writes to
    // row 1, column 0.
    bots[0].pickup_claim = 1;
    bots[0].pickup_value = 12.5f;
    bots[3].pickup_claim = 0;
    bots[3].pickup_value = 2.0f;
    bots[4].pickup_claim = 2;  // past the table
    bots[4].pickup_value = 3.0f;
    bots[15].pickup_claim = 1;
    bots[15].pickup_value = 4.0f;
    bots[16].pickup_claim = 0;
    bots[16].pickup_value = 5.0f;
    bots[5].dead = 1;  // a dead bot that stays dead claims nothing
    bots[5].respawn_tick = FRAME + 10;
    bots[5].pickup_claim = 0;
    bots[5].pickup_value = 6.0f;

    step_mp_bots(sim);
    ASSERT_EQ(sim.bot_pickups.size(), 2u);
    std::array<std::uint32_t, 16> first{}, second{};
    first.fill(9);
    second.fill(9);
    // The cells are integers that hold the bit pattern of the float value, not its rounded number,
    // so the expectation is made with bit_cast.
    first[3] = std::bit_cast<std::uint32_t>(2.0f);
    second[0] = std::bit_cast<std::uint32_t>(12.5f);
    second[15] = std::bit_cast<std::uint32_t>(4.0f);
    EXPECT_EQ(sim.bot_pickups[0].per_bot, first);
    EXPECT_EQ(sim.bot_pickups[1].per_bot, second);
}

// Puts several hand-overs into one tick: removed items, shots, a health override and the speed.
// The second bot is the busy one, the first shows what happens with nothing to hand over.
TEST(StepMpBots, AThinkingBotHandsOverItsShotsSpeedAndHealth) {
    Sim sim = match_sim(MatchStartBuilder{}, 2, 2);
    mp::MpState& mp = *sim.mp;
    mp.removed_items = {8};
    mp::MpBot& bot = mp.bots[1];  // slot 3
    // Ten counters cover weapons 0 to 9. A shot with weapon 12 must not write past them, but it
    // still counts in the total: 10 + 4 = 14.
    bot.weapon_shots.assign(10, 0);
    const Vec3 dir{0.0f, 0.0f, 1.0f};
    bot.shots = {{.tick = 1, .origin = {}, .direction = dir, .weapon = 4},
                 {.tick = 1, .origin = {}, .direction = dir, .weapon = 12},  // past the counters
                 {.tick = 1, .origin = {}, .direction = dir, .weapon = 4},
                 {.tick = 1, .origin = {}, .direction = dir, .weapon = 6}};
    bot.shots_fired = 10;
    bot.health_override_flag = 1;
    bot.health_override = 33.0f;
    // The removed item clears this goal to kind 0 and forces the bot into state 0xF9. The list of
    // removed items is emptied in the same step.
    bot.goals[0].kind = 2;  // any scenario item: the removed one ends it
    bot.current_goal = 0;
    mp.scores[3].present = 1;
    mp.scores[3].pos = {3.0f, 1.7f, 6.0f};  // 4 m behind the bot: 240 per second
    // With present at 0 the stored position has no meaning, so the speed must come out as 0 and
    // not as the distance from it.
    mp.scores[2].present = 0;

    step_mp_bots(sim);
    EXPECT_TRUE(mp.removed_items.empty());
    EXPECT_EQ(bot.goals[0].kind, 0);
    EXPECT_EQ(bot.forced_state, 0xF9u);
    EXPECT_TRUE(bot.shots.empty());
    EXPECT_EQ(bot.weapon_shots, (std::vector<std::uint32_t>{0, 0, 0, 0, 2, 0, 1, 0, 0, 0}));
    EXPECT_EQ(bot.shots_fired, 14u);
    // The last shot decides the slot's weapon, so 6 is stored although weapon 4 fired more often.
    EXPECT_EQ(sim.slot_weapons[3], 6);
    EXPECT_EQ(sim.slot_weapons[2], 2);  // the bot without shots keeps the slot's weapon
    // The override replaces the health of 100 and its flag is cleared, so it works once and not on
    // each later tick.
    EXPECT_EQ(bot.health, 33.0f);
    EXPECT_EQ(bot.health_override_flag, 0u);
    // The speed is the way since the stored position times sixty ticks a second: from z = 6 to z =
    // 10 is 4, and 4 * 60 = 240.
    EXPECT_EQ(sim.slot_speeds[3], 240.0f);
    EXPECT_EQ(sim.slot_speeds[2], 0.0f);  // no position before this tick
    // The new position is stored after the speed was taken from the old one. It is the starting
    // point for the next tick's speed.
    EXPECT_EQ(mp.scores[3].pos, bot.position);
    EXPECT_EQ(mp.scores[2].present, 1u);
    EXPECT_EQ(mp.scores[2].pos, mp.bots[0].position);
}

TEST(BotObjectiveTarget, HostileAndVisibleUnlessTheLineIsBlockedShortOfTheItem) {
    // The arena's block has its top at y = 2 over x, z in 20..30.
    struct Row {
        const char* what;
        std::uint64_t state;
        float radius;
        Vec3 eye, point;
        std::optional<std::uint32_t> flags;
    };
    // Over the block the line meets its top at y = 2, which is 4 down from the eye and 1.5 short
    // of the item at 0.5. Radius 1 does not cover that gap and gives flags 2. Radius 4 does, and
    // radius 6 covers the whole 5.5, so both give 6, with bit 4 for visible.
    const Row rows[] = {
        {"an absent item", 2, 3.0f, {0, 6, 0}, {0, 1, 0}, std::nullopt},
        {"an item without a radius", 0, 0.0f, {0, 6, 0}, {0, 1, 0}, std::nullopt},
        {"a clear line", 0, 1.0f, {0, 6, 0}, {0, 0.5f, 0}, 6},
        {"within the radius, through the block", 1, 6.0f, {25, 6, 25}, {25, 0.5f, 25}, 6},
        {"the block stands between", 0, 1.0f, {25, 6, 25}, {25, 0.5f, 25}, 2},
        {"the block lies within the radius", 0, 4.0f, {25, 6, 25}, {25, 0.5f, 25}, 6},
    };
    const auto world = test::arena_world();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mp::BotObjectives snapshot;
        snapshot.objective_team = 0;
        snapshot.item.state = row.state;
        snapshot.item.radius = row.radius;
        snapshot.item.point = row.point;
        // Read as a signed 16-bit number 0xFFF6 is -10, the hp expected below. The target still
        // counts as alive, because that does not depend on its hit points.
        snapshot.item.status = 0xFFF6;  // hit points below zero
        const mp::MpBot bot = live_bot(3, 0, row.eye);
        const auto entry = bot_objective_target(snapshot, bot, *world);
        ASSERT_EQ(entry.has_value(), row.flags.has_value());
        if (!entry) continue;
        EXPECT_EQ(entry->flags, *row.flags);
        // Slot 16 is one past the last player slot, so the objective cannot be mistaken for a
        // player. In all rows that give an entry the eye is 5.5 above the item, hence the squared
        // distance.
        EXPECT_EQ(*entry, (mp::BotTarget{.slot = 16,
                                         .pos = row.point,
                                         .team = 0,
                                         .flags = *row.flags,
                                         .dist2 = 5.5f * 5.5f,
                                         .hp = -10.0f,
                                         .score = 0.0f,
                                         .yaw = 0.0f,
                                         .alive = true}));
    }
}

TEST(PreferredBotWeapon, TheBaseOfTheSetsFirstWeapon) {
    test::BotSummaryBuilder summary;
    // Each row's base is its own number plus 100, so the result tells which row was read and
    // cannot be confused with the weapon number itself.
    for (std::size_t w = 0; w < mp::BotWeaponInfo::ROWS; ++w) summary.row(w).base = static_cast<std::uint8_t>(w + 100);
    const std::optional<mp::BotWeaponInfo> info = summary.info();
    constexpr std::uint8_t FIRST[10] = {6, 2, 18, 14, 42, 53, 2, 10, 26, 21};
    mp::MatchStart settings = MatchStartBuilder{}.build();
    for (std::uint32_t set = 0; set < 10; ++set) {
        SCOPED_TRACE(set);
        settings.weapon_set = set;
        EXPECT_EQ(preferred_bot_weapon(settings, info), FIRST[set] + 100);
        EXPECT_EQ(preferred_bot_weapon(settings, std::nullopt), 0);
    }
    // For set 12 the weapons are drawn from the match seed. The expectation asks the same function
    // that makes the draw, so the test holds no copy of its outcome.
    settings.weapon_set = 12;
    settings.match_seed = 0x1234;
    const std::uint16_t drawn = mp::mp_weapon_set(settings)[0];
    // Stops here if the drawn weapon has no row, since the comparison after it would then mean
    // nothing.
    ASSERT_LT(drawn, mp::BotWeaponInfo::ROWS);
    EXPECT_EQ(preferred_bot_weapon(settings, info), drawn + 100);
}

// Compares the log text character for character, so a change in field order, rounding or number
// base shows up here.
TEST(BotLogLines, EveryLineAsItIsPrinted) {
    mp::MpState mp = MatchStartBuilder{}.humans(2).state();
    mp.team_scores = {3.0f, 1.5f};
    mp.scores[1].score = 2.0f;
    mp.scores[4].carry = mp::CARRY_HILL | mp::CARRY_FLAG;
    // An item is printed as status, state and carrier, so this one reads (1, 1, 4). Absent flags
    // and halves are left out of their lists, while a single absent item prints None.
    mp.objectives[mp::FLAG_0] = {.state = 1, .carrier = 4, .volume = {}, .pos = {}, .home = {}, .status = 1};
    mp.objectives[mp::FLAG_1].state = mp::ObjectiveItem::ABSENT;
    mp.objectives[mp::TARGET_ITEM] = {.state = 0, .carrier = 0, .volume = {}, .pos = {}, .home = {}, .status = 250};
    mp.objectives[mp::HALF_0].state = mp::ObjectiveItem::ABSENT;
    mp.objectives[mp::HALF_1] = {.state = 0, .carrier = 0, .volume = {}, .pos = {}, .home = {}, .status = 2};
    mp.objectives[mp::CARRIED_ITEM].state = mp::ObjectiveItem::ABSENT;
    mp.uplinks.resize(2);
    mp.uplinks[0].status = 1;
    mp.uplinks[0].holder = -1;
    mp.uplinks[1].holder = 3;
    EXPECT_EQ(bot_objectives_line(120, mp),
              "[botlog] f120 objectives: team scores [3, 1.5] slot scores [0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
              "0, 0] flags [(1, 1, 4)] uplinks [(1, -1), (0, 3)] hill-status [false, false, false, false, true, "
              "false, false, false, false, false, false, false, false, false, false, false] site Some(250) ge [(2, 0, "
              "0)] bp None");
    mp.objectives[mp::TARGET_ITEM].state = mp::ObjectiveItem::ABSENT;
    mp.objectives[mp::CARRIED_ITEM] = {.state = 1, .carrier = 2, .volume = {}, .pos = {}, .home = {}, .status = 1};
    mp.uplinks.clear();
    const std::string line = bot_objectives_line(60, mp);
    EXPECT_NE(line.find("uplinks [] hill-status"), std::string::npos);
    EXPECT_NE(line.find("site None ge [(2, 0, 0)] bp Some((1, 1, 2))"), std::string::npos);

    mp::MpBot bot = live_bot(5, 3, {1.24f, 1.7f, -2.04f});
    bot.goals[1].kind = 2;
    bot.goals[1].target = 0x2A;
    bot.goals[1].number = 1;
    bot.goals[0].kind = 3;
    bot.goals[0].target = 4;
    bot.brain_state = 0xD2;
    bot.opponent = 1;
    // Only the goal at index 1 is shown, with its target in hexadecimal. This line names the bot
    // by its slot 5, while the switch and state lines below use its list position 3.
    EXPECT_EQ(bot_summary_line(bot, 1), "[botlog]   slot 5 team 1 goal1 type 2 target 0x2a state 0xd2 opp Some(1)");
    bot.opponent.reset();
    bot.goals[1].target = 0;
    EXPECT_EQ(bot_summary_line(bot, 0), "[botlog]   slot 5 team 0 goal1 type 2 target 0x0 state 0xd2 opp None");

    bot.weapon = 0x1A;
    bot.opponent_distance = 12.345f;
    // The old weapon is passed in and the new one is read from the bot. 0x1A appears in
    // hexadecimal here, but as 26 in the fire line.
    EXPECT_EQ(bot_switch_line(61, bot, 6), "[botlog] f61 bot3 switches 0x6 -> 0x1a (state 0xd2, opp dist 12.3)");

    bot.opponent = 2;
    // The last state of the trace is printed as pending, in decimal: 0xF9 is 249. The trace field
    // itself is just the length, 2.
    bot.state_trace = {0xC3, 0xF9};
    bot.route = {4, 5, 6};
    bot.route_cursor = 1;
    bot.route_valid = 1;
    // Chosen to show the rounding to one decimal: 0.05 prints as 0.1 and -3.96 as -4.0.
    bot.destination = {10.0f, 0.05f, -3.96f};
    bot.stuck_count = 2;
    EXPECT_EQ(bot_state_line(180, bot),
              "[botlog] f180 bot3 state 0xd2 pending Some(249) opp Some(2) goals [(0, 3, 4), (1, 2, 0)] pos [1.2, "
              "1.7, -2.0] trace 2 route 1/3 valid true dest [10.0, 0.1, -4.0] stuck 2");
    bot.state_trace.clear();
    bot.route_valid = 0;
    EXPECT_NE(bot_state_line(180, bot).find("pending None opp Some(2)"), std::string::npos);
    EXPECT_NE(bot_state_line(180, bot).find("valid false"), std::string::npos);

    bot.fire_latch = 1;
    bot.burst_finished = 0;
    // The nearest float to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    bot.next_fire_time = 1.005f;
    // The largest 32-bit value has to print as 4294967295, while the clip next to it is signed and
    // prints as -1.
    bot.unseen = 0xFFFFFFFF;
    bot.clip = -1;
    bot.yaw = -1.5708f;
    bot.think_ticks = 300;
    bot.burst_interval = 6;
    bot.burst_count = 3;
    bot.health = 87.5f;
    bot.max_health = 100.0f;
    bot.deaths = 2;
    bot.next_shot_tick = 310;
    bot.burst_left = 2;
    bot.shots_fired = 41;
    EXPECT_EQ(bot_fire_line(bot),
              "[botlog]   fire latch 1 empty 0 next 1.00 unseen 4294967295 clip -1 yaw -1.57 tick 300 weapon 26 "
              "interval 6 burst 3 hp 88/100 deaths 2 | state 0xd2 nlst 310 bl 2 shots 41");
}

// GW_BOTLOG is read once per process: CTest runs this suite with the
// variable set and without it.
TEST(StepMpBots, ThePeriodicLinesComeOnMultiplesOfSixtyUnderTheSwitch) {
    Sim sim = match_sim(MatchStartBuilder{}.team(2, 1), 2, 1);
    sim.mp->bots[0].brain_state = 0xF9;
    // Built before the step, so the two lines must show scores and state as the tick finds them.
    // Their order, objectives first and then the bot, is part of the check.
    const std::string head = bot_objectives_line(120, *sim.mp) + "\n" + bot_summary_line(sim.mp->bots[0], 1) + "\n";
    sim.drones.frame = 120;
    const std::string periodic = captured_step(sim);
    if (bot_log_on()) {
        // Only the start is compared, because the step may write further log lines after these
        // two.
        EXPECT_EQ(periodic.substr(0, head.size()), head);
    } else {
        EXPECT_EQ(periodic.find("[botlog]"), std::string::npos);
    }
    // 121 is not a multiple of sixty, so nothing is written on this tick even with the switch on.
    sim.drones.frame = 121;
    EXPECT_EQ(captured_step(sim), "");
}

}  // namespace
}  // namespace gw::sim

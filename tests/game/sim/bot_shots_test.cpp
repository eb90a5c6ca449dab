/*
 * Fires scripted bot shots at a small match and checks which character, wall or item takes them
 * and what the hit changes. A case builds its match with shot_sim, moves the bots and human aim
 * points it needs onto the firing line, and sends the shots through fire, which runs
 * resolve_bot_shots and returns the shot events it left. The checks then compare those events with
 * the state in the same Sim: bot and slot health, death marks, scores, the item's status, random
 * draws and the log text. The segment geometry under the shots is tested first and on its own,
 * against a double-precision reference.
 */
#include "game/sim/bot_shots.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/switches.hpp"
#include "game/sim/mp_bots_step.hpp"
#include "game/sim/sim_test_kit.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/bot_arena_kit.hpp"
#include "support/game/mp/bots_match_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::sim {
namespace {

// With 104 rows the valid ids are 0 to 103, so PAST_CLOSE is the last row and an id of 104 is the
// first one past the table. The ids from CLOSE_LOW to CLOSE_HIGH, like KNIFE, take the close perk
// in the damage test, and 103 checks the upper edge of that span.
constexpr std::uint8_t KNIFE = 1, NO_RANGE = 9, TINY_RANGE = 10, CLOSE_LOW = 100, CLOSE_HIGH = 102, PAST_CLOSE = 103;
constexpr std::size_t WEAPON_ROWS = 104;
// The expected healths follow from BASE: a plain hit takes a bot from 100 to 90. RANGE sets where
// a miss ends: -30 + 60 gives x = 30.
constexpr float BASE = 10.0f, RANGE = 60.0f;
// The shooter stands away from the arena's wall and fires along +x, 60 m
// from x = -30 to x = 30 at the height of the eyes.
constexpr Vec3 MUZZLE{-30.0f, 1.7f, -20.0f};
constexpr Vec3 ALONG_X{1.0f, 0.0f, 0.0f};
// The waiting place is at z = 40, 60 m to the side of the firing line at z = -20, far beyond the
// reach of a character, so a bot that a case leaves alone cannot take a shot along x.
constexpr Vec3 OFF_LINE{25.0f, 1.7f, 40.0f};
constexpr std::size_t SHOOTER = 0;  // list position; its slot is 2

WeaponTable shot_weapons() {
    test::WeaponTableBuilder b(WEAPON_ROWS);
    // Id 101 has no constant because no case fires it; it is filled so that the close span has no
    // empty row in its middle.
    for (const std::uint8_t w : {KNIFE, RIFLE, CLOSE_LOW, std::uint8_t{101}, CLOSE_HIGH, PAST_CLOSE})
        b.weapon(w).range(RANGE).real_0c(BASE);
    b.weapon(NO_RANGE).range(0.0f).real_0c(BASE);
    // This range is above zero but too short to make a usable segment, so it tests a different
    // edge from the exact zero of NO_RANGE.
    b.weapon(TINY_RANGE).range(1e-5f).real_0c(BASE);
    return b.build();
}

// The kit's match on the walled arena with two humans: the kit's first bot
// gives slot 1 to a second human. The shooter is the bot of slot 2 at the
// muzzle; the bots of slots 3 and 4 wait off the line until a case places them.
Sim shot_sim(std::uint32_t scenario = mp::SCENARIO_KILLS) {
    Sim sim = test::bots_match::make_sim(scenario, 4);
    sim.world = test::bot_arena();
    sim.weapons = shot_weapons();
    sim.drones.frame = FRAME;
    mp::MpState& mp = *sim.mp;
    // The human count and the removal of the first bot belong together: after both, slots 0 and 1
    // are human and list position i holds slot i + 2. bot_of_slot and SHOOTER rely on that
    // mapping.
    mp.setup.humans = 2;
    mp.bots.erase(mp.bots.begin());
    for (std::size_t i = 0; i < mp.bots.size(); ++i) {
        mp::MpBot& bot = mp.bots[i];
        // The bots wait 5 m apart, at x = 25, 30 and 35, so no two share a place. The shooter gets
        // a place here too and is moved to the muzzle after the loop.
        bot.position = {OFF_LINE.x + 5.0f * static_cast<float>(i), OFF_LINE.y, OFF_LINE.z};
        bot.health = bot.max_health = 100.0f;
        bot.dead = 0;
        bot.deaths = 0;
        // A perk would scale the damage, so it is cleared to let a plain hit cost exactly BASE.
        bot.perk = 0;
    }
    mp.bots[SHOOTER].position = MUZZLE;
    return sim;
}

// Only bot slots, 2 and up, may be asked for. Slot 0 or 1 wraps around to a huge unsigned index,
// and at() throws on it instead of reading another bot.
mp::MpBot& bot_of_slot(Sim& sim, std::uint64_t slot) { return sim.mp->bots.at(slot - 2); }

// Human entries stand at their aim point, 0.3 above the chest the shots test.
std::array<mp::BotTarget, SLOT_COUNT> humans_at(std::optional<Vec3> chest0, std::optional<Vec3> chest1 = {}) {
    // An entry without a chest point stays value-initialised, and the cases that pass no human
    // rely on such an entry not being hit.
    std::array<mp::BotTarget, SLOT_COUNT> targets{};
    if (chest0) targets[0] = test::bot_target(0, {chest0->x, chest0->y + 0.3f, chest0->z});
    if (chest1) targets[1] = test::bot_target(1, {chest1->x, chest1->y + 0.3f, chest1->z});
    return targets;
}

mp::BotShot shot(std::uint8_t weapon, Vec3 origin = MUZZLE, Vec3 direction = ALONG_X) {
    return {.tick = 0, .origin = origin, .direction = direction, .weapon = weapon};
}

// The list of events is emptied first, so the result belongs to this call alone and a Sim can be
// fired in more than once. Health, scores and deaths are not reset between calls.
std::vector<mp::MpShotFx> fire(Sim& sim, const std::array<mp::BotTarget, SLOT_COUNT>& targets,
                               const std::vector<mp::BotShot>& shots, bool vitals = true) {
    sim.mp_fx.events.clear();
    resolve_bot_shots(sim, SHOOTER, shots, targets, vitals);
    std::vector<mp::MpShotFx> out;
    for (const mp::MpFxEvent& e : sim.mp_fx.events)
        if (const auto* fx = std::get_if<mp::MpShotFx>(&e)) out.push_back(*fx);
    // If a shot left an event of another type, the filtered list would be shorter than the full
    // one, so each caller also checks that shots leave nothing else behind.
    EXPECT_EQ(out.size(), sim.mp_fx.events.size());
    return out;
}

// The seed is fixed, so a failing index in the trace names the same segment and point on the next
// run.
TEST(SegmentApproach, AgreesWithADoublePrecisionReference) {
    test::SplitMix64 gen(86);
    const auto coord = [&](float span) { return gen.grid(-span, span, 1.0f / 1024.0f); };
    constexpr double T_TOLERANCE = 1e-4, MISS_TOLERANCE = 1e-4;
    for (int i = 0; i < 4000; ++i) {
        SCOPED_TRACE(i);
        const Vec3 origin{coord(60.0f), coord(10.0f), coord(60.0f)};
        Vec3 direction{coord(1.0f), coord(1.0f), coord(1.0f)};
        // The segment must not shrink to a point, because the reference divides by its squared
        // length. A direction whose components add up to less than 0.25 gets x = 0.5, which with a
        // range of at least 5 gives a length of at least 2.5.
        if (std::fabs(direction.x) + std::fabs(direction.y) + std::fabs(direction.z) < 0.25f) direction.x = 0.5f;
        const float range = gen.grid(5.0f, 90.0f, 1.0f / 64.0f);
        // Points near the line, before it, along it and past its end.
        const float s = gen.grid(-0.5f, 1.5f, 1.0f / 256.0f);
        const Vec3 p{origin.x + direction.x * range * s + coord(2.0f), origin.y + direction.y * range * s + coord(2.0f),
                     origin.z + direction.z * range * s + coord(2.0f)};

        const ShotSegment segment = shot_segment(origin, direction, range);
        const SegmentApproach got = segment_approach(segment, p);

        const double ax = origin.x, ay = origin.y, az = origin.z;
        const double dx = double{direction.x} * range, dy = double{direction.y} * range, dz = double{direction.z} * range;
        // The unclamped parameter is the projection of p - origin on the segment, divided by the
        // squared length: 0 is the origin, 1 the far end, and 1.5 lies half a length past it.
        const double raw = ((p.x - ax) * dx + (p.y - ay) * dy + (p.z - az) * dz) / (dx * dx + dy * dy + dz * dz);
        const double t = raw < 0.0 ? 0.0 : (raw > 1.0 ? 1.0 : raw);
        const double mx = ax + t * dx - p.x, my = ay + t * dy - p.y, mz = az + t * dz - p.z;
        const double miss = std::sqrt(mx * mx + my * my + mz * mz);

        // Past an end by more than the tolerance the result must be clamped exactly. Closer to it,
        // float rounding may fall on either side, so only nearness is asked: with raw = -0.00005
        // both 0 and a tiny positive t pass.
        if (raw < -T_TOLERANCE)
            EXPECT_EQ(got.t, 0.0f);
        else if (raw > 1.0 + T_TOLERANCE)
            EXPECT_EQ(got.t, 1.0f);
        else
            EXPECT_NEAR(got.t, t, T_TOLERANCE);
        // The function returns the squared miss, and the root is taken first so that the tolerance
        // is a distance in metres.
        EXPECT_NEAR(std::sqrt(double{got.miss2}), miss, MISS_TOLERANCE);
    }
}

TEST(ResolveBotShots, TheNearestCharacterWithinReachTakesTheShot) {
    struct Row {
        const char* name;
        std::optional<Vec3> bot3, bot4, human;
        bool bot3_dead;
        std::uint8_t kind;
        std::uint64_t victim;
        float end_x;
    };
    // The offsets bracket the reach from both sides: z = -19.41 is 0.59 off the line and hits a
    // bot, -19.38 is 0.62 off and misses, while a human is still hit at 0.69 but not at 0.72. At
    // an equal parameter the earlier bot in the list wins, and a human wins over a bot. Kind 0 is
    // a miss, 2 a human and 3 a bot.
    const Row rows[] = {
        {"nothing on the line, the shooter not hit by itself", {}, {}, {}, false, 0, 0, 30.0f},
        {"a bot on the line", Vec3{0, 1.7f, -20}, {}, {}, false, 3, 3, 0.0f},
        {"a bot 0.59 m off the line", Vec3{0, 1.7f, -19.41f}, {}, {}, false, 3, 3, 0.0f},
        {"a bot 0.62 m off the line", Vec3{0, 1.7f, -19.38f}, {}, {}, false, 0, 0, 30.0f},
        {"a human 0.69 m off the line", {}, {}, Vec3{0, 1.7f, -19.31f}, false, 2, 0, 0.0f},
        {"a human 0.72 m off the line", {}, {}, Vec3{0, 1.7f, -19.28f}, false, 0, 0, 30.0f},
        {"the nearer of two bots", Vec3{10, 1.7f, -20}, Vec3{0, 1.7f, -20}, {}, false, 3, 4, 0.0f},
        {"the earlier of two bots at one parameter", Vec3{0, 1.7f, -20.3f}, Vec3{0, 1.7f, -19.7f}, {}, false, 3, 3,
         0.0f},
        {"a human beats a bot at one parameter", Vec3{0, 1.7f, -20.2f}, {}, Vec3{0, 1.7f, -19.8f}, false, 2, 0, 0.0f},
        {"a bot before a human", Vec3{-10, 1.7f, -20}, {}, Vec3{0, 1.7f, -20}, false, 3, 3, -10.0f},
        {"a human before a bot", Vec3{10, 1.7f, -20}, {}, Vec3{0, 1.7f, -20}, false, 2, 0, 0.0f},
        {"a dead bot is passed", Vec3{0, 1.7f, -20}, Vec3{10, 1.7f, -20}, {}, true, 3, 4, 10.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = shot_sim();
        if (row.bot3) bot_of_slot(sim, 3).position = *row.bot3;
        if (row.bot4) bot_of_slot(sim, 4).position = *row.bot4;
        bot_of_slot(sim, 3).dead = row.bot3_dead ? 1 : 0;
        const auto events = fire(sim, humans_at(row.human), {shot(RIFLE)});
        ASSERT_EQ(events.size(), 1u);
        const mp::MpShotFx& fx = events[0];
        EXPECT_EQ(fx.kind, row.kind);
        // The victim is compared only when a character was hit, since on a miss a victim of 0
        // would read the same as human slot 0.
        if (row.kind >= 2) {
            EXPECT_EQ(fx.victim, row.victim);
        }
        EXPECT_NEAR(fx.end.x, row.end_x, 1e-4f);
        // The end lies on the firing line, not at the victim's centre: a bot at z = -19.41 still
        // gives z = -20. The direction has no z part, so the value is exact.
        EXPECT_EQ(fx.end.z, -20.0f);
        EXPECT_EQ(fx.slot, 2u);
        EXPECT_EQ(fx.origin, MUZZLE);
        EXPECT_EQ(fx.direction, ALONG_X);
        EXPECT_EQ(fx.mark, BASE);
        EXPECT_EQ(fx.weapon, RIFLE);
        EXPECT_EQ(fx.bot, 1);
    }
}

TEST(ResolveBotShots, ShotsWithoutAWeaponRowOrALengthReachNoCharacter) {
    // Another bot and the human stand at the muzzle, where any test of a
    // segment with a length finds them.
    struct Row {
        const char* name;
        std::uint8_t weapon;
        bool event;
    };
    // An id without a row drops the shot and leaves no event. A row with no usable length still
    // leaves a miss event that ends at the muzzle.
    const Row rows[] = {
        {"a weapon past the table", static_cast<std::uint8_t>(WEAPON_ROWS), false},
        {"a weapon far past the table", 250, false},
        {"range 0", NO_RANGE, true},
        {"a range too short to count", TINY_RANGE, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An attack scenario is needed here, because only there can the item take shots; in
        // another scenario its unchanged status would prove nothing.
        Sim sim = shot_sim(mp::SCENARIO_ATTACK_1);
        bot_of_slot(sim, 3).position = MUZZLE;
        mp::ObjectiveItem& item = sim.mp->objectives[mp::TARGET_ITEM];
        item.state = mp::ObjectiveItem::IN_WORLD;
        item.pos = MUZZLE;
        item.volume.present = 1;
        // The field is an integer whose bits are read as the float radius, hence the bit_cast. A
        // plain 1 would be a denormal close to zero, and the sphere would be too small to test
        // anything.
        item.volume.head.present = std::bit_cast<std::uint32_t>(1.0f);
        item.status = 50;
        const auto events = fire(sim, humans_at(MUZZLE), {shot(row.weapon)});
        ASSERT_EQ(events.size(), row.event ? 1u : 0u);
        if (row.event) {
            EXPECT_EQ(events[0].kind, 0);
            EXPECT_NEAR(events[0].end.x, MUZZLE.x, 1e-3f);
        }
        EXPECT_EQ(bot_of_slot(sim, 3).health, 100.0f);
        EXPECT_EQ(sim.slot_health[0], 100.0f);
        EXPECT_EQ(item.status, 50);
    }
}

TEST(ResolveBotShots, AWallBeforeTheCharacterTakesTheShot) {
    // From the middle of the arena toward the wall at z = 10.
    const Vec3 muzzle{0.0f, 1.7f, 0.0f}, toward_wall{0.0f, 0.0f, 1.0f};
    struct Row {
        const char* name;
        std::optional<Vec3> bot3, human;
        std::uint8_t kind;
        float end_z;
    };
    // The targets behind the wall stand 20 m from the muzzle, well inside the 60 m range, so only
    // the wall can keep the shot from them. Kind 1 is a wall hit.
    const Row rows[] = {
        {"a bot behind the wall", Vec3{0, 1.7f, 20}, {}, 1, test::BOT_ARENA_WALL_Z},
        {"a human behind the wall", {}, Vec3{0, 1.7f, 20}, 1, test::BOT_ARENA_WALL_Z},
        {"a bot before the wall", Vec3{0, 1.7f, 5}, {}, 3, 5.0f},
        {"the wall alone", {}, {}, 1, test::BOT_ARENA_WALL_Z},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = shot_sim();
        sim.mp->bots[SHOOTER].position = muzzle;
        if (row.bot3) bot_of_slot(sim, 3).position = *row.bot3;
        const auto events = fire(sim, humans_at(row.human), {shot(RIFLE, muzzle, toward_wall)});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, row.kind);
        EXPECT_NEAR(events[0].end.z, row.end_z, 1e-3f);
        if (row.kind == 1) {
            // The normal points back at the shooter, against the shot's +z direction.
            EXPECT_EQ(events[0].normal.z, -1.0f);
            EXPECT_EQ(bot_of_slot(sim, 3).health, 100.0f);
            EXPECT_EQ(sim.slot_health[0], 100.0f);
        }
    }
}

TEST(ResolveBotShots, TheDestructibleItemConsumesShotsOnlyInItsScenarios) {
    // The item stands 1 m below the line at x = 0 and its volume's offset
    // lifts its sphere (radius 0.8) onto it; bot 3 stands behind it at
    // x = 10 unless a case moves it before it.
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::uint64_t state;
        std::uint32_t volume;
        float bot3_x;
        bool through_wall;
        bool consumed;
    };
    // A consumed shot leaves no event at all. In the other rows exactly one event remains, from
    // bot 3 or, in the last row, from the wall.
    const Row rows[] = {
        {"attack on side 1's item", mp::SCENARIO_ATTACK_1, mp::ObjectiveItem::IN_WORLD, 1, 10, false, true},
        {"attack on side 0's item", mp::SCENARIO_ATTACK_0, mp::ObjectiveItem::IN_WORLD, 1, 10, false, true},
        {"another team scenario", mp::SCENARIO_TEAM_KILLS, mp::ObjectiveItem::IN_WORLD, 1, 10, false, false},
        {"the item carried", mp::SCENARIO_ATTACK_1, mp::ObjectiveItem::CARRIED, 1, 10, false, false},
        {"the item without its volume", mp::SCENARIO_ATTACK_1, mp::ObjectiveItem::IN_WORLD, 0, 10, false, false},
        {"a bot before the item", mp::SCENARIO_ATTACK_1, mp::ObjectiveItem::IN_WORLD, 1, -10, false, false},
        {"the item behind the wall", mp::SCENARIO_ATTACK_1, mp::ObjectiveItem::IN_WORLD, 1, 10, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = shot_sim(row.scenario);
        // With friendly fire on, a hit on bot 3 could not be refused for its team, so its full
        // health in the consumed rows shows that the shot never got to it.
        sim.mp->setup.friendly_fire = 1;
        Vec3 muzzle = MUZZLE, direction = ALONG_X, item_at{0.0f, 0.7f, -20.0f};
        if (row.through_wall) {
            muzzle = {0.0f, 1.7f, 0.0f};
            direction = {0.0f, 0.0f, 1.0f};
            item_at = {0.0f, 0.7f, 20.0f};
        }
        sim.mp->bots[SHOOTER].position = muzzle;
        bot_of_slot(sim, 3).position = {row.bot3_x, 1.7f, -20.0f};
        mp::ObjectiveItem& item = sim.mp->objectives[mp::TARGET_ITEM];
        item.state = row.state;
        item.pos = item_at;
        item.volume.present = row.volume;
        // Nothing here steps the item, so the offset and its turned form are both written by hand.
        // The sphere's centre is then at 0.7 + 1.0 = 1.7, the height of the line.
        item.volume.offset = item.volume.turned = {0.0f, 1.0f, 0.0f};
        item.volume.head.present = std::bit_cast<std::uint32_t>(0.8f);
        item.status = 50;

        const auto events = fire(sim, humans_at({}), {shot(RIFLE, muzzle, direction)});
        EXPECT_EQ(events.size(), row.consumed ? 0u : 1u);
        // The item loses the weapon's base damage like a character: 50 - 10 = 40.
        EXPECT_EQ(item.status, row.consumed ? 40 : 50);
        if (row.consumed) {
            EXPECT_EQ(bot_of_slot(sim, 3).health, 100.0f);
        }
    }
}

TEST(ResolveBotShots, RefusedFriendlyFireStillLeavesItsEvent) {
    constexpr std::array<std::size_t, 3> TEAM_MATES{0, 2, 3};  // the human, the shooter and bot 3
    struct Row {
        const char* name;
        bool human;
        std::uint32_t friendly_fire;
        float health_after;
    };
    // Only the health tells a refused hit from a counted one: the event has the same kind in both,
    // and the shot still stops at the team-mate.
    const Row rows[] = {
        {"a team-mate bot, refused", false, 0, 100.0f},
        {"a team-mate human, refused", true, 0, 100.0f},
        {"a team-mate bot with friendly fire", false, 1, 90.0f},
        {"a team-mate human with friendly fire", true, 1, 90.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = shot_sim(mp::SCENARIO_TEAM_KILLS);
        mp::MatchStart& setup = sim.mp->setup;
        setup.friendly_fire = row.friendly_fire;
        for (const std::size_t slot : TEAM_MATES) setup.slots[slot].team = 1;
        const Vec3 on_line{0.0f, 1.7f, -20.0f};
        if (!row.human) bot_of_slot(sim, 3).position = on_line;
        const auto events = fire(sim, humans_at(row.human ? std::optional<Vec3>(on_line) : std::nullopt), {shot(RIFLE)});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, row.human ? 2 : 3);
        EXPECT_EQ(row.human ? sim.slot_health[0] : bot_of_slot(sim, 3).health, row.health_after);
    }
}

// GW_BOTLOG is read once per process: CTest runs these suites with it set and without it.
TEST(ResolveBotShots, AHitBotLosesHealthAndAKilledOneWaitsToRespawn) {
    struct Row {
        const char* name;
        float health;
        float health_after;
        bool dies;
        std::uint64_t draws;  // the barks: one for the hurt line, one more for the death line
        const char* log;
    };
    // Reaching exactly zero counts as a death, as 10 - 10 shows. Damage beyond that is cut off: 4
    // - 10 is stored as 0, not -6.
    const Row rows[] = {
        {"hurt", 50.0f, 40.0f, false, 1, ""},
        {"exactly killed", 10.0f, 0.0f, true, 2, "[botlog] f1001 kill: slot 2 (weapon 0x2) killed slot 3\n"},
        {"killed with health to spare", 4.0f, 0.0f, true, 2, "[botlog] f1001 kill: slot 2 (weapon 0x2) killed slot 3\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = shot_sim();
        mp::MpBot& victim = bot_of_slot(sim, 3);
        victim.position = {0.0f, 1.7f, -20.0f};
        victim.health = row.health;
        // Starting from 4 shows that a death adds to the bot's own count, giving 5, while the
        // match score for the same death goes from 0 to 1.
        victim.deaths = 4;
        victim.respawn_tick = 0;
        // The counter is read after the set-up, so the difference below holds only the draws made
        // by the shot. An extra or missing draw would shift every later random result of the Sim.
        const std::uint64_t draws = sim.drones.rng.draws;
        testing::internal::CaptureStderr();
        const auto events = fire(sim, humans_at({}), {shot(RIFLE)});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), bot_log_on() ? row.log : "");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, 3);
        EXPECT_EQ(victim.health, row.health_after);
        EXPECT_EQ(victim.dead, row.dies ? 1 : 0);
        EXPECT_EQ(victim.deaths, row.dies ? 5u : 4u);
        // The respawn is due 180 ticks after the frame of the kill; a bot that survives keeps its
        // 0.
        EXPECT_EQ(victim.respawn_tick, row.dies ? FRAME + 180 : 0u);
        EXPECT_EQ(sim.mp->scores[2].kills, row.dies ? 1 : 0);
        EXPECT_EQ(sim.mp->scores[3].deaths, row.dies ? 1 : 0);
        EXPECT_EQ(sim.drones.rng.draws - draws, row.draws);
    }
}

TEST(ResolveBotShots, ABotKilledByAnEarlierShotNoLongerStopsTheNext) {
    Sim sim = shot_sim();
    bot_of_slot(sim, 3).position = {0.0f, 1.7f, -20.0f};
    bot_of_slot(sim, 3).health = 5.0f;
    bot_of_slot(sim, 4).position = {10.0f, 1.7f, -20.0f};
    // Both shots go in one call, so the first must mark bot 3 dead before the second looks for its
    // victim. Bot 3 falls from 5 to 0, and the second shot passes it and takes bot 4 from 100 to
    // 90.
    const auto events = fire(sim, humans_at({}), {shot(RIFLE), shot(RIFLE)});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].victim, 3u);
    EXPECT_EQ(events[1].kind, 3);
    EXPECT_EQ(events[1].victim, 4u);
    EXPECT_EQ(bot_of_slot(sim, 4).health, 90.0f);
}

TEST(ResolveBotShots, DamageScalesByPerkMatchFactorAndTripleDamage) {
    struct Row {
        std::uint8_t weapon;
        std::uint8_t perk;
        float factor;
        std::uint32_t triple;
        float damage;
    };
    constexpr std::uint8_t OTHER_BIT = 1u << 1, CLOSE_BIT = 1u << 2;
    // The two perk bits never add up. A close weapon looks only at CLOSE_BIT, for 1.5 times the
    // damage, and the rest look only at OTHER_BIT, for 1.25 times. The match factor and the triple
    // damage then multiply the result: 10 * 1.5 * 2 * 3 = 90 in the last row.
    const Row rows[] = {
        {RIFLE, 0, 1.0f, 0, 10.0f},
        {RIFLE, OTHER_BIT, 1.0f, 0, 12.5f},
        {RIFLE, CLOSE_BIT, 1.0f, 0, 10.0f},
        {KNIFE, CLOSE_BIT, 1.0f, 0, 15.0f},
        {KNIFE, OTHER_BIT, 1.0f, 0, 10.0f},
        {CLOSE_LOW, CLOSE_BIT, 1.0f, 0, 15.0f},
        {CLOSE_HIGH, CLOSE_BIT | OTHER_BIT, 1.0f, 0, 15.0f},
        {PAST_CLOSE, CLOSE_BIT, 1.0f, 0, 10.0f},
        {PAST_CLOSE, OTHER_BIT, 1.0f, 0, 12.5f},
        {RIFLE, 0, 0.5f, 0, 5.0f},
        {RIFLE, 0, 1.0f, 1, 30.0f},
        {KNIFE, CLOSE_BIT, 2.0f, 1, 90.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "weapon " << int{row.weapon} << " perk " << int{row.perk} << " factor "
                                        << row.factor << " triple " << row.triple);
        for (const bool human : {false, true}) {
            Sim sim = shot_sim();
            sim.mp->bots[SHOOTER].perk = row.perk;
            // The first factor is the match's own. The 7s would show at once if a part factor were
            // applied, turning 10 into 70.
            sim.mp_damage_factors = {row.factor, 7.0f, 7.0f, 7.0f};  // the part factors play no part
            sim.mp->setup.triple_damage = row.triple;
            const Vec3 on_line{0.0f, 1.7f, -20.0f};
            // The health must exceed the largest damage, or the cut at zero would hide the true
            // figure: 1000 - 90 leaves 910, where 100 would leave little room.
            bot_of_slot(sim, 3).health = 1000.0f;
            sim.slot_health[0] = 1000.0f;
            if (!human) bot_of_slot(sim, 3).position = on_line;
            fire(sim, humans_at(human ? std::optional<Vec3>(on_line) : std::nullopt), {shot(row.weapon)});
            EXPECT_EQ(human ? sim.slot_health[0] : bot_of_slot(sim, 3).health, 1000.0f - row.damage);
        }
    }
}

TEST(ResolveBotShots, HumanHitsFollowTheVitals) {
    struct Row {
        const char* name;
        bool vitals;
        std::uint64_t victim;
        float health;  // the victim's slot health before
        std::uint32_t already_dead;
        std::uint8_t kind;
        float slot_health_after;
        std::uint32_t dead_after;
        float player_health_after;
        std::int32_t kills;
    };
    // With vitals a hit changes the victim's slot health and death mark, and slot 0 also passes
    // its health on to the player. Without them slot 0's hit goes straight to the player's health,
    // and slot 1 is not a target at all. A human already marked dead still stops the shot, but
    // scores no second kill.
    const Row rows[] = {
        {"the local slot", true, 0, 100.0f, 0, 2, 90.0f, 0, 90.0f, 0},
        {"the local slot killed", true, 0, 4.0f, 0, 2, 0.0f, 1, 0.0f, 1},
        {"another human", true, 1, 100.0f, 0, 2, 90.0f, 0, 100.0f, 0},
        {"another human killed", true, 1, 4.0f, 0, 2, 0.0f, 1, 100.0f, 1},
        {"a human already marked dead", true, 1, 4.0f, 1, 2, 0.0f, 1, 100.0f, 0},
        {"slot 0 without vitals", false, 0, 100.0f, 0, 2, 100.0f, 0, 90.0f, 0},
        {"another human without vitals is not tested", false, 1, 100.0f, 0, 0, 100.0f, 0, 100.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = shot_sim();
        sim.slot_health[row.victim] = row.health;
        sim.slot_dead[row.victim] = row.already_dead;
        // The player starts at 100 even where slot 0 has 4, which shows that the slot's health is
        // copied over: the killed row ends at 0, while a subtraction would leave 90.
        sim.drones.player_health.health = 100.0f;
        const Vec3 on_line{0.0f, 1.7f, -20.0f};
        const auto targets = row.victim == 0 ? humans_at(on_line) : humans_at({}, on_line);
        testing::internal::CaptureStderr();
        const auto events = fire(sim, targets, {shot(RIFLE)}, row.vitals);
        // The capture is ended before the first ASSERT, which returns from the test on failure; an
        // open capture would make the next CaptureStderr abort.
        const std::string log_text = testing::internal::GetCapturedStderr();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, row.kind);
        EXPECT_EQ(sim.slot_health[row.victim], row.slot_health_after);
        EXPECT_EQ(sim.slot_dead[row.victim], row.dead_after);
        EXPECT_EQ(sim.drones.player_health.health, row.player_health_after);
        EXPECT_EQ(sim.mp->scores[2].kills, row.kills);
        EXPECT_EQ(log_text, row.kills != 0 && bot_log_on()
                                ? "[botlog] f1001 kill: slot 2 (weapon 0x2) killed slot " + std::to_string(row.victim) + "\n"
                                : std::string());
    }
}

TEST(ResolveBotShots, WithoutMatchWorldOrWeaponTableNothingIsResolved) {
    struct Row {
        const char* name;
        void (*strip)(Sim&);
    };
    const Row rows[] = {
        {"no weapon table", [](Sim& s) { s.weapons.reset(); }},
        {"no world", [](Sim& s) { s.world.reset(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = shot_sim();
        bot_of_slot(sim, 3).position = {0.0f, 1.7f, -20.0f};
        // The missing part is taken away last, from a match in which bot 3 stands on the line and
        // would otherwise be hit.
        row.strip(sim);
        // Not even a miss event is left, unlike a weapon with range 0, which still reports one.
        EXPECT_TRUE(fire(sim, humans_at({}), {shot(RIFLE)}).empty());
        EXPECT_EQ(bot_of_slot(sim, 3).health, 100.0f);
    }
}

}  // namespace
}  // namespace gw::sim

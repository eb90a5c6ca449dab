/*
 * Checks one bot's picture of its opponents and the weapon upkeep that follows from it.
 * mark_targets tests lines of sight and sets flags and dist2 in the target table; find_opponent
 * reads those to keep, drop or choose an opponent; perceive_opponent counts how long that opponent
 * has been seen or unseen, which decides how long it is remembered and when SIGHTING is raised.
 * weapon_bookkeeping reacts to a changed opponent or a new sighting. The tests run one step at a
 * time and write the other steps' results in by hand.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_test_values.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "support/game/mp/bot_arena_kit.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw::mp {
namespace {

constexpr float RIGHT_ANGLE = 1.5707964f;
constexpr float PI = 3.1415927f;
// Sixteen dead slots; the test brings the ones it needs to life.
std::vector<BotTarget> empty_table() {
    std::vector<BotTarget> t(16);
    for (std::uint64_t s = 0; s < 16; ++s) t[s].slot = s;
    return t;
}

// The context holds its own table, so a later change to the test's table is not seen until a new
// context is made. The bot is slot 1 unless told otherwise, which is why the tables below keep
// that slot for it.
BotContext context_with(std::vector<BotTarget> targets, std::uint64_t own_slot = 1) {
    BotContext ctx;
    ctx.targets = std::move(targets);
    ctx.slot = own_slot;
    ctx.world = &arena();
    return ctx;
}

TEST(BotSkill, FactorsByByte) {
    // 4 and 255 both give 1.0: a byte past the last step gets the full factor.
    const std::pair<std::uint8_t, float> rows[] = {{0, 0.3f}, {1, 0.5f}, {2, 0.7f}, {3, 0.85f}, {4, 1.0f}, {255, 1.0f}};
    for (const auto& [skill, factor] : rows) EXPECT_EQ(bot_skill(skill), factor) << int{skill};
}

// From cursor 0 the first call skips the bot itself and the dead slot 2, tests slot 3 and stops at
// 4. The second tests 6 and meets the wall, the third tests 9, and the fourth finds no hostile
// slot from 10 on and returns to 0. Slots not tested in a call take TARGET_VISIBLE from their
// visibility bit, so slot 6 keeps its stale mark through the first call.
TEST(BotSightMarking, TestsOneLinePerCallFromTheCursor) {
    MpBot bot = test::bot_at({0, 1.5f, 0});
    std::vector<BotTarget> t = empty_table();
    t[1] = test::bot_target(1, {2, 1.5f, 0});  // the bot itself
    t[1].flags = 0xF;
    t[2].flags = 0xF;                           // dead
    t[3] = test::bot_target(3, {5, 1.5f, 0});   // in the open
    t[6] = test::bot_target(6, {0, 1.5f, 20});  // behind the wall
    t[9] = test::bot_target(9, {-5, 1.5f, 0});  // in the open
    // Stale marks: slot 6 seen, slot 9 not.
    bot.visibility = 1u << 6;

    struct Step {
        std::uint8_t cursor;
        bool visible3, visible6, visible9;
    };
    const Step steps[] = {
        {4, true, true, false}, {7, true, false, false}, {10, true, false, true}, {0, true, false, true}};
    for (const Step& s : steps) {
        bot.mark_targets(1, 0, false, arena(), t, true);
        EXPECT_EQ(bot.sight_cursor, s.cursor);
        EXPECT_EQ((t[3].flags & TARGET_VISIBLE) != 0, s.visible3);
        EXPECT_EQ((t[6].flags & TARGET_VISIBLE) != 0, s.visible6);
        EXPECT_EQ((t[9].flags & TARGET_VISIBLE) != 0, s.visible9);
    }
    // The blocked slot 6 lost its bit and the two in the open gained theirs.
    EXPECT_EQ(bot.visibility, (1u << 3) | (1u << 9));
    EXPECT_EQ(t[3].flags, TARGET_HOSTILE | TARGET_VISIBLE);
    EXPECT_EQ(t[3].dist2, 25.0f);
    EXPECT_EQ(t[6].dist2, 400.0f);
    EXPECT_EQ(t[1].flags, 0x5u);  // hostile and team-mate cleared, the rest kept
    EXPECT_EQ(t[2].flags, 0x5u);
    EXPECT_EQ(bot.targeted, 1);
}

// An empty table leaves nothing for cursor 9 to point at, so it goes back to 0. From 16, one past
// the last index, the search begins again at slot 0; the wall hides the target there, so its
// visibility bit is cleared and the cursor moves to 1.
TEST(BotSightMarking, AnEmptyTableOrAStaleCursorRestartsAtZero) {
    MpBot bot = test::bot_at({0, 1.5f, 0});
    bot.sight_cursor = 9;
    bot.targeted = 1;
    bot.mark_targets(1, 0, false, arena(), {}, false);
    EXPECT_EQ(bot.sight_cursor, 0);
    EXPECT_EQ(bot.targeted, 0);

    // A cursor past the table starts over and tests the first hostile slot.
    std::vector<BotTarget> t = empty_table();
    t[0] = test::bot_target(0, {0, 1.5f, 20});
    bot.sight_cursor = 16;
    bot.visibility = 1;
    bot.mark_targets(1, 0, false, arena(), t, false);
    EXPECT_EQ(bot.sight_cursor, 1);
    EXPECT_EQ(bot.visibility, 0);
}

// A team-mate needs team mode and equal teams, and an own team of 2 opts out; role 2 adds
// hostility without removing the team-mate flag. The sight test is for hostile slots: an untested
// team-mate takes its mark from visibility and leaves the cursor at 0, while a tested slot behind
// the wall loses both mark and bit. Bit 0 survives on team-mates and is cleared on the others.
TEST(BotSightMarking, TeamMatesAreHostileOnlyInRoleTwo) {
    struct Row {
        const char* name;
        bool team_mode;
        std::uint32_t own_team, entry_team;
        std::uint8_t role;
        std::uint32_t flags;  // from bit 0 set and the stale mark "seen"
        bool tested;
    };
    const Row rows[] = {
        {"team-mate", true, 0, 0, 0, 0x1 | TARGET_TEAM_MATE | TARGET_VISIBLE, false},
        {"role 2 hunts team-mates", true, 0, 0, 2, 0x1 | TARGET_HOSTILE | TARGET_TEAM_MATE, true},
        {"other team", true, 0, 1, 0, TARGET_HOSTILE, true},
        {"no team mode", false, 0, 0, 0, TARGET_HOSTILE, true},
        {"own team 2 plays alone", true, 2, 2, 0, TARGET_HOSTILE, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = test::bot_at({0, 1.5f, 0});
        bot.role = row.role;
        bot.visibility = 1u << 4;
        std::vector<BotTarget> t = empty_table();
        t[4] = test::bot_target(4, {0, 1.5f, 20}, row.entry_team);  // behind the wall
        t[4].flags = 0x1 | TARGET_HOSTILE;
        // A squared distance cannot be negative, so finding -1 afterwards proves that the slot was
        // not measured.
        t[4].dist2 = -1.0f;
        bot.mark_targets(1, row.own_team, row.team_mode, arena(), t, false);
        EXPECT_EQ(t[4].flags, row.flags);
        EXPECT_EQ(t[4].dist2, row.tested ? 400.0f : -1.0f);
        EXPECT_EQ(bot.sight_cursor, row.tested ? 5 : 0);
        EXPECT_EQ(bot.visibility, row.tested ? 0u : 1u << 4);
    }
}

TEST(BotPerception, DistanceAngleAndWallDecide) {
    struct Row {
        const char* name;
        Vec3 at;
        float yaw;
        bool perceived;
    };
    // Close up, direction does not matter: 1.5 m behind is noticed, 3 m behind is not. Farther out
    // the target must lie ahead, within a range that ends between 20 m and 40 m. The last two rows
    // are both 20 m ahead, in opposite directions, so the wall toward +z makes the difference.
    const Row rows[] = {
        {"close behind", {-1.5f, 1.5f, 0}, 0.0f, true},
        {"farther behind", {-3, 1.5f, 0}, 0.0f, false},
        {"ahead at 10 m", {10, 1.5f, 0}, 0.0f, true},
        {"square to the side", {0, 1.5f, -10}, 0.0f, false},
        {"ahead at 40 m", {40, 1.5f, 0}, 0.0f, false},
        {"ahead at 20 m", {0, 1.5f, -20}, -RIGHT_ANGLE, true},
        {"ahead at 20 m behind the wall", {0, 1.5f, 20}, RIGHT_ANGLE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = test::bot_at({0, 1.5f, 0}, row.yaw);
        bot.opponent = 3;
        bot.seen = 4;
        bot.unseen = 6;
        std::vector<BotTarget> t = empty_table();
        t[3] = test::bot_target(3, row.at);
        bot.perceive_opponent(context_with(t));
        // Each look moves both counters: one goes up by 1 and the other restarts at 0.
        EXPECT_EQ(bot.seen, row.perceived ? 5u : 0u);
        EXPECT_EQ(bot.unseen, row.perceived ? 0u : 7u);
    }
}

TEST(BotPerception, TenSightingsInARowMakeASighting) {
    std::vector<BotTarget> t = empty_table();
    t[3] = test::bot_target(3, {5, 1.5f, 0});
    MpBot bot = test::bot_at({0, 1.5f, 0});
    bot.opponent = 3;
    // sighting_time is think_ticks in seconds at 60 ticks each, so 120 gives 2.0. Starting seen at
    // 8 puts the first look at nine, just short of a sighting, and the second at ten.
    bot.think_ticks = 120;
    bot.seen = 8;
    bot.perceive_opponent(context_with(t));
    EXPECT_EQ(bot.perception_flags & SIGHTING, 0u);
    bot.perceive_opponent(context_with(t));
    EXPECT_EQ(bot.seen, 10u);
    EXPECT_EQ(bot.perception_flags & SIGHTING, SIGHTING);
    EXPECT_EQ(bot.sighting_time, 2.0f);

    // The counters stop at their largest value.
    bot.seen = std::numeric_limits<std::uint32_t>::max();
    bot.perceive_opponent(context_with(t));
    EXPECT_EQ(bot.seen, std::numeric_limits<std::uint32_t>::max());

    // Without an opponent, or with a dead one, nothing is counted.
    bot.seen = 3;
    bot.unseen = 0;
    // The table is passed anew on each call, so this change reaches the next look. Opponent 20
    // lies past the sixteen entries and is treated like none: nothing is counted, and nothing is
    // reset either.
    t[3].alive = false;
    bot.perceive_opponent(context_with(t));
    bot.opponent = 20;
    bot.perceive_opponent(context_with(t));
    bot.opponent.reset();
    bot.perceive_opponent(context_with(t));
    EXPECT_EQ(bot.seen, 3u);
    EXPECT_EQ(bot.unseen, 0u);
}

TEST(BotPerception, AWallInsideTheObjectivesVolumeDoesNotHideIt) {
    struct Row {
        const char* name;
        float radius;
        bool perceived;
    };
    // The objective's point is 12 m ahead, 2 m past the wall.
    const Row rows[] = {
        {"wall inside the volume", 3.0f, true},
        {"wall before the volume", 1.0f, false},
        {"no volume: the line decides", 0.0f, false},
    };
    // The line of sight meets the wall at 10 m, 2 m before the point. A radius of 3 m reaches back
    // to 9 m, so the hit lies inside the volume and the objective counts as seen; a radius of 1 m
    // begins at 11 m, behind the wall.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotObjectives objectives;
        objectives.item.state = 0;
        objectives.item.radius = row.radius;
        std::vector<BotTarget> t = empty_table();
        t.push_back(test::bot_target(OBJECTIVE_ENTRY, {0, 1.5f, 12}));
        BotContext ctx = context_with(t);
        ctx.objectives = &objectives;
        MpBot bot = test::bot_at({0, 1.5f, 0}, RIGHT_ANGLE);
        bot.opponent = OBJECTIVE_ENTRY;
        bot.perceive_opponent(ctx);
        EXPECT_EQ(bot.seen, row.perceived ? 1u : 0u);
    }
}

TEST(BotOpponentChoice, MemoryKeepsOrDropsAndTheSearchMayPickAgain) {
    struct Row {
        const char* name;
        float distance;
        std::uint32_t unseen;
        std::uint32_t flags;
        bool alive;
        std::optional<std::uint64_t> opponent;
    };
    constexpr std::uint32_t HOSTILE = TARGET_HOSTILE;
    // Memory skill 1: 10 ticks, and 25 at 1 m (factor 0.5 x 2.5).
    const Row rows[] = {
        {"within memory", 10, 10, HOSTILE, true, 3},
        {"past memory", 10, 11, HOSTILE, true, std::nullopt},
        {"past memory but visible", 10, 11, HOSTILE | TARGET_VISIBLE, true, 3},
        {"close: longer memory", 1, 25, HOSTILE, true, 3},
        {"close: past memory", 1, 26, HOSTILE, true, std::nullopt},
        {"became a team-mate", 10, 0, TARGET_TEAM_MATE, true, std::nullopt},
        {"dead", 10, 0, HOSTILE, false, std::nullopt},
    };
    // unseen may equal the limit but not pass it: 10 keeps, 11 drops. Past the limit and without
    // TARGET_VISIBLE the search cannot pick slot 3 again; with the flag the bot still ends up with
    // it. A team-mate or a dead target is dropped even with unseen at 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<BotTarget> t = empty_table();
        t[3] = test::bot_target(3, {row.distance, 1.5f, 0});
        t[3].dist2 = row.distance * row.distance;
        t[3].flags = row.flags;
        t[3].alive = row.alive;
        MpBot bot = test::bot_at({0, 1.5f, 0});
        bot.memory_skill = 1;
        bot.opponent = 3;
        bot.unseen = row.unseen;
        bot.find_opponent(context_with(t));
        EXPECT_EQ(bot.opponent, row.opponent);
    }
}

TEST(BotOpponentChoice, SearchTakesTheLowestWeightedDistance) {
    struct Candidate {
        std::uint64_t slot;
        Vec3 at;
        std::uint32_t flags = TARGET_HOSTILE | TARGET_VISIBLE;
        std::uint16_t carry = 0;
    };
    struct Row {
        const char* name;
        std::vector<Candidate> candidates;
        std::uint8_t perk = 0;
        std::uint8_t search = 1;
        std::optional<std::uint64_t> opponent;
    };
    constexpr std::uint32_t HOSTILE = TARGET_HOSTILE;
    const Row rows[] = {
        {"nearest", {{2, {8, 1.5f, 0}}, {4, {5, 1.5f, 0}}}, 0, 1, 4},
        {"tie: earlier slot", {{2, {5, 1.5f, 1}}, {4, {5, 1.5f, -1}}}, 0, 1, 2},
        {"carrier counts a quarter",
         {{2, {8, 1.5f, 0}, HOSTILE | TARGET_VISIBLE, CARRY_FLAG}, {4, {5, 1.5f, 0}}},
         0,
         1,
         2},
        {"the hill bit is no carry",
         {{2, {8, 1.5f, 0}, HOSTILE | TARGET_VISIBLE, CARRY_HILL}, {4, {5, 1.5f, 0}}},
         0,
         1,
         4},
        {"not visible", {{2, {5, 1.5f, 0}, HOSTILE}}, 0, 1, std::nullopt},
        {"team-mate", {{2, {5, 1.5f, 0}, HOSTILE | TARGET_VISIBLE | TARGET_TEAM_MATE}}, 0, 1, std::nullopt},
        {"not hostile", {{2, {5, 1.5f, 0}, TARGET_VISIBLE}}, 0, 1, std::nullopt},
        {"behind", {{2, {-5, 1.5f, 0}}}, 0, 1, std::nullopt},
        {"out of range", {{2, {30, 1.5f, 0}}}, 0, 1, std::nullopt},
        {"too far to the side", {{2, {1, 1.5f, 10}}}, 0, 1, std::nullopt},
        {"to the side without the angle test", {{2, {1, 1.5f, 10}}}, 0, 0, 2},
        {"close at the side", {{2, {0.5f, 1.5f, 1.5f}}}, 0, 1, 2},
        {"long sight: behind, unseen, far", {{2, {-200, 1.5f, 0}, HOSTILE}}, 8, 1, 2},
        {"long sight still wants a hostile", {{2, {-200, 1.5f, 0}, TARGET_VISIBLE}}, 8, 1, std::nullopt},
        {"long sight ends at 300 m", {{2, {-300, 1.5f, 0}, HOSTILE}}, 8, 1, std::nullopt},
        {"the bot itself", {{1, {5, 1.5f, 0}}}, 0, 1, std::nullopt},
    };
    // At full weight 5 m beats 8 m, but a quarter of the carrier's distance comes out lower,
    // squared or not: 2 against 5, or 16 against 25. In the tie both squared distances are 26, so
    // a later slot must be strictly nearer to win.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotObjectives objectives;
        std::vector<BotTarget> t = empty_table();
        for (const Candidate& c : row.candidates) {
            t[c.slot] = test::bot_target(c.slot, c.at);
            t[c.slot].flags = c.flags;
            // mark_targets is not run here, so dist2 is filled in by hand. The bot stands at x = z
            // = 0 and at the candidates' height, so their coordinates are the differences and
            // height adds 0.
            t[c.slot].dist2 = (c.at.x * c.at.x + 0.0f) + c.at.z * c.at.z;
            objectives.slot_carry[c.slot] = c.carry;
        }
        BotContext ctx = context_with(t);
        ctx.objectives = &objectives;
        // A search of 0 drops the angle test: the target at (1, 10) is about 84 degrees off and is
        // then taken. The one at (0.5, 1.5) is some 72 degrees off, but at 1.6 m it passes even
        // with the test on.
        ctx.search = row.search;
        MpBot bot = test::bot_at({0, 1.5f, 0});
        // With perk 8, direction, visibility and the normal range no longer count, so a target 200
        // m behind is taken. It must still be hostile and nearer than 300 m; exactly 300 fails.
        bot.perk = row.perk;
        bot.find_opponent(ctx);
        EXPECT_EQ(bot.opponent, row.opponent);
    }
}

// The fallback is for a bot whose team differs from objective_team; the bot is slot 1, so teams[1]
// is its side. The item must be present, faced and near (3 m passes, 4.5 m does not), and its
// entry visible. The sixteen slots are dead, so nothing else can be picked. Picking it also sets
// the mark on the second goal.
TEST(BotOpponentChoice, AnAttackerNearTheObjectiveFallsBackToIt) {
    struct Row {
        const char* name;
        std::uint32_t team;
        Vec3 item;
        float yaw;
        std::uint64_t item_state;
        std::uint32_t entry_flags;
        bool picked;
    };
    const Row rows[] = {
        {"attacker in reach", 0, {3, 0, 0}, 0.0f, 0, TARGET_HOSTILE | TARGET_VISIBLE, true},
        {"defender", 1, {3, 0, 0}, 0.0f, 0, TARGET_HOSTILE | TARGET_VISIBLE, false},
        {"out of reach", 0, {4.5f, 0, 0}, 0.0f, 0, TARGET_HOSTILE | TARGET_VISIBLE, false},
        {"facing away", 0, {3, 0, 0}, PI, 0, TARGET_HOSTILE | TARGET_VISIBLE, false},
        {"item absent", 0, {3, 0, 0}, 0.0f, 2, TARGET_HOSTILE | TARGET_VISIBLE, false},
        {"entry not visible", 0, {3, 0, 0}, 0.0f, 0, TARGET_HOSTILE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotObjectives objectives;
        objectives.objective_team = 1;
        objectives.teams[1] = row.team;
        objectives.item.state = row.item_state;
        objectives.item.position = row.item;
        std::vector<BotTarget> t = empty_table();
        t.push_back(test::bot_target(OBJECTIVE_ENTRY, {row.item.x, 1.0f, row.item.z}, 1));
        t.back().flags = row.entry_flags;
        BotContext ctx = context_with(t);
        ctx.objectives = &objectives;
        MpBot bot = test::bot_at({0, MpBot::EYE_RAISE, 0}, row.yaw);
        bot.find_opponent(ctx);
        EXPECT_EQ(bot.opponent, row.picked ? std::optional<std::uint64_t>{OBJECTIVE_ENTRY} : std::nullopt);
        EXPECT_EQ(bot.goals[1].mark, row.picked ? 1 : 0);
    }
}

// A visible hostile at 5 m does not replace the objective, and neither the entry's distance nor
// its alive = false ends the choice, whereas a dead slot opponent is dropped.
TEST(BotOpponentChoice, TheObjectiveOnceChosenIsKept) {
    BotObjectives objectives;
    std::vector<BotTarget> t = empty_table();
    t[3] = test::bot_target(3, {5, 1.5f, 0});
    t[3].flags = TARGET_HOSTILE | TARGET_VISIBLE;
    t[3].dist2 = 25.0f;
    t.push_back(test::bot_target(OBJECTIVE_ENTRY, {50, 1.5f, 50}));
    t.back().alive = false;
    BotContext ctx = context_with(t);
    ctx.objectives = &objectives;
    MpBot bot = test::bot_at({0, 1.5f, 0});
    bot.opponent = OBJECTIVE_ENTRY;
    bot.find_opponent(ctx);
    EXPECT_EQ(bot.opponent, OBJECTIVE_ENTRY);
}

class BotWeaponBookkeeping : public ::testing::Test {
protected:
    BotWeaponBookkeeping() {
        summary.row(7).interval = 12;
        summary.row(7).burst = 4;
        ctx.weapons = &summary.info();
        ctx.preferred_weapon = 7;
    }
    test::BotSummaryBuilder summary;
    BotContext ctx;
};

TEST_F(BotWeaponBookkeeping, AnUnarmedBotIsArmed) {
    struct Row {
        const char* name;
        std::optional<std::uint64_t> opponent;
        float distance;
        std::uint8_t character;
        std::uint8_t weapon;
        float aim;
    };
    // Aim skill 1 gives 0.5; an opponent at 1.5 m raises it to 1.0, but the same distance without
    // an opponent does not. Character 26 gets weapon 69 in place of the preferred one.
    const Row rows[] = {
        {"no opponent", std::nullopt, 1.5f, 0, 7, 0.5f},
        {"opponent at 1.5 m", 3, 1.5f, 0, 7, 1.0f},
        {"opponent at 3 m", 3, 3.0f, 0, 7, 0.5f},
        {"character 26", std::nullopt, 1.5f, 26, 69, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = test::bot_at({});
        bot.aim_skill = 1;
        bot.opponent = row.opponent;
        // An unchanged opponent and weapon_review at 2 leave no reason for a review, so the arming
        // is seen by itself.
        bot.previous_opponent = row.opponent;
        bot.weapon_review = 2;
        bot.opponent_distance = row.distance;
        bot.character = row.character;
        bot.weapon_bookkeeping(ctx);
        EXPECT_EQ(bot.inventory.ready, 1);
        EXPECT_EQ(bot.weapon, row.weapon);
        EXPECT_EQ(bot.aim_factor, row.aim);
        EXPECT_EQ(bot.weapon_class, bot_weapon_class(row.weapon));
        if (row.weapon == 7) {
            EXPECT_EQ(bot.clip, 10);  // two clips given, one loaded
            EXPECT_EQ(bot.burst_interval, 12);
            EXPECT_EQ(bot.burst_count, 4);
            // Ten rounds in the clip plus ten in the pool; max_round_figure is 10 here, so it does
            // not cap this sum.
            EXPECT_EQ(bot.round_figure, 20.0f);
            EXPECT_EQ(bot.max_round_figure, 10.0f);
        }
    }
}

TEST_F(BotWeaponBookkeeping, ReviewsTheWeaponWhenTheOpponentOrItsSightingChanges) {
    struct Row {
        const char* name;
        std::optional<std::uint64_t> opponent, previous;
        std::uint8_t review, old_sighted;
        bool sighting;
        bool reviewed;
    };
    const Row rows[] = {
        {"same opponent", 3, 3, 2, 1, true, false}, {"first opponent", 3, std::nullopt, 2, 1, true, true},
        {"other opponent", 3, 5, 2, 1, true, true}, {"a pick-up asked", 3, 3, 0, 1, true, true},
        {"newly sighted", 3, 3, 2, 0, true, true},  {"not sighted: nothing wanted", 3, 5, 2, 0, false, false},
    };
    // Given a sighting, a changed opponent, weapon_review at 0 or sighted going from 0 to 1 is
    // enough by itself for a review. Without a sighting even a changed opponent asks for nothing,
    // yet previous_opponent is still brought up to date.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = test::bot_at({});
        bot.inventory = test::inventory_with({1, 22});
        bot.weapon = 1;
        bot.opponent = row.opponent;
        bot.previous_opponent = row.previous;
        bot.weapon_review = row.review;
        bot.sighted = row.old_sighted;
        bot.perception_flags = row.sighting ? SIGHTING : 0u;
        bot.opponent_distance = 10.0f;
        // Asks the inventory first to learn which weapon a review should request. The answer must
        // be neither 0, which requested_weapon holds when nothing is asked, nor 1, the weapon in
        // hand, or a review could not be told from none.
        const std::uint8_t choice = bot.inventory.choose_weapon(summary.info(), true, 10.0f, 0, 0);
        ASSERT_NE(choice, 0);
        ASSERT_NE(choice, 1);
        bot.weapon_bookkeeping(ctx);
        EXPECT_EQ(bot.request_pending, row.reviewed ? 1 : 0);
        EXPECT_EQ(bot.requested_state, row.reviewed ? BOT_SWITCH : 0);
        EXPECT_EQ(bot.requested_weapon, row.reviewed ? choice : 0);
        EXPECT_EQ(bot.previous_opponent, row.opponent);
        EXPECT_EQ(bot.sighted, row.sighting ? 1 : 0);
        EXPECT_EQ(bot.weapon_review, 2);
    }
}

TEST_F(BotWeaponBookkeeping, NoSwitchToTheWeaponInHand) {
    MpBot bot = test::bot_at({});
    bot.inventory = test::inventory_with({1, 22});
    // The bot already holds the weapon a review would pick. previous_opponent ending at 3 shows
    // that the call did take in the new opponent, though it requested no switch.
    bot.weapon = bot.inventory.choose_weapon(summary.info(), true, 10.0f, 0, 0);
    bot.opponent = 3;
    bot.perception_flags = SIGHTING;
    bot.opponent_distance = 10.0f;
    bot.weapon_bookkeeping(ctx);
    EXPECT_EQ(bot.request_pending, 0);
    EXPECT_EQ(bot.previous_opponent, 3u);
}

TEST_F(BotWeaponBookkeeping, RoundFiguresCountClipAndPool) {
    summary.variant_of(9, 7, true);
    summary.row(40).ammo_type = 40;
    struct Row {
        const char* name;
        std::uint8_t weapon;
        float rounds, max;
    };
    // Clips: 7 holds 4, 9 holds 99, 40 holds 4; pools: type 8 (weapon 7's) 30,
    // the last pool 50 and type 0 7.
    const Row rows[] = {
        {"own clip and pool", 7, 34.0f, 10.0f},
        {"variant loads from its base", 9, 34.0f, 10.0f},
        {"ammunition type past the pools", 40, 4.0f, 10.0f},
        {"weapon past the summary", 90, 7.0f, 0.0f},
    };
    // The variant 9 counts weapon 7's clip of 4, not its own 99, and adds the pool of 30.
    // Ammunition type 40 lies past the last pool, 32, and adds nothing; clamping it to that pool
    // would give 54. Weapon 90 has no row: it counts no clip, falls to pool type 0 with its 7
    // rounds, and has a maximum of 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = test::bot_at({});
        bot.inventory = test::inventory_with({1, 7, 9, 40}, 4);
        bot.inventory.clip[9] = 99;
        bot.inventory.ammo[8] = 30;
        bot.inventory.ammo[32] = 50;
        bot.inventory.ammo[0] = 7;
        bot.weapon = row.weapon;
        bot.weapon_review = 2;
        bot.weapon_bookkeeping(ctx);
        EXPECT_EQ(bot.round_figure, row.rounds);
        EXPECT_EQ(bot.max_round_figure, row.max);
    }
}

}  // namespace
}  // namespace gw::mp

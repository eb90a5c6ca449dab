/*
 * Checks build_bot_objectives, which turns the match state into the snapshot bots read, and
 * bot_objective_record, which finds one objective in such a snapshot by a 16-bit id. full_match
 * fills in the items of every scenario at once, so an item that leaks into the wrong scenario's
 * snapshot shows up. The snapshot tests adjust that state, build and compare; the lookup test
 * fills a snapshot by hand and does not depend on the builder.
 */
#include "game/mp/bots/bot_objectives.hpp"

#include <bit>
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "game/mp/mp_state.hpp"
#include "support/game/mp/bot_context_kit.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::mp {
namespace {

ObjectiveItem item_at(Vec3 pos, std::uint64_t state = ObjectiveItem::IN_WORLD, std::uint16_t status = 0) {
    ObjectiveItem i;
    i.pos = pos;
    i.state = state;
    i.status = status;
    return i;
}

// Every kind of scenario item present at once, slots 0..7 on side 0 and
// 8..15 on side 1, and two bots with second goals.
MpState full_match(std::uint32_t scenario) {
    test::MatchStartBuilder b;
    b.scenario(scenario);
    for (std::size_t k = 8; k < 16; ++k) b.team(k, 1);
    MpState mp = b.state();
    for (std::size_t r = 0; r < mp.objectives.size(); ++r)
        mp.objectives[r] = item_at({static_cast<float>(r), 0.0f, 0.0f});
    mp.uplinks = {item_at({1, 1, 1}), item_at({2, 2, 2})};
    mp.bases = {Vec3{5, 0, 5}, Vec3{6, 0, 6}};
    mp.sites = {Vec3{7, 0, 7}, Vec3{8, 0, 8}};
    mp.target = 3;
    mp.hunter = 9;
    // The second bot keeps its default goals, which is why its row is expected as {13, 0, 0}.
    MpBot a = test::goal_bot(12), c = test::goal_bot(13);
    a.goals[1].kind = 2;
    a.goals[1].target = 0x6001;
    mp.bots = {a, c};
    return mp;
}

TEST(BotObjectiveSnapshot, CopiesOnlyTheRunningScenariosItems) {
    struct Row {
        std::uint32_t scenario;
        bool flags, bases, hill, item, halves, carried, sites;
        std::size_t uplinks;
        bool target;
    };
    const Row rows[] = {
        {SCENARIO_KILLS, false, false, false, false, false, false, false, 0, false},
        {SCENARIO_TEAM_FLAGS, true, true, false, false, false, false, false, 0, false},
        {SCENARIO_UPLINKS, false, false, false, false, false, false, false, 2, false},
        {SCENARIO_HILL, false, false, true, false, false, false, false, 0, false},
        {SCENARIO_TEAM_HILL, false, false, true, false, false, false, false, 0, false},
        {SCENARIO_ATTACK_0, false, false, false, true, false, false, false, 0, false},
        {SCENARIO_ATTACK_1, false, false, false, true, false, false, false, 0, false},
        {SCENARIO_CARRY, false, false, false, false, false, true, true, 0, false},
        {SCENARIO_HALVES, false, false, false, false, true, false, false, 0, false},
        {SCENARIO_TARGET, false, false, false, false, false, false, false, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.scenario);
        const BotObjectives o = build_bot_objectives(full_match(row.scenario));
        const auto present = [](const BotObjective& x) { return x.state != ObjectiveItem::ABSENT; };
        EXPECT_EQ(present(o.flags[0]) && present(o.flags[1]), row.flags);
        EXPECT_EQ(present(o.bases[0]) && present(o.bases[1]), row.bases);
        EXPECT_EQ(present(o.hill), row.hill);
        EXPECT_EQ(present(o.item), row.item);
        EXPECT_EQ(present(o.halves[0]) && present(o.halves[1]), row.halves);
        EXPECT_EQ(present(o.carried), row.carried);
        EXPECT_EQ(present(o.sites[0]) && present(o.sites[1]), row.sites);
        EXPECT_EQ(o.uplinks.size(), row.uplinks);
        EXPECT_EQ(o.target.has_value() && o.hunter.has_value(), row.target);
        EXPECT_EQ(o.scenario, row.scenario);
        // The objective's team is 1 even in scenarios without an attacked item; of those listed,
        // SCENARIO_ATTACK_0 alone makes it 0.
        EXPECT_EQ(o.objective_team, row.scenario == SCENARIO_ATTACK_0 ? 0 : 1);
        // Ends the test if the count is wrong, since the next lines index both rows.
        ASSERT_EQ(o.goal_rows.size(), 2u);
        EXPECT_EQ(o.goal_rows[0], (BotGoalRow{12, 2, 0x6001}));
        EXPECT_EQ(o.goal_rows[1], (BotGoalRow{13, 0, 0}));
    }
}

// The expected value starts from a default BotObjectives and sets just the fields that should
// differ, so comparing the whole also proves that flags, sites, target and the rest kept their
// defaults. Slot 9's 0x01 is not the hill bit and must vanish, as must the other bits of slot 2's
// 0x1F.
TEST(BotObjectiveSnapshot, AScenarioWithoutItemsKeepsTeamsHillBitsAndGoalRows) {
    MpState mp = full_match(SCENARIO_KILLS);
    mp.setup.team_play = 1;
    mp.scores[2].carry = 0x1F;  // only the hill bit survives
    mp.scores[9].carry = 0x01;
    BotObjectives want;
    want.scenario = SCENARIO_KILLS;
    want.team_play = 1;
    for (std::size_t k = 8; k < 16; ++k) want.teams[k] = 1;
    want.slot_carry[2] = CARRY_HILL;
    want.goal_rows = {{12, 2, 0x6001}, {13, 0, 0}};
    EXPECT_EQ(build_bot_objectives(mp), want);
}

// A carry bit needs state and status both at 1: a flag on the ground that still names carrier 9
// gives none, nor does status 2. A flag counts for a team only when the other side's flag is held:
// slot 9 with flag 1, its own, gets CARRY_FLAG but leaves both team values 0. The halves give the
// carrier's team 1 or 2, depending on which half it is.
TEST(BotObjectiveSnapshot, CarryBitsFollowCarriedItemsAndTheirCarriersTeams) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::size_t role;
        std::uint64_t state;
        std::uint16_t status;
        std::uint64_t carrier;
        std::uint16_t slot_bits;
        std::uint16_t team0, team1;
    };
    const Row rows[] = {
        {"flag 0 held by side 1", SCENARIO_TEAM_FLAGS, FLAG_0, 1, 1, 9, CARRY_FLAG, 0, 1},
        {"flag 1 held by side 0", SCENARIO_TEAM_FLAGS, FLAG_1, 1, 1, 2, CARRY_FLAG, 1, 0},
        {"own flag held", SCENARIO_TEAM_FLAGS, FLAG_1, 1, 1, 9, CARRY_FLAG, 0, 0},
        {"flag on the ground", SCENARIO_TEAM_FLAGS, FLAG_0, 0, 1, 9, 0, 0, 0},
        {"flag held, status 2", SCENARIO_TEAM_FLAGS, FLAG_0, 1, 2, 9, 0, 0, 0},
        {"carried item", SCENARIO_CARRY, CARRIED_ITEM, 1, 1, 9, CARRY_ITEM, 0, 1},
        {"first half", SCENARIO_HALVES, HALF_0, 1, 1, 2, CARRY_HALF_0, 1, 0},
        {"second half", SCENARIO_HALVES, HALF_1, 1, 1, 9, CARRY_HALF_1, 0, 2},
        {"carrier outside the slots", SCENARIO_HALVES, HALF_1, 1, 1, 16, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState mp = full_match(row.scenario);
        ObjectiveItem& it = mp.objectives[row.role];
        it.state = row.state;
        it.status = row.status;
        it.carrier = row.carrier;
        const BotObjectives o = build_bot_objectives(mp);
        std::array<std::uint16_t, 16> slots{};
        // Carrier 16 is one past the last slot, so writing its bits here would overrun the array;
        // the snapshot must drop it too.
        if (row.carrier < 16) slots[row.carrier] = row.slot_bits;
        EXPECT_EQ(o.slot_carry, slots);
        EXPECT_EQ(o.team_carry, (std::array<std::uint16_t, 2>{row.team0, row.team1}));
    }
}

// Point and box are both moved by the item's position: offset (-1, 0, -2) from (10, 1, 20) gives
// the point (9, 1, 18), and the corner (1, 3, 2) gives box_max (11, 4, 22). Site 1 at (8, 0, 8)
// shares the volume, hence its point (7, 0, 6).
TEST(BotObjectiveSnapshot, AVolumeGivesThePointRadiusAndBox) {
    MpState mp = full_match(SCENARIO_CARRY);
    ObjectiveItem& item = mp.objectives[CARRIED_ITEM];
    item.pos = {10, 1, 20};
    item.status = 7;
    item.flag2 = 3;
    item.volume.present = 1;
    item.volume.offset = {-1, 0, -2};
    item.volume.head = test::box_volume({-1, 0, -2}, {1, 3, 2});
    item.volume.turned = {50, 50, 50};  // the snapshot keeps the offset unturned
    mp.site_volumes[1] = item.volume;
    const BotObjectives o = build_bot_objectives(mp);

    BotObjective want;
    want.state = 0;
    want.position = {10, 1, 20};
    want.point = {9, 1, 18};
    // The float whose bits are the integer 1, about 1.4e-45: no real length, yet not zero, unlike
    // the radius of a place without a volume.
    want.radius = std::bit_cast<float>(1u);
    want.box_min = {9, 1, 18};
    want.box_max = {11, 4, 22};
    want.status = 7;
    want.flag2 = 3;
    EXPECT_EQ(o.carried, want);

    EXPECT_EQ(o.sites[1].point, (Vec3{7, 0, 6}));
    EXPECT_EQ(o.sites[1].box_max, (Vec3{9, 3, 10}));
    EXPECT_EQ(o.sites[1].status, 0);
    // Without a volume: a point of no size at the position.
    const BotObjective& bare = o.sites[0];
    EXPECT_EQ(bare.radius, 0.0f);
    EXPECT_EQ(bare.point, (Vec3{7, 0, 7}));
    EXPECT_EQ(bare.box_min, bare.position);
    EXPECT_EQ(bare.box_max, bare.position);
}

TEST(BotObjectiveSnapshot, AnAbsentBaseStaysAbsent) {
    MpState mp = full_match(SCENARIO_TEAM_FLAGS);
    // The two bases are handled one by one, so dropping this one leaves the other's entry in
    // place.
    mp.bases[0].reset();
    const BotObjectives o = build_bot_objectives(mp);
    EXPECT_EQ(o.bases[0].state, ObjectiveItem::ABSENT);
    EXPECT_EQ(o.bases[1].state, ObjectiveItem::IN_WORLD);
    EXPECT_EQ(o.bases[1].position, (Vec3{6, 0, 6}));
}

TEST(BotObjectiveRecord, ResolvesItemIdsByCategoryAndIndex) {
    BotObjectives o;
    o.flags = {test::objective_at({1, 0, 0}), test::objective_at({2, 0, 0})};
    o.bases[1] = test::objective_at({3, 0, 0});
    o.uplinks = {test::objective_at({4, 0, 0}), test::objective_at({5, 0, 0})};
    o.hill = test::objective_at({6, 0, 0});
    o.halves[1] = test::objective_at({7, 0, 0});
    o.carried = test::objective_at({8, 0, 0});
    // o.item stays absent.
    o.sites[1] = test::objective_at({0, 0, 0});
    // The point differs from the position, so the rows show that approach points are measured from
    // the point. For a radius of 1 they lie 1.1 m out: 0x8004 toward +z, 0x8005 toward +x, 0x8006
    // toward -z and 0x8007 toward -x.
    o.sites[1].point = {10, 2, 20};
    o.sites[1].radius = 1.0f;

    struct Row {
        std::uint16_t id;
        std::optional<Vec3> at;
    };
    // The top four bits choose the category and the low twelve the index: 0x3001 is uplink 1, and
    // 0x3002 is past the end. The hill and the carried item ignore the index, as 0x4ABC and 0x7FFF
    // show. An absent objective, such as item at 0x5000, gives nothing.
    const Row rows[] = {
        {0x1000, Vec3{1, 0, 0}},   {0x1001, Vec3{2, 0, 0}},    {0x1002, std::nullopt},
        {0x2000, std::nullopt},    {0x2001, Vec3{3, 0, 0}},    {0x3001, Vec3{5, 0, 0}},
        {0x3002, std::nullopt},    {0x4ABC, Vec3{6, 0, 0}},    {0x5000, std::nullopt},
        {0x6000, std::nullopt},    {0x6001, Vec3{7, 0, 0}},    {0x6002, std::nullopt},
        {0x7FFF, Vec3{8, 0, 0}},   {0x8000, std::nullopt},     {0x8004, Vec3{10, 2, 21.1f}},
        {0x8005, Vec3{11.1f, 2, 20}}, {0x8006, Vec3{10, 2, 18.9f}}, {0x8007, Vec3{8.9f, 2, 20}},
        {0x8008, std::nullopt},    {0x0000, std::nullopt},     {0x9000, std::nullopt},
        {0xF001, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.id);
        const std::optional<BotObjective> rec = bot_objective_record(o, row.id);
        // Must stop the test on a mismatch, because the comparison below reads row.at, which is
        // empty for ids that find nothing.
        ASSERT_EQ(rec.has_value(), row.at.has_value());
        if (rec) {
            EXPECT_EQ(rec->position, *row.at);
        }
    }
    // An approach point is a copy of its site with only the position moved.
    const std::optional<BotObjective> approach = bot_objective_record(o, 0x8005);
    ASSERT_TRUE(approach);
    EXPECT_EQ(approach->point, o.sites[1].point);
    EXPECT_EQ(approach->radius, 1.0f);
}

}  // namespace
}  // namespace gw::mp

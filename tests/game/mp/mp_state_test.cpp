/*
 * Checks the match state's rules for removing items and forcing a weapon, the text and icons the
 * HUD derives from a view of the match, and the selection of slots by team. The removal, weapon,
 * text and objective icon tests run tables of rows, each building its own input and tracing a
 * label, so rows do not affect one another. Removal is checked both for what changes and, when
 * refused, for the whole state staying equal. The HUD tests share one view builder and pass team,
 * status and own side as separate arguments, in that order. The slot test instead fills one state
 * and queries it repeatedly.
 */
#include "game/mp/mp_state.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace gw {
namespace {

using mp::HudIcon;
using mp::MpFiguresView;
using mp::MpState;

TEST(MpState, RemoveItemFollowsTheScenarioTable) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        // The id packs a class in bits 12 to 15 and an index in the low 12 bits: 0x2001 is class
        // 0x2000, index 1. Whether a class is accepted depends on the scenario, so 0x5000 applies
        // under 0x20000040 but not under 0x20000004.
        std::uint64_t tagged;
        bool applies;
    };
    const Row rows[] = {
        {"flag 0 home", 0x20000004, 0x1000, true},
        {"flag 1 home", 0x20000004, 0x1001, true},
        {"flag 2 is no flag", 0x20000004, 0x1002, false},
        {"flag already absent", 0x20000004, 0x1000 | 0x10000, false},
        {"base 1", 0x20000004, 0x2001, true},
        {"base not present", 0x20000004, 0x2000, false},
        {"class of another scenario", 0x20000004, 0x5000, false},
        {"objective 3 (0x40)", 0x20000040, 0x5000, true},
        {"objective 3 (0x80)", 0x20000080, 0x5007, true},
        {"objective 6", 0x20000100, 0x7000, true},
        {"site 0", 0x20000100, 0x8000, true},
        {"site 2", 0x20000100, 0x8002, false},
        {"objective c + 4", 0x20000200, 0x6001, true},
        {"objective 2 (0x800)", 0x40000800, 0x4000, true},
        {"objective 2 (0x1000)", 0x60001000, 0x4003, true},
        {"uplink 2", 0x60000008, 0x3002, true},
        {"uplink beyond", 0x60000008, 0x3003, false},
        {"unknown scenario", 0x12345678, 0x1000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState s;
        s.setup.scenario = row.scenario;
        for (mp::ObjectiveItem& o : s.objectives) {
            // Objectives start with a state and carrier that differ from the removed result of
            // state 2 and carrier 0, so a removal that touched nothing cannot pass.
            o.state = 1;
            o.carrier = 77;
        }
        // Only base 1 exists, although both base volumes are marked present. The row for 0x2000
        // therefore shows that the missing base decides the refusal, not its volume.
        s.bases[1] = Vec3{1.0f, 2.0f, 3.0f};
        s.base_volumes[0].present = 5;
        s.base_volumes[1].present = 6;
        s.sites[0] = Vec3{4.0f, 5.0f, 6.0f};
        s.site_volumes[0].present = 7;
        s.site_volumes[1].present = 8;
        // Three uplinks make index 2 the last valid one. 0x3003 asks for index 3 and has to be
        // refused without growing or touching the list.
        s.uplinks.resize(3);
        for (mp::ObjectiveItem& u : s.uplinks) u.volume.present = 9;
        // The high bits of this row's id mark an objective already absent.
        const bool absent = (row.tagged & 0x10000) != 0;
        // The marker bit 0x10000 belongs to the table only and is stripped here, so remove_item
        // never receives it. The marked row becomes plain 0x1000, and the next line puts objective
        // 0 in state 2 beforehand.
        const std::uint64_t tagged = row.tagged & 0xFFFF;
        if (absent) s.objectives[tagged & 0x0FFF].state = 2;
        // Taken after all the setup, so a refused removal is compared with exactly the state it
        // was given, log included.
        const MpState before = s;

        EXPECT_EQ(s.remove_item(tagged), row.applies);
        if (!row.applies) {
            EXPECT_EQ(s, before);  // nothing changes, nothing is logged
            continue;
        }
        // The log receives the whole id, class bits included, and exactly once.
        EXPECT_EQ(s.removed_items, (std::vector<std::uint64_t>{tagged}));
        // The index counts only for some classes. 0x5007 has index 7 yet removes objective 3, and
        // 0x4003 removes objective 2, while 0x6001 adds 4 to its index and removes objective 5.
        const std::uint64_t c = tagged & 0x0FFF;
        const auto taken = [](const mp::ObjectiveItem& o) { return o.state == 2 && o.carrier == 0; };
        switch (tagged & 0xF000) {
            case 0x1000: EXPECT_TRUE(taken(s.objectives[c])); break;
            case 0x2000:
                EXPECT_FALSE(s.bases[c].has_value());
                EXPECT_EQ(s.base_volumes[c].present, 0u);
                break;
            case 0x5000: EXPECT_TRUE(taken(s.objectives[3])); break;
            case 0x7000: EXPECT_TRUE(taken(s.objectives[6])); break;
            case 0x8000:
                EXPECT_FALSE(s.sites[c].has_value());
                EXPECT_EQ(s.site_volumes[c].present, 0u);
                break;
            case 0x6000: EXPECT_TRUE(taken(s.objectives[c + 4])); break;
            case 0x4000: EXPECT_TRUE(taken(s.objectives[2])); break;
            // The uplink is expected to keep its place in the list with only its volume marked not
            // present, so the indices of the others stay valid.
            case 0x3000: EXPECT_EQ(s.uplinks[c].volume.present, 0u); break;
            // Catches a row whose class has no check above; otherwise it would pass on the log
            // entry alone.
            default: FAIL();
        }
    }
}

TEST(MpState, ForcedWeaponAppliesOnlyWhenPresentWithAWeapon) {
    struct Row {
        std::uint16_t on;
        std::uint8_t weapon;
        std::int16_t clip;
        std::uint8_t expected_weapon;
        std::int16_t expected_clip;
    };
    // The clip has a floor of 1: -5 becomes 1, while 1, 2 and 7 are kept. With weapon 0 or no
    // forced weapon, the bot keeps its own weapon 2 and clip 12.
    const Row rows[] = {
        {1, 3, 7, 3, 7},  {1, 3, 1, 3, 1},  {1, 3, -5, 3, 1}, {1, 3, 2, 3, 2},
        {1, 0, 7, 2, 12}, {0, 3, 7, 2, 12}, {2, 3, 7, 2, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clip);
        MpState s;
        // Only 1 creates the forced weapon. The rows with 0 and 2 leave the optional empty, so
        // both test the same absent case.
        if (row.on == 1) s.forced_weapon = mp::ForcedWeapon{row.weapon, row.clip};
        mp::MpBot bot;
        bot.weapon = 2;
        bot.clip = 12;
        s.apply_forced_weapon(bot);
        EXPECT_EQ(bot.weapon, row.expected_weapon);
        EXPECT_EQ(bot.clip, row.expected_clip);
    }
}

// The local player 42 is placed second, behind player 7 with figures 100 and 200. Code that took
// the first entry instead of searching by id would show those numbers.
MpFiguresView view_with(std::uint32_t scenario, float value, std::int32_t t, std::int32_t u) {
    MpFiguresView v;
    v.scenario = scenario;
    v.local_player = 42;
    v.players = {{7, 1.0f, 100, 200}, {42, value, t, u}};
    return v;
}

TEST(HudGameFigures, TextBytesAndColours) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        MpFiguresView view;
        std::uint32_t team, status, own;
        std::string text;
        std::uint32_t colour;
        float text_y;
    };
    // With no players listed, id 5 matches nothing, and the figures are expected to fall back to
    // 0.
    MpFiguresView nobody;
    nobody.local_player = 5;
    MpFiguresView scored = view_with(0, 0.0f, 3, 4);
    // The fractions show that scores are cut toward zero, not rounded or floored: 10.9 prints as
    // 10 and -2.5 as -2.
    scored.team_scores = {10.9f, -2.5f};
    MpFiguresView huge = view_with(0, 0.0f, 3, 4);
    // Converting a float that is out of range or NaN to an integer is undefined in C++, so the
    // result has to be pinned first: 3e9 becomes 2147483647 and NaN becomes 0.
    huge.team_scores = {3e9f, NaN};
    const Row rows[] = {
        {"no entry", nobody, 0, 0, 0, "\n0\n0", 0x000000FF, 13.0f},
        {"two figures", view_with(0, 9.0f, 5, -6), 0, 0, 0, "\n5\n-6", 0x000000FF, 13.0f},
        {"status icons only", view_with(0, 9.0f, 5, 6), 0, 1, 0, "\n5\n6", 0x000000FF, 30.0f},
        {"three figures", view_with(1024, 12.7f, 5, 6), 0, 0, 0, "12\n5\n6", 0x000000FF, 30.0f},
        {"three figures (0x800)", view_with(0x40000800, -3.9f, 1, 2), 0, 0, 0, "-3\n1\n2", 0x000000FF, 13.0f},
        {"s saturates", view_with(1024, 1e20f, 1, 2), 0, 0, 0, "2147483647\n1\n2", 0x000000FF, 30.0f},
        {"s NaN", view_with(1024, NaN, 1, 2), 0, 0, 0, "0\n1\n2", 0x000000FF, 30.0f},
        {"team red", scored, 1, 0, 0, "10 - -2\n3\n4", 0xFF0000FF, 30.0f},
        {"team blue", scored, 1, 0, 1, "-2 - 10\n3\n4", 0x0000FFFF, 30.0f},
        {"team scores saturate", huge, 1, 0, 0, "2147483647 - 0\n3\n4", 0xFF0000FF, 30.0f},
        {"team three figures", view_with(1024, 8.0f, 1, 2), 1, 0, 0, "0 - 0\n8\n1\n2", 0xFF0000FF, 30.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The own side decides both order and colour of the team line. For scores 10.9 and -2.5,
        // side 0 reads 10 - -2 in red and side 1 reads -2 - 10 in blue.
        const mp::HudFigures f = mp::hud_game_figures(row.view, row.team, row.status, row.own);
        EXPECT_EQ(f.text, row.text);
        EXPECT_EQ(f.text_colour, row.colour);
        EXPECT_EQ(f.text_y, row.text_y);
        EXPECT_EQ(f.text_x, 40.0f);
        EXPECT_EQ(f.frame_colour, 0x7F7F7FFFu);
    }
}

TEST(HudGameFigures, StatusIcons) {
    const std::vector<HudIcon> three = {{3, 0x3000188, 16, 16, 0x7F7F7FFF, 30, 1},
                                        {4, 0x3000187, 16, 34, 0x7F7F7FFF, 30, 1},
                                        {5, 0x3000186, 16, 52, 0x7F7F7FFF, 30, 1}};
    // Without the icon numbered 3 the other two are not just left where they were: they move from
    // 34 and 52 to 17 and 35, keeping the step of 18.
    const std::vector<HudIcon> two = {{4, 0x3000187, 16, 17, 0x7F7F7FFF, 30, 1},
                                      {5, 0x3000186, 16, 35, 0x7F7F7FFF, 30, 1}};
    EXPECT_EQ(mp::hud_game_figures(view_with(0, 0, 0, 0), 0, 0, 0).icons, two);
    // Either the team or the status argument alone is enough to bring in the third icon.
    EXPECT_EQ(mp::hud_game_figures(view_with(0, 0, 0, 0), 1, 0, 0).icons, three);
    EXPECT_EQ(mp::hud_game_figures(view_with(0, 0, 0, 0), 0, 1, 0).icons, three);
}

TEST(HudGameFigures, ObjectiveIconsByScenario) {
    constexpr std::uint32_t G = 0x7F7F7FFF;
    struct Row {
        const char* name;
        MpFiguresView view;
        std::uint32_t own;
        std::vector<HudIcon> icons;  // after the status icons
    };
    // Starts from a view whose local player is 42 and lets the row change only what it needs, so
    // an entry naming 42 means the local player holds the thing.
    auto with = [](std::uint32_t scenario, auto change) {
        MpFiguresView v = view_with(scenario, 0.0f, 0, 0);
        change(v);
        return v;
    };
    const Row rows[] = {
        {"1024 both flags",
         with(1024,
              [](MpFiguresView& v) {
                  v.flags = {{{1, 42}, {1, 42}}};
              }),
         0,
         {{1, 0x3000180, 16, 384, G, 30, 0}, {2, 0x3000189, 16, 368, G, 30, 0}}},
        {"1024 second only",
         with(1024,
              [](MpFiguresView& v) {
                  // The first flag names the local player but has 2 as its first value, and its
                  // icon is not drawn; that value has to be 1.
                  v.flags = {{{2, 42}, {1, 42}}};
              }),
         0,
         {{2, 0x3000189, 16, 368, G, 30, 0}}},
        {"1024 someone else",
         with(1024,
              [](MpFiguresView& v) {
                  v.flags = {{{1, 7}, {1, 7}}};
              }),
         0,
         {}},
        {"flags, red team holds blue's",
         with(0x20000004,
              [](MpFiguresView& v) {
                  // The index of a holder is the team whose flag is held. Side 0 holding entry 1
                  // gets an icon, while side 0 in entry 0 gets none, since that is its own flag.
                  v.holders[1] = {1, 42};
              }),
         0,
         {{1, 0x3000182, 16, 376, 0x0040FFFF, 30, 0}}},
        {"flags, blue team holds red's",
         with(0x20000004,
              [](MpFiguresView& v) {
                  v.holders[0] = {1, 42};
              }),
         1,
         {{1, 0x3000182, 16, 376, 0xFF0000FF, 30, 0}}},
        {"flags, own team's holder",
         with(0x20000004,
              [](MpFiguresView& v) {
                  v.holders[0] = {1, 42};
              }),
         0,
         {}},
        {"b3",
         with(0x20000100, [](MpFiguresView& v) { v.objective_bytes[3] = 1; }),
         0,
         {{1, 0x300018A, 16, 376, G, 30, 0}}},
        {"b0 and b1",
         with(0x20000200,
              [](MpFiguresView& v) {
                  v.objective_bytes = {1, 2, 0, 0};
              }),
         0,
         {{1, 0x300018B, 16, 376, G, 30, 0}, {2, 0x300018C, 16, 376, G, 30, 0}}},
        {"b1 = 1 alone",
         with(0x20000200,
              [](MpFiguresView& v) {
                  v.objective_bytes = {0, 1, 0, 0};
              }),
         0,
         {{2, 0x300018C, 16, 376, G, 30, 0}}},
        {"b1 = 2 alone",
         with(0x20000200,
              [](MpFiguresView& v) {
                  // A second byte of 2 shows its icon only when the first byte is set: {1, 2}
                  // gives both icons, {0, 2} none. A second byte of 1 needs no such help.
                  v.objective_bytes = {0, 2, 0, 0};
              }),
         0,
         {}},
        {"points",
         with(0x60000008,
              [](MpFiguresView& v) {
                  v.points = {{2, 0}, {0, 1}, {0, 0}, {5, 1}};
              }),
         0,
         {{1, 0x3000185, 16, 352, 0x2D61D2FF, 30, 0},
          {2, 0x3000185, 32, 352, G, 30, 0},
          {6, 0x3000185, 48, 352, 0xD22D35FF, 30, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<HudIcon> icons = mp::hud_game_figures(row.view, 0, 0, row.own).icons;
        // These calls pass 0 for team and status, so only scenario 1024 brings in the third status
        // icon. The count is how many leading icons to skip before comparing.
        const std::size_t status = row.view.scenario == 1024 ? 3 : 2;
        // Must be an ASSERT: with fewer icons, begin() + status in the next line would step past
        // the end of the vector.
        ASSERT_GE(icons.size(), status);
        EXPECT_EQ(std::vector<HudIcon>(icons.begin() + static_cast<std::ptrdiff_t>(status), icons.end()), row.icons);
    }
}

TEST(TeamSlots, SelectByMatchTeamOutFlagAndExclusion) {
    mp::MpState mp;
    // slot: present, dead, team
    const std::array<std::tuple<std::uint32_t, std::uint8_t, std::uint32_t>, 8> slots = {{
        {1, 0, 0},
        {1, 0, 1},
        {0, 0, 1},
        {5, 1, 1},
        {1, 0, 2},
        {1, 1, 0},
        {1, 0, 1},
        {0, 0, 0},
    }};
    const auto place = [&mp](std::size_t s, std::uint32_t present, std::uint8_t dead, std::uint32_t team) {
        // Presence and the out flag come from the score record but the team from the setup slot,
        // so a slot is described only by both together. Slot 3 has presence 5, which shows that
        // any non-zero value counts.
        mp.scores[s].present = present;
        mp.scores[s].dead = dead;
        mp.setup.slots[s].team = team;
    };
    for (std::size_t s = 0; s < slots.size(); ++s)
        place(s, std::get<0>(slots[s]), std::get<1>(slots[s]), std::get<2>(slots[s]));
    // The last slot is filled so that a search ending at 16 has to reach it.
    place(15, 1, 0, 1);
    using V = std::vector<std::uint64_t>;
    // Slot 3 is dead and still listed, because this selection ignores the out flag; slot 2 has the
    // right team but is not present.
    EXPECT_EQ(collect_team_slots(mp, 0, 16, 1, std::nullopt), (V{1, 3, 6, 15}));
    EXPECT_EQ(collect_team_slots(mp, 0, 16, 1, 3), (V{1, 6, 15}));
    EXPECT_EQ(collect_team_slots(mp, 2, 7, 1, std::nullopt), (V{3, 6}));
    // Team 2 stands for every team: all slots in the match but the excluded one.
    EXPECT_EQ(collect_team_slots(mp, 0, 16, 2, 5), (V{0, 1, 3, 4, 6, 15}));
    EXPECT_EQ(collect_team_slots(mp, 0, 16, 0, std::nullopt), (V{0, 5}));
    // The active list drops slots that are out, and team 2 is a team like any other.
    EXPECT_EQ(collect_active_team_slots(mp, 0, 16, 1), (V{1, 6, 15}));
    EXPECT_EQ(collect_active_team_slots(mp, 0, 16, 0), (V{0}));
    EXPECT_EQ(collect_active_team_slots(mp, 0, 16, 2), (V{4}));
    // Slot 15 would match team 1, so the empty result shows that the end of the range is
    // exclusive.
    EXPECT_TRUE(collect_active_team_slots(mp, 7, 15, 1).empty());
}

}  // namespace
}  // namespace gw

/*
 * Checks the values a match HUD shows and the debrief built after the match, by comparing whole
 * results with tables of expected ones. The HUD tests follow one path: an MpState is reduced by
 * MpHud::scoreboard to an MpHudData, from which time_text and score_rows derive the clock text and
 * the ranked rows. Some tests skip the first step and fill the MpHudData by hand, so that a
 * ranking or rounding rule is checked apart from the match. The debrief tests change an MpState
 * and then call debrief_value or build_debrief on it. Randomised tests compare the ranking with
 * std::stable_sort, using fixed seeds so that a failing round comes back on the next run.
 */
#include "game/mp/mp_hud.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "formats/text/text_table.hpp"
#include "game/mp/mp_state.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::mp {
namespace {

using Kind = MatchResult::Kind;
using Line = std::vector<HudPiece>;

HudPiece text(std::uint32_t id) { return HudPiece::of_text(id); }

// The outcome lines depend on the result and on whether the scenario is 0x10. In phase 6 the timer
// decides instead: from 2.5 up the fixed notice 0x2000049 is shown, below that the optional round
// message, or an empty line when there is none.
TEST(MpHudCentreMessage, ChoosesTheLineByPhaseResultAndScenario) {
    const MatchResult pending{Kind::Pending, {}};
    const MatchResult nobody{Kind::NoSingleWinner, {}};
    const MatchResult ann{Kind::Winner, "Ann"};
    // Each ordered comparison with NaN is false, so a test of the form timer >= 2.5 fails and
    // phase 6 falls through to the round message. Writing that test as !(timer < 2.5) would pick
    // the notice and break the NaN row.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        CentreMessageInput in;
        Line line;
    };
    const Row rows[] = {
        {"break notice at exactly 2.5", {6, 2.5f, 0x200002c, ann, 0}, {text(0x2000049)}},
        {"just below 2.5: the round message", {6, std::nextafter(2.5f, 0.0f), 0x200002c, ann, 0}, {text(0x200002c)}},
        {"just below 2.5 without a message", {6, 2.4f, std::nullopt, ann, 0}, {}},
        {"a NaN timer fails the comparison", {6, nan, 0x200002e, pending, 0}, {text(0x200002e)}},
        {"running: never the outcome", {0, 9.0f, std::nullopt, ann, 0x10}, {}},
        {"score limit: the round message", {1, 9.0f, 0x200002f, ann, 0}, {text(0x200002f)}},
        {"time limit: nothing", {2, 9.0f, std::nullopt, nobody, 0}, {}},
        {"pending, scenario 0x10", {3, 0.0f, 0x200002c, pending, 0x10}, {text(0x2000028)}},
        {"pending, other scenario", {4, 0.0f, std::nullopt, pending, 0x20000040}, {text(0x2000028)}},
        {"no single winner, 0x10", {5, 0.0f, std::nullopt, nobody, 0x10}, {text(0x2000023)}},
        {"no single winner, other", {3, 0.0f, std::nullopt, nobody, 0}, {text(0x2000024), text(0x2000023)}},
        {"winner, 0x10", {3, 0.0f, std::nullopt, ann, 0x10}, {HudPiece::of_text_arg("Ann", 0x2000022)}},
        {"winner, other",
         {5, 0.0f, std::nullopt, ann, 0x20000080},
         {text(0x2000024), HudPiece::literal("Ann"), HudPiece::literal(" "), text(0x2000027)}},
        {"phase above 6 shows the outcome", {7, 3.0f, 0x200002c, pending, 0}, {text(0x2000028)}},
        {"phase 0xFFFFFFFF too", {0xFFFFFFFFu, 0.0f, std::nullopt, nobody, 0x10}, {text(0x2000023)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MpHud::centre_message(row.in), row.line);
        // A second call with the same input has to give the same line, so the choice must not
        // depend on anything remembered from an earlier call.
        EXPECT_EQ(MpHud::centre_message(row.in), MpHud::centre_message(row.in));
    }
}

// How the HUD turns a line into text: Text through get, TextArg through format.
std::string joined(const TextTable& table, const Line& line) {
    // The pieces are joined with nothing between them, so a space has to come from a piece or from
    // the table's own text. An id that get does not find adds an empty string, and the mistake
    // then shows up as a shorter result in the comparison.
    std::string out;
    for (const HudPiece& p : line) {
        if (p.kind == HudPiece::Kind::Text) out += table.get(p.id).value_or("");
        if (p.kind == HudPiece::Kind::TextArg) out += table.format(p.id, {p.text});
        if (p.kind == HudPiece::Kind::Literal) out += p.text;
    }
    return out;
}

TEST(MpHudCentreMessage, JoinsThroughTheTextTable) {
    // Bank 2 strings 0x22..0x28 and 0x49; the bank's fixup maps index 0x22 to string 1.
    test::TextTableBuilder b;
    // The order of the add_string calls fixes the indices: each call takes the next one, counted
    // from this string at 0x22. The two "x" entries fill 0x25 and 0x26 so that "WINS" lands on
    // 0x27, and removing one would shift the strings after it.
    const std::uint32_t first = b.add_string("%s WINS");  // 0x22
    b.add_string("DRAW");                                 // 0x23
    b.add_string("GAME OVER:");                           // 0x24
    b.add_string("x");                                    // 0x25
    b.add_string("x");                                    // 0x26
    b.add_string("WINS");                                 // 0x27
    b.add_string("WAITING");                              // 0x28
    // The subtraction is unsigned and wraps on purpose. With first = 1 it gives 1 - 0x22 =
    // 0xFFFFFFDF, and adding index 0x22 wraps back to 1. The entry is third in the list because
    // the ids used here, such as 0x2000022, belong to bank 2.
    b.fixups({0, 0, first - 0x22u});
    auto table = TextTable::parse(b.build().bytes);
    ASSERT_TRUE(table.has_value()) << table.error().message();

    // Phase 3 is one of those that show the outcome, so just the result and the scenario vary
    // between the calls below.
    const auto line = [](MatchResult r, std::uint32_t scenario) {
        return MpHud::centre_message({3, 0.0f, std::nullopt, std::move(r), scenario});
    };
    EXPECT_EQ(joined(*table, line({Kind::Winner, "Ann"}, 0x10)), "Ann WINS");
    // Four pieces make this text: "GAME OVER:", the name, a literal space and "WINS". In scenario
    // 0x10 above, one format string with the name as its argument gives the rest of the line
    // without the heading.
    EXPECT_EQ(joined(*table, line({Kind::Winner, "Ann"}, 0)), "GAME OVER:Ann WINS");
    EXPECT_EQ(joined(*table, line({Kind::NoSingleWinner, {}}, 0)), "GAME OVER:DRAW");
    EXPECT_EQ(joined(*table, line({Kind::Pending, {}}, 0)), "WAITING");
}

TEST(MpHudTimeText, RoundsToTheSecondAndWrapsTheMinutes) {
    struct Row {
        float left;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rounding comes before the split into minutes and seconds: 59.5 becomes 60 and shows 01:00,
    // where splitting first could show 00:60. A half goes up, so 0.5 shows one second. Minutes are
    // taken modulo 60, so 3661 seconds are 61 minutes and 1 second and show 01:01. Negative and
    // NaN times show zero, whatever the sign of the NaN.
    const Row rows[] = {
        {600.0f - 599.4f, "00:01"}, {0.0f, "00:00"},  {0.49f, "00:00"},  {0.5f, "00:01"},    {59.49f, "00:59"},
        {59.5f, "01:00"},           {61.0f, "01:01"}, {600.0f, "10:00"}, {3599.4f, "59:59"}, {3600.0f, "00:00"},
        {3661.0f, "01:01"},         {-0.4f, "00:00"}, {-30.0f, "00:00"}, {nan, "00:00"},     {-nan, "00:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.left);
        MpHudData data;
        data.time_left = row.left;
        EXPECT_EQ(MpHud::time_text(data), row.text);
    }
}

// Fills just the fields the ranking tests vary. The list order is kept, and it matters because it
// decides the order of tied rows.
MpHudData rows_of(std::uint32_t scenario, std::uint64_t viewed, const std::vector<ScoreRow>& rows) {
    MpHudData data;
    data.scenario = scenario;
    data.viewed_slot = viewed;
    data.rows = rows;
    return data;
}

std::vector<std::uint64_t> slots_of(const RankedRows& r) {
    std::vector<std::uint64_t> out;
    for (const RankedRow& row : r.rows) out.push_back(row.slot);
    return out;
}
std::vector<std::uint64_t> places_of(const RankedRows& r) {
    std::vector<std::uint64_t> out;
    for (const RankedRow& row : r.rows) out.push_back(row.place);
    return out;
}

// The two rows are chosen so that kills and score disagree: slot 1 leads by 5 kills to 4, slot 0
// by score 9 to 2. Using the wrong key therefore reverses the order and cannot pass unnoticed.
TEST(MpHudScoreRows, RanksByKillsWhereKillsScoreAndByScoreElsewhere) {
    // Slot 0: 4 kills, score 9; slot 1: 5 kills, score 2.
    const std::vector<ScoreRow> rows = {{0, 0, 9.0f, 4, 1, 0}, {1, 1, 2.0f, 5, 0, 0}};
    for (const std::uint32_t scenario : {1u, 0x20000002u}) {
        const RankedRows r = MpHud::score_rows(rows_of(scenario, 0, rows), 8);
        EXPECT_EQ(slots_of(r), (std::vector<std::uint64_t>{1, 0}));
        // The key is the number that was ranked by, here the kill count as a float, and not the
        // row's score of 2.
        EXPECT_EQ(r.rows[0].key, 5.0f);
    }
    for (const std::uint32_t scenario : {0x10u, 0x400u, 0x20000004u, 0u}) {
        const RankedRows r = MpHud::score_rows(rows_of(scenario, 0, rows), 8);
        EXPECT_EQ(slots_of(r), (std::vector<std::uint64_t>{0, 1}));
        EXPECT_EQ(r.rows[0], (RankedRow{0, 0, 0, 9.0f, 4, 1, 1}));
        EXPECT_EQ(r.rows[1], (RankedRow{1, 1, 1, 2.0f, 5, 0, 0}));
        EXPECT_EQ(r.left_out, 0u);
    }
}

TEST(MpHudScoreRows, TiedRowsShareTheFirstPlaceOfTheirRun) {
    const std::vector<ScoreRow> rows = {
        {0, 0, 3.0f, 0, 0, 0}, {1, 0, 7.0f, 0, 0, 0}, {2, 0, 7.0f, 0, 0, 0}, {3, 0, -0.0f, 0, 0, 0},
        {4, 0, 0.0f, 0, 0, 0}, {5, 0, 3.0f, 0, 0, 0}, {6, 0, 7.0f, 0, 0, 0},
    };
    // A place is the index at which a run of equal keys starts, so the place after a tie skips
    // ahead. The three sevens share 0, the two threes start at index 3, and the two zeros start at
    // index 5. Within a run the rows keep their list order. The cap of 16 is above the seven rows,
    // so nothing is cut.
    const RankedRows r = MpHud::score_rows(rows_of(0x10, 0, rows), 16);
    EXPECT_EQ(slots_of(r), (std::vector<std::uint64_t>{1, 2, 6, 0, 5, 3, 4}));
    EXPECT_EQ(places_of(r), (std::vector<std::uint64_t>{0, 0, 0, 3, 3, 5, 5}));  // -0 ties +0
}

TEST(MpHudScoreRows, CutsToTheCapAndKeepsTheViewedRow) {
    std::vector<ScoreRow> rows;
    // Scores fall from 20 to 13 without ties, so each slot number is also its uncut place and the
    // expected tables can be read directly.
    for (std::uint64_t s = 0; s < 8; ++s) rows.push_back({s, 0, static_cast<float>(20 - s), 0, 0, 0});
    struct Row {
        const char* name;
        std::uint64_t viewed, cap;
        std::vector<std::uint64_t> slots, places;
        std::uint64_t left_out;
    };
    // When the viewed row would be cut, it replaces the last kept row but keeps its true place:
    // viewing slot 5 with cap 3 gives places 0, 1 and 5. The number of rows stays at the cap, so
    // left_out is 8 - 3 = 5 whether or not a row was replaced. A cap of 0 counts as 1, which
    // leaves room for the viewed row. If no row has the viewed slot, the top rows stay as they
    // are.
    const Row cases[] = {
        {"viewed sixth, cap 3", 5, 3, {0, 1, 5}, {0, 1, 5}, 5},
        {"viewed among the kept", 1, 3, {0, 1, 2}, {0, 1, 2}, 5},
        {"viewed is the last kept", 2, 3, {0, 1, 2}, {0, 1, 2}, 5},
        {"cap 0 is cap 1", 0, 0, {0}, {0}, 7},
        {"cap 0, viewed last", 7, 0, {7}, {7}, 7},
        {"cap 1", 4, 1, {4}, {4}, 7},
        {"cap equal to the rows", 7, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"cap above the rows", 7, 99, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"viewed slot not playing", 15, 3, {0, 1, 2}, {0, 1, 2}, 5},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(c.name);
        const RankedRows r = MpHud::score_rows(rows_of(0x10, c.viewed, rows), c.cap);
        EXPECT_EQ(slots_of(r), c.slots);
        EXPECT_EQ(places_of(r), c.places);
        EXPECT_EQ(r.left_out, c.left_out);
        for (const RankedRow& row : r.rows) EXPECT_EQ(row.viewed, row.slot == c.viewed ? 1 : 0);
    }
}

TEST(MpHudScoreRows, MatchesAStableSortOnManyTiedLists) {
    Rng rng = Rng::from_seed(0x5EED);
    for (int round = 0; round < 400; ++round) {
        rng.step();
        // The length runs from 0 to 16, so the empty list is covered too, and 16 still fits the
        // cap passed to score_rows below.
        const std::size_t n = rng.b % 17;
        std::vector<ScoreRow> rows;
        for (std::uint64_t s = 0; s < n; ++s) {
            rng.step();
            // Few distinct keys, so that most lists hold ties; negative ones too.
            rows.push_back({s, 0, static_cast<float>(static_cast<std::int32_t>(rng.b % 7) - 2), 0, 0, 0});
        }
        std::vector<ScoreRow> expected = rows;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ScoreRow& a, const ScoreRow& b) { return a.score > b.score; });
        // No row has slot 99, so the rule that keeps the viewed row cannot disturb the order being
        // compared.
        const RankedRows r = MpHud::score_rows(rows_of(0x10, 99, rows), 16);
        // This has to stop the test on a mismatch, because the loop below indexes r.rows up to n.
        ASSERT_EQ(r.rows.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(r.rows[i].slot, expected[i].slot);
            // The expected place is found independently of the code under test, as the index of
            // the first sorted row with an equal score.
            const std::size_t first =
                static_cast<std::size_t>(std::find_if(expected.begin(), expected.end(),
                                                      [&](const ScoreRow& e) { return e.score == expected[i].score; }) -
                                         expected.begin());
            EXPECT_EQ(r.rows[i].place, first);
        }
    }
}

// Three humans and two bots; in team scenarios the odd slots play on side 1.
MpState hud_match(std::uint32_t scenario) {
    MatchStart settings;
    settings.scenario = scenario;
    settings.humans = 3;
    settings.bots = 2;
    // All 16 slots get a name, character and team, although five are playing, because some tests
    // raise the player counts later and read the names of further slots.
    for (std::uint32_t s = 0; s < 16; ++s) {
        settings.slots[s].name = "P" + std::to_string(s);
        settings.slots[s].character = 40 + s;
        settings.slots[s].team = (scenario & 0x20000000u) != 0 ? s & 1 : 0;
    }
    MpState m = MpState::create(settings);
    m.reset_clock();
    for (std::uint32_t s = 0; s < 5; ++s) {
        m.scores[s].present = 1;
        m.scores[s].pos = {static_cast<float>(s), 1.0f, 2.0f};
        m.scores[s].score = 10.0f - static_cast<float>(s);
        m.scores[s].kills = static_cast<std::int32_t>(s);
        m.scores[s].deaths = 7;
    }
    return m;
}

// The meaning of status depends on the item: the uplink tests use it as the owner, with 0 and 1
// for the sides and 2 for nobody. The carrier is left as the type sets it, so tests that need one
// assign it afterwards.
ObjectiveItem item_at(float x, std::uint64_t state, std::uint16_t status) {
    ObjectiveItem o;
    o.state = state;
    o.status = status;
    o.pos = {x, 0.0f, 0.0f};
    return o;
}

// The two leading zeros say that the marker is not a player and has no slot. Player markers start
// with 1 and their slot and have kind 0.
MapMarker item_marker(float x, std::uint32_t colour, std::uint16_t kind) {
    return {0, 0, {x, 0.0f, 0.0f}, colour, kind};
}

TEST(MpHudScoreboard, RowsAndPlayerMarkersOfTheViewedSlot) {
    MpState m = hud_match(0x20000004);
    m.scores[2].dead = 1;     // not marked
    m.scores[4].present = 2;  // no position known: marked at the origin
    m.objectives[FLAG_0] = item_at(30.0f, ObjectiveItem::IN_WORLD, 0);
    m.objectives[FLAG_1] = item_at(31.0f, ObjectiveItem::CARRIED, 1);
    m.objectives[FLAG_1].carrier = 3;
    m.team_scores = {2.0f, 5.0f};
    m.time_limit = 600.0f;
    m.clock = 599.4f;

    // The viewed slot 1 is not marked on its own map and slot 2 is dead, which leaves slots 0, 3
    // and 4. The list holds players in slot order first and then the items, and the comparison
    // below depends on that order. A carried flag stays marked, in the colour of its side.
    const MpHudData d = MpHud::scoreboard(m, 1, true);
    // The first flag lies in the world and so has no carrier, while the second reports slot 3.
    EXPECT_EQ(d.flag_carriers, (std::array<std::optional<std::uint64_t>, 2>{std::nullopt, 3}));
    ASSERT_EQ(d.rows.size(), 5u);
    EXPECT_EQ(d.rows[3], (ScoreRow{3, 1, 7.0f, 3, 7, 0}));
    const std::vector<MapMarker> markers = {
        {1, 0, {0.0f, 1.0f, 2.0f}, SIDE_0_COLOUR, 0}, {1, 3, {3.0f, 1.0f, 2.0f}, SIDE_1_COLOUR, 0},
        {1, 4, {0.0f, 0.0f, 0.0f}, SIDE_0_COLOUR, 0}, item_marker(30.0f, SIDE_0_COLOUR, 1),
        item_marker(31.0f, SIDE_1_COLOUR, 1),
    };
    EXPECT_EQ(d.markers, markers);
    EXPECT_EQ(d.viewed_slot, 1u);
    EXPECT_EQ(d.team_scores, (std::array<float, 2>{2.0f, 5.0f}));
    // The expected value repeats the float subtraction instead of using 0.6, since 599.4 has no
    // exact float and an exact comparison with a rounded literal could fail.
    EXPECT_EQ(d.time_left, 600.0f - 599.4f);
    EXPECT_EQ(MpHud::time_text(d), "00:01");
    EXPECT_EQ(d.scenario, 0x20000004u);
    EXPECT_EQ(d.player_overlay, 1);
    EXPECT_TRUE(d.uplink_rows.empty());
    // The last argument switches the markers on, and without it the list is empty even though
    // players and flags are present.
    EXPECT_TRUE(MpHud::scoreboard(m, 1, false).markers.empty());

    // Without sides every player is grey; the clock past the limit shows 0.
    MpState ffa = hud_match(1);
    ffa.setup.player_overlay = 0;
    ffa.clock = ffa.time_limit + 5.0f;
    const MpHudData f = MpHud::scoreboard(ffa, 0, true);
    // Five players less the viewed one make four markers, and this scenario adds no item markers.
    ASSERT_EQ(f.markers.size(), 4u);
    for (const MapMarker& mk : f.markers) EXPECT_EQ(mk.colour, NEUTRAL_COLOUR);
    EXPECT_EQ(f.time_left, 0.0f);
    EXPECT_EQ(f.player_overlay, 0);
}

// Each row prepares one scenario's items and lists the markers expected for them, which shows
// where items differ: a carried flag or carried item is marked, but a carried half is not.
TEST(MpHudScoreboard, MarksTheScenarioItems) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::function<void(MpState&)> set;
        std::vector<MapMarker> items;
    };
    const Row rows[] = {
        {"flags: an absent flag is left out",
         0x20000004,
         [](MpState& m) {
             m.objectives[FLAG_0] = item_at(30.0f, ObjectiveItem::ABSENT, 0);
             m.objectives[FLAG_1] = item_at(31.0f, ObjectiveItem::IN_WORLD, 2);
         },
         {item_marker(31.0f, SIDE_1_COLOUR, 1)}},
        {"the defended item",
         0x20000080,
         [](MpState& m) { m.objectives[TARGET_ITEM] = item_at(33.0f, ObjectiveItem::IN_WORLD, 2000); },
         {item_marker(33.0f, NEUTRAL_COLOUR, 3)}},
        {"the carried item and the sites",
         0x20000100,
         [](MpState& m) {
             m.objectives[CARRIED_ITEM] = item_at(36.0f, ObjectiveItem::CARRIED, 1);
             // Just the second site is given a position, so the first adds no marker. The index of
             // a site picks its side colour.
             m.sites[1] = Vec3{41.0f, 0.0f, 0.0f};
         },
         {item_marker(36.0f, NEUTRAL_COLOUR, 6), item_marker(41.0f, SIDE_1_COLOUR, 7)}},
        {"uplinks by owner",
         0x60000008,
         [](MpState& m) {
             // The owner picks the colour: 2 is neutral, 1 is side 1 and 0 is side 0. The third
             // entry is absent and adds no marker, even though its owner value is valid.
             m.uplinks = {item_at(50.0f, 0, 2), item_at(51.0f, 0, 1), item_at(52.0f, ObjectiveItem::ABSENT, 0),
                          item_at(53.0f, 0, 0)};
         },
         {item_marker(50.0f, NEUTRAL_COLOUR, 2), item_marker(51.0f, SIDE_1_COLOUR, 2),
          item_marker(53.0f, SIDE_0_COLOUR, 2)}},
        {"halves at a spot or dropped, not carried",
         0x20000200,
         [](MpState& m) {
             m.objectives[HALF_0] = item_at(44.0f, ObjectiveItem::CARRIED, 1);
             m.objectives[HALF_1] = item_at(45.0f, ObjectiveItem::IN_WORLD, 2);
         },
         {item_marker(45.0f, NEUTRAL_COLOUR, 4)}},
        {"the hill is not marked",
         0x40000800,
         [](MpState& m) { m.objectives[HILL] = item_at(32.0f, ObjectiveItem::IN_WORLD, 0); },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState m = hud_match(row.scenario);
        // Dead players are not marked, so the expected lists can hold the items alone.
        for (std::size_t s = 0; s < 16; ++s) m.scores[s].dead = 1;  // players out of the way
        row.set(m);
        EXPECT_EQ(MpHud::scoreboard(m, 0, true).markers, row.items);
    }

    MpState m = hud_match(0x60000008);
    m.uplinks = {item_at(50.0f, 0, 2), item_at(51.0f, 0, 1), item_at(52.0f, ObjectiveItem::ABSENT, 0)};
    m.uplinks[1].holder = 3;
    // Unlike the markers, these rows keep the absent uplink, so a row's index still matches its
    // uplink. They are also filled when markers are switched off. Each row carries its holder and
    // a colour chosen by the owner, such as {45, 97, 210} for owner 1.
    const std::vector<UplinkRow> uplinks = {
        {0, {50.0f, 0.0f, 0.0f}, 2, 0, {127, 127, 127}},
        {1, {51.0f, 0.0f, 0.0f}, 1, 3, {45, 97, 210}},
        {2, {52.0f, 0.0f, 0.0f}, 0, 0, {210, 45, 53}},
    };
    EXPECT_EQ(MpHud::scoreboard(m, 0, false).uplink_rows, uplinks);
}

// Slot 3 plays on side 1 and carries the first half, slot 2 plays on side 0 and carries the
// second. Viewing slot 1 therefore gives {1, 0}, because a teammate holds the first half, and
// viewing slot 2 gives {0, 1}. Slot 99 lies outside the 16 slots, has no team and gets zeros.
TEST(MpHudScoreboard, TellsTheViewedSlotWhatItsTeamCarries) {
    MpState m = hud_match(0x20000200);
    m.objectives[HALF_0] = item_at(1.0f, ObjectiveItem::CARRIED, 1);
    m.objectives[HALF_0].carrier = 3;
    m.objectives[HALF_1] = item_at(1.0f, ObjectiveItem::CARRIED, 1);
    m.objectives[HALF_1].carrier = 2;
    EXPECT_EQ(MpHud::scoreboard(m, 1, false).half_with_team, (std::array<std::uint8_t, 2>{1, 0}));
    EXPECT_EQ(MpHud::scoreboard(m, 2, false).half_with_team, (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(MpHud::scoreboard(m, 99, false).half_with_team, (std::array<std::uint8_t, 2>{0, 0}));

    MpState c = hud_match(0x20000100);
    c.objectives[CARRIED_ITEM] = item_at(1.0f, ObjectiveItem::CARRIED, 1);
    c.objectives[CARRIED_ITEM].carrier = 4;
    EXPECT_EQ(MpHud::scoreboard(c, 4, false).carries_item, 1);
    EXPECT_EQ(MpHud::scoreboard(c, 3, false).carries_item, 0);

    MpState t = hud_match(0x400);
    // The setting is cleared to show that scenario 0x400 turns the overlay on regardless. In
    // scenario 1, checked in an earlier test, a cleared setting stays off.
    t.setup.player_overlay = 0;
    t.hunter = 2;
    t.target = 4;
    const MpHudData d = MpHud::scoreboard(t, 0, false);
    EXPECT_EQ(d.player_overlay, 1);
    EXPECT_EQ(d.hunter, 2u);
    EXPECT_EQ(d.target, 4u);
    for (const ScoreRow& r : d.rows) EXPECT_EQ(r.hunter_mark, r.slot == 2 ? 1 : 0);
}

TEST(MpDebrief, ValuesFollowTheScenario) {
    struct Row {
        std::uint32_t scenario;
        std::int32_t value;
    };
    // Slot 3: 3 kills, score 7.75.
    const Row rows[] = {{1, 3},          {0x20000002, 3}, {0x10, 7},       {0x400, 7},      {0x20000004, 7},
                        {0x20000040, 7}, {0x20000080, 7}, {0x20000100, 7}, {0x20000200, 7}, {0x40000800, 7},
                        {0x60000008, 7}, {0x60001000, 7}, {0, 0},          {0x20000001, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        MpState m = hud_match(row.scenario);
        m.scores[3].score = 7.75f;
        EXPECT_EQ(debrief_value(m, 3), row.value);
    }
    struct Whole {
        float score;
        std::int32_t whole;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Conversion cuts towards zero, so -2.9 gives -2. Values beyond the 32-bit range stop at its
    // ends and NaN gives 0, since a plain cast of such floats is undefined in C++. The lowest
    // value is written as a subtraction because 2147483648 does not fit an int literal.
    for (const Whole& w : {Whole{-2.9f, -2}, Whole{3e9f, 2147483647}, Whole{-3e9f, -2147483647 - 1}, Whole{nan, 0}}) {
        SCOPED_TRACE(w.score);
        MpState m = hud_match(0x10);
        m.scores[4].score = w.score;
        EXPECT_EQ(debrief_value(m, 4), w.whole);
        const Debrief d = m.build_debrief();
        for (const DebriefRow& r : d.rows)
            if (r.slot == 4) {
                // The row's whole score must go through the same conversion as the ranked value,
                // or the two could disagree at the limits.
                EXPECT_EQ(r.whole_score, w.whole);
            }
    }
}

TEST(MpDebrief, RanksTiesInSlotOrderAndNamesHumansAndBots) {
    MpState m = hud_match(1);
    const std::int32_t kills[] = {2, 5, 2, 5, 0};
    // Kills are the ranked value in scenario 1: slots 1 and 3 tie at 5 and share place 0, slots 0
    // and 2 tie at 2 and share place 2, and slot 4 comes last at place 4. The order is thus 1, 3,
    // 0, 2, 4.
    for (std::size_t s = 0; s < 5; ++s) m.scores[s].kills = kills[s];
    m.scores[3].score = -1.5f;
    const Debrief d = m.build_debrief();
    const std::vector<DebriefRow> rows = {
        {std::string("P1"), 41, 9, 5, 7, 5, 1, 0},
        {std::uint32_t{43}, 43, -1, 5, 7, 5, 3, 0},  // a bot: its character, no name
        {std::string("P0"), 40, 10, 2, 7, 2, 0, 2},
        {std::string("P2"), 42, 8, 2, 7, 2, 2, 2},
        {std::uint32_t{44}, 44, 6, 0, 7, 0, 4, 4},
    };
    EXPECT_EQ(d.rows, rows);
    EXPECT_EQ(d.winner, Debrief::Winner{});  // the best two tie
}

// The passes as the results page runs them: swap neighbours while the left
// value is smaller, until a pass swaps nothing.
std::vector<std::size_t> bubble_order(const std::vector<std::int32_t>& values) {
    std::vector<std::pair<std::int32_t, std::size_t>> v;
    for (std::size_t i = 0; i < values.size(); ++i) v.push_back({values[i], i});
    for (bool swapped = true; swapped;) {
        swapped = false;
        // Writing the bound as i + 1 < size keeps an empty list out of the loop, where size - 1
        // would wrap to a huge number.
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            if (v[i].first < v[i + 1].first) {
                std::swap(v[i], v[i + 1]);
                swapped = true;
            }
    }
    std::vector<std::size_t> out;
    for (const auto& p : v) out.push_back(p.second);
    return out;
}

TEST(MpDebrief, OrdersLikeTheBubblePassesAndAStableSort) {
    Rng rng = Rng::from_seed(0xDEB);
    for (int round = 0; round < 300; ++round) {
        rng.step();
        const std::uint32_t humans = 1 + rng.b % 16;
        rng.step();
        MpState m = hud_match(0x10);
        m.setup.humans = humans;
        m.setup.bots = rng.b % 17;
        // Humans take their slots first and bots fill what is left of the 16: 12 humans and 9 bots
        // give 12 + 4 = 16 rows. humans is at most 16, so the unsigned subtraction cannot wrap.
        const std::size_t n = humans + std::min<std::size_t>(m.setup.bots, 16 - humans);
        std::vector<std::int32_t> values;
        for (std::size_t s = 0; s < n; ++s) {
            rng.step();
            const auto v = static_cast<std::int32_t>(rng.b % 5) - 2;
            m.scores[s].score = static_cast<float>(v);
            values.push_back(v);
        }
        std::vector<std::size_t> stable(n);
        for (std::size_t i = 0; i < n; ++i) stable[i] = i;
        std::stable_sort(stable.begin(), stable.end(),
                         [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
        // The two reference orders must agree before the debrief is compared, so that one of them
        // can stand for both below.
        ASSERT_EQ(bubble_order(values), stable);

        const Debrief d = m.build_debrief();
        ASSERT_EQ(d.rows.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(d.rows[i].slot, stable[i]);
            // The place is built up from the row before: an equal value takes over its place, and
            // a new value starts at its own index. The test on i comes first because row 0 has no
            // row before it.
            const std::size_t first = i > 0 && d.rows[i].value == d.rows[i - 1].value ? d.rows[i - 1].place : i;
            EXPECT_EQ(d.rows[i].place, first);
        }
    }
}

TEST(MpDebrief, NamesTheWinner) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::array<float, 2> team_scores;
        std::array<std::int32_t, 2> kills;  // of slots 0 and 1; the others have none
        std::uint32_t humans, bots;
        Debrief::Winner winner;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With sides, the team scores alone decide, so the kills in those rows favour the losing side
    // to expose a mix-up. Without sides the team scores are ignored and the top slot wins unless
    // the second equals it. The result holds a number for a side (455 for side 0, 456 for side 1),
    // a name for a player, or nothing. In scenario 0 each value is 0, so two players tie whatever
    // their kills.
    const Row rows[] = {
        {"side 0 ahead", 0x20000002, {3.0f, 2.0f}, {0, 9}, 2, 0, std::uint32_t{455}},
        {"side 1 ahead", 0x20000004, {3.0f, 4.0f}, {9, 0}, 2, 0, std::uint32_t{456}},
        {"sides level", 0x60000008, {3.0f, 3.0f}, {9, 0}, 2, 0, Debrief::Winner{}},
        {"a NaN side score decides nothing", 0x20000002, {nan, 3.0f}, {9, 0}, 2, 0, Debrief::Winner{}},
        {"the best slot alone", 1, {9.0f, 0.0f}, {1, 4}, 2, 0, std::string("P1")},
        {"a bot on top is named by its slot", 1, {0.0f, 0.0f}, {1, 4}, 1, 1, std::string("P1")},
        {"two best equal", 1, {0.0f, 0.0f}, {4, 4}, 2, 3, Debrief::Winner{}},
        {"a single player wins alone", 1, {0.0f, 0.0f}, {0, 0}, 1, 0, std::string("P0")},
        {"no value scores: the first slot", 0, {0.0f, 0.0f}, {4, 0}, 1, 0, std::string("P0")},
        {"no value scores: a tie", 0, {0.0f, 0.0f}, {4, 0}, 2, 0, Debrief::Winner{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState m = hud_match(row.scenario);
        m.setup.humans = row.humans;
        m.setup.bots = row.bots;
        m.team_scores = row.team_scores;
        // Slots from 2 on get no kills, replacing the counts hud_match gave them. Otherwise the
        // bots in the row with three of them could outrank the pair under test.
        for (std::size_t s = 0; s < 16; ++s) m.scores[s].kills = s < 2 ? row.kills[s] : 0;
        EXPECT_EQ(m.build_debrief().winner, row.winner);
    }
    // With nobody playing there is no top row to read, so the winner must stay empty, just as it
    // does for a tie.
    MpState none = hud_match(1);
    none.setup.humans = 0;
    none.setup.bots = 0;
    const Debrief d = none.build_debrief();
    EXPECT_TRUE(d.rows.empty());
    EXPECT_EQ(d.winner, Debrief::Winner{});
}

}  // namespace
}  // namespace gw::mp

// The Pause page: the objectives' scroll against a brute-force oracle, the
// SCORE tab's rows and mission index, and what the page draws by tab, box
// and hint (read back from the frame by colour through the kit font).
#include "ui/pause_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/ui/menu_draw_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_pieces.hpp"

namespace gw::ui {
namespace pause_page_test {

using test::DecodedItem;

// The colour components are multiples of 1/256, which a float holds exactly, so the tests can pick
// out what was drawn in a colour by plain equality.
constexpr render::Rgba TAB_SELECTED{0.9765625f, 0.8515625f, 0.6953125f, 0.9921875f};
constexpr render::Rgba HELP{0.1015625f, 0.0703125f, 0.03125f, 0.9921875f};
constexpr render::Rgba MARK{0.9921875f, 0.765625f, 0.2421875f, 0.9921875f};

// A word of 40 kit glyphs, 280 units wide: each fills a line of 285.6.
const std::string WORD = "Abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
// Joins n copies of WORD with single spaces. A line of 285.6 units has room for one 280 unit word,
// so words(3) wraps to three lines. The first letter is replaced by `first`, so that the texts of
// two objectives can be told apart in the frame.
std::string words(std::size_t n, char first = 'A') {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        std::string w = WORD;
        w[0] = first;
        out += (i ? " " : "") + w;
    }
    return out;
}

// The page alone, without the frame's backdrop choice and message box.
struct Rig : test::MenuDrawRig {
    // The menu is taken by non-const reference because drawing writes the scroll and the line
    // counts back into it; tests read `pause_list_top` and `pause_list_lines` afterwards.
    std::vector<DecodedItem> draw(MenuState& menu, const TextTable* text) const {
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        draw_pause_page(list, menu, font, text, menu_colour::TEXT, menu_colour::HIGHLIGHT, menu_colour::HALF);
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
};

std::string text_in(const std::vector<DecodedItem>& items, render::Rgba colour) { return test::glyphs_in(items, colour); }

MenuState pause_menu() {
    MenuState menu = MenuState::reset(false);
    menu.page = Page::Pause;
    return menu;
}

TEST(PausePageDraw, TheObjectiveScrollKeepsTheSelectedOneInNineLinesAndMovesNoFurther) {
    // A fixed seed, with the numbers taken by modulo, gives the same 200 rounds on each run, so
    // the round named in a failure can be repeated.
    std::mt19937 random(224);
    for (int round = 0; round < 200; ++round) {
        const std::size_t n = 1 + random() % 16;
        std::vector<std::uint8_t> counts(n);
        // One to six lines each: no single objective is taller than the nine lines on show, so a
        // fitting scroll exists for each selection.
        for (std::uint8_t& c : counts) c = static_cast<std::uint8_t>(1 + random() % 6);
        const auto lines = [&](std::size_t from, std::size_t to) {
            std::uint32_t sum = 0;
            for (std::size_t i = from; i <= to; ++i) sum += counts[i];
            return sum;
        };
        // The previous scroll also runs to n + 1, past the last objective, as it can be when it
        // was kept from a longer list.
        for (std::uint64_t previous = 0; previous < n + 2; ++previous)
            for (std::uint64_t s = 0; s < n; ++s) {
                const std::uint64_t t = objective_scroll(counts, previous, s);
                SCOPED_TRACE(testing::Message() << "round " << round << " previous " << previous << " selected " << s);
                // Must come before the check of the lines: with t past s the sum would be empty,
                // and 0 <= 9 would pass.
                ASSERT_LE(t, s);
                // Fits: the selected objective's lines end within nine (or it stands first).
                ASSERT_TRUE(t == s || lines(t, s) <= 9);
                // No further than needed: one step less would not fit, or it is where it was.
                const std::uint64_t start = std::min(previous, s);
                // A selection above the previous scroll pulls the list up to it, hence the smaller
                // of the two as the start. The scroll never ends above that start.
                ASSERT_GE(t, start);
                if (t > start) {
                    // t is greater than start here, so it is at least 1 and t - 1 cannot wrap
                    // round.
                    ASSERT_GT(lines(t - 1, s), 9u);
                }
            }
    }
    const std::vector<std::uint8_t> three_four_five{3, 4, 5};
    // From the top, 3 + 4 + 5 = 12 lines are too many; without the first objective 4 + 5 = 9 fit
    // exactly, so the scroll stops at 1.
    EXPECT_EQ(objective_scroll(three_four_five, 0, 2), 1u);
}

TEST(PausePageDraw, ObjectivesOfThreeFourAndFiveLinesScrollToTheSecondAndShowTheThirdWhole) {
    const TextTable texts = test::numbered_texts(20, {{1, words(3, 'A')}, {2, words(4, 'B')}, {3, words(5, 'C')}});
    MenuState menu = pause_menu();
    menu.pause_tab = 1;
    menu.pause_list = {{1, -1, 0}, {2, -1, 1}, {3, -1, 0}};
    // Selects the third objective, counted from 0. `pause_list_top` is not set here, so the scroll
    // to 1 is the drawing's own work.
    menu.pause_scroll = 2;
    const std::vector<DecodedItem> items = Rig().draw(menu, &texts);
    EXPECT_EQ(menu.pause_list_top, 1u);
    EXPECT_EQ(menu.pause_list_lines[0], 3);
    EXPECT_EQ(menu.pause_list_lines[1], 4);
    EXPECT_EQ(menu.pause_list_lines[2], 5);
    // An entry past the end of the list counts as one line.
    EXPECT_EQ(menu.pause_list_lines[3], 1);
    std::string five;
    // Glyphs read back from the frame have no spaces, so the spaces are taken out of the expected
    // text too.
    for (char c : words(5, 'C')) if (c != ' ') five += c;
    EXPECT_EQ(text_in(items, menu_colour::HIGHLIGHT), five);
    std::string four;
    for (char c : words(4, 'B')) if (c != ' ') four += c;
    // The first objective scrolled out; the help line's Enter cap is in the text colour too.
    EXPECT_EQ(text_in(items, menu_colour::TEXT), four + "Enter");
}

TEST(PausePageDraw, TwentyObjectivesShowTheFirstSixteenAndTheCursorStopsOnTheLast) {
    std::map<std::uint32_t, std::string> chosen;
    // Texts 1 to 20 become the letters A to T, so a single glyph tells which objective was drawn.
    for (std::uint32_t i = 1; i <= 20; ++i) chosen[i] = std::string(1, static_cast<char>('A' + i - 1));
    const TextTable texts = test::numbered_texts(20, chosen);
    MenuState menu = pause_menu();
    menu.pause_tab = 1;
    for (std::uint32_t i = 1; i <= 20; ++i) menu.pause_list.push_back({i, -1, 0});
    // Index 18 lies past the sixteen objectives that are drawn; the highlight must fall on index
    // 15, the letter P.
    menu.pause_scroll = 18;
    const std::vector<DecodedItem> items = Rig().draw(menu, &texts);
    EXPECT_EQ(text_in(items, menu_colour::HIGHLIGHT), "P");  // the sixteenth
    // With one line each, the top is 15 - 9 + 1 = 7, counted from 0, which is the letter H.
    EXPECT_EQ(menu.pause_list_top, 7u);                      // objectives 8 to 16 make nine lines
    EXPECT_EQ(text_in(items, menu_colour::TEXT), "HIJKLMNOEnter");
}

TEST(PausePageDraw, TabsBoxesAndTheHintChooseWhatIsDrawn) {
    const TextTable texts = test::numbered_texts(
        0x210, {{0x201, "Mhelp"}, {0x202, "Ohelp"}, {0x205, "Shelp"}, {0x16A, "Cont"}, {0x16B, "Rest"},
                {0x16C, "Quit"}, {0x200, "Sure quit"}, {0x1FF, "Sure restart"}, {0x167, "Mission"}, {0x176, "Objectives"}, {0x168, "Controls"}, {0x169, "Score"}, {0x20A, "Hint"}});
    struct Row {
        const char* name;
        std::uint64_t tab, cursor;
        bool quit, restart, hint;
        std::string selected_tab, help, highlight, half;
    };
    const std::vector<Row> rows = {
        {"mission", 0, 1, false, false, false, "Mission", "Mhelp", "Rest", "ContQuit"},
        {"score past its number", 7, 0, false, false, false, "Score", "Shelp", "", ""},
        {"cursor past the rows", 0, 5, false, false, false, "Mission", "Mhelp", "", "ContRestQuit"},
        {"both boxes: quit wins", 0, 0, true, true, false, "Mission", "SelectBackScroll", "SurequitYES", "NO"},
        {"restart box over controls", 2, 0, false, true, false, "Controls", "SelectBackScroll", "SurerestartYES",
         "NO"},
        {"hint open", 1, 0, false, false, true, "", "Ohelp", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuState menu = pause_menu();
        menu.pause_tab = row.tab;
        menu.cursor = row.cursor;
        menu.quit_box = row.quit;
        menu.restart_box = row.restart;
        // Choice 0 is YES, so the box rows below expect YES in the highlight colour and NO in the
        // half colour.
        menu.box_choice = 0;
        menu.pause_list = {{0x20A, -1, 0}};
        if (row.hint) {
            menu.pause_detail = 1;
            menu.pause_detail_text = 0x20A;
        }
        const std::vector<DecodedItem> items = Rig().draw(menu, &texts);
        EXPECT_EQ(text_in(items, TAB_SELECTED), row.selected_tab);
        EXPECT_EQ(text_in(items, HELP), row.help);
        // On the highlight and half colours besides: the Keyboard & Mouse title of CONTROLS.
        std::string highlight = text_in(items, menu_colour::HIGHLIGHT);
        if (row.tab == 2) {
            EXPECT_TRUE(highlight.starts_with("KeyboardMouse")) << highlight;
            // Drops the 13 glyphs of the title, leaving what the row itself expects. The space and
            // the ampersand are not among the glyphs read back.
            highlight = highlight.substr(13);
        }
        EXPECT_EQ(highlight, row.highlight);
        EXPECT_EQ(text_in(items, menu_colour::HALF), row.half);
    }
}

TEST(PausePageDraw, TheMissionMarkStaysOnTheQuitRowPastTheRows) {
    const Rig rig;
    MenuState menu = pause_menu();
    menu.cursor = 5;
    render::DrawList2d list(rig.sprites, 4.0f / 3.0f);
    // Draws into a list of its own instead of through Rig::draw, because the test needs the layer
    // and the vertices of an item before the list is submitted. The mark needs no text table.
    draw_pause_page(list, menu, rig.font, nullptr, menu_colour::TEXT, menu_colour::HIGHLIGHT, menu_colour::HALF);
    const auto mark = std::ranges::find_if(list.items, [](const render::DrawItem2d& i) {
        return i.vertices[0].r == MARK.r && i.vertices[0].g == MARK.g && i.vertices[0].b == MARK.b;
    });
    // Has to stop the test when no mark is found, as the next lines dereference the iterator.
    ASSERT_NE(mark, list.items.end());
    EXPECT_EQ(mark->layer, -3);
    // Turns the vertex from clip space, where 1 is the top edge, back into lines of a 448 line
    // screen: y = 1 gives 0 and y = 0 gives 224.
    const float point_y = (1.0f - mark->vertices[1].y) * 224.0f;
    // The layout counts in 480 lines: 209 + 67 = 276, which is 257.6 on the 448 line screen.
    EXPECT_NEAR(point_y, (209.0f + 67.0f) * 448.0f / 480.0f, 1e-3f);
}

TEST(PausePageDraw, AButtonLineOfTheHintBoxLiesSixLayersInFrontOfAHelpLine) {
    const Rig rig;
    const TextTable texts = test::numbered_texts(0x20A, {{0x20A, "~A Go"}});
    MenuState menu = pause_menu();
    menu.pause_tab = 2;
    menu.pause_detail = 1;
    menu.pause_detail_text = 0x20A;
    render::DrawList2d list(rig.sprites, 4.0f / 3.0f);
    draw_pause_page(list, menu, rig.font, &texts, menu_colour::TEXT, menu_colour::HIGHLIGHT, menu_colour::HALF);
    render::DrawList2d alone(rig.sprites, 4.0f / 3.0f);
    // The same line drawn by itself is the reference: its items on layer -2 must turn up in equal
    // number on layer -8 of the page, six lower.
    menu_hint_line(alone, rig.font, "~A Go", 0.0f, 0.0f, menu_colour::TEXT, std::nullopt, true);
    const auto at = [](const render::DrawList2d& l, std::int32_t layer) {
        return std::ranges::count_if(l.items, [&](const render::DrawItem2d& i) { return i.layer == layer; });
    };
    // Without this, the comparison below could pass with no items on either side.
    ASSERT_GT(at(alone, -2), 0);
    EXPECT_EQ(at(list, -8), at(alone, -2));
    EXPECT_GT(at(list, -6), 0);  // the panel
}

TEST(PausePageDraw, ScoreRowsReadTheStatisticsAgainstTheMissionTargets) {
    MenuState menu = pause_menu();
    menu.flow.current_level = 0x07000001;  // mission 4
    // Distinct values show which statistic each row reads: index 4 (9) feeds row 0, index 5 (8)
    // row 2, index 7 (6) row 4, index 2 (55) row 5, index 3 (61 seconds) row 7 and index 8 (5) row
    // 8.
    menu.pause_stats = {0, 0, 55, 61, 9, 8, 7, 6, 5};
    const TextTable texts = test::numbered_texts(0x170, {{0x15B, "Sub"}});
    const std::array<ScoreRow, 9> rows = pause_score_rows(menu, &texts);
    EXPECT_EQ(rows[0], (ScoreRow{"text 357", "9", "2"}));
    EXPECT_EQ(rows[1], (ScoreRow{"text 346", "", ""}));
    EXPECT_EQ(rows[2], (ScoreRow{"  Sub", "8", "45"}));
    EXPECT_EQ(rows[4], (ScoreRow{"  text 366", "6", "3"}));
    EXPECT_EQ(rows[5], (ScoreRow{"text 350", "55", "100"}));
    EXPECT_EQ(rows[6], (ScoreRow{"text 351", "100", "100"}));
    EXPECT_EQ(rows[7], (ScoreRow{"text 352", "01:01", "08:00"}));
    EXPECT_EQ(rows[8], (ScoreRow{"text 353", "5", "7"}));
    // Without a text table the label is empty, but the indent of a sub-row stays.
    EXPECT_EQ(pause_score_rows(menu, nullptr)[2].label, "  ");

    // A level that is not recognised falls back to the second argument, held to the last index: 40
    // becomes 11, and 3 stays 3. For the two levels after these the level decides and the second
    // argument is ignored.
    EXPECT_EQ(pause_mission_index(0x12345678, 40), 11u);
    EXPECT_EQ(pause_mission_index(0x12345678, 3), 3u);
    EXPECT_EQ(pause_mission_index(0x0700001B, 0), 11u);
    EXPECT_EQ(pause_mission_index(0x09000001, 7), 0u);
    // Minutes are not carried into hours: 3600 seconds read 60:00, and 6000 seconds take three
    // digits, 100:00.
    for (const auto& [seconds, text] : std::vector<std::pair<std::uint32_t, std::string>>{
             {240, "04:00"}, {6000, "100:00"}, {61, "01:01"}, {3600, "60:00"}, {0, "00:00"}})
        EXPECT_EQ(minutes_seconds(seconds), text);
}

}  // namespace pause_page_test
}  // namespace gw::ui

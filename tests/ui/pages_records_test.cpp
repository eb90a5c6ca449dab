// The pages after a mission: the failed Results form over the game, the
// scored form with its mission lines, picture and medal target, and the
// statistics table; read back from the frame by colour through the kit font.
#include "ui/pages_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/ui/menu_draw_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/pause_page.hpp"

namespace gw::ui {
namespace {

using test::DecodedItem;

constexpr render::Rgba BROWN{0.234375f, 0.140625f, 0.125f, 0.8125f};
using Rig = test::MenuDrawRig;
using test::items_in;
std::string text_in(const std::vector<DecodedItem>& items, render::Rgba colour) { return test::glyphs_in(items, colour); }
std::vector<DecodedItem> in_colour(const std::vector<DecodedItem>& items, render::Rgba colour) {
    return items_in(items, colour);
}

MenuState results_menu(bool failed) {
    MenuState menu = MenuState::reset(false);
    menu.page = Page::Results;
    menu.results_failed = failed ? 1 : 0;
    menu.notice.reset();
    menu.profile_box = {};
    menu.profile_box.state = 0xFF;
    menu.results_save_box = 0;
    return menu;
}

TEST(ResultsPage, TheFailedFormMarksTheRowAtTheCursorWithoutBackdropTitleOrLogo) {
    const Rig rig;
    for (const std::uint64_t cursor : {0u, 1u}) {
        SCOPED_TRACE(cursor);
        MenuState menu = results_menu(true);
        menu.cursor = cursor;
        const std::vector<DecodedItem> items = rig.draw(menu);
        EXPECT_EQ(text_in(items, menu_colour::HIGHLIGHT), cursor == 0 ? "REPLAY" : "QUIT");
        EXPECT_EQ(text_in(items, PANEL_TITLE), cursor == 0 ? "MISSIONFAILEDQUIT" : "MISSIONFAILEDREPLAY");
        EXPECT_TRUE(in_colour(items, menu_colour::BACKDROP).empty());
        EXPECT_EQ(in_colour(items, BROWN).size(), 1u);  // the panel's placeholder, no picture box
        // The gold mark's rows: its bounding box from y − 8 to y + 8 of the layout space.
        const std::vector<DecodedItem> gold = in_colour(items, menu_colour::GOLD);
        ASSERT_EQ(gold.size(), 1u);
        const float y = cursor == 0 ? 216.0f : 254.0f;
        EXPECT_NEAR(gold[0].x, 205.0f * LAYOUT_X, 1e-3f);
        EXPECT_NEAR(gold[0].y, (y - 8.0f) * LAYOUT_Y, 1e-3f);
    }
}

TEST(ResultsPage, TheScoredFormShowsTheMissionLinesCentredOnTheirInkAndTheMedalTarget) {
    const Rig rig;
    MenuState menu = results_menu(false);
    menu.rating_text = "  Ab  \nCdef\nGhi";
    menu.rating_title = 718;
    menu.rating_picture = 0x3000999;
    const std::vector<DecodedItem> items = rig.draw(menu);
    const std::string text = text_in(items, menu_colour::TEXT);
    EXPECT_TRUE(text.starts_with("AbCdefGhiTotalScoreSilverMedalTarget")) << text;

    // The kit's glyphs are 10 high on the base line: the ink's middle lies 5 above it.
    const std::vector<std::string> lines{"Ab", "Cdef", "Ghi"};
    const std::vector<DecodedItem> glyphs = in_colour(items, menu_colour::TEXT);
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const float w = rig.font.layout(lines[i], 0.0f, 0.0f).width;
        const float baseline = std::trunc(255.7f + 28.0f * static_cast<float>(i) + 5.0f);
        EXPECT_EQ(glyphs[at].x, std::trunc(255.6f - w / 2.0f));
        EXPECT_EQ(glyphs[at].y, baseline - static_cast<float>(test::KIT_GLYPH_HEIGHT));
        at += lines[i].size();
    }
    // The picture the results name, missing from the table: its placeholder.
    const std::vector<DecodedItem> boxes = in_colour(items, BROWN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].x, 135.0f * LAYOUT_X, 1e-3f);
    EXPECT_NEAR(boxes[0].width, 370.0f * LAYOUT_X, 1e-3f);
}

TEST(ResultsPage, TheMedalLabelFallsBackByIdAndWithoutResultsReadsGold) {
    const Rig rig;
    const TextTable texts = test::numbered_texts(720, {{717, "Gilt"}, {715, "Sum"}});
    struct Row {
        bool results;
        std::uint32_t medal;
        const TextTable* table;
        const char* starts;
    };
    const std::vector<Row> rows = {
        {true, 716, nullptr, "TotalScorePlatinumMedalTarget"}, {true, 717, nullptr, "TotalScoreGoldMedalTarget"},
        {true, 718, nullptr, "TotalScoreSilverMedalTarget"},   {true, 5, nullptr, "TotalScoreBronzeMedalTarget"},
        {true, 717, &texts, "SumGilt"},                        {false, 716, nullptr, "TotalScoreGoldMedalTarget"},
        {false, 716, &texts, "SumGilt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.medal << (row.results ? " with results" : " without"));
        MenuState menu = results_menu(false);
        if (row.results) menu.rating_text = "";
        menu.rating_title = row.medal;
        const std::string text = text_in(rig.draw(menu, row.table), menu_colour::TEXT);
        EXPECT_TRUE(text.starts_with(row.starts)) << text;
    }
    // Without results the picture is the page's own, and the score reads an em dash.
    MenuState none = results_menu(false);
    const std::vector<DecodedItem> items = rig.draw(none);
    EXPECT_EQ(in_colour(items, BROWN).size(), 1u);
}

TEST(StatsPage, TheTableHasTheHeaderThenOneRowPerEntryWithTheIndentedLabelMovedIn) {
    const Rig rig;
    MenuState menu = results_menu(false);
    menu.page = Page::Stats;
    menu.stats_lines = {{"Kills", "a", "b", "c", 1, 0}, {"Shots", "d", "e", "f", 2, 1}};
    const std::vector<DecodedItem> items = rig.draw(menu);
    EXPECT_EQ(text_in(items, menu_colour::WHITE), "Killsabc");
    const std::vector<DecodedItem> text = in_colour(items, menu_colour::TEXT);
    const std::string read = test::glyph_text(text, test::MENU_SHEET_KEY, test::MENU_SHEET_WIDTH);
    EXPECT_NE(read.find("CategoryCurrentTargetTOTALShotsdef"), std::string::npos) << read;
    const auto first_at = [&](float top) {
        return std::ranges::find_if(text, [&](const DecodedItem& i) { return i.key == test::MENU_SHEET_KEY && i.y == top; });
    };
    const auto third = first_at(std::trunc(73.0f + 19.8f * 3.0f) - 10.0f);
    ASSERT_NE(third, text.end());
    EXPECT_EQ(third->x, 60.0f);  // two blanks of 5 units
}

}  // namespace
}  // namespace gw::ui

namespace gw::ui {
namespace {

TEST(NamePage, TheMarkedKeyIsInTheTextColourAndBlankLabelsShowTheirCharacter) {
    const test::MenuDrawRig rig;
    std::map<std::uint32_t, std::string> chosen{{11, "a"}, {12, " "}, {13, "c"}};
    for (std::uint32_t i = 1; i <= 10; ++i) chosen[i] = "  ";
    const TextTable labels = test::numbered_texts(13, chosen);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // the kit font draws no digits
    struct Row {
        const char* name;
        bool name_mode;
        std::uint32_t key_code;
        std::uint64_t code_key;
        const TextTable* table;
        std::string marked, others;
    };
    const std::vector<Row> rows = {
        {"'B' by code", true, 'B', 0, nullptr, "B", "ACDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"Space by code", true, 1001, 11, nullptr, "", alphabet},
        {"'#' marks none", true, '#', 11, nullptr, "", alphabet},
        {"code key 11", false, 'C', 11, nullptr, "B", "ACDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"labels from the table", true, '#', 0, &labels, "", "aBcDEFGHIJKLMNOPQRSTUVWXYZ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuState menu = results_menu(false);
        menu.page = Page::CnName;
        menu.name_mode = row.name_mode ? 1 : 0;
        menu.key_code = row.key_code;
        menu.code_key = row.code_key;
        const std::vector<DecodedItem> items = rig.draw(menu, row.table);
        EXPECT_EQ(text_in(items, menu_colour::ROW_ORANGE), row.others);
        // The keys come before the help line, which is in the text colour too.
        const std::string text = text_in(items, menu_colour::TEXT);
        EXPECT_EQ(text, row.marked + "EnterSelectMoveEscBack");
    }
    EXPECT_EQ(name_key_of_code('0'), 0u);
    EXPECT_EQ(name_key_of_code('Z'), 35u);
    EXPECT_EQ(name_key_of_code(1002), 38u);
    EXPECT_EQ(name_key_of_code(999), std::nullopt);
}

}  // namespace
}  // namespace gw::ui

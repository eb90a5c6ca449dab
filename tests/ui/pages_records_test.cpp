// The pages after a mission: the failed Results form over the game, the
// scored form with its mission lines, picture and medal target, and the
// statistics table; the name keyboard; the dossier's records and rewards of a
// mission and the controls page's header; read back from the frame by colour
// through the kit font.
#include "ui/pages_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/mission/profile.hpp"
#include "support/game/kit/exe_kit.hpp"
#include "support/ui/menu_draw_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/page_elements.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/page_switch.hpp"
#include "ui/pause_page.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace pages_records_test {

using test::DecodedItem;

// The colour of the plain box drawn for a picture that the sprite table does not hold. In the
// tests of the results forms, counting these boxes counts the pictures the page asked for.
constexpr render::Rgba BROWN{0.234375f, 0.140625f, 0.125f, 0.8125f};
using Rig = test::MenuDrawRig;
using test::items_in;
std::string text_in(const std::vector<DecodedItem>& items, render::Rgba colour) { return test::glyphs_in(items, colour); }
std::vector<DecodedItem> in_colour(const std::vector<DecodedItem>& items, render::Rgba colour) {
    return items_in(items, colour);
}

// A fresh state on the page with no message box pending.
MenuState quiet_menu(Page page, std::uint64_t cursor) {
    MenuState menu = test::menu_on(page, cursor);
    // A pending box would bring its own texts into the frame, and they would mix with those read
    // by colour. The state 0xFF has to be set after profile_box is reset, or the reset would wipe
    // it out.
    menu.notice.reset();
    menu.profile_box = {};
    menu.profile_box.state = 0xFF;
    menu.results_save_box = 0;
    return menu;
}

MenuState results_menu(bool failed) {
    // rating_text is not set here, which the page takes as having no results; the tests of the
    // scored form set it where they need it.
    MenuState menu = quiet_menu(Page::Results, 0);
    menu.results_failed = failed ? 1 : 0;
    return menu;
}

// The row at the cursor takes the highlight colour and the other one stays in the panel's title
// colour, after MISSION FAILED, so both readings change with the cursor. No text table is passed,
// so the words are the page's own fallbacks.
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
        // The mark is centred on its row's y and reaches 8 units up, so its top is at 208 for
        // REPLAY and at 246 for QUIT.
        const float y = cursor == 0 ? 216.0f : 254.0f;
        EXPECT_NEAR(gold[0].x, 205.0f * LAYOUT_X, 1e-3f);
        EXPECT_NEAR(gold[0].y, (y - 8.0f) * LAYOUT_Y, 1e-3f);
    }
}

TEST(ResultsPage, TheScoredFormShowsTheMissionLinesCentredOnTheirInkAndTheMedalTarget) {
    const Rig rig;
    MenuState menu = results_menu(false);
    // The first line has two blanks on each side. The position expected below is that of Ab alone,
    // so blanks at the ends take no part in the centring.
    menu.rating_text = "  Ab  \nCdef\nGhi";
    menu.rating_title = 718;
    menu.rating_picture = 0x3000999;
    const std::vector<DecodedItem> items = rig.draw(menu);
    const std::string text = text_in(items, menu_colour::TEXT);
    // The help line has the same colour and comes later, so just the start is compared.
    EXPECT_TRUE(text.starts_with("AbCdefGhiTotalScoreSilverMedalTarget")) << text;

    // The kit's glyphs are 10 high on the base line: the ink's middle lies 5 above it.
    const std::vector<std::string> lines{"Ab", "Cdef", "Ghi"};
    const std::vector<DecodedItem> glyphs = in_colour(items, menu_colour::TEXT);
    // The lines have no blanks inside, so each has as many items as characters, and this index
    // steps from the first glyph of one line to that of the next.
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const float w = rig.font.layout(lines[i], 0.0f, 0.0f).width;
        // Positions are cut to whole units, so the comparisons below can be exact. The baselines
        // are 260.7, 288.7 and 316.7 before the cut and 260, 288 and 316 after it; with glyphs 10
        // high the tops are 250, 278 and 306.
        const float baseline = std::trunc(255.7f + 28.0f * static_cast<float>(i) + 5.0f);
        EXPECT_EQ(glyphs[at].x, std::trunc(255.6f - w / 2.0f));
        EXPECT_EQ(glyphs[at].y, baseline - static_cast<float>(test::KIT_GLYPH_HEIGHT));
        at += lines[i].size();
    }
    // The picture the results name, missing from the table: its placeholder.
    const std::vector<DecodedItem> boxes = in_colour(items, BROWN);
    // A single box: the picture named by the results takes the place of the page's own and is not
    // drawn on top of it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].x, 135.0f * LAYOUT_X, 1e-3f);
    EXPECT_NEAR(boxes[0].width, 370.0f * LAYOUT_X, 1e-3f);
}

// Ids 716, 717 and 718 read Platinum, Gold and Silver, and an id outside them, such as 5, reads
// Bronze. Without results the medal id is not used: 716 then gives Gold, or text 717 when there is
// a table.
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
        // An empty text still counts as results. What matters is whether rating_text has been set,
        // not what it holds.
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

// The two entries differ in their last two fields: the first is drawn in white from the left edge,
// the second in the text colour and moved in. The colours let the test read them apart.
TEST(StatsPage, TheTableHasTheHeaderThenOneRowPerEntryWithTheIndentedLabelMovedIn) {
    const Rig rig;
    MenuState menu = results_menu(false);
    menu.page = Page::Stats;
    menu.stats_lines = {{"Kills", "a", "b", "c", 1, 0}, {"Shots", "d", "e", "f", 2, 1}};
    const std::vector<DecodedItem> items = rig.draw(menu);
    EXPECT_EQ(text_in(items, menu_colour::WHITE), "Killsabc");
    const std::vector<DecodedItem> text = in_colour(items, menu_colour::TEXT);
    const std::string read = test::glyph_text(text, test::MENU_SHEET_KEY, test::MENU_SHEET_WIDTH);
    // The column titles stand straight before Shots in this reading, because the Kills entry drawn
    // between them is white and was left out.
    EXPECT_NE(read.find("CategoryCurrentTargetTOTALShotsdef"), std::string::npos) << read;
    const auto first_at = [&](float top) {
        // Tops can be compared exactly, since the baselines are cut to whole units. The key keeps
        // out glyphs of another sheet, such as the title's.
        return std::ranges::find_if(text, [&](const DecodedItem& i) { return i.key == test::MENU_SHEET_KEY && i.y == top; });
    };
    // Lines are 19.8 apart, counted from 73. The third is the Shots entry, after the header and
    // Kills: 73 + 59.4 = 132.4 is cut to 132, and less the glyph height of 10 the top is 122.
    const auto third = first_at(std::trunc(73.0f + 19.8f * 3.0f) - 10.0f);
    ASSERT_NE(third, text.end());
    // A label that is not moved in would start 10 units further left, at 50.
    EXPECT_EQ(third->x, 60.0f);  // two blanks of 5 units
}

}  // namespace pages_records_test
}  // namespace gw::ui

namespace gw::ui {
namespace pages_records_test {

// The marked key comes from key_code in name mode and from code_key otherwise. Keys 0 to 9 are the
// digits and 10 to 35 the letters, so code key 11 is B. In name mode that field is ignored: the
// rows for Space and '#' set it to 11 and B stays unmarked.
TEST(NamePage, TheMarkedKeyIsInTheTextColourAndBlankLabelsShowTheirCharacter) {
    const test::MenuDrawRig rig;
    // A label's id is the key's index plus 1, so 11, 12 and 13 belong to A, B and C. A and C take
    // their lower-case labels from the table, while the blank one of B falls back to the
    // character, which gives aBcDEF and so on.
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
    // Space has a key, but marking it leaves no glyph to read, so all 26 letters stay in the
    // unmarked colour. '#' belongs to no key and gives the same reading.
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
    // The index follows the order of the keys: 'Z' is 10 + 25 = 35. Numbers above the character
    // codes, like 1001 for Space and 1002, stand for special keys, and 999 belongs to none.
    EXPECT_EQ(name_key_of_code('0'), 0u);
    EXPECT_EQ(name_key_of_code('Z'), 35u);
    EXPECT_EQ(name_key_of_code(1002), 38u);
    EXPECT_EQ(name_key_of_code(999), std::nullopt);
}

}  // namespace pages_records_test
}  // namespace gw::ui

// The dossier's Records and Rewards pages and the controls page, drawn on a
// kit font that also has digits, with the pictures they name in the table.
namespace gw::ui {
namespace pages_records_test {

using test::DecodedItem;

// The font, both sheets and the reading back all have to use this same string, or glyphs would be
// read as other characters.
constexpr std::string_view CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The width decides the texture coordinates expected below: a picture cut at texel 255 has a u1 of
// 255/256, and one cut at texel 128 has 0.5.
constexpr std::uint32_t LOGO = 0x300016D, BOX_SPRITE_TEXELS = 256;

// Its sprite table holds the pictures the pages name, so they are drawn as themselves and can be
// found by id, where the rig of the tests above gives brown boxes.
struct DossierRig {
    HudFont font = test::kit_font(CHARS);
    std::vector<render::HudSprite> sprites;
    MenuFonts fonts{font, font, nullptr};

    // The text sheet first and the title's, then every medal and reward
    // picture and the logo, 256 × 128.
    DossierRig() {
        // The order matters: an item's key is its sprite's index plus 1, and title_of expects the
        // title's sheet right after the text sheet.
        sprites.push_back(test::kit_font_sheet(render::HUD_TEXT_SHEET, CHARS));
        sprites.push_back(test::kit_font_sheet(TITLE_SHEET, CHARS));
        for (const std::uint32_t medal : {0x300013Du, 0x300013Eu, 0x300013Fu, 0x3000140u})
            sprites.push_back({medal, BOX_SPRITE_TEXELS, 128});
        // Rewards may share a picture. It goes in once, so that the table has one entry, and one
        // key, per id.
        for (const auto& mission : bonus_table)
            for (const BonusEntry& entry : mission)
                if (!render::find_sprite(sprites, entry.picture)) sprites.push_back({entry.picture, BOX_SPRITE_TEXELS, 128});
        sprites.push_back({LOGO, BOX_SPRITE_TEXELS, 128});
    }
    std::vector<DecodedItem> draw(MenuState& menu, const TextTable* text) const {
        return test::decode_frame(draw_menu(menu, fonts, text, sprites, 4.0f / 3.0f));
    }
    // Key 0 is kept for items without a texture, hence the + 1. The sprite must be in the table,
    // since the result of the search is dereferenced at once.
    std::uint64_t key_of(std::uint32_t sprite) const { return *render::find_sprite(sprites, sprite) + 1; }
    std::vector<DecodedItem> of_sprite(const std::vector<DecodedItem>& items, std::uint32_t sprite) const {
        std::vector<DecodedItem> kept;
        std::ranges::copy_if(items, std::back_inserter(kept), [&](const DecodedItem& i) { return i.key == key_of(sprite); });
        return kept;
    }
};

std::string read(const std::vector<DecodedItem>& items, render::Rgba colour) {
    // Reading the text sheet alone keeps the title out, which has the same colour as the rows but
    // a sheet of its own.
    return test::glyph_text(test::items_in(items, colour), test::MENU_SHEET_KEY, test::MENU_SHEET_WIDTH, CHARS);
}
// The page title, on its own sheet (the table's second sprite).
std::string title_of(const std::vector<DecodedItem>& items) {
    return test::glyph_text(test::items_in(items, menu_colour::TEXT), test::MENU_SHEET_KEY + 1, test::MENU_SHEET_WIDTH,
                            CHARS);
}

// Names for the twelve missions, the rows' labels, the ratings and the rewards.
TextTable dossier_texts() {
    test::kit::ExeKit kit;
    kit.text(640, "Records").text(641, "Rewards").text(499, "Controls");
    kit.text(770, "Best").text(357, "Last").text(773, "Medals");
    kit.text(0x306, "Platinum").text(0x307, "Gold").text(0x308, "Silver").text(0x309, "Bronze");
    // Mission 0 is MissionA and mission 11 MissionL, so a page that reads the wrong index shows
    // the wrong letter.
    for (std::size_t m = 0; m < MISSION_LIST_NAMES.size(); ++m)
        kit.text(MISSION_LIST_NAMES[m], "Mission" + std::string(1, static_cast<char>('A' + m)));
    // A reward is named after its mission and its slot: bonus_table[5][1] reads PrizeFb.
    for (std::size_t m = 0; m < bonus_table.size(); ++m)
        for (std::size_t t = 0; t < 4; ++t)
            kit.text(bonus_table[m][t].text,
                     "Prize" + std::string(1, static_cast<char>('A' + m)) + std::string(1, static_cast<char>('a' + t)));
    kit.text(0x82, "Alpha").text(1170, "Look").text(957, "Normal");
    return kit.text_table();
}

// A progress record with mission m's two scores and the tiers of `tiers` (bit t − 1 for tier t).
script::Progress mission_progress(std::size_t m, std::uint32_t best, std::uint32_t last, unsigned tiers) {
    // The position in the mission list is not used as the slot. mission_tiers turns it into a
    // level and mission_of turns the level into a slot; the earned tiers are set by the level as
    // well.
    script::Progress progress;
    const std::uint32_t level = mission_tiers[m].level;
    const std::optional<std::uint32_t> slot = script::Progress::mission_of(level);
    // A level without a slot keeps no scores, but its tiers are still set below.
    if (slot) {
        progress.missions[*slot].best = best;
        progress.missions[*slot].last = last;
    }
    // Tiers count from 1 and bits from 0, so 0x3 earns tiers 1 and 2.
    for (std::uint32_t t = 1; t <= 4; ++t)
        if ((tiers >> (t - 1) & 1u) != 0) progress.test_set(level, t, 0, true);
    return progress;
}

// The rating rises with the tiers earned: 0x1 gives Bronze, 0x3 Silver, 0x7 Gold and 0xF Platinum,
// each with its picture. The number of medals is counted by another rule, worked out in the loop
// below.
TEST(RecordsPage, TheMissionAtTheCursorShowsItsScoresMedalsAndRating) {
    const DossierRig rig;
    const TextTable texts = dossier_texts();
    struct Case {
        const char* name;
        std::uint64_t cursor;
        std::size_t mission;   // whose progress is kept
        unsigned tiers;        // earned tiers, bit t − 1 for tier t
        bool guest;            // the progress is the guest's, no profile loaded
        bool any;              // some progress is kept at all
        std::optional<std::uint32_t> medal;  // the rating's picture
        const char* rating;
    };
    // A cursor of 40 falls back to the last mission, 11, so that is the mission whose progress the
    // case keeps.
    const std::vector<Case> cases = {
        {"every tier", 4, 4, 0xF, false, true, 0x300013F, "Platinum"},
        {"tiers 1 and 2", 2, 2, 0x3, false, true, 0x3000140, "Silver"},
        {"tier 1 of the guest", 0, 0, 0x1, true, true, 0x300013D, "Bronze"},
        {"a cursor past the last mission", 40, 11, 0x7, false, true, 0x300013E, "Gold"},
        {"no tier", 7, 7, 0x0, false, true, std::nullopt, ""},
        {"no progress", 3, 3, 0x0, false, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState menu = quiet_menu(Page::Records, c.cursor);
        std::uint32_t medals = 0;
        if (c.any) {
            const script::Progress progress = mission_progress(c.mission, 1234, 567, c.tiers);
            // The guest's progress is shown when no profile is loaded, so a case sets one or the
            // other and not both.
            if (c.guest) menu.guest_progress = progress;
            else menu.profile.emplace().progress = progress;
            // The Medals row does not count every earned tier, just those whose entry in
            // mission_tiers is of kind 4. The expected number is taken from that table, so the
            // test follows it when the entries change.
            for (std::size_t t = 0; t < 4; ++t)
                if ((c.tiers >> t & 1u) != 0 && mission_tiers[c.mission].tiers[t].kind == 4) ++medals;
        }
        const std::vector<DecodedItem> items = rig.draw(menu, &texts);
        const std::string name = "Mission" + std::string(1, static_cast<char>('A' + c.mission));
        EXPECT_EQ(read(items, menu_colour::HIGHLIGHT), name);
        // With no progress kept, the rows are still drawn and read 0.
        const std::string scores = c.any ? "Best1234Last567Medals" + std::to_string(medals) : "Best0Last0Medals0";
        const std::string text = read(items, menu_colour::TEXT);
        EXPECT_EQ(title_of(items), "Records");
        EXPECT_TRUE(text.starts_with(scores + c.rating)) << text;
        const std::vector<DecodedItem> pictures = c.medal ? rig.of_sprite(items, *c.medal) : std::vector<DecodedItem>{};
        ASSERT_EQ(pictures.size(), c.medal ? 1u : 0u);
        if (c.medal) {
            EXPECT_NEAR(pictures[0].x, 435.0f * LAYOUT_X, 1e-3f);
            EXPECT_NEAR(pictures[0].y, 282.0f * LAYOUT_Y, 1e-3f);
            EXPECT_NEAR(pictures[0].width, 128.0f * LAYOUT_X, 1e-3f);
            EXPECT_NEAR(pictures[0].height, 64.0f * LAYOUT_Y, 1e-3f);
            // The picture is cut at texel 255, one short of its width of 256.
            EXPECT_NEAR(pictures[0].u1, 255.0f / 256.0f, 1e-6f);
        }
        // The two marks of every mission: each triangle's first vertex the
        // top of its upright side, its third the point.
        const std::vector<DecodedItem> marks = test::items_in(items, menu_colour::MARKER);
        // The marks do not disappear at the ends of the list: the cases with cursors 0 and 40
        // stand on the first and the last mission.
        ASSERT_EQ(marks.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_FALSE(marks[k].quad);
            EXPECT_EQ(marks[k].key, 0u);
            EXPECT_NEAR(marks[k].x, (k == 0 ? 152.0f : 489.0f) * LAYOUT_X, 1e-3f);
            // The width is signed: the left mark runs from its upright side at 152 back to its
            // point at 136, the right one from 489 on to 505.
            EXPECT_NEAR(marks[k].x + marks[k].width, (k == 0 ? 136.0f : 505.0f) * LAYOUT_X, 1e-3f);
            EXPECT_NEAR(marks[k].y, 126.0f * LAYOUT_Y, 1e-3f);
            // The height ends at the third vertex, the point, so 126 to 133 covers the upper half
            // of the mark.
            EXPECT_NEAR(marks[k].y + marks[k].height, 133.0f * LAYOUT_Y, 1e-3f);
        }
    }
}

TEST(RecordsPage, TheRowsStandAtTheirTopsWithLabelsFromTheLeftAndValuesEndingAtTheRight) {
    const DossierRig rig;
    const TextTable texts = dossier_texts();
    MenuState menu = quiet_menu(Page::Records, 1);
    // Tier 1 of this mission is earned, yet the Medals row is expected to read 0: that tier is not
    // of kind 4.
    menu.profile.emplace().progress = mission_progress(1, 98765, 4, 0x1);
    std::vector<DecodedItem> glyphs;
    // The title shares the colour and is dropped by its key, so the first glyph kept is the B of
    // Best.
    std::ranges::copy_if(test::items_in(rig.draw(menu, &texts), menu_colour::TEXT), std::back_inserter(glyphs),
                         [](const DecodedItem& i) { return i.key == test::MENU_SHEET_KEY; });
    constexpr std::array<std::string_view, 3> LABELS{"Best", "Last", "Medals"}, VALUES{"98765", "4", "0"};
    constexpr std::array<float, 3> TOPS{169.0f, 202.0f, 235.0f};
    std::size_t at = 0;
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(LABELS[j]);
        // The kit's glyphs sit 10 above the base line, 12.5 at scale 1.25.
        const float top = (TOPS[j] + 18.5f) * LAYOUT_Y - 12.5f;
        // Makes sure that both the label's and the value's glyphs are there before they are
        // indexed.
        ASSERT_LT(at + LABELS[j].size() + VALUES[j].size(), glyphs.size() + 1);
        EXPECT_NEAR(glyphs[at].x, 83.0f * LAYOUT_X, 1e-3f);
        EXPECT_NEAR(glyphs[at].y, top, 1e-3f);
        at += LABELS[j].size();
        const float step = 7.0f * 1.25f;  // the kit's advance at the row's scale
        // Right alignment counts whole advances, with the gap after the last glyph included: 98765
        // starts 5 * 8.75 = 43.75 before the edge at 560 layout units, and 4 starts 8.75 before
        // it.
        EXPECT_NEAR(glyphs[at].x, 560.0f * LAYOUT_X - step * static_cast<float>(VALUES[j].size()), 1e-3f);
        EXPECT_NEAR(glyphs[at].y, top, 1e-3f);
        at += VALUES[j].size();
    }
}

// State 1 is shown, 0 leaves its slot empty and goes on, and 2 ends the list. So {1, 0, 1, 2}
// shows slots 0 and 2, and {1, 2, 1, 1} shows slot 0 alone although two more follow. Entries keep
// their own slot numbers and do not move up.
TEST(RewardsPage, EntriesShowInTheirOwnSlotsUpToTheFirstThatEndsTheList) {
    struct Case {
        std::array<std::uint8_t, 4> states;
        std::vector<std::size_t> shown;
    };
    const std::vector<Case> cases = {
        {{1, 0, 1, 2}, {0, 2}}, {{2, 1, 1, 1}, {}}, {{1, 1, 1, 1}, {0, 1, 2, 3}},
        {{0, 1, 0, 1}, {1, 3}}, {{0, 0, 0, 0}, {}},  {{1, 2, 1, 1}, {0}},
    };
    for (const Case& c : cases) {
        RewardRow row;
        for (std::size_t k = 0; k < 4; ++k) row.tiers[k].earned = c.states[k];
        // The states are 8-bit and would be streamed as characters; the int makes a failure print
        // their digits.
        EXPECT_EQ(reward_slots_shown(row), c.shown)
            << int{c.states[0]} << int{c.states[1]} << int{c.states[2]} << int{c.states[3]};
    }
}

// In the last case tier 2 of mission 6 is earned but not shown: its tier 1 is not earned and ends
// the list before tier 2 is reached, as state 2 does for reward_slots_shown.
TEST(RewardsPage, TheEarnedRewardsOfTheMissionAtTheCursorStandInTheirSlots) {
    const DossierRig rig;
    const TextTable texts = dossier_texts();
    struct Case {
        const char* name;
        std::uint64_t cursor;
        std::size_t mission;
        unsigned tiers;
        std::vector<std::size_t> slots;
    };
    const std::vector<Case> cases = {
        {"tiers 1 and 2", 5, 5, 0x3, {0, 1}},
        {"every tier past the last mission", 99, 11, 0xF, {0, 1, 2, 3}},
        {"tier 2 without tier 1", 6, 6, 0x2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState menu = quiet_menu(Page::Rewards, c.cursor);
        menu.profile.emplace().progress = mission_progress(c.mission, 0, 0, c.tiers);
        const std::vector<DecodedItem> items = rig.draw(menu, &texts);
        const std::string letter(1, static_cast<char>('A' + c.mission));
        std::string want = "Mission" + letter;
        // The mission's name comes first, then the prizes from top to bottom: tiers 1 and 2 of
        // mission 5 read MissionFPrizeFaPrizeFb.
        for (const std::size_t k : c.slots) want += "Prize" + letter + static_cast<char>('a' + k);
        EXPECT_EQ(read(items, menu_colour::HIGHLIGHT), want);
        for (const std::size_t k : c.slots) {
            SCOPED_TRACE(k);
            const BonusEntry& entry = bonus_table[c.mission][k];
            // Two tiers may share a picture: the one of this slot's top.
            const std::vector<DecodedItem> pictures = rig.of_sprite(items, entry.picture);
            // Slots are 72 units apart from 130 on, so slot 3 starts at 346.
            const float y = (130.0f + 72.0f * static_cast<float>(k)) * LAYOUT_Y;
            const auto at = std::ranges::find_if(pictures, [&](const DecodedItem& i) { return std::abs(i.y - y) < 1e-3f; });
            ASSERT_NE(at, pictures.end());
            EXPECT_NEAR(at->x, 76.0f * LAYOUT_X, 1e-3f);
            EXPECT_NEAR(at->width, 51.0f * LAYOUT_X, 1e-3f);
            EXPECT_NEAR(at->height, 51.0f * LAYOUT_Y, 1e-3f);
            // The picture is cut at texel 128 of 256, so its right half is not drawn.
            EXPECT_NEAR(at->u1, 128.0f / 256.0f, 1e-6f);
        }
        // No picture for an empty slot: the page's other sprites are the two sheets and the logo.
        const auto picture = [&](const DecodedItem& i) {
            // The two sheets have the lowest keys of all sprites, so a key above theirs that is
            // not the logo's is a reward picture. Plain quads have key 0 and drop out as well.
            return i.key > test::MENU_SHEET_KEY + 1 && i.key != rig.key_of(LOGO);
        };
        // Counting the pictures over the whole frame also finds one drawn in a slot that should be
        // empty, which the search by slot above would pass over.
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count_if(items, picture)), c.slots.size());
    }
}

// What the three pages share: the title, the panels of their own screen,
// the help line and the corner logo.
TEST(DossierPages, EachDrawsItsTitlePanelsHelpAndLogo) {
    const DossierRig rig;
    const TextTable texts = dossier_texts();
    // The screen is the id whose panels the page is expected to draw; the page's own items are
    // compared with those below.
    struct Case {
        Page page;
        std::uint32_t screen;
        const char* title;
    };
    const std::vector<Case> cases = {
        {Page::Records, 0x4000003A, "Records"}, {Page::Rewards, 0x4000003B, "Rewards"}, {Page::CnControls, 0x40000022, "Controls"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MenuState menu = quiet_menu(c.page, 0);
        const std::vector<DecodedItem> items = rig.draw(menu, &texts);
        EXPECT_EQ(title_of(items), c.title);
        // The panels' pieces (their texture is not in the table: plain quads).
        render::DrawList2d alone(rig.sprites, 4.0f / 3.0f);
        // The panels are drawn by themselves, with the same sprites and aspect, to get the exact
        // rectangles to look for in the page's frame. Both frames come from the same calculation,
        // so no tolerance is needed.
        draw_page_elements(alone, screen_panels(c.screen), rig.fonts);
        const std::vector<DecodedItem> panels = test::decode_frame(render::submit_draw_list(std::move(alone)));
        ASSERT_FALSE(panels.empty());
        for (const DecodedItem& p : panels) {
            const auto same = [&](const DecodedItem& i) {
                return i.key == 0 && i.quad && i.colour == p.colour && i.x == p.x && i.y == p.y && i.width == p.width &&
                       i.height == p.height;
            };
            // Comparing counts and not mere presence copes with panels that have identical pieces,
            // and it also fails when the page draws a piece twice.
            EXPECT_EQ(std::ranges::count_if(items, same), std::ranges::count_if(panels, same));
        }
        EXPECT_EQ(rig.of_sprite(items, LOGO).size(), 1u);
        // The help line's button caps: the fallbacks' "~B Back" ends each.
        EXPECT_TRUE(read(items, menu_colour::TEXT).ends_with("Back")) << read(items, menu_colour::TEXT);
    }
    // The controls page's two values, the first focused between its marks.
    MenuState menu = quiet_menu(Page::CnControls, 0);
    const std::vector<DecodedItem> items = rig.draw(menu, &texts);
    // Alpha is in the text colour only because the cursor is on it; at another row it would be in
    // the unselected colour and this reading would start with Look.
    EXPECT_TRUE(read(items, menu_colour::TEXT).starts_with("AlphaLookNormal")) << read(items, menu_colour::TEXT);
    EXPECT_EQ(test::items_in(items, menu_colour::MARKER).size(), 2u);
}

}  // namespace pages_records_test
}  // namespace gw::ui

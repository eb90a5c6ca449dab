// The row labels of every page with and without a text table, the three
// lookups' fallbacks, option values, the line splitter (on a font whose
// widths the test computes, and on the demo disc's HUD font) and the title
// writer's glyphs on the draw list.
#include "ui/row_labels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/exe/hud_builder.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/text/text_table_builder.hpp"
#include "support/ui/menu_kit.hpp"
#include "support/ui/numbered_texts.hpp"

namespace gw::ui {
namespace row_labels_test {

// Bank 0 ids 1..1500 read "text n"; bank 1 ids have no text.
const TextTable& texts() {
    // Built on the first call and shared by reference by the tests after that, so it must stay
    // const. The 1500 texts cover the highest bank 0 id expected here, 0x5bd = 1469; a case with a
    // higher id would need a larger count.
    static const TextTable table = test::numbered_texts(1500);
    return table;
}

// One row checked twice, once with a null table and once with the numbered one. The two strings
// differ where the row's id has a text. They agree where the label is a fixed string or empty, or
// where the id has no text, as with id 0 and ids above bank 0.
struct LabelCase {
    Page page;
    std::uint64_t row;
    std::string without;  // no text table
    std::string with;     // the numbered table
};

TEST(RowLabels, EveryPageLabelsItsRowsWithTheirFallbacks) {
    // The number in the last column is the hex id in decimal: 0x149 is 329, so Main row 1 reads
    // "text 329". Rows just after a labelled one pin what the page falls back to, and this differs
    // by page: Weapons 26 has a text and 27 gives id 0, while CnAv 9 has a text and 10 gives an
    // empty string.
    const LabelCase cases[] = {
        {Page::Start, 0, "<0x10001eb>", "<0x10001eb>"},
        {Page::Main, 1, "<0x149>", "text 329"},
        {Page::Main, 9, "<0x14b>", "text 331"},
        {Page::Codename, 0, "<0x29b>", "text 667"},
        {Page::Codename, 1, "<0x10002ff>", "<0x10002ff>"},
        {Page::Codename, 2, "", ""},
        {Page::Difficulty, 5, "<0x14f>", "text 335"},
        {Page::MissionSelect, 0, "<0x3000001>", "<0x3000001>"},
        {Page::Records, 11, "<0x3000011>", "<0x3000011>"},
        {Page::Rewards, 12, "<0x0>", "<0x0>"},
        {Page::Dossier, 3, "<0x19c>", "text 412"},
        {Page::Gadgets, 13, "<0x32e>", "text 814"},
        {Page::Gadgets, 14, "<0x0>", "<0x0>"},
        {Page::Weapons, 0, "<0x33d>", "text 829"},
        {Page::Weapons, 26, "<0x358>", "text 856"},
        {Page::Weapons, 27, "<0x0>", "<0x0>"},
        {Page::Options, 7, "Back", "Back"},
        {Page::Pause, 7, "<0x16c>", "text 364"},
        {Page::Results, 0, "", ""},
        {Page::CnSelect, 1, "<0x211>", "text 529"},
        {Page::CnMenu, 0, "<0x10002d4>", "<0x10002d4>"},
        {Page::CnMenu, 9, "<0x1f4>", "text 500"},
        {Page::CnControls, 1, "<0x492>", "text 1170"},
        {Page::CnControls, 2, "", ""},
        {Page::CnAdvanced, 7, "<0x5bd>", "text 1469"},
        {Page::CnMp, 0, "<0x1b3>", "text 435"},
        {Page::CnAv, 9, "<0x550>", "text 1360"},
        {Page::CnAv, 10, "", ""},
        {Page::MpJoin, 0, "<0x1e8>", "text 488"},
        {Page::MpJoin, 4, "<0x1e8>", "text 488"},
        {Page::MpScenario, 1, "<0x1cb>", "text 459"},
        // Bits 0..3, 5, 8 and 11 of the open set: row 2 is open, row 4 is not.
        {Page::MpScenario, 2, "<0x1cd>", "text 461"},
        {Page::MpScenario, 4, "<0x10000ab>", "<0x10000ab>"},
        {Page::MpScenario, 20, "<0x10000ab>", "<0x10000ab>"},
        {Page::MpMap, 7, "<0x3000032>", "<0x3000032>"},
        {Page::MpMap, 8, "<0x0>", "<0x0>"},
        {Page::MpSetup, 3, "<0x21a>", "text 538"},
        {Page::MpOptions, 4, "<0x19e>", "text 414"},
        {Page::MpOptions, 5, "<0x0>", "<0x0>"},
        {Page::MpRules, 0, "<0x156>", "text 342"},
        {Page::MpRules, 1, "<0x24c>", "text 588"},
        {Page::MpPlayerMods, 9, "<0x1e5>", "text 485"},
        {Page::MpEnviroMods, 4, "<0x5b9>", "text 1465"},
        {Page::MpBots, 0, "<0x171>", "text 369"},
        {Page::MpBots, 9, "<0x287> : <0x295> <0x182>", "text 647 : text 661 text 386"},
        {Page::MpBotChoose, 14, "<0x10001ee>", "<0x10001ee>"},
        {Page::MpBotChoose, 27, "<0x2ff>", "text 767"},
        {Page::MpBotChoose, 29, "<0x0>", "<0x0>"},
        {Page::MpBotSetup, 9, "<0x249>", "text 585"},
        {Page::MpMode, 1, "Host Online", "Host Online"},
        {Page::MpHost, 0, "Port", "Port"},
        {Page::MpHost, 3, "Start Listening", "Start Listening"},
        {Page::Credits, 0, "", ""},
        {Page::MpConfirm, 0, "", ""},
    };
    for (const LabelCase& c : cases) {
        // The expectations below share their source lines across the loop, so a failure needs the
        // page and row to tell which case broke.
        SCOPED_TRACE(testing::Message() << page_name(c.page) << " row " << c.row);
        // A fresh state per case keeps the order of the entries from mattering.
        const MenuState state = test::MenuKit().page(c.page).failed(false).build();
        EXPECT_EQ(menu_row_label(state, nullptr, c.row), c.without);
        EXPECT_EQ(menu_row_label(state, &texts(), c.row), c.with);
    }
}

TEST(RowLabels, LabelsThatFollowTheState) {
    // One state is changed step by step through the whole test, and earlier settings stay in force
    // for later checks. A new check belongs after the settings it relies on and must allow for
    // those already made.
    MenuState s = test::MenuKit().build();
    // Captures by reference, so a call sees the state as it is at that moment and also leaves the
    // page set to the one asked for.
    const auto label = [&](Page page, std::uint64_t row) {
        s.page = page;
        return menu_row_label(s, &texts(), row);
    };
    // Names follow the page's fixed rows: both pages start them at row 2, so Codename row 3 is
    // name 1, "bea", and CnSelect row 2 is name 0, "al". CnSelect row 4 would be name 2, which
    // does not exist, and is empty.
    s.profile_names = {"al", "bea"};
    EXPECT_EQ(label(Page::Codename, 3), "bea");
    EXPECT_EQ(label(Page::CnSelect, 2), "al");
    EXPECT_EQ(label(Page::CnSelect, 4), "");
    // On a failed mission these rows are fixed strings, so they read the same although a text
    // table is passed.
    s.results_failed = 1;
    EXPECT_EQ(label(Page::Results, 1), "Restart mission");
    EXPECT_EQ(label(Page::Results, 8), "Quit to menu");

    // Row n reads player n. The three players cover a join state of 1, joined but not connected,
    // and joined and connected, and each combination has its own text.
    s.local_players[0].join_state = 1;
    s.local_players[1].join_state = JOINED_STATE;
    s.local_players[2].join_state = JOINED_STATE;
    s.local_players[2].connected = 1;
    EXPECT_EQ(label(Page::MpJoin, 0), "text 891");
    EXPECT_EQ(label(Page::MpJoin, 1), "text 489");
    EXPECT_EQ(label(Page::MpJoin, 2), "text 924");

    // Row 4 gave "<0x10000ab>" in the table above because it was not in the open set; with
    // everything unlocked it shows its own text.
    s.all_unlocked = 1;
    EXPECT_EQ(label(Page::MpScenario, 4), "text 465");
    EXPECT_EQ(label(Page::MpScenario, 12), "text 483");

    s.mp_setup.scenario = 0x10;
    EXPECT_EQ(label(Page::MpRules, 3), "text 979");
    // Bot rows start at 1, so bots[1] is row 2. Its last part becomes text 385, while row 1 reads
    // the untouched bots[0] and keeps 386.
    s.mp_setup.bots[1].enabled = 1;
    EXPECT_EQ(label(Page::MpBots, 2), "text 645 : text 661 text 385");
    EXPECT_EQ(label(Page::MpBots, 1), "text 644 : text 661 text 386");

    // The mode decides what the value stands for, so the same row 0 reads as a team, a handicap or
    // a skin below. Handicap 99 shows that a large value still yields an entry, "+100".
    s.mp_setup.page_mode = CHOOSE_TEAM;
    s.mp_setup.page_value = 0;
    EXPECT_EQ(label(Page::MpSetup, 0), "text 455");
    s.mp_setup.page_value = 1;
    EXPECT_EQ(label(Page::MpSetup, 0), "text 456");
    s.mp_setup.page_mode = CHOOSE_HANDICAP;
    s.mp_setup.page_value = 4;
    EXPECT_EQ(label(Page::MpSetup, 0), "+25");
    s.mp_setup.page_value = 99;
    EXPECT_EQ(label(Page::MpSetup, 0), "+100");
    s.mp_setup.page_mode = CHOOSE_SKIN;
    s.mp_setup.page_value = 40;
    EXPECT_EQ(label(Page::MpSetup, 0), "<0x10001ef>");
}

// The disc's text file read by the real reader: the codename page's first
// row in the game's words; without the file, its id.
TEST(RowLabels, CodenamePageReadsTheDiscsWordsOrItsId) {
    test::TextTableBuilder b;
    b.add_string("Codename");
    b.add_string("");
    // The fixup is added to an id to get a string number counted from 1, and the unsigned
    // subtraction wraps on purpose. 0x29B + (1 - 0x29B) comes to 1, "Codename"; 0x29C gives 2, the
    // empty string; 0x29D gives 3, which is past the end and so missing.
    b.fixups({1u - 0x29Bu});
    const FormatResult<TextTable> table = TextTable::parse(b.build().bytes);
    // Has to stop the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(table);
    const MenuState state = test::MenuKit().page(Page::Codename).build();
    EXPECT_EQ(menu_row_label(state, &*table, 0), "Codename");
    EXPECT_EQ(menu_row_label(state, nullptr, 0), "<0x29b>");

    // The three lookups: found, empty and missing texts.
    const struct {
        const TextTable* table;
        std::uint32_t id;
        // Shows the id in angle brackets when the text is missing, but leaves a text that exists
        // and is empty as it is.
        const char* label;
        // Empty both for a missing text and for an empty one, so a caller cannot tell them apart.
        const char* page;
        // Takes the given default in both of those cases, so an empty text also becomes "Name".
        const char* page_or;
    } lookups[] = {
        {&*table, 0x29B, "Codename", "Codename", "Codename"},
        {&*table, 0x29C, "", "", "Name"},
        {&*table, 0x29D, "<0x29d>", "", "Name"},
        {nullptr, 0x29B, "<0x29b>", "", "Name"},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.id);
        EXPECT_EQ(menu_label_text(l.table, l.id), l.label);
        EXPECT_EQ(menu_page_text(l.table, l.id), l.page);
        EXPECT_EQ(menu_page_text_or(l.table, l.id, "Name"), l.page_or);
    }
}

TEST(RowLabels, OptionValueTextTakesTheMatchingOrTheFirstEntry) {
    MenuState s = test::MenuKit().build();
    // The values 0, 7 and 50 belong to the crouch, sound mode and handicap rows checked below.
    // Options left out of the list have no stored value.
    s.options = OptionSettings::from_pairs({{0x10000125, 0}, {0x10000198, 7}, {0x1000011c, 50}});
    const std::span<const OptionRow> adv = option_rows(OptionSection::Adv);
    const std::span<const OptionRow> av = option_rows(OptionSection::Av);
    const std::span<const OptionRow> mp = option_rows(OptionSection::Mp);
    // Toggle crouch 0: "Hold" (text 0x2a3); the first row lacks a value: 0, "Off".
    EXPECT_EQ(option_value_text(adv, 3, s, &texts()), "text 675");
    EXPECT_EQ(option_value_text(adv, 0, s, &texts()), "text 438");
    // Unlike a row label, a value without a text table is empty and does not show its id.
    EXPECT_EQ(option_value_text(adv, 3, s, nullptr), "");
    // Sound mode 7 matches nothing: the first entry.
    EXPECT_EQ(option_value_text(av, 4, s, &texts()),
              menu_page_text(&texts(), option_choices::SOUND_MODE[0].text_id));
    // Handicap entries have no text id: the display name.
    EXPECT_EQ(option_value_text(mp, 1, s, nullptr), "+50");
    // A row without entries, and a row past the end.
    EXPECT_EQ(option_value_text(av, 0, s, &texts()), "");
    EXPECT_EQ(option_value_text(av, 10, s, &texts()), "");
}

// Kit glyphs advance 7 each: a text of n letters is 7n wide.
TEST(FitLines, KeepsPiecesThatFitAndCutsTheFirstThatDoesNot) {
    const HudFont font = test::kit_font();
    // Products of 7 with small whole numbers are exact in float, so the cases can test a width
    // that equals the text's own: "ab" is 14 wide and must fit in 14.
    const auto w = [](std::size_t letters) { return 7.0f * static_cast<float>(letters); };
    const struct {
        const char* text;
        float width;
        // An empty piece still counts as a line, so "" gives one line and a trailing newline adds
        // one. The first piece that is too wide is cut and ends the result: "abcdef" in 28 leaves
        // "abcd", and the "ab" after it is dropped. With 31 the cut is still "abcd", as five
        // letters need 35.
        std::vector<std::string> lines;
    } cases[] = {
        {"ab\ncd", w(2), {"ab", "cd"}},
        {"ab\n", w(2), {"ab", ""}},
        {"", w(1), {""}},
        {"ab\n\ncd", w(3), {"ab", "", "cd"}},
        {"abcdef\nab", w(4), {"abcd"}},
        {"ab\nabcdef\nab", w(4) + 3.0f, {"ab", "abcd"}},
        {"abc", w(0), {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fit_lines(c.text, font, c.width), c.lines);
    }
}

TEST(FitLines, CutsToTheLongestFittingRunWithTheGamesFont) {
    const HudTables tables = test::demo_hud_tables();
    const HudFont& font = tables.fonts[0];
    const std::string text = "Infiltrate the compound before the patrol returns\nsecond";
    const std::string first = text.substr(0, text.find('\n'));
    // Measured with the font's own layout, so the first call below tests a limit exactly equal to
    // the line's width.
    const float whole = font.layout(first, 0, 0).width;
    ASSERT_GT(whole, 0.0f);
    const std::vector<std::string> all = fit_lines(text, font, whole);
    EXPECT_EQ(all, (std::vector<std::string>{first, "second"}));

    // Half the width forces a cut in the first line, which must also drop "second".
    const float width = whole / 2;
    const std::vector<std::string> cut = fit_lines(text, font, width);
    ASSERT_EQ(cut.size(), 1u);
    std::size_t longest = 0;
    // Tries each prefix and keeps the last that fits, without stopping at the first misfit, so the
    // expected length does not rest on widths growing with every letter.
    for (std::size_t n = 0; n <= first.size(); ++n)
        if (font.layout(first.substr(0, n), 0, 0).width <= width) longest = n;
    EXPECT_EQ(cut[0], first.substr(0, longest));
    // These two bounds make sure a real cut took place; a length of 0 or of the whole line would
    // prove little.
    EXPECT_GT(longest, 0u);
    EXPECT_LT(longest, first.size());
}

// The title's glyphs: "AB" in the first colour at x 28, "cd" after the
// width of "AB " at scale 1.05, the second line at x 28, 16 lower.
TEST(TwoPartTitle, WritesTheFirstPartThenTheRestAndWrapsByTheMenusWrapper) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> sheet = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    const render::Rgba gold{1, 0.75f, 0.25f, 1}, beige{0.8f, 0.7f, 0.6f, 1};
    render::DrawList2d list(sheet, 4.0f / 3.0f);
    std::string second = "cd";
    // Enough words of "ab" to take a second line: 415.23813 / (7 × 2 + 5) > 21.
    for (int i = 0; i < 22; ++i) second += " ab";
    // Passed by reference and moved down 16 for each line written: two lines take it from 100 to
    // 132.
    float y = 100;
    draw_two_part_title(list, font, "AB", second, gold, beige, y);
    EXPECT_EQ(y, 132.0f);
    // Must come before the list is moved into the submit call below.
    for (const render::DrawItem2d& item : list.items) EXPECT_EQ(item.layer, -2);
    const std::vector<test::DecodedItem> glyphs = test::decode_frame(render::submit_draw_list(std::move(list)));
    ASSERT_GE(glyphs.size(), 4u);
    // The text's y is 6 below the y passed in, scaled from 480 to 448 lines, less the height of a
    // glyph at scale 1.05. The second line uses 122, which is 106 + 16.
    const float top1 = 106 * 448.0f / 480.0f - 1.05f * test::KIT_GLYPH_HEIGHT;
    const float top2 = 122 * 448.0f / 480.0f - 1.05f * test::KIT_GLYPH_HEIGHT;
    EXPECT_NEAR(glyphs[0].x, 28.0f, 1e-3);
    EXPECT_NEAR(glyphs[0].y, top1, 1e-3);
    EXPECT_EQ(glyphs[0].colour, gold);
    EXPECT_EQ(glyphs[1].colour, gold);
    // "AB " is two letters of 7 and a space of 5, 19 in all, or 19.95 at scale 1.05, so "c" starts
    // at 47.95. It is glyph 2 because the space draws nothing.
    EXPECT_NEAR(glyphs[2].x, 28.0f + 1.05f * (7 * 2 + 5), 1e-3);
    EXPECT_EQ(glyphs[2].colour, beige);
    // The lines are about 14.9 apart after scaling, so a margin of 1 skips rounding differences
    // within the first line and finds the first glyph of the second.
    const auto second_line = std::ranges::find_if(glyphs, [&](const test::DecodedItem& g) { return g.y > top1 + 1; });
    ASSERT_NE(second_line, glyphs.end());
    EXPECT_NEAR(second_line->x, 28.0f, 1e-3);
    EXPECT_NEAR(second_line->y, top2, 1e-3);
    EXPECT_EQ(second_line->colour, beige);

    // A colour without alpha writes nothing of its part.
    render::DrawList2d hidden(sheet, 4.0f / 3.0f);
    float y2 = 0;
    draw_two_part_title(hidden, font, "AB", "cd", {1, 1, 1, 0}, beige, y2);
    // The two items are "c" and "d". The hidden part adds none, yet y still moves down by one
    // line.
    EXPECT_EQ(hidden.items.size(), 2u);
    EXPECT_EQ(y2, 16.0f);
}

}  // namespace row_labels_test
}  // namespace gw::ui

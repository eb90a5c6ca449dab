// The multiplayer pages' producers: the options box with and without the
// host's options, the setup rows, the option descriptions, the confirm
// summary (both setting lines, the sides' bots), the debriefing rows and
// title, the lobby's labels and display names, the small producers, and the
// two drawing aids on the draw list.
#include "ui/mp_contents.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/ui/menu_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/lobby_state.hpp"

namespace gw::ui {
namespace mp_contents_test {

// One table shared by the tests and kept for the whole run, so pointers to it stay valid. Entry n
// reads "text n"; an id outside it, such as 0x10002dd, shows up in many results as the id in angle
// brackets.
const TextTable& texts() {
    static const TextTable table = test::numbered_texts(1500);
    return table;
}

// Builds the expected box from its values alone, as five of the six labels never change. Only the
// limit's label varies: 984 by default, 983 in the test with scenario 0x10. The list must not hold
// more than six values, because the index is not checked.
HostOptionsBox box_of(std::initializer_list<std::string> values, std::uint32_t limit_label = 984) {
    HostOptionsBox box;
    const std::array<std::uint32_t, 6> labels{980, 981, 589, limit_label, 982, 986};
    std::size_t i = 0;
    for (const std::string& v : values) {
        box.rows[i] = {labels[i], v};
        ++i;
    }
    return box;
}

TEST(MpContents, OptionsBoxWithAndWithoutTheHostsOptions) {
    // Without a table each text falls back to its id in hexadecimal: 0x1a0 is 416 and 0x1b6 is
    // 438, the same texts the next line finds by name. Without host options the map is empty and
    // both numbers are 0.
    EXPECT_EQ(lobby_page_rows(nullptr, nullptr), box_of({"", "<0x10002dd>", "<0x1a0>", "0", "0", "<0x1b6>"}));
    EXPECT_EQ(lobby_page_rows(nullptr, &texts()), box_of({"", "<0x10002dd>", "text 416", "0", "0", "text 438"}));

    net::LobbySetup o;
    o.map = 0x07000027;
    o.scenario = 0x10;
    o.weapon_set = 12;
    o.frag_limit = 25;
    o.duration = 10;
    o.friendly_fire = 1;
    // The label 983 goes with scenario 0x10, not with the limit of 25. The map's name id is
    // missing from the table as well, so it stays in brackets on both lines.
    EXPECT_EQ(lobby_page_rows(&o, nullptr), box_of({"<0x3000025>", "<0x1d3>", "<0x1b2>", "25", "10", "<0x1b7>"}, 983));
    EXPECT_EQ(lobby_page_rows(&o, &texts()), box_of({"<0x3000025>", "text 467", "text 434", "25", "10", "text 439"}, 983));
    // Not in the tables: the words themselves; no limit and no duration: text 970.
    o.map = 0x07000099;
    o.scenario = 0x12345;
    // The field is unsigned, so -3 is stored as 4294967293. It gets the same text as an open
    // limit, which shows that -1 is not the only value read that way.
    o.frag_limit = static_cast<std::uint32_t>(-3);
    o.duration = static_cast<std::uint32_t>(-1);
    o.friendly_fire = 0;
    EXPECT_EQ(lobby_page_rows(&o, &texts()),
              box_of({"<0x7000099>", "<0x12345>", "text 434", "text 970", "text 970", "text 438"}));
}

// One state is changed step by step, so each block inherits the mode, value and scenario of the
// one before unless it sets them again.
TEST(MpContents, SetupRowsAndValueByModeAndScenario) {
    MenuState s = test::MenuKit().build();
    s.local_players[0] = {.name = "Al", .team = 1, .skin = 2, .joined = 1};
    s.local_players[2] = {.name = "Cy", .team = 0, .skin = 40, .joined = 1};
    s.handicap = -25;
    s.mp_setup.scenario = 0x00000001;
    std::array<SetupPlayerRow, 4> rows = mp_setup_page_rows(s, &texts());
    // The handicap of -25 appears in the first player's row only; the other joined player's row
    // has 2 in that place.
    EXPECT_EQ(rows[0], (SetupPlayerRow{"text 540", 1, -25, 3, 893, 1}));
    // Slots 1 and 3 have not joined. They keep their places as default rows, so a row's index is
    // still the player's slot.
    EXPECT_EQ(rows[1], SetupPlayerRow{});
    EXPECT_EQ(rows[2], (SetupPlayerRow{"<0x10001ef>", 1, 2, 3, 893, 1}));
    EXPECT_EQ(rows[3], SetupPlayerRow{});

    s.mp_setup.page_mode = CHOOSE_HANDICAP;
    s.mp_setup.page_value = 2;
    // Choosing the handicap changes the first row alone: its text becomes the number and its kind
    // goes from 3 to 4, while the third row stays at 3.
    EXPECT_EQ(mp_setup_page_rows(s, &texts())[0], (SetupPlayerRow{"-25", 1, -25, 4, 893, 1}));
    EXPECT_EQ(mp_setup_page_rows(s, &texts())[2].kind, 3u);
    EXPECT_EQ(mp_setup_value_text(s, &texts()), "-25");

    // The page mode is still the handicap choice here, yet in this scenario the rows show the
    // teams: text 456 for team 1 and text 455 for team 0.
    s.mp_setup.scenario = 0x20000002;
    rows = mp_setup_page_rows(s, &texts());
    EXPECT_EQ(rows[0], (SetupPlayerRow{"text 456", 1, -25, 2, 892, 1}));
    EXPECT_EQ(rows[2], (SetupPlayerRow{"text 455", 1, 2, 2, 892, 1}));
    s.mp_setup.page_mode = CHOOSE_TEAM;
    // 0x1c8 is 456, the text the first row shows for team 1, here in its form without a table.
    EXPECT_EQ(mp_setup_value_text(s, nullptr), "<0x1c8>");
    s.mp_setup.page_mode = CHOOSE_SKIN;
    s.mp_setup.page_value = 12;
    EXPECT_EQ(mp_setup_value_text(s, nullptr), "<0x39f>");
}

// Each case is asked twice on the same state, locked and unlocked. Rows past the end of a list and
// pages without descriptions give 0.
TEST(MpContents, OptionRowDescriptionsWithTheirLocks) {
    MenuState s = test::MenuKit().build();
    // The map matters to row 1 of the options page: with this one, the description there depends
    // on the unlock.
    s.mp_setup.map = NO_BOTS_MAP;
    // Some rows are open from the start and give the same id twice, such as scenario row 1 and bot
    // 11. Their neighbours further down, scenario row 4 and bot 12, give a shared "locked" id
    // until everything is unlocked.
    const struct {
        Page page;
        std::uint64_t row;
        std::uint32_t locked;    // without every unlock
        std::uint32_t unlocked;  // with it
    } cases[] = {
        {Page::MpScenario, 1, 460, 460},
        {Page::MpScenario, 4, 0x010000AB, 466},
        {Page::MpScenario, 40, 0x010000AB, 484},
        {Page::MpMap, 7, 0x03000033, 0x03000033},
        {Page::MpMap, 8, 0, 0},
        {Page::MpOptions, 0, 0x0100001C, 0x0100001C},
        {Page::MpOptions, 1, 0x010000AE, 0x01000020},
        {Page::MpOptions, 5, 0, 0},
        {Page::MpBotChoose, 11, CHARACTERS[11].description_id, CHARACTERS[11].description_id},
        {Page::MpBotChoose, 12, 0x010000AD, CHARACTERS[12].description_id},
        {Page::MpBotChoose, 29, 0, 0},
        {Page::MpRules, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << page_name(c.page) << " row " << c.row);
        s.page = c.page;
        s.all_unlocked = 0;
        EXPECT_EQ(option_desc_id(s, c.row), c.locked);
        s.all_unlocked = 1;
        EXPECT_EQ(option_desc_id(s, c.row), c.unlocked);
    }
    // The loop leaves the rules page and the unlock set, so both are put back. On another map row
    // 1 gives its usual description even while locked.
    s.page = Page::MpOptions;
    s.all_unlocked = 0;
    s.mp_setup.map = 0x07000024;
    EXPECT_EQ(option_desc_id(s, 1), 0x01000020u);
}

// The same players and bots are summed up under several scenarios, so differences between the
// blocks come from the scenario, the limits, friendly fire or the table.
TEST(MpContents, ConfirmSummaryOfATeamAndAFreeForAllMatch) {
    MenuState s = test::MenuKit().build();
    s.local_players[0] = {.name = "", .team = 0, .skin = 0, .joined = 1};
    // Skin 30 belongs to no character, so this player's character id comes out as 0 below. The
    // first player's empty name is replaced by "Player 1".
    s.local_players[1] = {.name = "Bo", .team = 1, .skin = 30, .joined = 1};
    s.handicap = 50;
    // The enabled bots leave gaps in the slots. The summary lists only these three, in slot order.
    for (const std::size_t b : {0u, 2u, 5u}) s.mp_setup.bots[b].enabled = 1;
    s.mp_setup.bots[0].skin = 3;
    s.mp_setup.bots[0].skin_flag = 1;
    s.mp_setup.bots[2].skin = 4;
    s.mp_setup.bots[2].skin_flag = 0;
    s.mp_setup.bots[5].skin = 28;
    s.mp_setup.bots[5].skin_flag = 0;
    s.mp_setup.map = 0x07000024;
    s.mp_setup.weapon_set = 1;
    s.mp_setup.duration = -1;
    s.mp_setup.limit = -1;

    // A free-for-all: every bot on the first side, counts 3 and 0.
    s.mp_setup.scenario = 0x40000800;
    MpConfirmSummary ffa = mp_confirm_page_rows(s, &texts());
    // The handicap of 50 is the first player's alone. Both have side 1 here although their teams
    // differ, because teams do not count in this scenario.
    EXPECT_EQ(ffa.players, (std::vector<ConfirmPlayer>{{"Player 1", 50, 0x03000154, 1}, {"Bo", 0, 0, 1}}));
    EXPECT_EQ(ffa.side_a_bots, (std::vector<std::uint32_t>{0x0300015E, 0x0300016B, 0x03000197}));
    EXPECT_TRUE(ffa.side_b_bots.empty());
    EXPECT_EQ(std::pair(ffa.team_a_count, ffa.team_b_count), std::pair(3u, 0u));
    EXPECT_EQ(ffa.first_line, "text 982: text 970");
    // With an open limit this scenario's line takes another label, 0x10001de, while limit_label_id
    // still reports 984. The two must not be assumed equal.
    EXPECT_EQ(ffa.second_line, "<0x10001de>: text 970");
    EXPECT_EQ(ffa.friendly_fire_line, "text 986: text 438");
    // Looked up, not computed from the map's number: here 0x07000024 gives 0x03000024, but in the
    // options box 0x07000027 gives 0x03000025.
    EXPECT_EQ(ffa.map_name_id, 0x03000024u);
    EXPECT_EQ(ffa.scenario_name_id, 481u);
    EXPECT_EQ(ffa.weapon_set_name_id, 418u);
    EXPECT_EQ(ffa.limit_label_id, 984u);
    EXPECT_EQ(std::pair(ffa.duration_label_id, ffa.friendly_fire_label_id), std::pair(982u, 986u));
    EXPECT_EQ(ffa.team_game, 0);
    EXPECT_EQ(ffa.team_label_id, 661u);

    // The second open-limit scenario is a team one: sides by the bots' flags.
    s.mp_setup.scenario = 0x60001000;
    s.mp_setup.friendly_fire = 1;
    const MpConfirmSummary teams = mp_confirm_page_rows(s, nullptr);
    EXPECT_EQ(teams.players[0].side, 0);
    EXPECT_EQ(teams.players[1].side, 1);
    // Flag 1 puts bot 0 on the first side, and flag 0 puts bots 2 and 5 on the second, so the
    // counts become 1 and 2.
    EXPECT_EQ(teams.side_a_bots, std::vector<std::uint32_t>{0x0300015E});
    EXPECT_EQ(teams.side_b_bots, (std::vector<std::uint32_t>{0x0300016B, 0x03000197}));
    EXPECT_EQ(std::pair(teams.team_a_count, teams.team_b_count), std::pair(1u, 2u));
    EXPECT_EQ(teams.second_line, "<0x10001de>: <0x3ca>");
    EXPECT_EQ(teams.friendly_fire_line, "<0x3da>: <0x1b7>");
    EXPECT_EQ(teams.team_game, 1);
    EXPECT_EQ(teams.team_label_id, 456u);

    // A set limit keeps the score label; the deaths scenario labels kills.
    s.mp_setup.limit = 20;
    s.mp_setup.duration = 15;
    EXPECT_EQ(mp_confirm_page_rows(s, &texts()).second_line, "text 984: 20");
    EXPECT_EQ(mp_confirm_page_rows(s, &texts()).first_line, "text 982: 15");
    // Under this scenario the label is 983 in both places, even with the limit open, so the other
    // label for an open limit does not apply to it.
    s.mp_setup.scenario = 0x10;
    s.mp_setup.limit = -1;
    EXPECT_EQ(mp_confirm_page_rows(s, &texts()).second_line, "text 983: text 970");
    EXPECT_EQ(mp_confirm_page_rows(s, &texts()).limit_label_id, 983u);
}

TEST(MpContents, DebriefRowsAndTitle) {
    MenuState s = test::MenuKit().build();
    // Without a debriefing there are no rows, and the title falls back to the id that is also used
    // when no winner is set.
    EXPECT_TRUE(mp_debrief_rows(s).empty());
    EXPECT_EQ(mp_debrief_title(s), std::pair(0x010002A0u, std::string()));
    mp::Debrief d;
    // Six rows go in and four are expected back, the first four in their order.
    for (std::uint8_t i = 0; i < 6; ++i) {
        mp::DebriefRow r;
        // A name is either plain text or a text id. The rows alternate between the two, and both
        // must pass through unresolved.
        if (i % 2 == 0) r.name = fmt::format("P{}", i);
        else r.name = std::uint32_t{100u + i};
        // Row 1 gets number 29, which has no character, so its character id is 0.
        r.character = i == 1 ? 29 : i;
        r.whole_score = 10 - i;
        r.kills = i;
        r.deaths = 2 * i;
        r.value = -i;
        r.slot = i;
        // Rows 1 and 2 tie at place 1. The place id is 0x01000297 plus the place, so both show
        // 0x01000298 and row 3 goes on to 0x0100029A.
        r.place = i == 2 ? 1 : i;
        d.rows.push_back(r);
    }
    d.winner = std::string("P0");
    s.debrief = d;
    const std::vector<DebriefRow> rows = mp_debrief_rows(s);
    EXPECT_EQ(rows, (std::vector<DebriefRow>{
                        {std::string("P0"), 0x01000297, 0x03000154, 10, 0, 0, 0},
                        {std::uint32_t{101}, 0x01000298, 0, 9, 1, 2, -1},
                        {std::string("P2"), 0x01000298, 0x03000165, 8, 2, 4, -2},
                        {std::uint32_t{103}, 0x0100029A, 0x0300015E, 7, 3, 6, -3},
                    }));
    EXPECT_EQ(mp_debrief_title(s), std::pair(0x0100029Fu, std::string("P0")));
    // A winner given as a text id becomes the title itself, with no name beside it.
    s.debrief->winner = std::uint32_t{456};
    EXPECT_EQ(mp_debrief_title(s), std::pair(456u, std::string()));
    s.debrief->winner = std::monostate{};
    EXPECT_EQ(mp_debrief_title(s), std::pair(0x010002A0u, std::string()));
}

TEST(MpContents, LobbyNamesAndRowLabels) {
    const std::vector<std::string> names{"Kade", "Bo", "Kade", "Kade"};
    // Only names that occur more than once get a number, counted from 1 in list order. A single
    // name is left as it is.
    EXPECT_EQ(numbered_names(names), (std::vector<std::string>{"Kade 1", "Bo", "Kade 2", "Kade 3"}));
    const std::vector<std::pair<std::uint64_t, std::string>> players{{7, "Al"}, {3, "Bo"}, {9, "Al"}};
    // The ids and their order are kept; the numbering follows the position in the list, not the
    // size of the id.
    EXPECT_EQ(mp_display_names(players),
              (std::vector<std::pair<std::uint64_t, std::string>>{{7, "Al 1"}, {3, "Bo"}, {9, "Al 2"}}));

    SetupRow text_row;
    text_row.label = "Map";
    text_row.label_id = 980;
    SetupRow missing = text_row;
    // This id is not in the table, so the row's own label is shown instead of the id in brackets.
    missing.label_id = 0x01000005;
    SetupRow english;
    english.label = "Start";
    const std::vector<SetupRow> rows{text_row, missing, english};
    EXPECT_EQ(LobbyState::row_labels(rows, &texts()), (std::vector<std::string>{"text 980", "Map", "Start"}));
    EXPECT_EQ(LobbyState::row_labels(rows, nullptr), (std::vector<std::string>{"Map", "Map", "Start"}));
}

// Without a table these producers give an empty text, unlike the page rows above, which show the
// id.
TEST(MpContents, SmallProducers) {
    EXPECT_EQ(menu_on_off_text(&texts(), true), "text 439");
    EXPECT_EQ(menu_on_off_text(&texts(), false), "text 438");
    EXPECT_EQ(menu_on_off_text(nullptr, true), "");
    EXPECT_EQ(menu_text_by_id(&texts(), 12), "text 12");
    EXPECT_EQ(menu_debrief_label(&texts(), 0x01000297), "");
    EXPECT_EQ(menu_bot_text(), "Bot");
    EXPECT_EQ(menu_this_pc_text(), "this PC's IP");
    const std::pair<std::int32_t, std::uint32_t> names[] = {{-1, 970}, {5, 12}};
    EXPECT_EQ(menu_value_name(&texts(), -1, names), "text 970");
    // The value 5 is listed but its text cannot be found, so the result is empty. Only an unlisted
    // value, such as 7 below, is printed as a number.
    EXPECT_EQ(menu_value_name(nullptr, 5, names), "");
    EXPECT_EQ(menu_value_name(&texts(), 7, names), "7");
    EXPECT_EQ(menu_text_with(&texts(), 12, "abc"), "text 12 : abc");
    // The separator stays even when the text before it is missing.
    EXPECT_EQ(menu_text_with(nullptr, 12, "abc"), " : abc");
}

// Kit glyphs advance 7. The block's lines are help lines (each centred on
// the block's x + 126.5 with its shadow), stacked around y - 8.5 and standing
// 15 below their line's y.
TEST(MpContents, TextBlockAndRightAlignedLabel) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> sheet = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    const render::Rgba colour{0.5f, 0.5f, 0.5f, 1};
    // Draws the text at x 300 and y 200, and returns only the glyphs in the asked colour. This
    // filter drops the shadows, which would otherwise count as extra glyphs.
    const auto block = [&](std::string_view text) {
        render::DrawList2d list(sheet, 4.0f / 3.0f);
        menu_text_block(list, font, 300, colour, text, 200);
        std::vector<test::DecodedItem> glyphs;
        for (const test::DecodedItem& g : test::decode_frame(render::submit_draw_list(std::move(list))))
            if (g.colour == colour) glyphs.push_back(g);
        return glyphs;
    };
    // Gives one top for each drawn line. Glyphs of a line share their y and follow one another, so
    // comparing with the last top is enough.
    const auto block_tops = [&](std::string_view text) {
        std::vector<float> tops;
        for (const test::DecodedItem& g : block(text))
            if (tops.empty() || std::abs(tops.back() - g.y) > 1e-3) tops.push_back(g.y);
        return tops;
    };
    // Glyph tops are at the line's baseline less the glyph height.
    const auto top = [](float y) { return (y + 15) * 448.0f / 480.0f - test::KIT_GLYPH_HEIGHT; };
    EXPECT_EQ(block_tops("ab").size(), 1u);
    EXPECT_NEAR(block_tops("ab")[0], top(200 - 8.5f), 1e-3);
    const std::vector<float> two = block_tops("ab\ncd");
    ASSERT_EQ(two.size(), 2u);
    // Two lines stand 19 apart, half of that on each side of 200. The y values passed on are 182
    // and 201, where a single line has 191.5.
    EXPECT_NEAR(two[0], top(200 - 9.5f - 8.5f), 1e-3);
    EXPECT_NEAR(two[1], top(200 + 9.5f - 8.5f), 1e-3);
    // A "~" in the first line widens the step to the next from 19 to 29. The factor 448/480 turns
    // page units into screen lines.
    const std::vector<float> button = block_tops("a~b\ncd");
    ASSERT_EQ(button.size(), 2u);
    EXPECT_NEAR(button[1] - button[0], 29 * 448.0f / 480.0f, 1e-3);
    // Centred on the ink: the first glyph's left edge to the last one's right.
    const std::vector<test::DecodedItem> line = block("abc");
    ASSERT_EQ(line.size(), 3u);
    EXPECT_NEAR((line.front().x + line.back().x + line.back().width) / 2, (300 + 126.5f) * 512.0f / 640.0f, 1e-3);

    render::DrawList2d list(sheet, 4.0f / 3.0f);
    menu_draw_label(list, "ab", font, 400, 100, 2.0f);
    // An opacity of 0 draws nothing, so the count below is two glyphs and not four.
    menu_draw_label(list, "cd", font, 400, 100, 0.0f);
    const std::vector<test::DecodedItem> glyphs = test::decode_frame(render::submit_draw_list(std::move(list)));
    ASSERT_EQ(glyphs.size(), 2u);
    // The label ends at x: its last glyph's pen stops there at scale 1.3.
    EXPECT_NEAR(glyphs[1].x + 1.3f * 7, 400 * 512.0f / 640.0f, 1e-3);
    // The opacity of 2 is cut down to the highest value seen here, 127/128, which is just under 1.
    EXPECT_EQ(glyphs[0].colour.a, 0.9921875f);
}

}  // namespace mp_contents_test
}  // namespace gw::ui

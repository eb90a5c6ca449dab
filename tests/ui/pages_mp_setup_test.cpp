// The local multiplayer setup pages: the value rows each page builds (the
// unsigned picks, the gated environment row, the clamped bot slot), the
// focused row's marks and help, the picture lists' locked items, their slots
// and the lines below them, and the two four-panel pages with their chooser,
// their panels' texts and the reachability lines of a listening session.
#include "ui/pages_mp_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/game/kit/exe_kit.hpp"
#include "support/net/scripted_mp_net.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/menu_draw_kit.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/pages_options.hpp"

namespace gw::ui {
namespace pages_mp_setup_test {

using test::DecodedItem;

// The colour of a locked entry's title. Items are picked by exact comparison of their colour,
// which works because 0.5625 is 9/16 and a float holds it without rounding.
constexpr render::Rgba GREY_HALF{0.5625f, 0.5625f, 0.5625f, 0.5f};

// Replaces the alpha and does not multiply it. The picture lists fade their titles by distance, so
// the tests read the slots next to the focused one at 0.5 and a slot two away at 0.25.
render::Rgba alpha_of(render::Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// Counts drawn items, not texts: a word gives one item per visible glyph, and a pair of arrow
// marks gives 2.
std::size_t count_of(const std::vector<DecodedItem>& items, render::Rgba colour) {
    return static_cast<std::size_t>(std::ranges::count(items, colour, &DecodedItem::colour));
}

// The page without its help line at the foot (the glyphs of its fallback
// text and key caps would be read with the page's own texts).
std::vector<DecodedItem> above_help(std::vector<DecodedItem> items) {
    // The cut compares the top edge in frame units, where y grows downwards, not in layout units.
    // The lowest line the tests still read has its baseline at 414.5 layout units, so a smaller
    // limit could drop that line together with the help line.
    std::erase_if(items, [](const DecodedItem& i) { return i.y > 395.0f; });
    return items;
}

// The bottom of the glyph items of one colour: the text's baseline.
std::vector<float> baselines(const std::vector<DecodedItem>& items, render::Rgba colour) {
    // Each glyph is compared with the last baseline kept, not with all of them, so a line of text
    // gives one entry, in draw order. A line drawn in two parts with another baseline of the same
    // colour between them would give two. The kit's glyphs stand on the base line, which makes
    // their bottom edge the baseline.
    std::vector<float> out;
    for (const DecodedItem& i : items)
        if (i.colour == colour && (out.empty() || std::abs(out.back() - (i.y + i.height)) > 1e-3))
            out.push_back(i.y + i.height);
    return out;
}

// Holds the value texts that the cases below expect. The rows' labels are compared by id, so their
// texts are not needed.
TextTable page_texts() {
    test::kit::ExeKit kit;
    kit.text(970, "None").text(438, "Off").text(439, "On").text(434, "Random").text(422, "Rockets");
    kit.text(0x01000076, "Locked").text(0x010002D8, "Low").text(433, "Some").text(385, "Active");
    kit.text(386, "Idle").text(573, "Sniper").text(578, "Hard").text(979, "Kills").text(588, "Score");
    return kit.text_table();
}

// The bot setup page on an index past the four slots, with bot slot 3 set.
void bot_past_the_slots(MenuState& m) {
    // 9 lies past slots 0 to 3, so the page has to fall back to slot 3. That is the slot filled
    // here, and reading another one would not give the expected values.
    m.bot_slot = 9;
    test::set_bot(m, 3, 0, {5, 2, 150, 1, 75, 100, 4});
}

// Each case changes a fresh state, builds the page's rows and checks a single row by its index
// from 0: the text shown, the label's text id and the option key. No frame is drawn; mp_value_rows
// is called directly.
TEST(MpValueRows, TheRowsOfEachPageShowTheirValues) {
    const TextTable texts = page_texts();
    // A plain function pointer sets the state, so the lambdas in the table must not capture
    // anything. The key is the number the help table is searched by: 0x10000008 appears in the
    // tests of option_help_id too.
    struct Case {
        const char* what;
        Page page;
        void (*set)(MenuState&);
        std::size_t row;
        std::string value_text;
        std::uint32_t label;
        std::uint32_t key;
    };
    // A duration of -1 reads None, while a limit of 0 stays a plain 0. Scenario 16 changes the
    // label of the limit row from 588 to 979, but the key stays 0x100000F6. On the environment
    // page the index into enviro is also the row number. Row 2 there reads Locked whether the
    // stored value is on or off, until bit 62 of unlock_mask or all_unlocked opens it. The mask
    // needs a 64-bit one, as an int cannot be shifted by 62.
    const Case cases[] = {
        {"no first limit", Page::MpRules, [](MenuState& m) { m.mp_setup.duration = -1; }, 0, "None", 342, 0x10000008},
        {"a first limit", Page::MpRules, [](MenuState& m) { m.mp_setup.duration = 15; }, 0, "15", 342, 0x10000008},
        {"kills in the deaths scenario", Page::MpRules,
         [](MenuState& m) { m.mp_setup.scenario = 16, m.mp_setup.limit = 30; }, 1, "30", 979, 0x100000F6},
        {"score elsewhere", Page::MpRules, [](MenuState& m) { m.mp_setup.scenario = 1, m.mp_setup.limit = 0; }, 1, "0",
         588, 0x100000F6},
        {"a weapon set", Page::MpPlayerMods, [](MenuState& m) { m.mp_setup.weapon_set = 3; }, 1, "Rockets", 589,
         0x10000084},
        // Read as unsigned: a negative value picks the last entry.
        {"a negative weapon set", Page::MpPlayerMods, [](MenuState& m) { m.mp_setup.weapon_set = 0xFFFFFFFFu; }, 1,
         "Random", 589, 0x10000084},
        {"the radar on", Page::MpPlayerMods, [](MenuState& m) { m.mp_setup.radar = 2; }, 4, "On", 485, 0x1000008D},
        {"past the first list", Page::MpEnviroMods, [](MenuState& m) { m.mp_setup.enviro[0] = 7; }, 0, "Random", 431,
         0x100000A2},
        {"the first list", Page::MpEnviroMods, [](MenuState& m) { m.mp_setup.enviro[0] = 1; }, 0, "Some", 431,
         0x100000A2},
        {"the gated row closed, on", Page::MpEnviroMods, [](MenuState& m) { m.mp_setup.enviro[2] = 1; }, 2, "Locked",
         426, 0x1000019B},
        {"the gated row closed, off", Page::MpEnviroMods, [](MenuState&) {}, 2, "Locked", 426, 0x1000019B},
        {"the gated row opened by its bit", Page::MpEnviroMods,
         [](MenuState& m) { m.mp_setup.unlock_mask = std::uint64_t{1} << 62, m.mp_setup.enviro[2] = 1; }, 2, "On", 426,
         0x1000019B},
        {"the gated row opened by every unlock", Page::MpEnviroMods, [](MenuState& m) { m.all_unlocked = 1; }, 2, "Off",
         426, 0x1000019B},
        {"a negative last row", Page::MpEnviroMods, [](MenuState& m) { m.mp_setup.enviro[4] = 0xFFFFFFFFu; }, 4,
         "Random", 1465, 0x10000228},
        {"the last row", Page::MpEnviroMods, [](MenuState& m) { m.mp_setup.enviro[4] = 1; }, 4, "Low", 1465,
         0x10000228},
        // A bot setup index above 3 shows bot slot 3.
        {"the bot's state", Page::MpBotSetup, bot_past_the_slots, 0, "Active", 661, 0x10000116},
        {"a named style", Page::MpBotSetup, bot_past_the_slots, 1, "Sniper", 583, 0x1000018C},
        {"a named skill", Page::MpBotSetup, bot_past_the_slots, 4, "Hard", 350, 0x10000186},
        {"an unnamed skill in decimal", Page::MpBotSetup,
         [](MenuState& m) {
             // The first of the bot's numbers is what differs from the case above: 5 reads Hard in
             // row 4, and 7, which has no name, is written as the digit.
             m.bot_slot = 3, test::set_bot(m, 3, 0, {7, 2, 150, 1, 75, 100, 4});
         },
         4, "7", 350, 0x10000186},
        {"a number", Page::MpBotSetup, bot_past_the_slots, 5, "150", 454, 0x10000187},
        {"another bot's slot is not read", Page::MpBotSetup,
         [](MenuState& m) {
             // Index 9 must lead to slot 3, which is left as it was, so the row reads Idle even
             // though slot 4 is set. This tells a clamp to 3 from a clamp to 4.
             m.bot_slot = 9, test::set_bot(m, 4, 0, {5, 2, 150, 1, 75, 100, 4});
         },
         0, "Idle", 661, 0x10000116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case keeps the fields set by one from leaking into the next.
        MenuState menu = test::menu_on(c.page, 0);
        c.set(menu);
        const std::vector<ValueRow> rows = mp_value_rows(menu, &texts);
        // Stops the test before the index below could run past the rows.
        ASSERT_GT(rows.size(), c.row);
        EXPECT_EQ(rows[c.row].value_text, c.value_text);
        EXPECT_EQ(rows[c.row].label_id, c.label);
        EXPECT_EQ(rows[c.row].key, c.key);
    }
    // Without a text table the rows are still built: their number depends on the page, not on the
    // texts. The map page has a picture list and no value rows, so it gives an empty vector.
    EXPECT_EQ(mp_value_rows(test::menu_on(Page::MpRules, 0), nullptr).size(), 2u);
    EXPECT_EQ(mp_value_rows(test::menu_on(Page::MpBotSetup, 0), nullptr).size(), 8u);
    EXPECT_TRUE(mp_value_rows(test::menu_on(Page::MpMap, 0), nullptr).empty());
}

// With the cursor past the rows the last row is focused; the first limit of
// -1 shows "None" and its help text is the one of any value.
TEST(MpValuePages, TheFocusedRowHasItsMarksAndItsValuesHelp) {
    // Help text 0x0100030D belongs to the entry that matches any value of this row's key,
    // 0x10000008. The stored -1 has no entry of its own and falls through to that one, so Endless
    // is drawn.
    test::kit::ExeKit kit;
    kit.text(970, "None").text(342, "Time").text(588, "Score").text(0x0100030D, "Endless");
    const TextTable texts = kit.text_table();
    const test::MpPageRig rig;
    MenuState menu = test::menu_on(Page::MpRules, 0);
    menu.mp_setup.duration = -1;
    menu.mp_setup.limit = 5;
    std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    // Blanks draw no item, so label, value and help text run together in draw order. The focused
    // row and its help use the text colour, the other row OPTION_UNSELECTED.
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "TimeNoneEndless");
    EXPECT_EQ(rig.glyphs(items, OPTION_UNSELECTED), "Score5");
    std::vector<DecodedItem> marks = test::items_in(items, menu_colour::MARKER);
    ASSERT_EQ(marks.size(), 2u);
    // Row 0's marks start at 192 layout units and row 1's at 224, so the rows stand 32 apart.
    EXPECT_NEAR(marks[0].y, 192.0f * LAYOUT_Y, 1e-3);

    // The page has rows 0 and 1. A cursor of 7 is brought back to row 1, so the time row turns to
    // the unselected colour and the marks move down. The option pages behave differently: there a
    // cursor past the rows focuses none.
    menu.cursor = 7;
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.glyphs(items, OPTION_UNSELECTED), "TimeNone");
    marks = test::items_in(items, menu_colour::MARKER);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NEAR(marks[0].y, 224.0f * LAYOUT_Y, 1e-3);
    // The width is signed, measured from a triangle's first vertex to its third. For the left mark
    // it is negative, so x + width is its leftmost point and not a right edge.
    EXPECT_NEAR(marks[0].x + marks[0].width, 350.0f * LAYOUT_X, 1e-3);  // the left mark's point
}

// A title and the line under the picture have separate ids: 465 is the title of the focused entry
// and 466 its line. While the entry is locked, the notice 0x010000AB stands in place of that line.
TEST(MpPictureLists, ALockedScenarioIsGreyWithTheLockedNoticeUntilEverythingIsUnlocked) {
    test::kit::ExeKit kit;
    kit.text(465, "Siege").text(466, "Hold").text(0x010000AB, "Locked").text(463, "Duel").text(467, "Tag");
    const TextTable texts = kit.text_table();
    // items_of picks a picture's items by id, so each picture the test looks for is named to the
    // rig.
    const test::MpPageRig rig({0x30000A4});
    MenuState menu = test::mp_list_state(Page::MpScenario, 4, false);
    std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    std::vector<DecodedItem> strips = rig.items_of(items, 0x30000A4);
    ASSERT_FALSE(strips.empty());
    // A locked picture is drawn at 0.375 and an open one at 0.9921875, which is 127/128. Both are
    // exact in binary, so plain equality is enough.
    EXPECT_EQ(strips[0].colour.a, 0.375f);
    const std::vector<DecodedItem> grey = test::items_in(items, GREY_HALF);
    EXPECT_EQ(rig.glyphs(items, GREY_HALF), "Siege");
    ASSERT_FALSE(grey.empty());
    // A kit glyph is 6 wide, so the focused title at scale 1.25 has glyphs 7.5 wide.
    EXPECT_NEAR(grey[0].width, 6 * 1.25f, 1e-4);
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "Locked");
    // Row 3 above is open (half alpha), row 5 below open too; row 6 locked.
    EXPECT_EQ(rig.glyphs(items, alpha_of(menu_colour::TEXT, 0.5f)), "DuelTag");

    menu.all_unlocked = 1;
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.items_of(items, 0x30000A4)[0].colour.a, 0.9921875f);
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "Siege");
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "Hold");
}

// With the first entry focused nothing wraps round from the end of the list: the slots above stay
// blank, while the entries that follow fill the slots below at falling alpha.
TEST(MpPictureLists, TheFirstMapLeavesTheTwoSlotsAboveEmpty) {
    test::kit::ExeKit kit;
    kit.text(0x3000024, "Dock").text(0x3000025, "Yard").text(0x3000028, "Roof");
    const TextTable texts = kit.text_table();
    const test::MpPageRig rig;
    MenuState menu = test::mp_list_state(Page::MpMap, 0, false);
    const std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "Dock");
    EXPECT_EQ(rig.glyphs(items, alpha_of(menu_colour::TEXT, 0.5f)), "Yard");
    EXPECT_EQ(rig.glyphs(items, alpha_of(menu_colour::TEXT, 0.25f)), "Roof");
    // The steps between the slots are uneven: 196.5 to 225.5 is 29 units and 225.5 to 255.5 is 30.
    // A single row height would not reproduce them.
    EXPECT_NEAR(baselines(items, menu_colour::TEXT)[0], 196.5f * LAYOUT_Y, 1e-3);
    EXPECT_NEAR(baselines(items, alpha_of(menu_colour::TEXT, 0.5f))[0], 225.5f * LAYOUT_Y, 1e-3);
    EXPECT_NEAR(baselines(items, alpha_of(menu_colour::TEXT, 0.25f))[0], 255.5f * LAYOUT_Y, 1e-3);
    // An item index past the list shows the last map, named by its id as the table lacks it.
    menu.map_cursor = 50;
    EXPECT_EQ(rig.glyphs(above_help(rig.draw(menu, &texts)), menu_colour::TEXT), "0x3000032");
}

// The newline in text 0x0100003C splits it into two lines, and the team's line follows them in the
// same colour. The word Team is the page's own fallback, since the kit sets no text for it; Blue
// is text 456.
TEST(MpPictureLists, TheBotCharacterShowsItsHelpLinesAndItsTeam) {
    test::kit::ExeKit kit;
    kit.text(0x0100003C, "Fast\nStrong").text(456, "Blue").text(0x010000AD, "Locked").text(0x010001F0, "Own");
    const TextTable texts = kit.text_table();
    const test::MpPageRig rig({0x3000107, 0x3000194});
    MenuState menu = test::mp_list_state(Page::MpBotChoose, 4, false);
    std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "FastStrongTeam:Blue");
    const std::vector<float> lines = baselines(items, menu_colour::HIGHLIGHT);
    // Two help lines and the team's line make three baselines, the third 56 units below the first.
    // The count has to hold before lines[2] may be read.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0], 344.0f * LAYOUT_Y, 1e-3);
    EXPECT_NEAR(lines[2], 400.0f * LAYOUT_Y, 1e-3);
    EXPECT_EQ(rig.items_of(items, 0x3000107)[0].colour.a, 0.9921875f);

    // Character 14 is locked: its notice, a faint portrait, and team 1's name.
    menu = test::mp_list_state(Page::MpBotChoose, 14, false);
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "LockedTeam:Blue");
    EXPECT_EQ(rig.items_of(items, 0x3000194)[0].colour.a, 0.375f);
    // Unlocking swaps the notice for the character's own text, 0x010001F0, and the team's line
    // stays.
    menu.all_unlocked = 1;
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "OwnTeam:Blue");
}

// The bot group is locked on the arena without bots; its title stands one unit higher.
TEST(MpPictureLists, TheOptionGroupsLockTheBotsOnTheArenaWithoutBots) {
    // Text 429 is the group's title and 0x01000020 its line; 0x010000AE is the notice that takes
    // the line's place when the group is locked.
    test::kit::ExeKit kit;
    kit.text(429, "Bots").text(0x01000020, "Add").text(0x010000AE, "None here").text(708, "Groups");
    const TextTable texts = kit.text_table();
    constexpr std::uint32_t TITLE_SHEET = 0x3000005;
    const test::MpPageRig rig({0x3000136, TITLE_SHEET});
    MenuState menu = test::mp_list_state(Page::MpOptions, 1, false);
    std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "Add");
    EXPECT_EQ(rig.items_of(items, 0x3000136)[0].colour.a, 0.9921875f);
    // The lock depends on the chosen map: nothing else in the state changes between the two
    // frames.
    menu.mp_setup.map = 0x0700004B;
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "Nonehere");
    EXPECT_EQ(rig.glyphs(items, GREY_HALF), "Bots");
    EXPECT_EQ(rig.items_of(items, 0x3000136)[0].colour.a, 0.375f);
    // The title: the same text on the scenario page stands one unit lower.
    const std::vector<DecodedItem> options_title = rig.items_of(items, TITLE_SHEET);
    // The scenario page takes its title from 707 and the options page from 708. Giving both the
    // same word makes the glyphs equal, so the first glyph's y can differ only by where the title
    // stands.
    kit.text(707, "Groups");
    const TextTable same = kit.text_table();
    MenuState scenario = test::mp_list_state(Page::MpScenario, 0, false);
    const std::vector<DecodedItem> scenario_title = rig.items_of(rig.draw(scenario, &same), TITLE_SHEET);
    ASSERT_FALSE(options_title.empty());
    ASSERT_FALSE(scenario_title.empty());
    // y grows downwards, so the smaller value is the higher title.
    EXPECT_LT(options_title[0].y, scenario_title[0].y);
}

// Entry 0 of the list is the preset, and the bots follow it: cursor 1 below reads bots[0]. The
// preset shows its picture and no highlighted line.
TEST(MpPictureLists, TheBotsListShowsThePresetPictureFirstAndEachBotsState) {
    test::kit::ExeKit kit;
    kit.text(661, "Bot").text(385, "Active").text(386, "Idle").text(0x0100001C, "Quick");
    const TextTable texts = kit.text_table();
    const test::MpPageRig rig({0x300013A, 0x300010A});
    MenuState menu = test::mp_list_state(Page::MpBots, 0, false);
    std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    EXPECT_FALSE(rig.items_of(items, 0x300013A).empty());
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "");

    menu.bots_cursor = 1;
    // set_bot leaves the bot enabled, which is why the line reads Active until enabled is cleared
    // below.
    test::set_bot(menu, 0, 0, {});
    items = above_help(rig.draw(menu, &texts));
    EXPECT_FALSE(rig.items_of(items, 0x300010A).empty());
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "Bot:Active");
    // A character number past the table shows no portrait.
    menu.mp_setup.bots[0].skin = 40;
    // The skin of 40 set above gives no picture, but the state line is still drawn. The setup page
    // treats a character choice of 40 differently and shows the last character.
    menu.mp_setup.bots[0].enabled = 0;
    items = above_help(rig.draw(menu, &texts));
    EXPECT_TRUE(rig.items_of(items, 0x300010A).empty());
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "Bot:Idle");
}

// The first panel is the one a player chooses in, and the others explain themselves: the second
// fills the %s of text 960 with its own number, 2, and the last two show text 1186, whose blanks
// and newline leave no glyphs.
TEST(MpJoinPage, TheChoosingPlayerIsNamedByTheCursorRowAndTheOtherPanelsExplain) {
    test::kit::ExeKit kit;
    kit.text(891, "Pick")
        .text(488, "Waiting")
        .text(960, "Join as %s")
        .text(1186, "Later \n ")
        .text(1520, "One")
        .text(1523, "Four");
    const TextTable texts = kit.text_table();
    const test::MpPageRig rig({0x3000199, 0x30001A0});
    MenuState menu = test::mp_join_state(1, 1, 5);
    std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    // The frame is drawn once per panel, whether or not a player has joined there.
    EXPECT_EQ(rig.items_of(items, 0x3000199).size(), 4u);
    EXPECT_EQ(rig.items_of(items, 0x30001A0).size(), 1u);
    EXPECT_EQ(rig.glyphs(items, menu_colour::HIGHLIGHT), "OneFour");
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "PickPlayer4Joinas2LaterLater");
    EXPECT_EQ(count_of(items, menu_colour::MARKER), 2u);

    // A profile's name for a choice of 2 and on.
    menu.profile_names = {"Ann", "Bo"};
    // Names count from choice 2, so choice 3 is the second name, Bo, and choice 2 would be Ann.
    // With no names set the page read Player4 above.
    menu.local_players[0].index = 3;
    EXPECT_EQ(rig.glyphs(above_help(rig.draw(menu, &texts)), menu_colour::TEXT), "PickBoJoinas2LaterLater");

    // Any other state: the slot's state text, no marks.
    menu = test::mp_join_state(0, 0, 0);
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(count_of(items, menu_colour::MARKER), 0u);
    // The state changes the first panel's text alone: Waiting replaces the pick and the name,
    // while the texts of the other three panels stay the same.
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "WaitingJoinas2LaterLater");
}

// The reachability lines come from the network side: drawn only while this
// machine listens, as valid UTF-8 (an invalid byte is no glyph of the font).
TEST(MpJoinPage, AListeningSessionShowsItsReachabilityLines) {
    const test::MpPageRig rig;
    MenuState menu = test::mp_join_state(5, 0, 0);
    auto net = std::make_unique<test::ScriptedMpNet>();
    net->advice = net::MpReach{true, "Open", std::string("AB12"), std::nullopt, "Fwd\xff"};
    // Taken before the pointer moves into the menu. Moving a unique_ptr hands over the same
    // object, so the reference stays valid while the menu keeps it, and the advice can be changed
    // between frames.
    test::ScriptedMpNet& scripted = *net;
    menu.mpnet = std::move(net);
    // The advice is already there, but the machine is not listening yet, so nothing may be drawn
    // from it.
    EXPECT_EQ(rig.glyphs(above_help(rig.draw(menu)), menu_colour::HALF), "");
    menu.hosting = 1;
    std::vector<DecodedItem> items = above_help(rig.draw(menu));
    EXPECT_EQ(rig.glyphs(items, menu_colour::HALF), "Fwd");
    // The text colour also holds the panels' own texts, so the lines are searched for and not
    // compared as a whole.
    EXPECT_NE(rig.glyphs(items, menu_colour::TEXT).find("OpenCode:AB12CtrlC"), std::string::npos);
    EXPECT_NEAR(baselines(items, menu_colour::HALF)[0], 414.5f * LAYOUT_Y, 1e-3);

    // Without a code the whole Code line goes, and an empty last string draws nothing in the half
    // colour. The next draw shows the new advice with no other call in between.
    scripted.advice = net::MpReach{true, "Shut", std::nullopt, std::nullopt, ""};
    items = above_help(rig.draw(menu));
    EXPECT_EQ(rig.glyphs(items, menu_colour::HALF), "");
    EXPECT_NE(rig.glyphs(items, menu_colour::TEXT).find("Shut"), std::string::npos);
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT).find("Code"), std::string::npos);
    // The machine is still hosting, but with no advice at all there is no line to draw.
    scripted.advice.reset();
    EXPECT_EQ(rig.glyphs(above_help(rig.draw(menu)), menu_colour::TEXT).find("Shut"), std::string::npos);
}

// mp_setup_state takes the page's state and the current choice. States 3, 2 and 4 let the first
// panel show a character, a team and the Aid value, each with its own picture.
TEST(MpSetupPage, TheFirstPanelShowsTheModesPictureAndChoice) {
    test::kit::ExeKit kit;
    kit.text(893, "Who").text(892, "Side").text(0x010001EF, "Last").text(455, "Red").text(456, "Blue").text(662, "Aid");
    const TextTable texts = kit.text_table();
    const test::MpPageRig rig({0x3000196, 0x30001A2, 0x30001A3, 0x30001A1});
    // A character choice past the table shows the last one's portrait.
    MenuState menu = test::mp_setup_state(3, 40);
    std::vector<DecodedItem> items = above_help(rig.draw(menu, &texts));
    const std::vector<DecodedItem> portrait = rig.items_of(items, 0x3000196);
    ASSERT_EQ(portrait.size(), 1u);
    EXPECT_NEAR(portrait[0].x, (50.0f + 67.0f) * LAYOUT_X, 1e-3);
    // The portrait is cut from row 32 of its picture. v0 is that row divided by the picture's
    // height, so with the kit's 16 rows it is 2, outside the usual range of 0 to 1, and
    // multiplying by 16 gives the row back.
    EXPECT_NEAR(portrait[0].v0 * 16.0f, 32.0f, 1e-3);  // the kit picture is 16 texels high
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "WhoLast");
    EXPECT_EQ(count_of(items, menu_colour::MARKER), 2u);

    // In a team game every joined panel shows its team; the first one chooses.
    menu = test::mp_setup_state(2, 1, 0x20000002);
    // The third player joins with team 1. Together with the first panel's choice of 1 this gives
    // Blue twice, and the last baseline read below is that of the third panel.
    menu.local_players[2].joined = 1;
    menu.local_players[2].team = 1;
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.items_of(items, 0x30001A2).size(), 1u);
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "SideBlueBlue");
    EXPECT_NEAR(baselines(items, menu_colour::TEXT).back(), (253.0f + 71.0f) * LAYOUT_Y, 1e-3);
    // The picture follows page_value: choice 1 shows 0x30001A2 and choice 0 shows 0x30001A3.
    menu.mp_setup.page_value = 0;
    EXPECT_EQ(rig.items_of(above_help(rig.draw(menu, &texts)), 0x30001A3).size(), 1u);

    menu = test::mp_setup_state(4, 4);
    items = above_help(rig.draw(menu, &texts));
    EXPECT_EQ(rig.items_of(items, 0x30001A1).size(), 1u);
    // The choice is 4 but the panel reads 25, so the stored number is not the one shown.
    EXPECT_EQ(rig.glyphs(items, menu_colour::TEXT), "Aid25");

    // No one joined: the frames and captions only.
    menu.local_players[0].joined = 0;
    items = above_help(rig.draw(menu, &texts));
    // The page is still in state 4, yet with nobody joined the first panel has neither its picture
    // nor its marks.
    EXPECT_TRUE(rig.items_of(items, 0x30001A1).empty());
    EXPECT_EQ(count_of(items, menu_colour::MARKER), 0u);
}

}  // namespace pages_mp_setup_test
}  // namespace gw::ui

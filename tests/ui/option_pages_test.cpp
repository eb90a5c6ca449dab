// The option pages: stepping values, keeping and taking them back, the
// audio-and-picture page's action rows and the screen adjustment.
#include "ui/option_pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "support/ui/menu_kit.hpp"
#include "ui/menu_input.hpp"

namespace gw::ui {
namespace option_pages_test {

constexpr SoundCue DOWN{472, 3};
constexpr SoundCue UP{473, 4};
constexpr SoundCue ACCEPT{474, 0};

// The profile menu with the default options, idle.
MenuState on_cn_menu(std::uint64_t row) {
    MenuState m = test::MenuKit().page(Page::CnMenu).build();
    m.fade = 0;
    m.options = OptionSettings::defaults();
    m.cursor = row;
    return m;
}

// An option page opened from the profile menu's row, so it holds its snapshot.
MenuState opened(std::uint64_t row) {
    MenuState m = on_cn_menu(row);
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    m.sound_cues.clear();
    return m;
}

void press(MenuState& m, std::initializer_list<MenuAction> actions) {
    for (MenuAction a : actions) menu_input(m, a);
}

TEST(OptionStep, ValuesAndCues) {
    const OptionRow& music = AV_OPTION_ROWS[0];
    const OptionRow& sound_mode = AV_OPTION_ROWS[4];
    const OptionRow& handicap = MP_OPTION_ROWS[1];
    const OptionRow& player = MP_OPTION_ROWS[0];
    struct Case {
        const char* name;
        const OptionRow* row;
        std::optional<std::int32_t> before;
        int direction;
        std::int32_t after;
        std::vector<SoundCue> cues;
    };
    const Case cases[] = {
        {"a percentage reaches 100", &music, 95, +1, 100, {UP}},
        {"and stays there without a cue", &music, 100, +1, 100, {}},
        {"a percentage stops at 0", &music, 5, -1, 0, {DOWN}},
        {"a missing option reads as 0", &music, std::nullopt, +1, 10, {UP}},
        {"a choice steps to the next allowed value", &sound_mode, 1, +1, 4, {UP}},
        {"and wraps at the end", &sound_mode, 4, +1, 0, {UP}},
        {"and at the start", &sound_mode, 0, -1, 4, {DOWN}},
        {"a value not in the list counts as the first", &sound_mode, 3, -1, 4, {DOWN}},
        {"the handicap wraps to its lowest", &handicap, 100, +1, -75, {UP}},
        {"the player switch", &player, 1, +1, 0, {UP}},
    };
    for (const Case& c : cases) {
        MenuState m = test::MenuKit().build();
        m.options = {};
        if (c.before) m.options.set(c.row->option_id, *c.before);
        option_step(m, *c.row, c.direction);
        EXPECT_EQ(m.options.get(c.row->option_id), c.after) << c.name;
        EXPECT_EQ(m.sound_cues, c.cues) << c.name;
    }
    // The multiplayer setup's copies follow their options.
    MenuState m = test::MenuKit().build();
    m.options = {};
    m.options.set(handicap.option_id, 0);
    option_step(m, handicap, +1);
    option_step(m, player, +1);
    EXPECT_EQ(m.handicap, 25);
    EXPECT_EQ(m.mp_player_flag, 1u);  // a missing value reads as 0: the next one is 1
    // An action row has no value to step.
    option_step(m, AV_OPTION_ROWS[6], +1);
    EXPECT_FALSE(m.options.get(AV_OPTION_ROWS[6].option_id));
}

TEST(OptionPages, KeepAndRevertGoBackToTheirRow) {
    struct Case {
        std::uint64_t cn_row;
        Page page;
        MenuAction step;
    };
    const Case cases[] = {
        {1, Page::CnControls, MenuAction::Right},
        {3, Page::CnAdvanced, MenuAction::Right},
        {4, Page::CnMp, MenuAction::Left},
        {5, Page::CnAv, MenuAction::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(page_name(c.page));
        // Keep: the change stays, the snapshot goes, the file is due.
        MenuState kept = opened(c.cn_row);
        ASSERT_EQ(kept.page, c.page);
        const OptionSettings before = kept.options;
        press(kept, {c.step, MenuAction::Accept});
        EXPECT_EQ(kept.page, Page::CnMenu);
        EXPECT_EQ(kept.cursor, c.cn_row);
        EXPECT_NE(kept.options, before);
        EXPECT_FALSE(kept.options_undo);
        EXPECT_TRUE(kept.options_dirty);
        // Revert: the snapshot comes back; the controls page leaves the flag alone.
        MenuState reverted = opened(c.cn_row);
        press(reverted, {c.step, MenuAction::Back});
        EXPECT_EQ(reverted.page, Page::CnMenu);
        EXPECT_EQ(reverted.cursor, c.cn_row);
        EXPECT_EQ(reverted.options, before);
        EXPECT_FALSE(reverted.options_undo);
        EXPECT_EQ(reverted.options_dirty, c.page != Page::CnControls);
    }
}

TEST(OptionPages, RowsMoveWithinThePage) {
    MenuState m = opened(1);  // CnControls: two rows, Accept on the second steps it
    EXPECT_FALSE(menu_input(m, MenuAction::Up));
    EXPECT_TRUE(menu_input(m, MenuAction::Down));
    EXPECT_FALSE(menu_input(m, MenuAction::Down));
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.page, Page::CnControls);
    EXPECT_EQ(m.options.get(INVERT_LOOK_OPTION), 1);
    EXPECT_FALSE(menu_input(m, MenuAction::ButtonY));

    MenuState av = opened(5);
    av.cursor = 9;
    EXPECT_FALSE(menu_input(av, MenuAction::Down));
    // The last row's action does nothing.
    const OptionSettings before = av.options;
    EXPECT_FALSE(menu_input(av, MenuAction::Accept));
    EXPECT_EQ(av.page, Page::CnAv);
    EXPECT_EQ(av.options, before);
    EXPECT_FALSE(menu_input(av, MenuAction::ButtonX));
}

TEST(OptionPages, AudioAndPictureActionRows) {
    // Defaults: the music comes back at 70, not the file's 80; the picture centred.
    MenuState d = opened(5);
    d.options.set(MUSIC_VOLUME_OPTION, 20);
    d.options.set(0x10000198, 4);
    d.screen_offset = {36, -8};
    d.cursor = 7;
    EXPECT_TRUE(menu_input(d, MenuAction::Accept));
    EXPECT_EQ(d.page, Page::CnAv);
    EXPECT_EQ(d.options.get(MUSIC_VOLUME_OPTION), 70);
    EXPECT_EQ(d.options.get(0x10000198), 1);
    EXPECT_EQ(d.screen_offset, (std::array<std::int32_t, 2>{0, 0}));

    // The credits, coming back to this page with the music's volume.
    MenuState c = opened(5);
    c.options.set(MUSIC_VOLUME_OPTION, 40);
    c.cursor = 8;
    EXPECT_TRUE(menu_input(c, MenuAction::Accept));
    EXPECT_EQ(c.page, Page::Credits);
    EXPECT_EQ(c.credits_return_page, Page::CnAv);
    EXPECT_EQ(c.credits_next, 0x40000031u);
    EXPECT_EQ(c.credits_return_value, 40u);
    EXPECT_EQ(c.music_started, 0u);
    EXPECT_FALSE(open_credits_from_options(c, 0x40000031, 1, 0));  // already rolling
}

TEST(ScreenAdjust, MovesClampAndCueEvenAtTheLimit) {
    MenuState m = opened(5);
    m.cursor = 6;
    ASSERT_TRUE(menu_input(m, MenuAction::Accept));
    ASSERT_EQ(m.page, Page::ScreenAdjust);
    m.sound_cues.clear();
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(menu_input(m, MenuAction::Right));
    EXPECT_EQ(m.screen_offset[0], 432);  // 36 steps of 12, then no further
    EXPECT_EQ(std::ranges::count(m.sound_cues, UP), 40);
    EXPECT_EQ(m.adjust_held, (std::array<std::uint16_t, 2>{128, 0}));
    EXPECT_EQ(m.adjust_hold, 6u);
    press(m, {MenuAction::Up, MenuAction::Up});
    EXPECT_EQ(m.screen_offset[1], -8);
    EXPECT_EQ(m.adjust_held[1], 64u);

    // A move on one axis brings the other one back within its limits.
    MenuState far = test::MenuKit().build();
    far.screen_offset = {500, -60};
    adjust_screen(far, 1, +1);
    EXPECT_EQ(far.screen_offset, (std::array<std::int32_t, 2>{432, -48}));
}

// Accepting the adjustment commits it: a later Back on the page keeps the
// accepted offset and only takes back the options. Back on the adjustment
// itself restores the offset it was entered with.
TEST(ScreenAdjust, AcceptCommitsTheOffsetAndBackRestoresTheEntryOne) {
    MenuState m = opened(5);
    m.screen_offset = {12, 0};
    m.cursor = 6;
    ASSERT_TRUE(menu_input(m, MenuAction::Accept));
    press(m, {MenuAction::Right, MenuAction::Right});
    m.sound_cues.clear();
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.sound_cues, std::vector<SoundCue>{ACCEPT});  // the accept cue, though the page has no rows
    EXPECT_EQ(m.page, Page::CnAv);
    EXPECT_EQ(m.cursor, 6u);
    EXPECT_EQ(m.adjust_held, (std::array<std::uint16_t, 2>{0, 0}));
    m.cursor = 0;
    press(m, {MenuAction::Right, MenuAction::Back});
    EXPECT_EQ(m.page, Page::CnMenu);
    EXPECT_EQ(m.screen_offset, (std::array<std::int32_t, 2>{36, 0}));
    EXPECT_EQ(m.options.get(MUSIC_VOLUME_OPTION), 80);

    MenuState b = opened(5);
    b.screen_offset = {12, 4};
    b.cursor = 6;
    ASSERT_TRUE(menu_input(b, MenuAction::Accept));
    press(b, {MenuAction::Left, MenuAction::Down, MenuAction::Back});
    EXPECT_EQ(b.page, Page::CnAv);
    EXPECT_EQ(b.screen_offset, (std::array<std::int32_t, 2>{12, 4}));
    EXPECT_EQ(b.screen_offset_undo, (std::array<std::int32_t, 2>{12, 4}));
    EXPECT_EQ(b.adjust_held, (std::array<std::uint16_t, 2>{64, 128}));  // the held flags stay
}

}  // namespace option_pages_test
}  // namespace gw::ui

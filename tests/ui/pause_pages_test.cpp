// The pause page and the pages after a mission.
#include "ui/pause_pages.hpp"

#include <gtest/gtest.h>

#include "support/memory_folder.hpp"
#include "support/ui/menu_kit.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_tick.hpp"

namespace gw::ui {
namespace pause_pages_test {

constexpr std::uint32_t MISSION_LEVEL = 0x07000009;

// A pause over MISSION_LEVEL with the box choice on 1, which is NO. Tests that want YES set the
// choice to 0 themselves.
MenuState paused() {
    MenuState m = test::MenuKit().page(Page::Pause).level(MISSION_LEVEL).flow({4}).build();
    m.fade = 0;
    m.box_choice = 1;
    return m;
}

TEST(PausePage, TheYesNoBoxes) {
    MenuState m = paused();
    // Row 1 is restart: Accept only opens its box, and the choice stays on NO.
    m.cursor = 1;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.restart_box, 1);
    EXPECT_EQ(m.box_choice, 1u);
    EXPECT_TRUE(menu_input(m, MenuAction::Up));
    EXPECT_TRUE(menu_input(m, MenuAction::Up));
    EXPECT_EQ(m.box_choice, 1u);  // twice: back where it was
    // Moves the choice to YES, so that the check after Back shows that closing a box puts it on NO
    // again.
    EXPECT_TRUE(menu_input(m, MenuAction::Down));
    EXPECT_TRUE(menu_input(m, MenuAction::Back));
    EXPECT_EQ(m.restart_box, 0);
    EXPECT_EQ(m.box_choice, 1u);
    EXPECT_FALSE(m.close_pause);

    // NO only closes the box.
    m.quit_box = 1;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.quit_box, 0);
    // NO must leave no trace: neither a level load nor a music request may be queued.
    EXPECT_EQ(m.load_pending, 0u);
    EXPECT_TRUE(m.music_requests.empty());

    // YES on quit: the front-end level and the mission list.
    m.quit_box = 1;
    m.box_choice = 0;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    // The choice returns to NO after a YES as well, so the next box does not open on YES.
    EXPECT_EQ(m.box_choice, 1u);
    EXPECT_EQ(m.load_pending, 1u);
    EXPECT_EQ(m.load_level, FRONT_END_LEVEL);
    EXPECT_EQ(m.page, Page::MissionSelect);
    EXPECT_EQ(m.cursor, highest_available_mission(m));
    EXPECT_EQ(m.music_requests.back(), (MusicRequest{MUSIC_BOX_CONFIRMED}));

    // YES on restart: the chosen mission's level, and the pause leaves.
    MenuState r = paused();
    r.mission = 5;
    r.restart_box = 1;
    r.box_choice = 0;
    EXPECT_TRUE(menu_input(r, MenuAction::Accept));
    // The level comes from the table entry of `mission`, which is set to 5 above.
    EXPECT_EQ(r.load_level, MISSION_LEVELS[5]);
    EXPECT_EQ(r.close_pause, 1);
}

TEST(PausePage, ViewsListAndDetail) {
    MenuState m = paused();
    // View 1 with an empty list: the rows move, and Accept has nothing to open.
    EXPECT_TRUE(menu_input(m, MenuAction::ButtonY));
    EXPECT_EQ(m.pause_tab, 1u);
    EXPECT_EQ(m.pause_scroll, 0u);
    EXPECT_TRUE(menu_input(m, MenuAction::Up));
    // Row 2 is the last row, so Up from the first row wraps round. With an empty list, view 1
    // leaves Up and Down to the rows.
    EXPECT_EQ(m.cursor, 2u);
    EXPECT_FALSE(menu_input(m, MenuAction::Accept));
    EXPECT_TRUE(menu_input(m, MenuAction::ButtonY));
    EXPECT_EQ(m.pause_tab, 2u);  // from view 1 straight to view 2

    // The middle entry has -1 as its detail text, to reach the fallback below.
    m.pause_list = {{0, 801, 0}, {0, -1, 0}, {0, 803, 0}};
    EXPECT_TRUE(menu_input(m, MenuAction::Left));
    EXPECT_EQ(m.pause_tab, 1u);
    // Three entries put the scroll on index 2, however the view is entered; the view opens on the
    // newest end of the list, not on its top.
    EXPECT_EQ(m.pause_scroll, 2u);  // on the last entry
    EXPECT_TRUE(menu_input(m, MenuAction::Down));
    // Down on the last entry is still answered with true, but the list does not wrap.
    EXPECT_EQ(m.pause_scroll, 2u);
    EXPECT_TRUE(menu_input(m, MenuAction::Up));
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.pause_detail, 1u);
    EXPECT_EQ(m.pause_detail_text, 797u);  // -1 is the general text
    // Emptied so that the comparison below sees the cues of the next two presses alone.
    m.sound_cues.clear();
    EXPECT_FALSE(menu_input(m, MenuAction::Up));
    EXPECT_FALSE(menu_input(m, MenuAction::Down));
    // While the detail is open, Up and Down report no change yet still queue a cue each.
    EXPECT_EQ(m.sound_cues, (std::vector<SoundCue>{{472, 3}, {473, 4}}));
    EXPECT_TRUE(menu_input(m, MenuAction::Back));
    EXPECT_EQ(m.pause_detail, 0u);
    EXPECT_EQ(m.sound_mask, 11);
    // Left from view 0 wraps to view 3; Resume sets the pause to close.
    m.pause_tab = 0;
    EXPECT_TRUE(menu_input(m, MenuAction::Left));
    EXPECT_EQ(m.pause_tab, 3u);
    m.cursor = 0;
    // Row 0 resumes from view 3 as well, not just from the first view.
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.close_pause, 1);
}

TEST(FailedResults, RetryUsesTheLevelJustPlayed) {
    MenuState m = test::MenuKit().page(Page::Results).failed(true).level(0x07000011).flow({4}).build();
    m.fade = 0;
    // With this flag set, retry loads `results_level`. The current level is a different one, so
    // the test can tell which of the two was used.
    m.results_level_set = 1;
    m.results_level = MISSION_LEVEL;
    m.cursor = 0;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.load_level, MISSION_LEVEL);
    EXPECT_EQ(m.close_pause, 1);
    EXPECT_EQ(m.retry_requested, 1);

    MenuState q = test::MenuKit().page(Page::Results).failed(true).level(MISSION_LEVEL).flow({4}).build();
    q.fade = 0;
    EXPECT_TRUE(menu_input(q, MenuAction::Back));
    // The first Back does not leave the page; it moves the cursor to row 1, and the Accept after
    // it goes to the mission list.
    EXPECT_EQ(q.cursor, 1u);
    EXPECT_TRUE(menu_input(q, MenuAction::Accept));
    EXPECT_EQ(q.load_level, FRONT_END_LEVEL);
    EXPECT_EQ(q.page, Page::MissionSelect);
}

// The completed results ask to save the listed profile; Accept saves (in
// the tick) and moves on, Back moves on without saving.
TEST(CompletedResults, TheSaveQuestion) {
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save);
        MenuState m = test::MenuKit().folder({}).page(Page::Results).failed(false).flow({4}).build();
        m.fade = 0;
        // A reference into the folder that `m` owns, valid only while `m` keeps it. The cast is
        // unchecked and relies on the kit having been given a memory folder.
        auto& folder = static_cast<test::MemoryFolder&>(*m.profile_folder);
        // The profile is listed and loaded but has no file yet, so a file found later can only
        // come from this save.
        m.profile_names = {"al"};
        m.loaded_name = "al";
        m.profile = script::Profile::make("al");
        m.results_status = 1;
        m.to_bonus = 1;
        EXPECT_TRUE(menu_input(m, MenuAction::Accept));
        // The first Accept only asks; the page stays until the question is answered.
        EXPECT_EQ(m.results_save_box, 1);
        EXPECT_FALSE(menu_input(m, MenuAction::ButtonX));  // refused under the question
        EXPECT_TRUE(menu_input(m, save ? MenuAction::Accept : MenuAction::Back));
        EXPECT_EQ(m.results_save_box, 0);
        // The answer only queues the work. The file is written, or the page changed, by this tick,
        // so the checks must come after it.
        menu_tick(m);
        EXPECT_EQ(folder.files.contains("al.profile"), save);
        EXPECT_EQ(m.page, Page::GwBonus);
        // The bonus page goes on to the mission list.
        EXPECT_TRUE(menu_input(m, MenuAction::Accept));
        EXPECT_EQ(m.page, Page::MissionSelect);
    }
}

TEST(CompletedResults, StatsAndBackAgain) {
    MenuState m = test::MenuKit().page(Page::Results).failed(false).flow({4}).build();
    m.fade = 0;
    EXPECT_FALSE(menu_input(m, MenuAction::Up));
    EXPECT_TRUE(menu_input(m, MenuAction::ButtonX));
    EXPECT_EQ(m.page, Page::Stats);
    EXPECT_EQ(m.flow.screen_id, 0x40000037u);
    EXPECT_TRUE(menu_input(m, MenuAction::Back));
    EXPECT_EQ(m.page, Page::Results);
    // Sets the page directly, without a step that would record where it came from, so Back finds
    // nothing to return to.
    m.page = Page::Stats;
    EXPECT_TRUE(menu_input(m, MenuAction::Back));  // an empty history changes nothing
    EXPECT_EQ(m.page, Page::Stats);
}

TEST(WinGame, StartsTheCreditsOnce) {
    MenuState m = test::MenuKit().page(Page::WinGame).flow({4}).build();
    m.fade = 0;
    m.win_game_pending = 1;
    m.end_value = 77;
    m.to_win_game = 1;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.page, Page::Credits);
    EXPECT_EQ(m.credits_return_value, 77u);
    EXPECT_EQ(m.credits_bonus, 1);
    m.page = Page::WinGame;
    // The first Accept used up the pending credits, so going back to the page does not start them,
    // or pay their bonus, again.
    EXPECT_FALSE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.page, Page::WinGame);
}

TEST(CheatMedal, EntriesChooseAMedal) {
    struct Case {
        std::uint32_t entry;
        std::uint32_t choice;
        std::uint8_t result;
    };
    // Entry 1 gives the special choice 999, and entries 2 and 5 give the entry less one, 1 and 4.
    // Entry 0 ends with result 99 and no choice, while entry 7 changes neither value.
    const Case cases[] = {{1, 999, 100}, {2, 1, 100}, {5, 4, 100}, {0, 0, 99}, {7, 0, 0}};
    for (const Case& c : cases) {
        MenuState m = test::MenuKit().page(Page::CheatMedal).flow({4}).build();
        m.fade = 0;
        m.cheat_medals = {c.entry, 3};
        EXPECT_TRUE(menu_input(m, MenuAction::Accept)) << c.entry;
        EXPECT_EQ(m.cheat_medal_choice, c.choice) << c.entry;
        EXPECT_EQ(m.cheat_medal_result, c.result) << c.entry;
    }
    MenuState m = test::MenuKit().page(Page::CheatMedal).flow({4}).build();
    m.cheat_medals = {1};
    // Index 3 in a list of one entry must not be read; it gives the same result, 99, as an entry
    // of 0.
    m.cheat_medal_index = 3;  // past the list
    cheat_medal_accept(m);
    EXPECT_EQ(m.cheat_medal_result, 99);
    m.cheat_medal_index = 0;
    m.fade = 0;
    // With a single entry there is nowhere to move, so the press is refused.
    EXPECT_FALSE(menu_input(m, MenuAction::Down));
}

}  // namespace pause_pages_test
}  // namespace gw::ui

// The page switches: the one switch with its masks and entry work, the music
// started on page entry and stopped again, following the game's screen id,
// opening the pause page and coming back from the movies.
#include "ui/page_switch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_folder.hpp"
#include "support/ui/menu_kit.hpp"

namespace gw::ui {
namespace {

constexpr std::string_view NO_REQUESTS = "stops; cues; music";
constexpr std::string_view MUSIC_START = "stops 471 1136; cues 471/255 1136/255; music 0:0 1:471";

TEST(GoTo, MaskHoverAndEntryWorkByPage) {
    const struct {
        Page page;
        std::uint8_t mask;
        std::string_view requests;
    } rows[] = {
        {Page::Start, 1, MUSIC_START},      {Page::Main, 1, MUSIC_START},
        {Page::MissionSelect, 11, MUSIC_START}, {Page::Results, 7, MUSIC_START},
        {Page::MpDebriefing, 3, MUSIC_START}, {Page::Codename, 11, NO_REQUESTS},
        {Page::Pause, 11, NO_REQUESTS},     {Page::Weapons, 8, NO_REQUESTS},
        {Page::Stats, 8, NO_REQUESTS},      {Page::GwBonus, 7, NO_REQUESTS},
        {Page::CnControls, 13, NO_REQUESTS}, {Page::MpOnlineLobby, 9, NO_REQUESTS},
    };
    for (const auto& r : rows) {
        MenuState m = test::MenuKit().page(Page::Dossier).music(false).build();
        m.hover = 3;
        m.page_changed = 0;
        m.go_to(r.page);
        EXPECT_EQ(m.page, r.page) << page_name(r.page);
        EXPECT_EQ(m.sound_mask, r.mask) << page_name(r.page);
        EXPECT_EQ(m.page_changed, 1) << page_name(r.page);
        EXPECT_FALSE(m.hover) << page_name(r.page);
        EXPECT_EQ(test::menu_requests_text(m), r.requests) << page_name(r.page);
    }
}

TEST(GoTo, ProfileListCursorOnTheChosenName) {
    const struct {
        std::string chosen;
        std::uint64_t cursor;
    } rows[] = {{"bea", 3}, {"", 0}, {"zed", 0}, {"Bea", 0}};
    for (Page page : {Page::Codename, Page::CnSelect}) {
        for (const auto& r : rows) {
            MenuState m = test::MenuKit().profiles({"al", "bea"}, r.chosen).build();
            m.cursor = 9;
            m.go_to(page);
            EXPECT_EQ(m.cursor, r.cursor) << r.chosen;
        }
    }
}

TEST(GoTo, EntryWorkClearsThePagesOwnFields) {
    MenuState m = test::MenuKit().build();
    m.adjust_held = {64, 64};
    m.adjust_hold = 6;
    m.go_to(Page::ScreenAdjust);
    EXPECT_EQ(m.adjust_held, (std::array<std::uint16_t, 2>{}));
    EXPECT_EQ(m.adjust_hold, 0);
    m.paris_shown = 1;
    m.paris_shown_ticks = 40;
    m.go_to(Page::ParisEnum);
    EXPECT_EQ(m.paris_shown, 0);
    EXPECT_EQ(m.paris_shown_ticks, 0u);
    m.cheat_medals = {1, 2};
    m.cheat_medal_index = 1;
    m.go_to(Page::CheatMedal);
    EXPECT_TRUE(m.cheat_medals.empty());
    EXPECT_EQ(m.cheat_medal_index, 0u);
    m.music_started = 1;
    m.go_to(Page::Credits);
    EXPECT_EQ(m.music_started, 0);
}

TEST(MenuPageEnter, QueuesOnceUntilTheMusicEnds) {
    MenuState m = test::MenuKit().music(false).build();
    menu_page_enter(m);
    menu_page_enter(m);
    EXPECT_EQ(test::menu_requests_text(m), MUSIC_START);
    m = test::MenuKit().music(false).build();
    menu_page_enter(m);
    menu_music_end(m);
    EXPECT_EQ(m.music_started, 0);
    EXPECT_EQ(m.front_end_music, 0);
    menu_page_enter(m);
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136 471 1136 471 1136; cues 471/255 1136/255 471/255 1136/255; "
                                           "music 0:0 1:471 0:0 0:0 1:471");
}

TEST(MenuPageEnter, TheSecondSoundAndAStopOfTheMusicPlaying) {
    MenuState m = test::MenuKit().music(false, FRONT_END_SOUND_ALT_CHOICE).build();
    m.front_end_music = 1;
    menu_page_enter(m);
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136; cues 471/255 1136/255; music 0:0 0:0 1:1136");
    m = test::MenuKit().music(false, 12).build();
    menu_music_end(m);
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136; cues; music");
}

TEST(MenuFollowRequest, FollowsKnownScreensOnly) {
    MenuState m = test::MenuKit().page(Page::Main).screen(0x40000034).build();
    m.history = {{Page::Start, 0}};
    EXPECT_FALSE(menu_follow_request(m));
    EXPECT_EQ(m.page, Page::Main);
    m.flow.screen_id = page_screen(Page::Main);
    EXPECT_FALSE(menu_follow_request(m));
    EXPECT_EQ(m.history.size(), 1u);

    m.flow.screen_id = page_screen(Page::MissionSelect);
    m.input_blocked = 1;
    EXPECT_TRUE(menu_follow_request(m));
    EXPECT_EQ(m.page, Page::MissionSelect);
    EXPECT_TRUE(m.history.empty());
    EXPECT_EQ(m.input_blocked, 0);
    EXPECT_EQ(m.cursor, 1u);  // missions 0 and 1 unlocked

    m.cursor = 5;
    m.flow.screen_id = page_screen(Page::Options);
    EXPECT_TRUE(menu_follow_request(m));
    EXPECT_EQ(m.page, Page::Options);
    EXPECT_EQ(m.cursor, 0u);
}

TEST(MenuPauseOpen, OpensOverALevelOnly) {
    for (std::uint32_t level : {0u, FRONT_END_LEVEL}) {
        const MenuState before = test::MenuKit().page(Page::Main).level(level).build();
        MenuState m = test::MenuKit().page(Page::Main).level(level).build();
        EXPECT_FALSE(menu_pause_open(m));
        EXPECT_EQ(m.page, before.page);
        EXPECT_EQ(m.sound_mask, before.sound_mask);
    }
    MenuState m = test::MenuKit().page(Page::Main).level(0x07000004).build();
    m.cursor = 2;
    m.pause_tab = 1;
    m.quit_box = 1;
    m.hover = 1;
    EXPECT_TRUE(menu_pause_open(m));
    EXPECT_EQ(m.page, Page::Pause);
    EXPECT_EQ(m.sound_mask, 11);
    EXPECT_EQ(m.cursor, 0u);
    EXPECT_EQ(m.pause_tab, 0u);
    EXPECT_EQ(m.quit_box, 0);
    EXPECT_EQ(m.box_choice, 1u);
    EXPECT_EQ(m.music_started, 0);
    EXPECT_EQ(m.front_end_music, 0);
    EXPECT_FALSE(m.hover);
    EXPECT_FALSE(menu_pause_open(m));  // already on it
}

TEST(MenuRestorePage, AttractMovieAndStorySkip) {
    MenuState m = test::MenuKit().page(Page::Intro).music(true).build();
    m.movie_page2 = 1;
    m.attract_movie = 0x07000001;
    m.saved_page = Page::Main;
    m.idle_ticks = 2700;
    EXPECT_TRUE(menu_restore_page(m));
    EXPECT_EQ(m.page, Page::Main);
    EXPECT_EQ(m.attract_movie, 0u);
    EXPECT_EQ(m.idle_ticks, 0u);
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136; cues 471/255 1136/255; music 0:0 0:0 1:471");

    const struct {
        std::uint32_t ticks;
        std::uint8_t skippable;
        bool skipped;
    } rows[] = {{179, 1, false}, {180, 1, true}, {400, 0, false}};
    for (const auto& r : rows) {
        MenuState s = test::MenuKit().build();
        s.movie_page = 1;
        s.story_movie = 1;
        s.story_skippable = r.skippable;
        s.story_ticks = r.ticks;
        s.story_timer = 30;
        EXPECT_EQ(menu_restore_page(s), r.skipped) << r.ticks;
        EXPECT_EQ(s.story_movie, r.skipped ? 0 : 1) << r.ticks;
        EXPECT_EQ(s.story_timer, r.skipped ? 0u : 30u) << r.ticks;
    }
}

TEST(MenuMissionEnd, FailedShowsResultsAtOnce) {
    MenuState m = test::MenuKit().page(Page::Main).level(0x07000016).music(false).build();
    m.cursor = 4;
    const std::array<std::uint32_t, 9> result{1, 2, 3, 4, 5, 6, 7, 8, 9};
    menu_mission_end(m, true, result);
    EXPECT_EQ(m.page, Page::Results);
    EXPECT_EQ(m.sound_mask, 7);
    EXPECT_EQ(menu_row_count(m), 2u);
    EXPECT_EQ(m.mission_result, result);
    EXPECT_EQ(m.results_level_set, 1u);
    EXPECT_EQ(m.results_level, 0x07000016u);
    EXPECT_EQ(m.cursor, 0u);
    EXPECT_EQ(m.load_pending, 0u);
    EXPECT_EQ(test::menu_requests_text(m), MUSIC_START);
}

TEST(MenuMissionEnd, FinishedAsksForTheLevelBehindTheResults) {
    const struct {
        std::uint32_t played;
        std::uint8_t fade_pending;
        std::uint32_t shown;
        std::vector<std::uint8_t> states;
    } rows[] = {
        {0x07000004, 0, 0x07300004, {2, 3, 8}}, {0x07000016, 0, 0x07300017, {2, 3, 8}},
        {0x0710001B, 0, 0x0730001B, {2, 3, 8}}, {0x07000005, 0, FRONT_END_LEVEL, {2, 3, 8}},
        {0x07000030, 0, FRONT_END_LEVEL, {2, 3, 8}}, {0x09000001, 0, FRONT_END_LEVEL, {2, 3, 8}},
        {0x07000008, 1, 0x07300008, {2, 3}},  // a fade already runs: no second one
    };
    for (const auto& r : rows) {
        MenuState m = test::MenuKit().page(Page::Pause).level(r.played).flow({2}).build();
        m.flow.fade_pending = r.fade_pending;
        m.page_changed = 1;
        menu_mission_end(m, false, {});
        EXPECT_EQ(m.page, Page::Pause) << std::hex << r.played;
        EXPECT_EQ(m.page_changed, 0) << std::hex << r.played;
        EXPECT_EQ(m.flow.screen_id, 0x40000036u) << std::hex << r.played;
        EXPECT_EQ(m.input_blocked, 1) << std::hex << r.played;
        EXPECT_EQ(m.load_pending, 1u) << std::hex << r.played;
        EXPECT_EQ(m.load_level, r.shown) << std::hex << r.played;
        EXPECT_EQ(m.flow.level, r.shown) << std::hex << r.played;
        EXPECT_EQ(m.flow.states, r.states) << std::hex << r.played;
        EXPECT_EQ(m.flow.fade_length, r.fade_pending ? 0u : 60u) << std::hex << r.played;
        EXPECT_EQ(m.results_failed, 0) << std::hex << r.played;
    }
}

std::shared_ptr<test::MemoryFolder> profile_files(std::initializer_list<const char*> names) {
    auto folder = std::make_shared<test::MemoryFolder>();
    for (const char* n : names) folder->files[n] = {};
    return folder;
}

TEST(MenuSetSettingsFolder, ListsSafeNamesAndDropsTheOldOnes) {
    MenuState m = test::MenuKit().build();
    m.profile_names = {"old"};
    m.profile_folder = profile_files({"bea.profile", "../x.profile", "al.profile", "notes.txt"});
    menu_set_settings_folder(m, SettingsFolder{"/cfg/profiles", 1});
    EXPECT_EQ(m.profile_names, (std::vector<std::string>{"al", "bea"}));
    ASSERT_TRUE(m.settings_folder);
    EXPECT_EQ(m.settings_folder->path, "/cfg/profiles");
    menu_set_settings_folder(m, std::nullopt);
    EXPECT_TRUE(m.profile_names.empty());
    EXPECT_FALSE(m.settings_folder);
}

TEST(ProfileSnapshot, ComesBackWholeIntoAFreshState) {
    MenuState m = test::MenuKit().build();
    m.profile_folder = profile_files({"al.profile"});
    menu_set_settings_folder(m, SettingsFolder{"/cfg/profiles", 0});
    m.loaded_name = "al";
    m.profile = script::Profile::make("al");
    m.guest_progress.emplace();
    const ProfileSnapshot kept = m.export_profile();

    MenuState fresh = MenuState::reset(false);
    fresh.import_profile(kept);
    EXPECT_EQ(fresh.settings_folder, m.settings_folder);
    EXPECT_EQ(fresh.profile_names, (std::vector<std::string>{"al"}));
    EXPECT_EQ(fresh.loaded_name, m.loaded_name);
    EXPECT_EQ(fresh.profile, m.profile);
    EXPECT_EQ(fresh.guest_progress.has_value(), true);
    EXPECT_EQ(fresh.profile_folder, m.profile_folder);
}

}  // namespace
}  // namespace gw::ui

// The page switches: the one switch with its masks and entry work, the music
// started on page entry and stopped again, following the game's screen id,
// opening the pause page and coming back from the movies.
#include "ui/page_switch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/mp/mp_hud.hpp"
#include "support/memory_folder.hpp"
#include "support/ui/menu_kit.hpp"

namespace gw::ui {
namespace page_switch_test {

// The text lists the queued requests in three groups. A group without requests prints just its
// name, so this is what a page change that leaves the sound alone gives.
constexpr std::string_view NO_REQUESTS = "stops; cues; music";
// One start of the music from silence: both sounds are stopped, both are cued, and the music
// requests end with the chosen sound. A start while music is playing has one more 0:0 in front, as
// later tests show.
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
        // Each row starts from the Dossier page with the music not started, so the pages that ask
        // for music can be told from those that do not.
        MenuState m = test::MenuKit().page(Page::Dossier).music(false).build();
        // Hover and the change flag get the opposite of the expected values, so the checks below
        // fail if go_to leaves either untouched.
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
        // The name must match exactly. "bea" is at index 1 of the list and gives cursor 3, two
        // past its index; an empty choice, an unknown name and the differently cased "Bea" all
        // give 0.
        std::string chosen;
        std::uint64_t cursor;
    } rows[] = {{"bea", 3}, {"", 0}, {"zed", 0}, {"Bea", 0}};
    for (Page page : {Page::Codename, Page::CnSelect}) {
        for (const auto& r : rows) {
            MenuState m = test::MenuKit().profiles({"al", "bea"}, r.chosen).build();
            // A starting cursor of 9 is no expected result, so even the zeros show that entering
            // the page set the cursor.
            m.cursor = 9;
            m.go_to(page);
            EXPECT_EQ(m.cursor, r.cursor) << r.chosen;
        }
    }
}

TEST(GoTo, EntryWorkClearsThePagesOwnFields) {
    MenuState m = test::MenuKit().build();
    // The fields are filled with leftovers before each page is entered, so every check proves that
    // the entry work of that page cleared them.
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
    // Entering Credits drops the started flag, so the next menu_page_enter is free to start the
    // music again.
    m.music_started = 1;
    m.go_to(Page::Credits);
    EXPECT_EQ(m.music_started, 0);
}

TEST(MenuPageEnter, QueuesOnceUntilTheMusicEnds) {
    MenuState m = test::MenuKit().music(false).build();
    menu_page_enter(m);
    // The second call adds nothing, because the first has set music_started; the queue still reads
    // as a single start.
    menu_page_enter(m);
    EXPECT_EQ(test::menu_requests_text(m), MUSIC_START);
    m = test::MenuKit().music(false).build();
    menu_page_enter(m);
    // Ending the music clears both flags, which is what lets the next menu_page_enter queue a full
    // start again.
    menu_music_end(m);
    EXPECT_EQ(m.music_started, 0);
    EXPECT_EQ(m.front_end_music, 0);
    menu_page_enter(m);
    // Three steps add up here. The first start gives a stop pair, a cue pair and 0:0 1:471; the
    // end gives a stop pair and one 0:0; the second start repeats the first. That makes three stop
    // pairs but only two cue pairs.
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136 471 1136 471 1136; cues 471/255 1136/255 471/255 1136/255; "
                                           "music 0:0 1:471 0:0 0:0 1:471");
}

TEST(MenuPageEnter, TheSecondSoundAndAStopOfTheMusicPlaying) {
    MenuState m = test::MenuKit().music(false, FRONT_END_SOUND_ALT_CHOICE).build();
    // The music is marked as playing although no start is recorded, so the start first queues a
    // 0:0 to stop it and then the usual 0:0 and the chosen sound, here 1136 in place of 471.
    m.front_end_music = 1;
    menu_page_enter(m);
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136; cues 471/255 1136/255; music 0:0 0:0 1:1136");
    // With no front-end music playing, the end still stops both sounds but queues no music
    // request, even for a choice that is neither of the two.
    m = test::MenuKit().music(false, 12).build();
    menu_music_end(m);
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136; cues; music");
}

TEST(MenuFollowRequest, FollowsKnownScreensOnly) {
    MenuState m = test::MenuKit().page(Page::Main).screen(0x40000034).build();
    m.history = {{Page::Start, 0}};
    // This screen id belongs to no page the menu can follow, so the call returns false and changes
    // nothing.
    EXPECT_FALSE(menu_follow_request(m));
    EXPECT_EQ(m.page, Page::Main);
    // The id of the page already shown is no change either: the call returns false and the history
    // keeps its one entry.
    m.flow.screen_id = page_screen(Page::Main);
    EXPECT_FALSE(menu_follow_request(m));
    EXPECT_EQ(m.history.size(), 1u);

    // A different, known screen moves the page. It also empties the history, so there is no way
    // back to pages from before the jump, and lifts the input block that menu_mission_end sets.
    m.flow.screen_id = page_screen(Page::MissionSelect);
    m.input_blocked = 1;
    EXPECT_TRUE(menu_follow_request(m));
    EXPECT_EQ(m.page, Page::MissionSelect);
    EXPECT_TRUE(m.history.empty());
    EXPECT_EQ(m.input_blocked, 0);
    EXPECT_EQ(m.cursor, 1u);  // missions 0 and 1 unlocked

    // Options has no cursor rule like the mission list's, so the old cursor 5 has to fall back to
    // 0.
    m.cursor = 5;
    m.flow.screen_id = page_screen(Page::Options);
    EXPECT_TRUE(menu_follow_request(m));
    EXPECT_EQ(m.page, Page::Options);
    EXPECT_EQ(m.cursor, 0u);
}

TEST(MenuPauseOpen, OpensOverALevelOnly) {
    for (std::uint32_t level : {0u, FRONT_END_LEVEL}) {
        // A second state built the same way serves as the reference, so a refused call is shown to
        // leave the page and its sound mask alone.
        const MenuState before = test::MenuKit().page(Page::Main).level(level).build();
        MenuState m = test::MenuKit().page(Page::Main).level(level).build();
        EXPECT_FALSE(menu_pause_open(m));
        EXPECT_EQ(m.page, before.page);
        EXPECT_EQ(m.sound_mask, before.sound_mask);
    }
    MenuState m = test::MenuKit().page(Page::Main).level(0x07000004).build();
    // Leftovers from an earlier pause: the page has to open on its first row and first tab with
    // the quit box closed, whatever was left behind.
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
    // Opening the pause page clears both music flags, so a later return to a menu page can start
    // the front-end music again.
    EXPECT_EQ(m.music_started, 0);
    EXPECT_EQ(m.front_end_music, 0);
    EXPECT_FALSE(m.hover);
    EXPECT_FALSE(menu_pause_open(m));  // already on it
}

TEST(MenuRestorePage, AttractMovieAndStorySkip) {
    // The way back from an attract movie: the saved page returns, the movie id and the idle count
    // are cleared, and the music is started over. The music was on before, hence the extra 0:0 in
    // the request text.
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

    // A story movie ends early only if it is skippable and at least 180 ticks have passed. Tick
    // 179 is one too early, and 400 ticks do not help a movie that is not skippable. A refused
    // skip leaves the movie and its timer running.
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
    // Nine different values, so a result copied in the wrong order would not compare equal.
    const std::array<std::uint32_t, 9> result{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A failed mission switches to the results directly, with no level load and no wait for the
    // screen id, unlike the finished mission in the next test.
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
    // Some missions have a level of their own to show behind the results, others fall back to the
    // front-end level. Most matches keep the low byte, as 0x07000004 becomes 0x07300004, but
    // 0x07000016 becomes 0x07300017, so the result cannot be had by swapping the prefix alone.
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
        // The flow starts with state 2 alone, so whatever follows it in the expected list was
        // added by the call: 3 and 8, or just 3 when a fade is already pending.
        MenuState m = test::MenuKit().page(Page::Pause).level(r.played).flow({2}).build();
        m.flow.fade_pending = r.fade_pending;
        m.page_changed = 1;
        menu_mission_end(m, false, {});
        // The page does not move yet. The call only sets the screen id, blocks input and asks for
        // the load; the switch is left to menu_follow_request, which also lifts the block.
        EXPECT_EQ(m.page, Page::Pause) << std::hex << r.played;
        EXPECT_EQ(m.page_changed, 0) << std::hex << r.played;
        EXPECT_EQ(m.flow.screen_id, 0x40000036u) << std::hex << r.played;
        EXPECT_EQ(m.input_blocked, 1) << std::hex << r.played;
        EXPECT_EQ(m.load_pending, 1u) << std::hex << r.played;
        EXPECT_EQ(m.load_level, r.shown) << std::hex << r.played;
        EXPECT_EQ(m.flow.level, r.shown) << std::hex << r.played;
        EXPECT_EQ(m.flow.states, r.states) << std::hex << r.played;
        // The fade length is set only together with a new fade; with one already pending it stays
        // 0.
        EXPECT_EQ(m.flow.fade_length, r.fade_pending ? 0u : 60u) << std::hex << r.played;
        EXPECT_EQ(m.results_failed, 0) << std::hex << r.played;
    }
}

TEST(MenuSetSettingsFolder, ListsSafeNamesAndDropsTheOldOnes) {
    // A name the folder's listing offers but no file may safely carry is left out.
    MenuState m = test::MenuKit().folder({"bea.profile", "../x.profile", "al.profile", "notes.txt"}).build();
    // The names come without their extension and in sorted order, although the folder offered
    // "bea" first; a file with another extension is skipped.
    EXPECT_EQ(m.profile_names, (std::vector<std::string>{"al", "bea"}));
    ASSERT_TRUE(m.settings_folder);
    EXPECT_EQ(m.settings_folder->path, "/cfg/profiles");
    // Taking the folder away must also drop the names read from it, or the list would offer
    // profiles that can no longer be reached.
    menu_set_settings_folder(m, std::nullopt);
    EXPECT_TRUE(m.profile_names.empty());
    EXPECT_FALSE(m.settings_folder);
}

TEST(ProfileSnapshot, ComesBackWholeIntoAFreshState) {
    MenuState m = test::MenuKit().folder({"al.profile"}).build();
    m.loaded_name = "al";
    m.profile = script::Profile::make("al");
    m.guest_progress.emplace();
    const ProfileSnapshot kept = m.export_profile();

    // The target is a reset state and not a copy, so everything compared below can only have come
    // through the snapshot.
    MenuState fresh = MenuState::reset(false);
    fresh.import_profile(kept);
    EXPECT_EQ(fresh.settings_folder, m.settings_folder);
    EXPECT_EQ(fresh.profile_names, (std::vector<std::string>{"al"}));
    EXPECT_EQ(fresh.loaded_name, m.loaded_name);
    EXPECT_EQ(fresh.profile, m.profile);
    EXPECT_EQ(fresh.guest_progress.has_value(), true);
    EXPECT_EQ(fresh.profile_folder, m.profile_folder);
}

// A profile whose progress has exactly these tiers' bits of the first word set.
script::Profile profile_with_bits(std::initializer_list<std::uint32_t> bits) {
    script::Profile p = script::Profile::make("al");
    // Clears whatever a new profile starts with, so the given bits are the only ones set.
    p.progress.words = {};
    // The 64-bit one is needed because the tests use bits up to 63; shifting a plain int that far
    // would be undefined. Bits from 64 on belong to other words and must not be passed.
    for (std::uint32_t b : bits) p.progress.words[0] |= std::uint64_t{1} << b;
    return p;
}

TEST(GoTo, ScenarioListOpensOnTheSetupsScenarioWithTheUnlockMaskFresh) {
    const struct {
        std::uint32_t scenario;
        std::uint64_t cursor;
    } rows[] = {
        {1, 1},           {0x20000002, 2}, {0x20000004, 3},  {0x60000008, 4}, {16, 5},
        {0x20000040, 6},  {0x20000080, 7}, {0x20000100, 8},  {0x20000200, 9}, {1024, 10},
        {0x40000800, 11}, {0x60001000, 12}, {0, 0},          {0x777, 9},  // not listed: the cursor stays
    };
    for (const auto& r : rows) {
        MenuState m = test::MenuKit().build();
        m.mp_setup.scenario = r.scenario;
        m.scenario_cursor = 9;
        // An old mask that shares no bit with the expected one shows that entry replaces the mask
        // and does not add to it.
        m.mp_setup.unlock_mask = 0xFF;
        m.profile = profile_with_bits({56, 62});
        m.go_to(Page::MpScenario);
        EXPECT_EQ(m.scenario_cursor, r.cursor) << std::hex << r.scenario;
        EXPECT_EQ(m.mp_setup.unlock_mask, (std::uint64_t{1} << 56) | (std::uint64_t{1} << 62));
        EXPECT_EQ(test::menu_requests_text(m), NO_REQUESTS);
    }
}

TEST(MpUnlockMask, OnlyTheMultiplayerTiersOfTheLoadedProfile) {
    const struct {
        const char* name;
        std::optional<script::Profile> profile;
        std::uint64_t mask;
    } rows[] = {
        {"no profile", std::nullopt, 0},
        {"kinds 2 and 3", profile_with_bits({56, 57, 62}), (std::uint64_t{1} << 56) | (std::uint64_t{1} << 57) |
                                                              (std::uint64_t{1} << 62)},
        // 38 is a kind-1 tier's, 24 a kind-4 tier's and 63 no tier's.
        {"other kinds and bits", profile_with_bits({38, 24, 63}), 0},
    };
    for (const auto& r : rows) {
        MenuState m = test::MenuKit().build();
        // Starts with a bit that no row expects, so the case without a profile must actively write
        // 0.
        m.mp_setup.unlock_mask = 1;
        m.profile = r.profile;
        mp_unlock_mask(m);
        EXPECT_EQ(m.mp_setup.unlock_mask, r.mask) << r.name;
    }
}

TEST(ProfileBoxClose, EndsTheOperationAndMovesOnFromTheResults) {
    struct Row {
        const char* name;
        Page page;
        bool failed, saved, bonus, win;
        Page want_page;
        std::uint32_t want_screen;
        std::uint8_t want_save_box, want_win_pending;
        std::string_view want_requests;
    };
    const std::uint32_t start = 0x40000036;
    // The rows follow the order of the decisions. Off the results page, or after a failure,
    // closing only ends the operation. An unsaved result raises the save question before anything
    // else. Then the bonus page goes before the win page, as the row with both flags shows, and
    // the mission list comes last.
    const Row rows[] = {
        {"not on the results", Page::CnSelect, false, true, true, false, Page::CnSelect, start, 0, 0, NO_REQUESTS},
        {"a failed mission", Page::Results, true, true, true, false, Page::Results, start, 0, 0, NO_REQUESTS},
        {"not saved yet: the question", Page::Results, false, false, true, false, Page::Results, start, 1, 0,
         NO_REQUESTS},
        {"the bonus page", Page::Results, false, true, true, true, Page::GwBonus, 0x40000038, 0, 0, NO_REQUESTS},
        {"the win page", Page::Results, false, true, false, true, Page::WinGame, 0x40000053, 0, 1, NO_REQUESTS},
        {"the mission list", Page::Results, false, true, false, false, Page::MissionSelect, 0x4000001C, 0, 0,
         MUSIC_START},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuState m = test::MenuKit().page(r.page).failed(r.failed).screen(start).unlocked({0, 1, 2}).music(false).build();
        m.results_save_done = r.saved ? 1 : 0;
        m.to_bonus = r.bonus ? 1 : 0;
        m.to_win_game = r.win ? 1 : 0;
        m.cursor = 1;
        m.hover = 2;
        // Every part of the box and the pending operation is filled first, so the checks show a
        // complete reset; a leftover name or kind could otherwise act on the next profile
        // operation.
        m.profile_box = {.buttons = 6, .shown = 1, .idle = 0, .kind = 2, .state = 4, .done_count = 3};
        m.profile_op.new_name = "bea";
        m.profile_op.names = {"al"};
        m.profile_op.delete_name = "cy";
        m.profile_prompt = 1;
        profile_box_close(m);
        EXPECT_EQ(m.profile_box, (ProfileBox{.buttons = 0, .shown = 0, .idle = 1, .kind = 0, .state = 0xFF}));
        EXPECT_FALSE(m.profile_op.new_name);
        EXPECT_TRUE(m.profile_op.names.empty());
        EXPECT_FALSE(m.profile_op.delete_name);
        EXPECT_EQ(m.profile_prompt, 0);
        EXPECT_EQ(m.page, r.want_page);
        EXPECT_EQ(m.flow.screen_id, r.want_screen);
        EXPECT_EQ(m.results_save_box, r.want_save_box);
        EXPECT_EQ(m.win_game_pending, r.want_win_pending);
        EXPECT_EQ(test::menu_requests_text(m), r.want_requests);
        if (r.want_page == Page::MissionSelect) {
            // With missions 0, 1 and 2 unlocked the list opens on cursor 4, where the follow test
            // with only 0 and 1 unlocked expects 1. The cursor is therefore not simply the last
            // unlocked mission's index.
            EXPECT_EQ(m.cursor, 4u);  // the mission cursor rule
            EXPECT_EQ(m.sound_mask, 11);
            EXPECT_FALSE(m.hover);
        }
        if (r.want_page == Page::GwBonus) {
            EXPECT_EQ(m.cursor, 0u);
        }
    }
}

TEST(MenuDebriefEnter, TakesTheFinishedMatchsDebriefingAndLetsThePageFollow) {
    mp::MatchStart setup;
    setup.arena = 0x07000027;
    setup.humans = 2;
    setup.player_total = 2;
    setup.slots[0].name = "Kade";
    setup.slots[1].name = "Ann";
    const mp::MpState match = mp::MpState::create(setup);
    MenuState m = test::MenuKit().page(Page::Main).build();
    // A debriefing from an earlier match is in place, and the new one has to replace it whole.
    m.debrief = mp::Debrief{{mp::DebriefRow{}}, std::string("old")};
    m.cursor = 2;
    menu_debrief_enter(m, match);
    EXPECT_EQ(m.debrief, match.build_debrief());
    EXPECT_EQ(m.flow.screen_id, 0x40000033u);
    // Entering only prepares the data and the screen id. The page stays on Main with the change
    // flag clear until menu_follow_request sees the new id and switches.
    EXPECT_EQ(m.page_changed, 0);
    EXPECT_EQ(m.cursor, 0u);
    EXPECT_EQ(m.page, Page::Main);
    EXPECT_TRUE(menu_follow_request(m));
    EXPECT_EQ(m.page, Page::MpDebriefing);
}

TEST(MenuBonusPage, BuildsTheBonusPageOnceFromTheEarnedTiers) {
    // Mission 1 (level 0x07000005) with tiers 1, 3 and 4 earned.
    script::Profile profile = script::Profile::make("al");
    for (std::uint32_t t : {1u, 3u, 4u}) profile.progress.test_set(0x07000005, t, 0, true);
    struct Row {
        const char* name;
        std::uint32_t level;
        std::uint8_t to_bonus;
        std::vector<std::uint32_t> text_ids;
        std::uint32_t has_picture, picture;
        std::array<BonusTier, 4> entries;
    };
    // The entries stay in tier order and each carries its own earned mark. Tier 4 counts although
    // tier 2 is missing, unlike on the Rewards page, where a gap hides the tiers above it.
    const std::array<BonusTier, 4> earned{{{722, 0x3000134, 1}, {745, 0x3000116, 0}, {933, 0x30000F3, 1},
                                           {753, 0x3000108, 1}}};
    // The texts list earned tiers only, and not in tier order: 722, 753, 933 are tiers 1, 4 and 3.
    // When the page is looked at later, texts and picture stay empty but the entries are still
    // filled. A level that is no mission still gets a bonus object, with empty entries.
    const Row rows[] = {
        {"shown after the results", 0x07000005, 1, {722, 753, 933}, 1, 0x3000134, earned},
        {"looked at later", 0x07000005, 0, {}, 0, 0, earned},
        {"no mission", 0x07000030, 1, {}, 0, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuState m = test::MenuKit().page(Page::GwBonus).build();
        m.bonus_level = r.level;
        m.to_bonus = r.to_bonus;
        menu_bonus_page(m, profile, nullptr);
        ASSERT_TRUE(m.bonus);
        EXPECT_EQ(m.bonus->text_ids, r.text_ids);
        EXPECT_EQ(m.bonus->has_picture, r.has_picture);
        EXPECT_EQ(m.bonus->picture, r.picture);
        EXPECT_EQ(m.bonus->entries, r.entries);
        EXPECT_EQ(m.bonus->mission_id, r.level);
        EXPECT_EQ(m.bonus->active, r.to_bonus);
        // Built once: a later call keeps it.
        m.bonus->picture = 99;
        // The picture 99 is a marker no table holds; a rebuild on this second call would overwrite
        // it.
        menu_bonus_page(m, profile, nullptr);
        EXPECT_EQ(m.bonus->picture, 99u);
    }
    MenuState elsewhere = test::MenuKit().page(Page::Main).build();
    menu_bonus_page(elsewhere, profile, nullptr);
    EXPECT_FALSE(elsewhere.bonus);
}

// The Stats page scores the run with the profile's mission mask as the
// scoring's difficulty word: a mask of 1 gives no bonus, 2 a bonus of the sum,
// any other twice the sum. Showing the page leaves the profile as it was.
TEST(MenuBonusPage, TheStatsPageScoresTheRunWithTheMissionMask) {
    // Reads a line's number back from its display text: the commas that group the digits are
    // removed before the conversion, and a line that is not there counts as 0.
    const auto value = [](const MenuState& m, std::uint32_t text_id) -> std::uint64_t {
        const auto line = std::ranges::find(m.stats_lines, text_id, &script::BonusLine::text_id);
        if (line == m.stats_lines.end()) return 0;
        std::string digits = line->value;
        std::erase(digits, ',');
        return std::stoull(digits);
    };
    const struct {
        std::uint32_t mask;
        std::uint64_t factor;
    } rows[] = {{1, 0}, {2, 1}, {3, 2}, {0xFFF, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mask);
        script::Profile profile = script::Profile::make("al");
        // Gives the run something to score. With a sum of 0 every factor would give the same bonus
        // and the rows could not differ.
        profile.progress.run_stats.stat_c0 = 2;
        profile.progress.mission_bits = r.mask;
        const script::Profile before = profile;
        MenuState m = test::MenuKit().page(Page::Stats).build();
        m.bonus_level = 0x07000005;
        m.stats_lines = {{"old", "", "", "", 1, 0}};
        menu_bonus_page(m, profile, nullptr);
        // Exactly fourteen lines: the old line was replaced and not kept in front of the new ones.
        ASSERT_EQ(m.stats_lines.size(), 14u);
        EXPECT_GT(value(m, 354), 0u);
        EXPECT_EQ(value(m, 356), value(m, 354) * r.factor);
        EXPECT_EQ(profile, before);
        // Every frame rebuilds the same lines.
        const std::vector<script::BonusLine> first = m.stats_lines;
        menu_bonus_page(m, profile, nullptr);
        EXPECT_EQ(m.stats_lines, first);
    }
    // Nothing to score on a level that is no mission: the old lines go.
    MenuState m = test::MenuKit().page(Page::Stats).build();
    m.bonus_level = 0x07000030;
    m.stats_lines = {{"old", "", "", "", 1, 0}};
    menu_bonus_page(m, script::Profile::make("al"), nullptr);
    EXPECT_TRUE(m.stats_lines.empty());
}

TEST(MenuApplyMatch, TheSetupPagesShowTheFinishedMatch) {
    const struct {
        std::uint32_t map;
        std::uint64_t cursor;
    } maps[] = {{0x07000027, 1}, {0x07000029, 2}, {0x07000026, 3}, {0x07000023, 4},
                {0x07000028, 5}, {0x07000025, 6}, {0x0700004B, 7}, {0x07000024, 0}};
    for (const auto& r : maps) {
        mp::MatchStart match;
        match.arena = r.map;
        MenuState m = test::MenuKit().build();
        menu_apply_match(m, match);
        EXPECT_EQ(m.map_cursor, r.cursor) << std::hex << r.map;
        EXPECT_EQ(m.mp_setup.map, r.map);
    }

    mp::MatchStart match;
    // The unlisted scenario is still stored in the setup; only the cursor falls back to row 0.
    // This differs from entering the scenario page, where an unlisted scenario leaves the cursor
    // in place.
    match.scenario = 0x777;  // not listed: row 0
    match.score_limit = 25;
    // The match counts seconds and the setup page minutes, so 300 becomes 5.
    match.duration = 300;
    match.weapon_set = 4;
    match.player_overlay = 0;
    match.friendly_fire = 1;
    match.humans = 2;
    match.bots = 2;
    match.slots[0] = {"Kade", 1, 7};
    match.slots[1] = {"Ann", 0, 3};
    // The bots' slots follow directly after the humans'. With two humans, slots 2 and 3 become
    // setup bots 0 and 1.
    match.slots[2].character = 20;
    match.slots[3].character = 21;
    MenuState m = test::MenuKit().build();
    m.scenario_cursor = 5;
    // A bot switched on before the match must end up off, because only two bots took part.
    m.mp_setup.bots[3].enabled = 1;
    menu_apply_match(m, match);
    EXPECT_EQ(m.scenario_cursor, 0u);
    EXPECT_EQ(m.mp_setup.scenario, 0x777u);
    EXPECT_EQ(m.mp_setup.limit, 25);
    EXPECT_EQ(m.mp_setup.duration, 5);
    EXPECT_EQ(m.mp_setup.weapon_set, 4u);
    EXPECT_EQ(m.mp_setup.radar, 0u);
    EXPECT_EQ(m.mp_setup.friendly_fire, 1u);
    EXPECT_EQ(m.local_players[0], (LocalPlayer{"Kade", 0, 5, 1, 7, 1, 1}));
    EXPECT_EQ(m.local_players[1], (LocalPlayer{"Ann", 0, 5, 0, 3, 1, 1}));
    // Beyond the humans a local player takes the slot's settings but does not play.
    EXPECT_EQ(m.local_players[2], (LocalPlayer{"", 0, 0, 0, 20, 0, 0}));
    EXPECT_EQ(m.mp_setup.bots[0].enabled, 1);
    EXPECT_EQ(m.mp_setup.bots[0].skin, 20u);
    EXPECT_EQ(m.mp_setup.bots[1].skin, 21u);
    EXPECT_EQ(m.mp_setup.bots[2].enabled, 0);
    // A bot that did not play gets its preset skin and not one from an unused slot.
    EXPECT_EQ(m.mp_setup.bots[2].skin, preset_bots()[2].skin);
    EXPECT_EQ(m.mp_setup.bots[3].enabled, 0);

    // A negative duration passes through unchanged; dividing it by 60 like the others would turn
    // -1 into 0.
    match.duration = -1;
    menu_apply_match(m, match);
    EXPECT_EQ(m.mp_setup.duration, -1);
}

}  // namespace page_switch_test
}  // namespace gw::ui

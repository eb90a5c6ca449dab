// The local multiplayer setup pages: what each action does page by page,
// the value steps of the rule, mod, environment and bot pages, the quick
// match and the way back from the confirm and debriefing pages.
#include "ui/mp_setup.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>

#include "support/ui/menu_kit.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {
namespace mp_setup_test {

// Builds a new state for each call, so a test or table case can overwrite fields freely without
// leaving anything behind for the next one. The fade is zeroed after the build, so no input below
// meets a page that is still fading.
MenuState on_page(Page page, bool all_unlocked = false) {
    MenuState m = test::MenuKit(all_unlocked).page(page).build();
    m.fade = 0;
    return m;
}

// Sends the actions in order and drops what menu_input returns, so a refused action in the middle
// of a sequence goes unnoticed here. Callers have to assert the page or the values afterwards.
void press(MenuState& m, std::initializer_list<MenuAction> actions) {
    for (MenuAction a : actions) menu_input(m, a);
}

using A = MenuAction;

// One action is sent per case: before shapes the built state, action is pressed once, and both the
// returned flag and the state left behind are checked. Longer walks through several pages have
// tests of their own further down.
TEST(MpPages, ActionsPageByPage) {
    struct Case {
        const char* name;
        Page page;
        std::function<void(MenuState&)> before;
        MenuAction action;
        // The expected return of menu_input. False does not mean that nothing changed: the listing
        // of another version returns false and sets net_error to 2, and the unplayable lobby start
        // returns false and sets notice_code to 926.
        bool result;
        // A single yes or no over several fields, so a failure names the case through its trace
        // but not the field that was wrong.
        std::function<bool(const MenuState&)> after;
    };
    const auto none = [](MenuState&) {};
    const Case cases[] = {
        {"mode: local play resets the players", Page::MpMode, none, A::Accept, true,
         [](const MenuState& m) {
             // Samples different fields in different slots: skins in slots 1 and 3, which equal
             // the slot number, and the team in slot 2. Slot 0 must still be at join_state 0,
             // since joining is the next page's work.
             return m.page == Page::MpJoin && m.local_players[1].skin == 1 && m.local_players[2].team == 1 &&
                    m.local_players[3].skin == 3 && m.local_players[0].join_state == 0;
         }},
        {"mode: hosting", Page::MpMode, [](MenuState& m) {
             // Row 1 is hosting. The error and network state are given leftover values so that the
             // check can see them cleared; the cleared net_error is 0xFF, not 0, while net_state
             // does go back to 0.
             m.cursor = 1;
             m.net_error = 3;
             m.net_state = 4;
         },
         A::Accept, true,
         [](const MenuState& m) { return m.page == Page::MpHost && m.net_error == 0xFF && m.net_state == 0; }},
        {"mode: down stops at the last row", Page::MpMode, [](MenuState& m) { m.cursor = 2; }, A::Down, false,
         [](const MenuState& m) { return m.cursor == 2; }},
        {"mode: back to the main page", Page::MpMode, none, A::Back, true,
         [](const MenuState& m) { return m.page == Page::Main && m.cursor == 1; }},
        {"sign-in: player 1 joins", Page::MpJoin, none, A::Accept, true,
         [](const MenuState& m) { return m.local_players[0].join_state == 1 && m.local_players[0].joined == 1; }},
        {"sign-in: the name", Page::MpJoin, [](MenuState& m) { m.local_players[0].join_state = 1; }, A::Accept, true,
         [](const MenuState& m) {
             // Player 1 needs three accepts to get through this page: join_state goes from 0 to 1,
             // then to JOINED_STATE with the name filled in, and the third moves on to the
             // scenarios with connected set. The cases start at each stage in turn instead of
             // pressing all three.
             return m.local_players[0].name == "Player 1" && m.local_players[0].join_state == JOINED_STATE;
         }},
        {"sign-in: a profile's name", Page::MpJoin,
         [](MenuState& m) {
             // Names are chosen while join_state is 1. The check is on the index alone, not on
             // which text it stands for.
             m.profile_names = {"Kade", "Ann"};
             m.local_players[0].join_state = 1;
         },
         A::Right, true, [](const MenuState& m) { return m.local_players[0].index == 1; }},
        {"sign-in: on to the scenarios", Page::MpJoin,
         [](MenuState& m) { m.local_players[0].join_state = JOINED_STATE; }, A::Accept, true,
         [](const MenuState& m) { return m.page == Page::MpScenario && m.local_players[0].connected == 1; }},
        {"sign-in: connected and not hosting", Page::MpJoin,
         [](MenuState& m) { m.local_players[0] = {"P", 0, JOINED_STATE, 0, 0, 1, 1}; }, A::Accept, false,
         [](const MenuState& m) { return m.page == Page::MpJoin; }},
        {"sign-in: back empties player 1", Page::MpJoin,
         [](MenuState& m) { m.local_players[0] = {"P", 3, 1, 1, 4, 1, 0}; }, A::Back, true,
         [](const MenuState& m) { return m.local_players[0] == LocalPlayer{}; }},
        {"sign-in: other rows only move", Page::MpJoin, [](MenuState& m) { m.cursor = 2; }, A::Accept, false,
         [](const MenuState& m) { return m.local_players[0].join_state == 0; }},
        {"scenarios: a locked one is refused", Page::MpScenario, [](MenuState& m) { m.scenario_cursor = 4; },
         A::Accept, false, [](const MenuState& m) { return m.pending_page == NO_PENDING_PAGE; }},
        {"scenarios: an open one goes to the maps", Page::MpScenario,
         [](MenuState& m) {
             // The map cursor starts at a leftover 40 so that the expected 7 can come only from
             // accepting the scenario.
             m.scenario_cursor = 2;
             m.map_cursor = 40;
         },
         A::Accept, true,
         [](const MenuState& m) {
             // This change of page goes through pending_page, which holds the page's number as a
             // byte, so the test reads that and not page. The refused scenario above is recognised
             // by the same field staying at NO_PENDING_PAGE.
             return m.mp_setup.scenario == 0x20000002 && m.pending_page == static_cast<std::uint8_t>(Page::MpMap) &&
                    m.map_cursor == 7;
         }},
        {"scenarios: right is accept", Page::MpScenario, [](MenuState& m) { m.scenario_cursor = 3; }, A::Right, true,
         [](const MenuState& m) { return m.mp_setup.scenario == 0x20000004; }},
        {"maps: the setup page in a team scenario chooses the team first", Page::MpMap,
         [](MenuState& m) {
             // The team is set to 1 so that the setup page's starting value can be told from a
             // plain zero, and slot 2 is connected so that its disconnection shows.
             m.map_cursor = 3;
             m.mp_setup.scenario = 0x20000004;
             m.local_players[0].team = 1;
             m.local_players[2].connected = 1;
         },
         A::Accept, true,
         [](const MenuState& m) {
             return m.mp_setup.map == 0x07000026 && m.page == Page::MpSetup &&
                    m.mp_setup.page_mode == CHOOSE_TEAM && m.mp_setup.page_value == 1 &&
                    m.local_players[2].connected == 0;
         }},
        {"setup: the character, then the handicap", Page::MpSetup,
         [](MenuState& m) {
             // The page reuses page_value for each choice in turn: on accept the 9 is stored as
             // the skin, then the field is loaded again for the handicap.
             m.mp_setup.page_mode = CHOOSE_SKIN;
             m.mp_setup.page_value = 9;
             m.handicap = 50;
         },
         A::Accept, true,
         [](const MenuState& m) {
             // The handicap is held as a step while it is edited. This case and the next fit -75 +
             // 25 × step: a handicap of 50 opens at step 5, and step 0 is stored as -75.
             return m.local_players[0].skin == 9 && m.mp_setup.page_mode == CHOOSE_HANDICAP &&
                    m.mp_setup.page_value == 5;
         }},
        {"setup: the handicap is kept as the option", Page::MpSetup,
         [](MenuState& m) {
             m.mp_setup.page_mode = CHOOSE_HANDICAP;
             m.mp_setup.page_value = 0;
             m.options_cursor = 3;
         },
         A::Accept, true,
         [](const MenuState& m) {
             // The handicap is written twice, to the state's own field and to the option
             // 0x1000011C, and the two must agree. This accept also connects player 1 and puts the
             // options cursor back on the first row, from the 3 set above.
             return m.handicap == -75 && m.options.get(0x1000011C) == -75 && m.page == Page::MpOptions &&
                    m.options_cursor == 0 && m.local_players[0].connected == 1;
         }},
        {"setup: right stops at the last team", Page::MpSetup,
         [](MenuState& m) {
             // Teams stop at the end and the action returns false, unlike the value rows in
             // MpSteps, which wrap round and return true.
             m.mp_setup.page_mode = CHOOSE_TEAM;
             m.mp_setup.page_value = 1;
         },
         A::Right, false, [](const MenuState& m) { return m.mp_setup.page_value == 1; }},
        {"setup: back from the character in a free-for-all goes to the maps", Page::MpSetup,
         [](MenuState& m) { m.mp_setup.page_mode = CHOOSE_SKIN; }, A::Back, true,
         [](const MenuState& m) { return m.page == Page::MpMap; }},
        {"options: no bot page on the arena without bots", Page::MpOptions,
         [](MenuState& m) {
             // The same row opens the bots page in the next case; here the map 0x0700004B alone
             // makes it refuse.
             m.options_cursor = 1;
             m.mp_setup.map = 0x0700004B;
         },
         A::Accept, false, [](const MenuState& m) { return m.page == Page::MpOptions; }},
        {"options: the bots open on the edited bot", Page::MpOptions,
         [](MenuState& m) {
             // Bot rows are one below their slot because row 0 leads back, so slot 2 is row 3. The
             // next case goes the other way, from row 2 to slot 1.
             m.options_cursor = 1;
             m.bot_slot = 2;
         },
         A::Accept, true, [](const MenuState& m) { return m.page == Page::MpBots && m.bots_cursor == 3; }},
        {"bots: a bot row opens the characters on its own", Page::MpBots, [](MenuState& m) { m.bots_cursor = 2; },
         A::Accept, true,
         [](const MenuState& m) {
             // The character cursor opens on the bot's present skin, so accepting at once picks
             // the same character again.
             return m.page == Page::MpBotChoose && m.bot_slot == 1 && m.bot_choice_cursor == m.mp_setup.bots[1].skin;
         }},
        {"characters: a locked one is refused", Page::MpBotChoose, [](MenuState& m) { m.bot_choice_cursor = 12; },
         A::Accept, false, [](const MenuState& m) { return m.page == Page::MpBotChoose; }},
        {"characters: the bot takes the character's presets", Page::MpBotChoose,
         [](MenuState& m) {
             m.bot_slot = 9;  // counts as the fourth bot
             m.bot_choice_cursor = 4;
         },
         A::Accept, true,
         [](const MenuState& m) {
             // Compared as a whole bot, so the presets, the skin and the flags must all match, and
             // the out-of-range slot 9 must have landed on index 3.
             return m.mp_setup.bots[3] == LobbyBot{{3, 3, 100, 1, 125, 100, 2}, 4, 1, 1, 0} &&
                    m.page == Page::MpBotSetup;
         }},
        {"bot settings: leaving marks the skill as set", Page::MpBotSetup, [](MenuState& m) { m.bot_slot = 1; },
         A::Back, true,
         [](const MenuState& m) {
             // Leaving the page is what sets skill_set. Stepping the skill by hand does not, as a
             // case in MpSteps shows.
             return m.mp_setup.bots[1].skill_set == 1 && m.page == Page::MpBots && m.bots_cursor == 2;
         }},
        {"enviro: leaving without the gate marks the option closed", Page::MpEnviroMods, none, A::Accept, true,
         [](const MenuState& m) { return m.mp_setup.enviro[2] == 16 && m.page == Page::MpOptions; }},
        {"enviro: with the gate any value is 1", Page::MpEnviroMods,
         [](MenuState& m) {
             // Bit 62 of the unlock mask opens the gate for this option. The value 16 is what
             // leaving with the gate closed writes, so this case also shows that mark turning into
             // a plain 1 once the gate is open.
             m.mp_setup.unlock_mask = std::uint64_t{1} << 62;
             m.mp_setup.enviro[2] = 16;
         },
         A::Back, true, [](const MenuState& m) { return m.mp_setup.enviro[2] == 1; }},
        {"enviro: and 0 stays", Page::MpEnviroMods, [](MenuState& m) { m.mp_setup.unlock_mask = ~0ull; }, A::Back,
         true, [](const MenuState& m) { return m.mp_setup.enviro[2] == 0; }},
        {"confirm: back to the options page's first row", Page::MpConfirm,
         [](MenuState& m) {
             // The way back is read from confirm_return_page, and the cursor's leftover 5 must not
             // carry over to the page returned to.
             m.confirm_return_page = Page::MpOptions;
             m.cursor = 5;
         },
         A::Back, true, [](const MenuState& m) { return m.page == Page::MpOptions && m.cursor == 0; }},
        {"debriefing: the scenarios again", Page::MpDebriefing, none, A::Accept, true,
         [](const MenuState& m) { return m.page == Page::MpScenario; }},
        {"debriefing: the same map again", Page::MpDebriefing,
         [](MenuState& m) { m.mp_setup.map = 0x07000029; }, A::ButtonX, true,
         [](const MenuState& m) {
             return m.load_pending == 1 && m.load_level == 0x07000029;
         }},
        {"debriefing: a host online again", Page::MpDebriefing,
         [](MenuState& m) { m.online_entry = {1, "+27500"}; }, A::Accept, true,
         [](const MenuState& m) {
             // The first field of online_entry chooses the path: 1 goes back to hosting, 0 to
             // joining. For a host the text is read as a port, a leading plus being accepted, so
             // "+27500" gives 27500. The text is used up here, yet the retry keeps it exactly as
             // typed.
             return m.page == Page::MpHost && m.port == 27500 && !m.online_entry.text &&
                    m.net_retry == NetRetry{"+27500", 40, 1, 0};
         }},
        {"debriefing: a port that does not read stays", Page::MpDebriefing,
         [](MenuState& m) { m.online_entry = {1, "27x"}; }, A::ButtonX, true,
         [](const MenuState& m) { return m.page == Page::MpHost && m.port == 27420; }},
        {"debriefing: a client joins again", Page::MpDebriefing,
         [](MenuState& m) { m.online_entry = {0, "ABCD"}; }, A::Accept, true,
         [](const MenuState& m) {
             // For a client the text becomes join_text unparsed. The retry differs from the host's
             // in its third value, 0 here against 1 there.
             return m.page == Page::MpNetJoin && m.join_text == "ABCD" && m.net_retry == NetRetry{"ABCD", 40, 0, 0};
         }},
        {"join page: a listing of another version", Page::MpNetJoin,
         [](MenuState& m) {
             m.game_list.push_back({"g", "LAN", "10.0.0.2:27420", 0, 0, 0, 0, 0, 1, 8});
             m.cursor = 1;
         },
         A::Accept, false, [](const MenuState& m) { return m.net_error == 2; }},
        {"join page: only back while joining a running match", Page::MpNetJoin,
         [](MenuState& m) { m.net_state = 5; }, A::Down, false, [](const MenuState& m) { return m.cursor == 0; }},
        {"lobby page: back leaves the lobby", Page::MpOnlineLobby,
         [](MenuState& m) {
             // Slot 4 is marked present so that leaving has a second player to clear besides slot
             // 0.
             m.hosting = 1;
             m.lobby.players[4].present = 1;
         },
         A::Back, true,
         [](const MenuState& m) {
             return m.page == Page::MpMode && m.hosting == 0 && m.lobby.players[0].present == 0 &&
                    m.lobby.players[4].present == 0;
         }},
        {"lobby page: the start row starts the host's match", Page::MpOnlineLobby,
         [](MenuState& m) {
             // The enabled bot is what makes this start playable: the next case differs from it by
             // leaving that line out, and gets notice 926 instead of a load.
             m.hosting = 1;
             m.lobby.bots[0].enabled = 1;
             m.lobby.cursor = 45;
         },
         A::Accept, true,
         [](const MenuState& m) { return m.load_pending == 1 && m.match_start && m.match_start->bots == 1; }},
        {"lobby page: an unplayable start shows its notice", Page::MpOnlineLobby,
         [](MenuState& m) {
             m.hosting = 1;
             m.lobby.cursor = 45;
         },
         A::Accept, false, [](const MenuState& m) { return m.notice_code == 926 && m.load_pending == 0; }},
        {"lobby page: the rows take the rest", Page::MpOnlineLobby, none, A::Down, true,
         [](const MenuState& m) { return m.lobby.cursor == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState m = on_page(c.page);
        c.before(m);
        // Expectations rather than assertions, so a wrong return value still lets the state be
        // checked and the later cases run.
        EXPECT_EQ(menu_input(m, c.action), c.result);
        EXPECT_TRUE(c.after(m));
    }
}

// Steps one row's value left or right and reads it back. The table has no expected result, because
// these rows return true even where the value stays as it was, as with the closed gate and the bot
// page's row 0.
TEST(MpSteps, WrapThroughTheirLists) {
    struct Case {
        const char* name;
        Page page;
        std::uint64_t row;
        std::function<void(MenuState&)> before;
        MenuAction action;
        std::function<bool(const MenuState&)> after;
    };
    // A step finds the value's place in its list and moves one along, going round at the ends. For
    // durations 60 is followed by -1, which is unlimited, and then by 1. A value not in the list
    // is taken as the first entry: 12 counts as 1, so one step up gives 2.
    const Case cases[] = {
        {"duration 60 up is unlimited", Page::MpRules, 0, [](MenuState& m) { m.mp_setup.duration = 60; }, A::Right,
         [](const MenuState& m) { return m.mp_setup.duration == -1; }},
        {"and unlimited up wraps to 1", Page::MpRules, 0, [](MenuState& m) { m.mp_setup.duration = -1; }, A::Right,
         [](const MenuState& m) { return m.mp_setup.duration == 1; }},
        {"a duration not listed counts as the first", Page::MpRules, 0,
         [](MenuState& m) { m.mp_setup.duration = 12; }, A::Right,
         [](const MenuState& m) { return m.mp_setup.duration == 2; }},
        {"limit 1 down wraps to 120", Page::MpRules, 1, [](MenuState& m) { m.mp_setup.limit = 1; }, A::Left,
         [](const MenuState& m) { return m.mp_setup.limit == 120; }},
        {"weapon set 0 down is 10", Page::MpPlayerMods, 1, [](MenuState&) {}, A::Left,
         [](const MenuState& m) { return m.mp_setup.weapon_set == 10; }},
        {"the last mod row toggles the radar", Page::MpPlayerMods, 4, [](MenuState&) {}, A::Right,
         [](const MenuState& m) { return m.mp_setup.radar == 0; }},
        {"spawn 0 down is 2", Page::MpEnviroMods, 0, [](MenuState& m) { m.mp_setup.enviro[0] = 0; }, A::Left,
         [](const MenuState& m) { return m.mp_setup.enviro[0] == 2; }},
        {"the closed gate holds", Page::MpEnviroMods, 2, [](MenuState&) {}, A::Right,
         [](const MenuState& m) { return m.mp_setup.enviro[2] == 0; }},
        {"the open gate toggles", Page::MpEnviroMods, 2, [](MenuState& m) { m.all_unlocked = 1; }, A::Right,
         [](const MenuState& m) { return m.mp_setup.enviro[2] == 1; }},
        {"vehicles 0 down is 3", Page::MpEnviroMods, 4, [](MenuState& m) { m.mp_setup.enviro[4] = 0; }, A::Left,
         [](const MenuState& m) { return m.mp_setup.enviro[4] == 3; }},
        {"bot health 300 up wraps to 50", Page::MpBotSetup, 5,
         [](MenuState& m) { m.mp_setup.bots[0].params[2] = 300; }, A::Right,
         [](const MenuState& m) { return m.mp_setup.bots[0].params[2] == 50; }},
        {"bot skill by hand keeps skill_set", Page::MpBotSetup, 4, [](MenuState&) {}, A::Right,
         [](const MenuState& m) { return m.mp_setup.bots[0].params[0] == 1 && m.mp_setup.bots[0].skill_set == 0; }},
        {"row 0 changes nothing", Page::MpBotSetup, 0, [](MenuState&) {}, A::Right,
         [](const MenuState& m) { return m.mp_setup.bots[0] == preset_bots()[0]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState m = on_page(c.page);
        // The row is set before the case's own changes, so a before function could still move the
        // cursor.
        m.cursor = c.row;
        c.before(m);
        EXPECT_TRUE(menu_input(m, c.action));
        EXPECT_TRUE(c.after(m));
    }
}

// The options page keeps its own row in options_cursor, while the rules page uses the shared
// cursor. Whatever the shared cursor held when the rules open is therefore the row that the next
// step changes.
TEST(MpPages, TheOptionsPageKeepsTheCursorWhenItOpensTheRules) {
    MenuState m = on_page(Page::MpOptions);
    m.mp_setup.limit = 10;
    m.options_cursor = 1;
    // The bots page opens on row 1 for the first bot, so one Up reaches row 0, and accepting there
    // returns to the options.
    press(m, {A::Accept, A::Up, A::Accept});  // the bots page, and its row 0 back with cursor 1
    ASSERT_EQ(m.page, Page::MpOptions);
    EXPECT_EQ(m.cursor, 1u);
    m.options_cursor = 2;
    // Opening the rules leaves the shared cursor at 1, which is the limit's row, not the
    // duration's.
    press(m, {A::Accept});
    ASSERT_EQ(m.page, Page::MpRules);
    EXPECT_EQ(m.cursor, 1u);
    press(m, {A::Right});
    // The limit goes from 10 to the next in its list, 15. Had the cursor been reset to row 0, the
    // duration would have moved and the limit stayed at 10.
    EXPECT_EQ(m.mp_setup.limit, 15);
    EXPECT_EQ(m.mp_setup.duration, 10);
}

// Row 0 of the scenarios skips the map, setup and options pages, so a single accept has to fill in
// everything those pages would have chosen.
TEST(MpPages, TheQuickMatchGoesStraightToTheConfirmPageAndBack) {
    MenuState m = on_page(Page::MpScenario);
    m.scenario_cursor = 0;
    // A bot outside the quick match's own three is switched on first, so that the loop over the
    // bots below proves it is switched off again.
    m.mp_setup.bots[5].enabled = 1;
    ASSERT_TRUE(menu_input(m, A::Accept));
    EXPECT_EQ(m.page, Page::MpConfirm);
    EXPECT_EQ(m.confirm_return_page, Page::MpScenario);
    // A reference, not a copy, so it follows any later change to the state.
    const MpSetup& s = m.mp_setup;
    EXPECT_EQ(std::tie(s.scenario, s.map, s.duration, s.limit, s.radar, s.weapon_set, s.friendly_fire),
              std::make_tuple(1u, 0x07000024u, 10, 10, 1u, 0u, 0u));
    EXPECT_EQ(s.enviro[4], 2u);
    // The player ends up signed in under the default name, though no accept was pressed on the
    // sign-in page.
    EXPECT_EQ(m.local_players[0], (LocalPlayer{"Player 1", 0, JOINED_STATE, 1, 0, 1, 0}));
    EXPECT_EQ(s.bots[0].params, (std::array<std::int32_t, 7>{5, 2, 100, 1, 100, 100, 6}));
    EXPECT_EQ(s.bots[1].skin, 3u);
    EXPECT_EQ(s.bots[2].skin, 2u);
    // Bots 0 to 2 are on and the rest off, including bot 5 enabled above.
    for (std::size_t b = 0; b < BOT_COUNT; ++b) EXPECT_EQ(s.bots[b].enabled, b < 3 ? 1 : 0) << b;

    // The cursor is moved to an unrelated row so that the final 1 can come only from entering the
    // page again. It is the row of scenario 1, which the quick match set, and not row 0 from which
    // it was started.
    m.scenario_cursor = 6;
    ASSERT_TRUE(menu_input(m, A::Back));
    EXPECT_EQ(m.page, Page::MpScenario);
    EXPECT_EQ(m.scenario_cursor, 1u);  // the page's entry finds the scenario
}

}  // namespace mp_setup_test
}  // namespace gw::ui

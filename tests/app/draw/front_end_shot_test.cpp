// The front-end shot's menu state as its options and switches prepare it,
// page by page, and what the shot says when it draws nothing or draws the
// page without its movie.
#include <functional>
#include <memory>
#include <variant>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/draw/headless_shot.hpp"
#include "app/draw/window_tables.hpp"
#include "game/sim/sim.hpp"
#include "support/scene/regression_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_tick.hpp"
#include "ui/page_switch.hpp"

namespace gw::app {
namespace front_end_shot_test {

// Puts "gw" in front of the options, where a program name stands, and runs the real preparation on
// them. The level may be null, which is how most rows here call it. A refusal is recorded as a
// test failure without stopping the caller, so this helper suits options that must be accepted.
PreparedFrontEnd prepared(std::vector<std::string> options, const LoadedLevel* level = nullptr) {
    options.insert(options.begin(), "gw");
    std::expected<PreparedFrontEnd, std::string> out = prepare_front_end_shot(GameArgs(options), level);
    // The error text is streamed only when the check fails, so error() is not read on a result
    // that holds a value.
    EXPECT_TRUE(out.has_value()) << out.error();
    // A refused shot comes back as a default state, so the caller's later checks still run and
    // report instead of reading an empty result.
    return out ? std::move(*out) : PreparedFrontEnd{};
}

// Walks every accepted page name through prepared(). Several names may lead to one page: "start"
// and "title", "missions" and "single", "cnname" and "cncheat", and the three results names. A new
// name needs a row here.
TEST(FrontEndShot, EveryPageNameOpensItsPageWithTheFlowRunAndTheTitleLit) {
    struct Named {
        const char* name;
        ui::Page page;
    };
    const std::vector<Named> names = {
        {"start", ui::Page::Start},          {"title", ui::Page::Start},           {"main", ui::Page::Main},
        {"codename", ui::Page::Codename},    {"difficulty", ui::Page::Difficulty}, {"missions", ui::Page::MissionSelect},
        {"single", ui::Page::MissionSelect}, {"dossier", ui::Page::Dossier},       {"records", ui::Page::Records},
        {"rewards", ui::Page::Rewards},      {"gadgets", ui::Page::Gadgets},       {"weapons", ui::Page::Weapons},
        {"pause", ui::Page::Pause},          {"results", ui::Page::Results},       {"failed", ui::Page::Results},
        {"complete", ui::Page::Results},     {"cnselect", ui::Page::CnSelect},     {"cnmenu", ui::Page::CnMenu},
        {"controls", ui::Page::CnControls},  {"cnname", ui::Page::CnName},         {"cncheat", ui::Page::CnName},
        {"advanced", ui::Page::CnAdvanced},  {"mpoptions", ui::Page::CnMp},        {"avoptions", ui::Page::CnAv},
        {"screenadjust", ui::Page::ScreenAdjust}, {"mpjoin", ui::Page::MpJoin},    {"mpscenario", ui::Page::MpScenario},
        {"mpmap", ui::Page::MpMap},          {"mpscenopts", ui::Page::MpOptions},  {"mprules", ui::Page::MpRules},
        {"mpplayermods", ui::Page::MpPlayerMods}, {"mpenviromods", ui::Page::MpEnviroMods}, {"mpbots", ui::Page::MpBots},
        {"mpbotchoose", ui::Page::MpBotChoose}, {"mpbotsetup", ui::Page::MpBotSetup}, {"mpsetup", ui::Page::MpSetup},
        {"mpconfirm", ui::Page::MpConfirm},  {"mpdebrief", ui::Page::MpDebriefing}, {"mplobby", ui::Page::MpOnlineLobby},
        {"credits", ui::Page::Credits},      {"parisenum", ui::Page::ParisEnum},   {"gwbonus", ui::Page::GwBonus},
        {"wingame", ui::Page::WinGame},      {"cheatmedal", ui::Page::CheatMedal}, {"intro", ui::Page::Intro},
    };
    for (const Named& n : names) {
        // Adds the page name to any failure below, since all rows share the same checks.
        SCOPED_TRACE(n.name);
        const PreparedFrontEnd p = prepared({"--page", n.name});
        EXPECT_EQ(p.menu.page, n.page);
        EXPECT_EQ(p.menu.blink, 1);
        const std::string_view name = n.name;
        // These three names share Page::Results, so the page alone cannot tell them apart.
        // "results" and "failed" both give the failed outcome; "complete" gives the other one.
        if (name == "results" || name == "failed" || name == "complete") {
            EXPECT_EQ(p.menu.results_failed, name != "complete");
        }
        // Without --intro the shot is of the page and not of the movie, and without --movie-frame
        // the frame is 12.
        EXPECT_FALSE(p.movie_shot);
        EXPECT_EQ(p.movie_frame, 12u);
    }

    // "--page" last is the start page; no page but the start screen too.
    EXPECT_EQ(prepared({"--page"}).menu.page, ui::Page::Start);
    // With no options at all the vector holds just "gw", and the start page is still chosen.
    EXPECT_EQ(prepared({}).menu.page, ui::Page::Start);
    // Names are exact and case-sensitive; the message names the common pages.
    for (const char* name : {"Main", "pause ", "lobby", ""}) {
        // Calls the preparation directly, because prepared() would record the refusal expected
        // here as a failure.
        const std::expected<PreparedFrontEnd, std::string> out =
            prepare_front_end_shot(GameArgs(std::vector<std::string>{"gw", "--page", name}), nullptr);
        // Stops the test when a name is accepted, as error() below may be read only on a result
        // without a value.
        ASSERT_FALSE(out.has_value()) << name;
        // The whole message is compared: the rejected name stands in quotes exactly as given, so
        // the trailing space of "pause " stays visible, and the text ends in a line break.
        EXPECT_EQ(out.error(), "unknown --page '" + std::string(name) +
                                   "' (start|main|codename|difficulty|missions|dossier|pause|results|complete)\n");
    }
}

// Each row names options, environment variables and a check on the resulting menu state. The
// variables are set just for their own row, so rows don't depend on their order. A new test switch
// is covered by adding a row.
TEST(FrontEndShot, PagesGetTheirTestContentFromTheOptionsAndSwitches) {
    struct Row {
        const char* name;
        std::vector<std::string> options;
        // Name and value pairs, set in the environment before the options are prepared and held
        // until the row's check has run.
        std::vector<std::pair<const char*, const char*>> env;
        std::function<void(const ui::MenuState&)> check;
    };
    // The position of mission 0x07000005 in MISSION_LEVELS, used below as the row of bonus_table,
    // so the two tables have to keep the same order. If the mission were missing from the list,
    // this would be one past its last index.
    const auto bonus_row = static_cast<std::size_t>(std::ranges::find(ui::MISSION_LEVELS, 0x07000005u) -
                                                    ui::MISSION_LEVELS.begin());
    const std::vector<Row> rows = {
        {"cnmenu names the default profile", {"--page", "cnmenu"}, {},
         [](const ui::MenuState& m) { EXPECT_EQ(m.profile_name, "Default"); }},
        {"cnname takes a name", {"--page", "cnname"}, {},
         [](const ui::MenuState& m) {
             // "cnname" and "cncheat" open the same page, so the return screen and the mode are
             // what separate them: mode 1 here, mode 0 for the cheat code.
             EXPECT_EQ(m.name_return_screen, 0x4000001Bu);
             EXPECT_EQ(m.name_mode, 1);
         }},
        {"cncheat takes a code", {"--page", "cncheat"}, {},
         [](const ui::MenuState& m) {
             EXPECT_EQ(m.name_return_screen, 0x4000001Du);
             EXPECT_EQ(m.name_mode, 0);
         }},
        {"screenadjust h+", {"--page", "screenadjust"}, {{"GW_SA_HELD", "h+"}},
         [](const ui::MenuState& m) { EXPECT_EQ(m.adjust_held, (std::array<std::uint16_t, 2>{128, 0})); }},
        {"screenadjust v-", {"--page", "screenadjust"}, {{"GW_SA_HELD", "v-"}},
         [](const ui::MenuState& m) { EXPECT_EQ(m.adjust_held, (std::array<std::uint16_t, 2>{0, 64})); }},
        {"screenadjust other", {"--page", "screenadjust"}, {{"GW_SA_HELD", "h+ "}},
         [](const ui::MenuState& m) { EXPECT_EQ(m.adjust_held, (std::array<std::uint16_t, 2>{0, 0})); }},
        {"mpsetup free for all", {"--page", "mpsetup"}, {{"GW_SETUP_STATE", "x"}},
         [](const ui::MenuState& m) {
             // The first local player is already joined, so the setup page has somebody to show.
             EXPECT_EQ(m.local_players[0].join_state, ui::JOINED_STATE);
             EXPECT_EQ(m.local_players[0].joined, 1);
             EXPECT_EQ(m.mp_setup.map, 0x07000024u);
             EXPECT_EQ(m.mp_setup.scenario, 1u);
             // "x" is no number, so the page mode falls back to CHOOSE_TEAM. The next row gives
             // "+4" and gets 4, which shows that a leading plus is read.
             EXPECT_EQ(m.mp_setup.page_mode, ui::CHOOSE_TEAM);
         }},
        {"mpconfirm in teams", {"--page", "mpconfirm"}, {{"GW_CONFIRM_TEAM", ""}, {"GW_SETUP_STATE", "+4"}},
         [](const ui::MenuState& m) {
             // The team switch changes the scenario from the 1 of the row above to this one and
             // puts the first player in team 1.
             EXPECT_EQ(m.mp_setup.scenario, 0x20000002u);
             EXPECT_EQ(m.local_players[0].team, 1u);
             EXPECT_EQ(m.mp_setup.page_mode, 4u);
             for (std::size_t b = 0; b < 3; ++b) {
                 EXPECT_EQ(m.mp_setup.bots[b].enabled, 1) << b;
                 // All three bots are enabled, but the skin flag is set on bot 0 alone.
                 EXPECT_EQ(m.mp_setup.bots[b].skin_flag, b == 0 ? 1 : 0) << b;
             }
         }},
        {"mpdebrief of four", {"--page", "mpdebrief"}, {},
         [](const ui::MenuState& m) {
             // A fatal check inside the lambda leaves just the lambda. It guards the reads through
             // m.debrief that follow.
             ASSERT_TRUE(m.debrief);
             EXPECT_EQ(m.debrief->rows.size(), 4u);
             // A name is either a string or a number, so the expected value is built as the string
             // alternative for the comparison.
             EXPECT_EQ(m.debrief->rows[0].name, (std::variant<std::string, std::uint32_t>(std::string("Agent"))));
             // The characters climb with the row: 6 at row 1 and 8 at row 3.
             EXPECT_EQ(m.debrief->rows[1].character, 6u);
             EXPECT_EQ(m.debrief->rows[3].character, 8u);
             EXPECT_EQ(m.flow.screen_id, 0x40000033u);
         }},
        {"mpdebrief of 0 is one", {"--page", "mpdebrief"}, {{"GW_DEBRIEF_N", "0"}},
         [](const ui::MenuState& m) { EXPECT_EQ(m.debrief->rows.size(), 1u); }},
        {"mpdebrief of 40 is 16", {"--page", "mpdebrief"}, {{"GW_DEBRIEF_N", "40"}},
         [](const ui::MenuState& m) { EXPECT_EQ(m.debrief->rows.size(), 16u); }},
        {"mplobby of two", {"--page", "mplobby"}, {},
         [](const ui::MenuState& m) {
             EXPECT_EQ(m.hosting, 1);
             EXPECT_EQ(m.lobby.players[0].name, "Agent 1");
             EXPECT_EQ(m.lobby.players[0].ready, 1);
             EXPECT_EQ(m.lobby.players[1].name, "Agent 2");
             EXPECT_EQ(m.lobby.players[1].ping_ms, 23u);
             // Two players is the default, so the third slot stays empty.
             EXPECT_EQ(m.lobby.players[2].present, 0);
         }},
        {"mplobby of five", {"--page", "mplobby"}, {{"GW_LOBBY_PLAYERS", "5"}},
         [](const ui::MenuState& m) {
             // Starts at slot 2, because the first two slots have their own values: slot 1 has a
             // ping of 23, where the formula below would give 27.
             for (std::size_t s = 2; s < 5; ++s) {
                 EXPECT_EQ(m.lobby.players[s].present, 1) << s;
                 // Slot 3, "Agent 4", is the one added player who is not ready, so the page shows
                 // both states.
                 EXPECT_EQ(m.lobby.players[s].ready, s == 3 ? 0 : 1) << s;
                 EXPECT_EQ(m.lobby.players[s].name, "Agent " + std::to_string(s + 1));
                 // The ping grows with the slot: 34 for slot 2, 41 for slot 3 and 48 for slot 4.
                 EXPECT_EQ(m.lobby.players[s].ping_ms, 7 * s + 20);
             }
             // Five players fill slots 0 to 4, so slot 5 is the first that must stay empty.
             EXPECT_EQ(m.lobby.players[5].present, 0);
         }},
        {"mplobby past sixteen", {"--page", "mplobby"}, {{"GW_LOBBY_PLAYERS", "18446744073709551615"}},
         [](const ui::MenuState& m) { EXPECT_EQ(m.lobby.players[15].name, "Agent 16"); }},
        {"credits rolled 1200", {"--page", "credits"}, {},
         [](const ui::MenuState& m) {
             // Without --roll the credits are rolled 1200 on, far enough for 85 lines to have been
             // counted.
             EXPECT_EQ(m.credits_position, 1200u);
             EXPECT_EQ(m.credits.lines, 85u);
             // The next screen and the return page lead to the same place. One is held as a screen
             // id and the other as a page, hence the conversion.
             EXPECT_EQ(m.credits_next, ui::page_screen(ui::Page::CnAv));
             EXPECT_EQ(m.credits_return_value, 100u);
             EXPECT_EQ(m.credits_return_page, ui::Page::CnAv);
             EXPECT_EQ(m.credits_bonus, 0);
             EXPECT_EQ(m.cursor, 0u);
         }},
        {"credits not rolled", {"--page", "credits", "--roll", "0", "--cursor", "3"}, {{"GW_CREDITS_BONUS", ""}},
         [](const ui::MenuState& m) {
             // A roll of 0 is taken as given and not replaced by the default of 1200, so no line
             // has been counted yet.
             EXPECT_EQ(m.credits_position, 0u);
             EXPECT_EQ(m.credits.lines, 0u);
             EXPECT_EQ(m.credits_bonus, 1);
             // The credits page does not take the cursor option: --cursor 3 was given and the
             // cursor is still 0.
             EXPECT_EQ(m.cursor, 0u);
         }},
        {"credits rolled past the end stop at the cap", {"--page", "credits", "--roll", "4294967295"}, {},
         [](const ui::MenuState& m) {
             // The roll asked for is the largest 32-bit value. The position stops at 8400 and the
             // credits are marked done, so an oversized roll ends in the same finished state.
             EXPECT_EQ(m.credits_position, 8400u);
             EXPECT_EQ(m.credits.done, 1);
         }},
        {"credits with a bad roll take the default", {"--page", "credits", "--roll", "-5"}, {},
         [](const ui::MenuState& m) { EXPECT_EQ(m.credits_position, 1200u); }},
        {"parisenum shown", {"--page", "parisenum"}, {},
         [](const ui::MenuState& m) {
             EXPECT_EQ(m.paris_shown, 1);
             // The count is 2 by default, and 1 when GW_PARIS_FIRST is set as in the next row.
             EXPECT_EQ(m.paris_shown_ticks, 2u);
         }},
        {"parisenum first", {"--page", "parisenum"}, {{"GW_PARIS_FIRST", "0"}},
         [](const ui::MenuState& m) { EXPECT_EQ(m.paris_shown_ticks, 1u); }},
        {"gwbonus of mission 0x07000005", {"--page", "gwbonus"}, {},
         [bonus_row](const ui::MenuState& m) {
             // The bonus is optional and the checks below read through it, so its absence has to
             // end the lambda here.
             ASSERT_TRUE(m.bonus);
             const auto& e = ui::bonus_table[bonus_row];
             // The text ids start with tier 0 and then take the others from last to first: 0, 3,
             // 2, 1. Comparing the whole vector holds both this order and the count of four.
             EXPECT_EQ(m.bonus->text_ids, (std::vector<std::uint32_t>{e[0].text, e[3].text, e[2].text, e[1].text}));
             EXPECT_EQ(m.bonus->picture, e[0].picture);
             EXPECT_EQ(m.bonus->has_picture, 1u);
             // An entry carries the text and picture of the tier with its own index, with 1 as its
             // third value.
             EXPECT_EQ(m.bonus->entries[2], (ui::BonusTier{e[2].text, e[2].picture, 1}));
             EXPECT_EQ(m.bonus->mission_id, 0x07000005u);
             EXPECT_EQ(m.bonus->active, 1);
         }},
        {"wingame", {"--page", "wingame"}, {},
         [](const ui::MenuState& m) {
             EXPECT_EQ(m.to_win_game, 1);
             EXPECT_EQ(m.win_game_pending, 1);
         }},
        {"cheatmedal", {"--page", "cheatmedal"}, {},
         [](const ui::MenuState& m) { EXPECT_TRUE(m.cheat_medals.empty()); }},
        {"mpjoin takes the cursor as the join state", {"--page", "mpjoin", "--cursor", "3"}, {},
         [](const ui::MenuState& m) {
             // On this page --cursor is consumed as the join state: the 3 goes to the first player
             // and the menu cursor stays 0. A state of 0, as in the next row, leaves the player
             // not joined.
             EXPECT_EQ(m.cursor, 0u);
             EXPECT_EQ(m.local_players[0].join_state, 3u);
             EXPECT_EQ(m.local_players[0].joined, 1);
         }},
        {"mpjoin at row 0 is not joined", {"--page", "mpjoin"}, {},
         [](const ui::MenuState& m) { EXPECT_EQ(m.local_players[0].joined, 0); }},
        {"mpmap keeps its own cursor", {"--page", "mpmap", "--cursor", "+2"}, {},
         [](const ui::MenuState& m) { EXPECT_EQ(m.map_cursor, 2u); }},
        {"mpbotchoose keeps its own cursor", {"--page", "mpbotchoose", "--cursor", "5"}, {},
         [](const ui::MenuState& m) { EXPECT_EQ(m.bot_choice_cursor, 5u); }},
        {"only the first occurrence counts", {"--page", "main", "--cursor", "1", "--cursor", "2", "--page", "pause"}, {},
         [](const ui::MenuState& m) {
             // The later --page pause and --cursor 2 are ignored, not merged with or preferred to
             // the first ones.
             EXPECT_EQ(m.page, ui::Page::Main);
             EXPECT_EQ(m.cursor, 1u);
         }},
        {"unreadable numbers are 0", {"--page", "pause", "--cursor", "-1", "--objective-row", "+", "--pause-tab", "1x"}, {},
         [](const ui::MenuState& m) {
             // A negative number, a lone sign and a number with a letter behind it all read as 0.
             // This differs from --roll, where a bad value gives the default of 1200.
             EXPECT_EQ(m.cursor, 0u);
             EXPECT_EQ(m.pause_scroll, 0u);
             EXPECT_EQ(m.pause_tab, 0u);
         }},
        {"pause rows and the quit box", {"--page", "pause", "--cursor", "2", "--objective-row", "3", "--pause-tab", "1", "--confirm"},
         {},
         [](const ui::MenuState& m) {
             // --objective-row lands in pause_scroll as given, even though no level is there to
             // supply rows.
             EXPECT_EQ(m.pause_scroll, 3u);
             EXPECT_EQ(m.pause_tab, 1u);
             // On the pause page with the cursor at 2, --confirm opens the quit box and leaves the
             // other two confirmations closed.
             EXPECT_EQ(m.quit_box, 1);
             EXPECT_EQ(m.restart_box, 0);
             EXPECT_EQ(m.codename_confirm, 0);
         }},
        {"pause without a level", {"--page", "pause", "--pause-tab", "1", "--pause-hint"}, {},
         [](const ui::MenuState& m) {
             // With a null level the mission is 1 and the objective list is empty, so --pause-hint
             // has no entry to open and the detail stays 0.
             EXPECT_EQ(m.mission, 1u);
             EXPECT_TRUE(m.pause_list.empty());
             EXPECT_EQ(m.pause_detail, 0u);
         }},
        {"codename confirm", {"--page", "codename", "--cursor", "1", "--confirm"}, {},
         [](const ui::MenuState& m) {
             // The same --confirm, with the cursor at 1 on the codename page, sets the codename
             // confirmation and the restart box together.
             EXPECT_EQ(m.codename_confirm, 1);
             EXPECT_EQ(m.restart_box, 1);
         }},
        {"unlock all", {"--page", "missions", "--unlock-all"}, {{"GW_VIEW_H", "1080"}},
         [](const ui::MenuState& m) {
             EXPECT_EQ(m.all_unlocked, 1);
             // GW_VIEW_H arrives as text and is stored as a floating-point height.
             EXPECT_EQ(m.view_height, 1080.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that the variables are released at the end of each row; held
        // any longer, one row's switches would reach the next row.
        std::vector<std::unique_ptr<test::ScopedVariable>> env;
        for (const auto& [name, value] : row.env) env.push_back(std::make_unique<test::ScopedVariable>(name, value));
        // The prepared state is a temporary that lives until the check returns, so a check must
        // not keep a reference to it.
        row.check(prepared(row.options).menu);
    }
}

// Prepares the pause page with a real level, then changes one objective's state between calls.
// Each call reads the level afresh, so the same scene serves all three states.
TEST(FrontEndShot, ThePausePageListsTheLevelsObjectivesAndItsStatistics) {
    static const test::RegressionLevel kit = test::patrol_mission_level();
    LoadedLevel level;
    level.scene = test::build_regression(kit);
    // The simulation is dereferenced just below, so a scene without one must stop the test here.
    ASSERT_TRUE(level.scene.sim);
    // The first stage row is level 0x07000005's, one objective; done.
    sim::Sim& sim = *level.scene.sim;
    // The level id decides which stage row supplies the objectives. Taking it from the table keeps
    // the test and the table in step.
    sim.drones.level_id = script::MISSION_STAGES[0].level;
    sim.drones.missions.mission.objective_states[0][0] = script::Mission::DONE;
    // The numbers differ from each other, so a swapped pair of statistics would show in the result
    // below.
    level.mission_counters = {3, 2, 12345, {7, 8, 9, 10}, 11};
    const script::Objective& o = script::MISSION_STAGES[0].objectives[0];

    const PreparedFrontEnd p = prepared({"--page", "pause", "--pause-tab", "1", "--objective-row", "9", "--pause-hint"}, &level);
    // The entry holds the text, the detail text and a third value of 1 for a done objective. The
    // detail id is cast because the entry stores it signed.
    EXPECT_EQ(p.menu.pause_list, (std::vector<ui::PauseEntry>{{o.text, static_cast<std::int32_t>(o.detail_text), 1}}));
    // Most counters pass straight through. The two that don't fit simple arithmetic: 2 of 3 is 67
    // as a rounded percentage, and 12345 / 100 is 123 with the rest cut off.
    EXPECT_EQ(p.menu.mission_result, (std::array<std::uint32_t, 9>{3, 2, 67, 123, 7, 8, 9, 10, 11}));
    // The hint opens on the last entry, the scroll being past it.
    EXPECT_EQ(p.menu.pause_detail, 1u);
    EXPECT_EQ(p.menu.pause_detail_text, o.detail_text);
    EXPECT_EQ(p.menu.sound_mask, 9);

    // A watched objective is listed, not done; one not yet revealed is no entry.
    sim.drones.missions.mission.objective_states[0][0] = script::Mission::WATCHED;
    // at() throws on an empty list, so a missing entry fails the test instead of reading past the
    // end.
    EXPECT_EQ(prepared({"--page", "pause"}, &level).menu.pause_list.at(0).third, 0u);
    sim.drones.missions.mission.objective_states[0][0] = script::Mission::HIDDEN_CHANNEL;
    EXPECT_TRUE(prepared({"--page", "pause"}, &level).menu.pause_list.empty());
}

// Checks which movie and frame a page asks for, and whether the shot is the movie itself. The
// --intro rows expect a movie shot, except on "wingame", which keeps its own movie.
TEST(FrontEndShot, ThePageAsksForItsBackdropMovieOrTheIntrosStill) {
    struct Row {
        std::vector<std::string> options;
        std::uint32_t movie;
        std::uint64_t frame;
        bool movie_shot;
    };
    // The --intro rows show how its value is read: none, "0" and "no" all give the first movie,
    // and "+2" gives the second. A bad --movie-frame falls back to 12.
    const std::vector<Row> rows = {
        {{"--page", "wingame"}, 0x073F0048, 12, false},
        {{"--page", "wingame", "--intro", "1"}, 0x073F0048, 12, false},
        {{"--page", "failed"}, page_backdrop_movie(0x40000042), 12, false},
        {{"--page", "complete", "--movie-frame", "30"}, page_backdrop_movie(ui::page_screen(ui::Page::Results)), 30, false},
        {{"--page", "main", "--movie-frame", "x"}, page_backdrop_movie(ui::page_screen(ui::Page::Main)), 12, false},
        {{"--page", "main", "--intro"}, 0x07370048, 12, true},
        {{"--page", "main", "--intro", "0"}, 0x07370048, 12, true},
        {{"--intro", "no"}, 0x07370048, 12, true},
        {{"--intro", "+2"}, 0x07380048, 12, true},
    };
    for (const Row& row : rows) {
        // Labels a failure with the row's last option, which needs every row to have at least one.
        SCOPED_TRACE(row.options.back());
        const PreparedFrontEnd p = prepared(row.options);
        EXPECT_EQ(p.movie, row.movie);
        EXPECT_EQ(p.movie_frame, row.frame);
        EXPECT_EQ(p.movie_shot, row.movie_shot);
    }
    // 0 means that the screen has no backdrop movie, which is therefore what the "failed" row
    // expects. The next check makes sure the "main" row is not comparing 0 with 0.
    EXPECT_EQ(page_backdrop_movie(0x40000042), 0u);
    EXPECT_NE(page_backdrop_movie(ui::page_screen(ui::Page::Main)), 0u);
}

TEST(FrontEndShot, MoviesComeFromTheMovieImageWhenOneIsNamed) {
    {
        // The inner block ends the unset state before the variable is given a value below, so the
        // two cases don't overlap.
        const test::ScopedVariable unset("GW_MOVIE_ISO", nullptr);
        EXPECT_EQ(movie_iso_path("game.iso"), std::filesystem::path("game.iso"));
    }
    const test::ScopedVariable named("GW_MOVIE_ISO", "movies.iso");
    EXPECT_EQ(movie_iso_path("game.iso"), std::filesystem::path("movies.iso"));
}

// Runs the whole shot against a disc image that does not exist, once for the page and once for the
// intro. The loss of the movie must cost a warning and not the shot.
TEST(FrontEndShot, AMissingMovieLeavesTheDarkPlateAndThePageIsDrawnStill) {
    static const test::RegressionLevel kit = test::patrol_mission_level();
    LoadedLevel level;
    level.scene = test::build_regression(kit);
    level.scene.hud_sprites.emplace();
    test::TempDir dir;
    const std::filesystem::path disc = dir.path() / "none.iso";
    // A GW_MOVIE_ISO left in the environment would be used in place of the disc passed in, and the
    // movie might then be found.
    const test::ScopedVariable no_override("GW_MOVIE_ISO", nullptr);
    const test::ScopedVariable no_text("GW_ISO", (dir.path() / "none.iso").c_str());
    for (const bool intro : {false, true}) {
        SCOPED_TRACE(intro ? "intro" : "main");
        std::vector<std::string> args{"gw", "--page", "main"};
        if (intro) args.push_back("--intro");
        std::string warned;
        // The warnings are joined into one string, so the checks below see everything that was
        // said.
        const std::optional<FrontEndShot> shot =
            front_end_shot(GameArgs(args), level, false, disc, [&](std::string_view l) { warned += l; });
        ASSERT_TRUE(shot);
        // The page still has its draw list, while no still picture was produced, in the intro case
        // too.
        EXPECT_TRUE(shot->draw_list);
        EXPECT_FALSE(shot->still);
        const std::uint32_t movie = intro ? 0x07370048 : page_backdrop_movie(ui::page_screen(ui::Page::Main));
        // The movie id is printed as eight upper-case hex digits, such as 07370048. The reason
        // between this start and the fixed ending is left open, as it comes from the failed read.
        EXPECT_TRUE(warned.starts_with(fmt::format("[front end] movie {:08X}: ", movie))) << warned;
        EXPECT_TRUE(warned.ends_with(" — the dark plate stands in\n")) << warned;
    }
}

}  // namespace front_end_shot_test
}  // namespace gw::app

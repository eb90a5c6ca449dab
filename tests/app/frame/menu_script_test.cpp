// The menu script and the gamepad's menu buttons: parsing the script's
// entries and counts, running them over frames (delays, page waits,
// counts, backspace, the lobby's rows, typing) and the priority of the pad's buttons.
#include "app/frame/menu_script.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/script_clock.hpp"
#include "support/app/app_kit.hpp"
#include "support/platform/scripted_gamepad.hpp"
#include "support/ui/numbered_texts.hpp"

namespace gw::app {
namespace menu_script_test {

using namespace std::chrono_literals;
using test::AppKit;

TEST(MenuScriptParse, Entries) {
    struct Row {
        const char* value;
        std::vector<MenuScriptEntry> want;
    };
    const Row rows[] = {
        {"1000:x,2500:y", {{1000, "x"}, {2500, "y"}}},
        {"0:down*3,500:confirm", {{0, "down*3"}, {500, "confirm"}}},
        {" +20 : x ", {{20, "x"}}},
        {"abc,5:,-3:y,:z,7:a:b", {{5, ""}, {7, "a:b"}}},  // no colon, a sign, an empty time
        {"down,5:up", {{5, "up"}}},
        {"5x:up,7:back", {{7, "back"}}},                  // letters in the time
        {"-5:up,:up,+:up,-:up,++1:up,3:  ", {{3, ""}}},  // signs and empty times; a blank action is kept
        {"1:page=11:x", {{1, "page=11:x"}}},              // only the first colon splits
        // Unicode white space on both sides of both halves: tab, NEL, no-break
        // space, ogham, en quad, hair space, line and paragraph separators,
        // narrow and medium spaces, ideographic space.
        {"\t\u00852\u00a0:\u1680\u2000x y\u200a\u2028\u2029", {{2, "x y"}}},
        {"\u202f3\u205f:\u3000z\r\n", {{3, "z"}}},
        {"\u200b4:x", {}},  // a zero-width space is no white space
        {"18446744073709551615:up", {{18446744073709551615u, "up"}}},
        {"18446744073709551616:up,99999999999999999999:up,2:down", {{2, "down"}}},  // beyond u64: left out
        {"", {}},
        {",,,", {}},
    };
    for (const Row& r : rows) EXPECT_EQ(parse_menu_script(r.value), r.want) << r.value;
}

TEST(MenuScriptParse, ListStartsWithRoomForFour) {
    EXPECT_EQ(parse_menu_script("x,y").capacity(), 0u);
    EXPECT_EQ(parse_menu_script("1:a").capacity(), 4u);
}

TEST(MenuScriptParse, RepeatCounts) {
    struct Row {
        const char* command;
        ScriptCommand want;
    };
    const Row rows[] = {
        {"down", {"down", 1}},         {"down*3", {"down", 3}},  {"down*+4", {"down", 4}},
        {"down*", {"down", 1}},        {"down*+", {"down", 1}},  {"down*x", {"down", 1}},
        {"down*0", {"down", 0}},       {"type=a*b*2", {"type=a", 1}},
        {"up*99999999999999999999", {"up", 1}},
    };
    for (const Row& r : rows) EXPECT_EQ(split_repeat_count(r.command), r.want) << r.command;
}

TEST(MenuScriptParse, LongValueKeepsEveryEntry) {
    std::string value;
    while (value.size() < 100'000) value += "0:up,";
    EXPECT_EQ(parse_menu_script(value).size(), value.size() / 5);
}

TEST(GamepadMenu, ButtonPriority) {
    struct Row {
        std::uint16_t bits;
        std::optional<ui::MenuAction> want;
    };
    const Row rows[] = {
        {0x0000, std::nullopt},
        {0x0001, std::nullopt},
        {0xFFFF, ui::MenuAction::Accept},
        {0x0080 | 0x0020, ui::MenuAction::ButtonY},
        {0x0020 | 0x0010, ui::MenuAction::ButtonX},
        {0x0010 | 0x1000, ui::MenuAction::Back},
        {0x1000 | 0x4000, ui::MenuAction::Up},
        {0x4000 | 0x8000, ui::MenuAction::Down},
        {0x8000 | 0x2000, ui::MenuAction::Left},
        {0x2000, ui::MenuAction::Right},
    };
    for (const Row& r : rows) EXPECT_EQ(pad_menu_input(r.bits), r.want) << r.bits;
}

// An App without a level, with a front end on the given page.
struct ScriptKit {
    AppKit kit{std::nullopt};
    std::atomic<std::uint64_t> index{0};
    ScriptClock clock{kit.clock_now};

    explicit ScriptKit(ui::Page page = ui::Page::Main) {
        kit.app.front_end.emplace();
        kit.app.front_end->page = page;
        kit.app.front_end->lobby = ui::MenuState::reset(false).lobby;  // the host alone in a fresh lobby
    }
    // One frame `ms` after the previous one; the log lines it printed.
    std::string frame(std::string_view script, std::int64_t ms) {
        kit.clock_now += std::chrono::milliseconds(ms);
        entries_ = std::string(script);
        return run_menu_script(kit.app, parse_menu_script(entries_), index, clock);
    }

private:
    std::string entries_;
};

TEST(MenuScriptRun, DelaysCountFromTheLastExecutedEntry) {
    // The mission list with every mission open: three Downs from the first
    // reach the fourth, a driving mission, whose Accept shows the notice.
    ScriptKit k(ui::Page::MissionSelect);
    k.kit.app.front_end->all_unlocked = 1;
    const char* script = "0:down*3,500:confirm";
    EXPECT_EQ(k.frame(script, 0), "[menu-script] +0 down -> page Some(4) net_tick 0\n");
    EXPECT_EQ(k.kit.app.front_end->cursor, 3u);
    EXPECT_EQ(k.frame(script, 499), "");
    EXPECT_FALSE(k.kit.app.front_end->notice);
    EXPECT_EQ(k.frame(script, 1), "[menu-script] +500 confirm -> page Some(4) net_tick 0\n");
    EXPECT_TRUE(k.kit.app.front_end->notice);
    EXPECT_EQ(k.index.load(), 2u);
    // A shorter script later does not start again.
    EXPECT_EQ(k.frame("0:up", 1000), "");
}

TEST(MenuScriptRun, EntriesWithoutAnActionTakeNoTurn) {
    ScriptKit k;
    EXPECT_EQ(k.frame("5:", 10), "");
    EXPECT_EQ(k.index.load(), 0u);
    // The empty entry neither waits nor counts: the next one is due 300 ms
    // after the script started, not after the empty entry's 100.
    const char* script = "100:,300:down,0: ,0:up";
    EXPECT_EQ(k.frame(script, 289), "");
    EXPECT_EQ(k.frame(script, 1),
              "[menu-script] +300 down -> page Some(1) net_tick 0\n"
              "[menu-script] +0 up -> page Some(1) net_tick 0\n");
    EXPECT_EQ(k.index.load(), 2u);
}

TEST(MenuScriptRun, PageWaitHoldsUntilThePageShowsAndNoLoadIsPending) {
    ScriptKit k(ui::Page::Main);
    const char* script = "0:page=11,0:confirm";
    EXPECT_EQ(k.frame(script, 10), "");
    k.kit.app.front_end->page = ui::Page::Pause;
    k.kit.app.pending_level = 5;
    EXPECT_EQ(k.frame(script, 10), "");
    k.kit.app.pending_level.reset();
    EXPECT_EQ(k.frame(script, 10),
              "[menu-script] +0 page=11 -> page Some(11) net_tick 0\n"
              // Accept on the pause page's first row resumes the game: the front end goes.
              "[menu-script] +0 confirm -> page None net_tick 0\n");
}

TEST(MenuScriptRun, PageNoneWaitsForNoFrontEnd) {
    ScriptKit k;
    EXPECT_EQ(k.frame("0:page=None", 0), "");
    k.kit.app.front_end.reset();
    EXPECT_EQ(k.frame("0:page=None", 0), "[menu-script] +0 page=None -> page None net_tick 0\n");
}

TEST(MenuScriptRun, CountZeroAndUnknownCommandsAreCountedAndPressNothing) {
    ScriptKit k;
    EXPECT_EQ(k.frame("0:down*0,0:wiggle*4", 0),
              "[menu-script] +0 down -> page Some(1) net_tick 0\n"
              "[menu-script] +0 wiggle -> page Some(1) net_tick 0\n");
    EXPECT_EQ(k.index.load(), 2u);
}

TEST(MenuScriptRun, Backspace) {
    struct Row {
        const char* name;
        ui::Page page;
        std::uint32_t number;
        bool job;
        const char* text;
        const char* command;
        std::uint32_t want_number;
        const char* want_text;
    };
    const Row rows[] = {
        {"text, two of three", ui::Page::MpNetJoin, 0, false, "abc", "bksp*2", 0, "a"},
        {"text, whole UTF-8 characters", ui::Page::MpNetJoin, 0, false, "a\xC3\xA9\xE2\x82\xAC", "bksp*2", 0, "a"},
        {"text, four-byte character", ui::Page::MpNetJoin, 0, false, "x\xF0\x9F\x98\x80", "bksp", 0, "x"},
        {"text, past empty", ui::Page::MpNetJoin, 0, false, "ab", "bksp*9", 0, ""},
        {"text, count 0", ui::Page::MpNetJoin, 0, false, "ab", "bksp*0", 0, "ab"},
        {"number, two digits", ui::Page::MpHost, 12345, false, "t", "bksp*2", 123, "t"},
        {"number, while hosting", ui::Page::MpHost, 12345, true, "t", "bksp*2", 12345, "t"},
        {"number, huge count", ui::Page::MpHost, 4294967295u, false, "t", "bksp*18446744073709551615", 0, "t"},
        {"other page", ui::Page::Main, 77, false, "ab", "bksp", 77, "ab"},
    };
    for (const Row& r : rows) {
        ScriptKit k(r.page);
        ui::MenuState& m = *k.kit.app.front_end;
        m.port = r.number;
        m.hosting = r.job ? 1 : 0;
        m.join_text = r.text;
        k.frame(std::string("0:") + r.command, 0);
        EXPECT_EQ(m.port, r.want_number) << r.name;
        EXPECT_EQ(m.join_text, r.want_text) << r.name;
    }
}

TEST(MenuScriptRun, RowWalksMoveTheLobbysSelection) {
    // The host alone in a free-for-all: the options, Bot(n) at 14 + 2n and
    // BotSkill(n) after it, then Player(0) at 44 and Start at 45.
    struct Row {
        const char* label;
        std::uint64_t from;
        std::uint64_t want;
    };
    const Row table[] = {
        {"Bot(1)", 0, 16},       {"Map", 20, 1},    {"Scenario", 0, 0}, {"PlayerMod(1)", 2, 7},
        {"Enviro(4)", 40, 13},   {"Start", 0, 45},  {"Bot(15)", 2, 2},  {"bot(1)", 2, 2},
    };
    for (const Row& r : table) {
        ScriptKit k(ui::Page::MpOnlineLobby);
        k.kit.app.front_end->lobby.cursor = r.from;
        k.frame(std::string("0:row=") + r.label, 0);
        EXPECT_EQ(k.kit.app.front_end->lobby.cursor, r.want) << r.label;
    }
}

TEST(MenuScriptRun, RowWalkStopsAfterEightySteps) {
    // On the main page Down moves the page's own cursor, never the lobby's.
    ScriptKit k(ui::Page::Main);
    k.frame("0:row=Start", 0);
    EXPECT_EQ(k.kit.app.front_end->lobby.cursor, 0u);
    EXPECT_EQ(k.kit.app.front_end->cursor, 80u % 3u);
}

TEST(MenuScriptRun, TypeTypesEveryCharacterAsTheKeysDo) {
    ScriptKit k(ui::Page::MpNetJoin);
    k.frame("0:type=a\xC3\xA9 1", 0);
    EXPECT_EQ(k.kit.app.front_end->join_text, "A1");

    ScriptKit big(ui::Page::MpNetJoin);
    const std::string value = "0:type=" + std::string(100'000, 'z');
    big.frame(value, 0);
    EXPECT_EQ(big.kit.app.front_end->join_text, std::string(22, 'Z'));
}

TEST(MenuScriptRun, CommandsNeedingTheFrontEndDoNothingWithoutOne) {
    ScriptKit k;
    k.kit.app.front_end.reset();
    EXPECT_EQ(k.frame("0:lobby,0:type=ab,0:row=Map,0:bksp,0:down", 0),
              "[menu-script] +0 lobby -> page None net_tick 0\n"
              "[menu-script] +0 type=ab -> page None net_tick 0\n"
              "[menu-script] +0 row=Map -> page None net_tick 0\n"
              "[menu-script] +0 bksp -> page None net_tick 0\n"
              "[menu-script] +0 down -> page None net_tick 0\n");
}

TEST(MenuScriptRun, LobbyPrintsTheLobbysSettings) {
    ScriptKit k;
    EXPECT_EQ(k.frame("0:lobby", 0),
              "[lobby] host=true own=0 scen=0x1 map=0x7000024 ws=0 limit=10 dur=10 ff=0 pm=[0, 1] radar=1 "
              "env=[2, 0, 0, 0, 0] bots=[] players=[p0:Player 1/c0/t0/r1] focus=0\n"
              "[menu-script] +0 lobby -> page Some(1) net_tick 0\n");
    ui::LobbyState& lobby = k.kit.app.front_end->lobby;
    lobby.is_host = 0;
    lobby.own_slot = 18446744073709551615u;
    lobby.scenario = 0x400;
    lobby.map = 0x07000030;
    lobby.weapon_set = 3;
    lobby.limit = -1;
    lobby.duration = 600;
    lobby.friendly_fire = 1;
    lobby.player_mods = {2, 0};
    lobby.radar = 1;
    lobby.enviro = {1, 0, 0, 4, 0};
    lobby.bots[2] = {{-2, 5, 150, 0, 0, 0, 0}, 7, 1, 1, 0};
    lobby.bots[14] = {{1, 0, 100, 0, 0, 0, 0}, 3, 1, 0, 1};
    lobby.bots[5].skin = 9;  // not enabled: not listed
    lobby.players[0] = {"Kade", 1, 0, 40, 1, 1};
    lobby.players[15] = {"Ann Lee", 4, 1, 0, 0, 1};
    lobby.cursor = 3;
    k.index = 0;
    EXPECT_EQ(k.frame("0:lobby", 0),
              "[lobby] host=false own=18446744073709551615 scen=0x400 map=0x7000030 ws=3 limit=-1 dur=600 ff=1 "
              "pm=[2, 0] radar=1 env=[1, 0, 0, 4, 0] bots=[b2:c7/s-2/t1/a5/hp150 b14:c3/s1/t0/a0/hp100] "
              "players=[p0:Kade/c1/t0/r1 p15:Ann Lee/c4/t1/r0] focus=3\n"
              "[menu-script] +0 lobby -> page Some(1) net_tick 0\n");
}

// The rows a tester reads in the log: ids in angle brackets without the
// disc's texts, the game's words with them; the online lobby by its labels.
TEST(MenuScriptRun, RowsPrintsThePagesRowTexts) {
    ScriptKit k(ui::Page::Codename);
    k.kit.app.front_end->profile_names = {"Ann"};
    EXPECT_EQ(k.frame("0:rows", 0),
              "[row] 0 <0x29b>\n[row] 1 <0x10002ff>\n[row] 2 Ann\n"
              "[menu-script] +0 rows -> page Some(2) net_tick 0\n");

    k.kit.app.text_table = test::numbered_texts(1000, {{40, "New Game"}});
    k.kit.app.front_end->page = ui::Page::Main;
    k.index = 0;
    EXPECT_EQ(k.frame("0:rows", 0), "[row] 0 New Game\n[row] 1 text 329\n[row] 2 text 331\n"
                                    "[menu-script] +0 rows -> page Some(1) net_tick 0\n");

    k.kit.app.front_end->page = ui::Page::MpOnlineLobby;
    k.index = 0;
    const std::string log = k.frame("0:rows", 0);
    EXPECT_TRUE(log.starts_with("[row] 0 text 981\n[row] 1 text 980\n")) << log;
    EXPECT_NE(log.find("[row] 44 Player\n[row] 45 Start Match\n[menu-script]"), std::string::npos) << log;
}

TEST(GamepadMenu, OneInputPerFrameFromNewPresses) {
    using platform::PadButton;
    ScriptKit k(ui::Page::MissionSelect);
    k.kit.app.front_end->all_unlocked = 1;
    k.kit.app.front_end->cursor = 5;
    auto reader = std::make_unique<test::ScriptedGamepad>();
    test::ScriptedGamepad& pad = *reader;
    ActionElfTables tables;
    tables.stick_mapping = StickResponse{};
    k.kit.app.gamepad = GamepadInput::create(std::move(reader), tables);
    ASSERT_TRUE(k.kit.app.gamepad);
    // Down and Confirm at once: Confirm wins.
    pad.events = {platform::PadEvent::connected(), platform::PadEvent::button_pressed(PadButton::DPadDown),
                  platform::PadEvent::button_pressed(PadButton::South)};
    pad_and_menu_script(k.kit.app);
    pad_and_menu_script(k.kit.app);  // still held: nothing new
    pad.events = {platform::PadEvent::button_pressed(PadButton::DPadUp)};
    pad_and_menu_script(k.kit.app);
    // Accept started mission 5; Up then moved the cursor.
    EXPECT_EQ(k.kit.app.front_end->load_level, 0x07000009u);
    EXPECT_EQ(k.kit.app.front_end->cursor, 4u);
    // Pulled out and back in with Down held: a new press.
    pad.events = {platform::PadEvent::disconnected(), platform::PadEvent::connected(),
                  platform::PadEvent::button_pressed(PadButton::DPadDown)};
    pad_and_menu_script(k.kit.app);
    EXPECT_EQ(k.kit.app.front_end->cursor, 5u);
}

}  // namespace menu_script_test
}  // namespace gw::app

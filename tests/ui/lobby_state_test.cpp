// The online lobby's model: its rows with their labels, values and edit
// rights, the steps with their wraps and clamps, the actions, a client's
// pending own changes, and the conversions to and from the lobby page that
// travels between the machines.
#include "ui/lobby_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "net/lobby.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {
namespace lobby_state_test {

// The fresh front end's lobby: the host alone and ready in a free-for-all on the first arena.
LobbyState host_lobby() { return MenuState::reset(false).lobby; }

// Finds a row by kind and number because positions shift with the scenario, the map and who is
// present. A row that isn't listed is a non-fatal failure and gives 0, so the test runs on with
// the first row. ADD_FAILURE is used since ASSERT macros can't return from a function that yields
// a value.
std::size_t row_at(LobbyState& lobby, SetupRowKind kind, std::uint64_t number = 0) {
    const std::vector<SetupRow> rows = lobby.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == kind && rows[i].number == number) return i;
    ADD_FAILURE() << setup_row_kind_text(kind, number) << " not listed";
    return 0;
}

// The row as listed, leaving out whether the cursor is on it.
SetupRow row_of(LobbyState& lobby, SetupRowKind kind, std::uint64_t number = 0) {
    // The list is built twice, once to find the row and once to copy it. A fresh lobby has its
    // cursor on row 0, so without clearing the mark the Scenario row alone would need a 1 in the
    // expected tables.
    SetupRow row = lobby.rows()[row_at(lobby, kind, number)];
    row.selected = 0;
    return row;
}

// Pins the layout the other tests count on: 14 setting rows, then a character and a skill row for
// each bot, then the players, then Start.
TEST(LobbyRows, TheHostsLobbyListsEveryRowInOrder) {
    LobbyState lobby = host_lobby();
    const std::vector<SetupRow> rows = lobby.rows();
    // 14 settings + 15 bots × 2 + 1 player + 1 Start = 46. A free-for-all has no team rows, so the
    // lone host adds a single row.
    ASSERT_EQ(rows.size(), 46u);
    // The count and the built list must agree in size.
    EXPECT_EQ(rows.size(), lobby.row_count());
    std::vector<std::string> kinds;
    for (const SetupRow& r : rows) kinds.push_back(setup_row_kind_text(r.kind, r.number));
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 16),
              (std::vector<std::string>{"Scenario", "Map", "WeaponSet", "Limit", "Duration", "FriendlyFire",
                                        "PlayerMod(0)", "PlayerMod(1)", "Radar", "Enviro(0)", "Enviro(1)",
                                        "Enviro(2)", "Enviro(3)", "Enviro(4)", "Bot(0)", "BotSkill(0)"}));
    // Bot n sits at 14 + 2n and its skill right after it, so bot 14 is at 14 + 28 = 42 and its
    // skill at 43.
    EXPECT_EQ(kinds[42], "Bot(14)");
    EXPECT_EQ(kinds[43], "BotSkill(14)");
    EXPECT_EQ(kinds[44], "Player(0)");
    EXPECT_EQ(kinds[45], "Start");

    // The last three numbers are the edit right, the cursor mark and whether the row is shown
    // bright. Row 0 alone carries the cursor mark here.
    EXPECT_EQ(rows[0], (SetupRow{"", SetupRowKind::Scenario, 0, "Scenario", 981, 459, 1, 1, 1}));
    EXPECT_EQ(rows[1], (SetupRow{"", SetupRowKind::Map, 0, "Map", 980, 0x03000024, 1, 0, 1}));
    // The limit is a number, so it is given as literal text and the value word stays 0, unlike the
    // Map row, whose value is a word.
    EXPECT_EQ(rows[3], (SetupRow{"10", SetupRowKind::Limit, 0, "Limit", 984, 0, 1, 0, 1}));
    EXPECT_EQ(rows[7], (SetupRow{"", SetupRowKind::PlayerMod, 1, "Player Mod", 590, 439, 1, 0, 1}));
    // The third environment option is closed without the unlock.
    EXPECT_EQ(rows[11], (SetupRow{"", SetupRowKind::Enviro, 2, "Enviro-Mod", 426, 0x01000076, 0, 0, 0}));
    EXPECT_EQ(rows[14], (SetupRow{"", SetupRowKind::Bot, 0, "Bot", 0, 438, 1, 0, 1}));
    // A bot that is off has no skill to edit: its skill row is still listed, keeping the two rows
    // per bot, but dimmed and closed.
    EXPECT_EQ(rows[15], (SetupRow{"", SetupRowKind::BotSkill, 0, "Skill", 0, 0, 0, 0, 0}));
    // The text joins name, ping and ready mark. The value word follows the character: the host's
    // is 0x21A, and skin 3 in the client case of the next test gives 0x21D.
    EXPECT_EQ(rows[44], (SetupRow{"Player 1 | 0 ms | ready", SetupRowKind::Player, 0, "Player", 0, 0x21A, 1, 0, 1}));
    EXPECT_EQ(rows[45], (SetupRow{"", SetupRowKind::Start, 0, "Start Match", 0, 0, 1, 0, 1}));
}

// Each case changes one thing in a fresh host lobby and compares a single listed row with all its
// members, so a wrong label, value or right shows up alike.
TEST(LobbyRows, ValuesRightsAndPeerValuesOutsideTheTables) {
    struct Case {
        const char* name;
        std::function<void(LobbyState&)> change;
        SetupRowKind kind;
        std::uint64_t number;
        SetupRow want;
    };
    // Edit right and brightness are separate: a locked scenario has 0 for both, while an option
    // seen by a client is 0 for editing but stays bright. Values outside the tables must still
    // give a row, since a page from another machine can hold them.
    const Case cases[] = {
        {"an unknown scenario word shows in angle brackets and is locked",
         [](LobbyState& l) { l.scenario = 0x12345; }, SetupRowKind::Scenario, 0,
         {"<0x12345>", SetupRowKind::Scenario, 0, "Scenario", 981, 0, 0, 0, 0}},
        {"a locked scenario is dimmed and fixed", [](LobbyState& l) { l.scenario = 0x60000008; },
         SetupRowKind::Scenario, 0, {"", SetupRowKind::Scenario, 0, "Scenario", 981, 465, 0, 0, 0}},
        {"an unknown map shows in angle brackets but stays editable", [](LobbyState& l) { l.map = 0x7000999; },
         SetupRowKind::Map, 0, {"<0x7000999>", SetupRowKind::Map, 0, "Map", 980, 0, 1, 0, 1}},
        {"weapon sets from 10 share a name", [](LobbyState& l) { l.weapon_set = 4000; }, SetupRowKind::WeaponSet, 0,
         {"", SetupRowKind::WeaponSet, 0, "Weapon Set", 589, 434, 1, 0, 1}},
        {"the deaths scenario labels its limit apart; none is Unlimited",
         [](LobbyState& l) {
             // This scenario takes label 983 in place of the 984 that the default lobby shows for
             // the same row.
             l.scenario = 0x10;
             // -3 and not the usual -1, so that the row can't merely compare with -1 to show
             // Unlimited.
             l.limit = -3;
         },
         SetupRowKind::Limit, 0, {"Unlimited", SetupRowKind::Limit, 0, "Limit", 983, 0, 1, 0, 1}},
        {"no duration", [](LobbyState& l) { l.duration = -1; }, SetupRowKind::Duration, 0,
         {"Unlimited", SetupRowKind::Duration, 0, "Duration", 982, 0, 1, 0, 1}},
        {"the gate opens with bit 62", [](LobbyState& l) { l.unlock_mask = std::uint64_t{1} << 62; },
         SetupRowKind::Enviro, 2, {"", SetupRowKind::Enviro, 2, "Enviro-Mod", 426, 438, 1, 0, 1}},
        {"vehicles past the table", [](LobbyState& l) { l.enviro[4] = 9; }, SetupRowKind::Enviro, 4,
         {"", SetupRowKind::Enviro, 4, "Enviro-Mod", 1465, 434, 1, 0, 1}},
        {"a peer's skin past the table shows the last character",
         [](LobbyState& l) {
             // The bot has to be on for its character to show; one that is off lists 438 whatever
             // its skin.
             l.bots[3].enabled = 1;
             // 900 must be brought back to the last entry before the character table is read.
             l.bots[3].skin = 900;
         },
         SetupRowKind::Bot, 3, {"", SetupRowKind::Bot, 3, "Bot", 0, 0x010001EF, 1, 0, 1}},
        {"an enabled bot's skill", [](LobbyState& l) { l.bots[2] = {{8, 0, 0, 0, 0, 0, 0}, 0, 1, 0, 0}; },
         SetupRowKind::BotSkill, 2, {"Poor", SetupRowKind::BotSkill, 2, "Skill", 0, 0, 1, 0, 1}},
        {"a client edits only its own rows",
         [](LobbyState& l) {
             // Losing the host role closes the options; the client's own slot then decides which
             // player row stays open.
             l.is_host = 0;
             l.own_slot = 4;
             // The final 1 marks the slot present, without which it would have no row. The ready
             // flag before it is 0, hence no ready mark in the expected text.
             l.players[4] = {"Ann", 3, 1, 25, 0, 1};
         },
         SetupRowKind::Player, 4, {"Ann | 25 ms", SetupRowKind::Player, 4, "Player", 0, 0x21D, 1, 0, 1}},
        {"and not the host's", [](LobbyState& l) {
             // The same client as in the case before, now looking at slot 0: the row stays bright
             // but can't be edited.
             l.is_host = 0;
             l.own_slot = 4;
         }, SetupRowKind::Player, 0,
         {"Player 1 | 0 ms | ready", SetupRowKind::Player, 0, "Player", 0, 0x21A, 0, 0, 1}},
        {"nor the options", [](LobbyState& l) { l.is_host = 0; }, SetupRowKind::Radar, 0,
         {"", SetupRowKind::Radar, 0, "Radar", 485, 439, 0, 0, 1}},
        {"a team row follows the player in a team scenario", [](LobbyState& l) { l.scenario = 0x20000002; },
         SetupRowKind::PlayerTeam, 0, {"", SetupRowKind::PlayerTeam, 0, "Team", 0, 455, 1, 0, 1}},
        {"nobody present: no start", [](LobbyState& l) { l.players[0].present = 0; }, SetupRowKind::Start, 0,
         {"", SetupRowKind::Start, 0, "Start Match", 0, 0, 0, 0, 0}},
        {"a player not ready: no start", [](LobbyState& l) { l.players[7] = {"B", 0, 0, 0, 0, 1}; },
         SetupRowKind::Start, 0, {"", SetupRowKind::Start, 0, "Start Match", 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new lobby per case keeps one case's change out of the next.
        LobbyState lobby = host_lobby();
        c.change(lobby);
        EXPECT_EQ(row_of(lobby, c.kind, c.number), c.want);
    }
}

// On this map a bot has one closed row instead of two, so the list shrinks and a cursor kept from
// a longer list can lie past its end.
TEST(LobbyRows, TheArenaWithoutBotsListsOneRowPerBotAndTheCursorComesBack) {
    LobbyState lobby = host_lobby();
    lobby.map = NO_BOTS_MAP;
    // Far past the end on purpose: building the rows is what pulls the cursor back to the last
    // row, which is why rows() needs a lobby it can modify.
    lobby.cursor = 500;
    const std::vector<SetupRow> rows = lobby.rows();
    // 14 settings + 15 bots + 1 player + 1 Start = 31, so the last row is 30.
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(lobby.cursor, 30u);
    EXPECT_EQ(rows[30].selected, 1);
    for (std::size_t n = 0; n < BOT_COUNT; ++n)
        EXPECT_EQ(rows[14 + n], (SetupRow{"Not on this map", SetupRowKind::Bot, n, "Bot", 0, 0, 0, 0, 0}));
    // The cursor doesn't wrap: at either end the action reports false and the cursor stays. A
    // button the list has no use for also reports false.
    EXPECT_FALSE(lobby.handle_action(MenuAction::Down));
    EXPECT_EQ(lobby.cursor, 30u);
    EXPECT_TRUE(lobby.handle_action(MenuAction::Up));
    EXPECT_EQ(lobby.cursor, 29u);
    lobby.cursor = 0;
    EXPECT_FALSE(lobby.handle_action(MenuAction::Up));
    EXPECT_FALSE(lobby.handle_action(MenuAction::ButtonX));
}


// The roster the lobby page lists: the present slots of a range, in slot
// order, the rows following them; a range past the last slot is cut there.
TEST(LobbyRows, PresentSlotsOfARangeGiveThePlayerRowsInSlotOrder) {
    LobbyState lobby = host_lobby();
    // Filled out of order, so that slot order in the result can't come from the order of joining.
    for (const std::size_t s : {9u, 3u, 15u}) {
        lobby.players[s].present = 1;
        lobby.players[s].name = "p" + std::to_string(s);
    }
    lobby.players[5].name = "gone";  // a name without the present flag
    const struct {
        std::size_t first, end;
        std::vector<std::size_t> slots;
    } cases[] = {
        {0, LOBBY_SLOTS, {0, 3, 9, 15}}, {1, LOBBY_SLOTS, {3, 9, 15}}, {4, 9, {}},
        {4, 10, {9}},                    {0, 1000, {0, 3, 9, 15}},     {12, 2, {}},
    };
    // The end is exclusive: slot 9 is missing from 4..9 and present in 4..10. A range whose end
    // lies before its start, 12..2, is empty instead of running on.
    for (const auto& c : cases) EXPECT_EQ(lobby.present_slots(c.first, c.end), c.slots) << c.first << ".." << c.end;
    EXPECT_EQ(lobby.present_count(), 4u);

    // A player row's number is its slot, not its place among the players: the second player row
    // carries 3.
    std::vector<std::uint64_t> player_rows;
    for (const SetupRow& r : lobby.rows())
        if (r.kind == SetupRowKind::Player) player_rows.push_back(r.number);
    EXPECT_EQ(player_rows, (std::vector<std::uint64_t>{0, 3, 9, 15}));
}
// Each case prepares a lobby, puts the cursor on the row and takes one step. Both the reported
// change and the resulting state are checked, since a step against a limit must report false and
// leave the value alone.
TEST(LobbyStep, WrapsClampsAndGates) {
    struct Case {
        const char* name;
        SetupRowKind kind;
        std::uint64_t number;
        std::function<void(LobbyState&)> before;
        int step;
        bool changed;
        std::function<bool(const LobbyState&)> after;
    };
    // Makes a setter for a scenario word. The word is captured by value because the setter runs
    // long after this call has returned.
    const auto scen = [](std::uint32_t w) { return [w](LobbyState& l) { l.scenario = w; }; };
    // The rows differ in how they end. Scenarios and weapon sets go round; the limit stops at 120,
    // and with no limit set it steps as if from 1, so down gives 1 and up gives 2; the duration
    // has "none" as its stop above 60. Skills step through a list where 3 follows 1 and 8 comes
    // last, so an unlisted 7 counts as 1 and goes up to 3.
    const Case cases[] = {
        {"scenario 12 up goes past 0 to 1", SetupRowKind::Scenario, 0,
         [](LobbyState& l) {
             // The last scenario. All of them are open here, so passing over position 0 is the
             // only skip left to see.
             l.scenario = 0x60001000;
             l.all_unlocked = 1;
         },
         +1, true, [](const LobbyState& l) { return l.scenario == 1; }},
        {"scenario 1 down skips 0 and the locked ones to 11", SetupRowKind::Scenario, 0, scen(1), -1, true,
         [](const LobbyState& l) { return l.scenario == 0x40000800; }},
        {"scenario 5 up skips the locked 6 and 7 to 8", SetupRowKind::Scenario, 0, scen(0x10), +1, true,
         [](const LobbyState& l) { return l.scenario == 0x20000100; }},
        {"every scenario open: 1 down is 12", SetupRowKind::Scenario, 0,
         [](LobbyState& l) { l.all_unlocked = 1; }, -1, true,
         [](const LobbyState& l) { return l.scenario == 0x60001000; }},
        {"an unknown map steps from position 0 up", SetupRowKind::Map, 0, [](LobbyState& l) { l.map = 5; }, +1, true,
         [](const LobbyState& l) { return l.map == 0x07000027; }},
        {"and down", SetupRowKind::Map, 0, [](LobbyState& l) { l.map = 5; }, -1, true,
         [](const LobbyState& l) { return l.map == NO_BOTS_MAP; }},
        {"weapon set 0 down wraps to 10", SetupRowKind::WeaponSet, 0, [](LobbyState&) {}, -1, true,
         [](const LobbyState& l) { return l.weapon_set == 10; }},
        {"limit 120 up stays", SetupRowKind::Limit, 0, [](LobbyState& l) { l.limit = 120; }, +1, false,
         [](const LobbyState& l) { return l.limit == 120; }},
        {"no limit down is 1", SetupRowKind::Limit, 0, [](LobbyState& l) { l.limit = -1; }, -1, true,
         [](const LobbyState& l) { return l.limit == 1; }},
        {"no limit up is 2", SetupRowKind::Limit, 0, [](LobbyState& l) { l.limit = -1; }, +1, true,
         [](const LobbyState& l) { return l.limit == 2; }},
        {"duration 60 up is none", SetupRowKind::Duration, 0, [](LobbyState& l) { l.duration = 60; }, +1, true,
         [](const LobbyState& l) { return l.duration == -1; }},
        {"no duration down is 60", SetupRowKind::Duration, 0, [](LobbyState& l) { l.duration = -1; }, -1, true,
         [](const LobbyState& l) { return l.duration == 60; }},
        {"no duration up stays", SetupRowKind::Duration, 0, [](LobbyState& l) { l.duration = -1; }, +1, false,
         [](const LobbyState& l) { return l.duration == -1; }},
        {"spawn 0 down wraps to 2", SetupRowKind::Enviro, 0, [](LobbyState& l) { l.enviro[0] = 0; }, -1, true,
         [](const LobbyState& l) { return l.enviro[0] == 2; }},
        {"the closed gate takes no step", SetupRowKind::Enviro, 2, [](LobbyState&) {}, +1, false,
         [](const LobbyState& l) { return l.enviro[2] == 0; }},
        {"the open gate makes any other value 1", SetupRowKind::Enviro, 2,
         [](LobbyState& l) {
             // With the gate shut the step would be refused before the value is looked at.
             l.all_unlocked = 1;
             l.enviro[2] = 16;
         },
         +1, true, [](const LobbyState& l) { return l.enviro[2] == 1; }},
        {"vehicles 0 down is 3", SetupRowKind::Enviro, 4, [](LobbyState& l) { l.enviro[4] = 0; }, -1, true,
         [](const LobbyState& l) { return l.enviro[4] == 3; }},
        {"radar toggles", SetupRowKind::Radar, 0, [](LobbyState&) {}, +1, true,
         [](const LobbyState& l) { return l.radar == 0; }},
        {"a bot off is only switched on", SetupRowKind::Bot, 4, [](LobbyState&) {}, +1, true,
         [](const LobbyState& l) { return l.bots[4].enabled == 1 && l.bots[4].skin == 10; }},
        {"a locked bot character steps round to 0 and loads its presets", SetupRowKind::Bot, 4,
         [](LobbyState& l) {
             // All parameters are 1 and the skill counts as set by hand, so the expected bot
             // proves that a new character overwrites the parameters and drops the hand-set mark.
             // Character 12 is locked here, so 11 goes round to 0.
             l.bots[4] = {{1, 1, 1, 1, 1, 1, 1}, 11, 1, 0, 1};
         },
         +1, true,
         [](const LobbyState& l) {
             return l.bots[4] == LobbyBot{{1, 4, 150, 2, 150, 50, 0}, 0, 1, 1, 0};
         }},
        {"with every unlock it goes to 12", SetupRowKind::Bot, 4,
         [](LobbyState& l) {
             // The same step from 11 as in the case before; only the unlock makes 12 reachable.
             l.all_unlocked = 1;
             l.bots[4] = {{}, 11, 1, 0, 0};
         },
         +1, true, [](const LobbyState& l) { return l.bots[4].skin == 12 && l.bots[4].skin_flag == 1; }},
        {"skill 1 down wraps to 8 and counts as set", SetupRowKind::BotSkill, 0,
         [](LobbyState& l) { l.bots[0] = {{1, 0, 0, 0, 0, 0, 0}, 0, 1, 0, 0}; }, -1, true,
         [](const LobbyState& l) { return l.bots[0].params[0] == 8 && l.bots[0].skill_set == 1; }},
        {"a skill not listed counts as 1", SetupRowKind::BotSkill, 0,
         [](LobbyState& l) { l.bots[0] = {{7, 0, 0, 0, 0, 0, 0}, 0, 1, 0, 0}; }, +1, true,
         [](const LobbyState& l) { return l.bots[0].params[0] == 3; }},
        {"the own player on 11 steps to 0", SetupRowKind::Player, 0, [](LobbyState& l) { l.players[0].skin = 11; },
         +1, true, [](const LobbyState& l) { return l.players[0].skin == 0 && l.pending_skin == 1; }},
        {"and with every unlock to 12", SetupRowKind::Player, 0,
         [](LobbyState& l) {
             // The own player's character follows the same lock as a bot's.
             l.all_unlocked = 1;
             l.players[0].skin = 11;
         },
         +1, true, [](const LobbyState& l) { return l.players[0].skin == 12; }},
        {"the start row takes no step", SetupRowKind::Start, 0, [](LobbyState&) {}, +1, false,
         [](const LobbyState&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LobbyState lobby = host_lobby();
        c.before(lobby);
        // The row is looked up after the preparation, because the scenario and map decide which
        // rows exist and where they stand. The step then acts on the row under the cursor.
        lobby.cursor = row_at(lobby, c.kind, c.number);
        EXPECT_EQ(lobby.step_row(c.step), c.changed);
        EXPECT_TRUE(c.after(lobby));
    }
}

// The edit right must hold in the actions too, not just in how the row is drawn.
TEST(LobbyStep, ARowThisMachineMayNotChangeStaysAsItIs) {
    LobbyState lobby = host_lobby();
    lobby.is_host = 0;
    lobby.cursor = row_at(lobby, SetupRowKind::Map);
    // Copied after the cursor is placed, so the comparison at the end covers the whole lobby,
    // including cursor and pending flags.
    const LobbyState before = lobby;
    EXPECT_FALSE(lobby.handle_action(MenuAction::Right));
    EXPECT_FALSE(lobby.handle_action(MenuAction::Accept));
    EXPECT_EQ(lobby, before);
}

TEST(LobbyActions, AcceptTogglesBotsAndTheOwnTeamAndReadyFlag) {
    LobbyState lobby = host_lobby();
    // A team scenario is needed first: in a free-for-all there is no PlayerTeam row to find.
    lobby.scenario = 0x20000002;
    lobby.cursor = row_at(lobby, SetupRowKind::Bot, 2);
    EXPECT_TRUE(lobby.handle_action(MenuAction::Accept));
    EXPECT_EQ(lobby.bots[2].enabled, 1);
    lobby.cursor = row_at(lobby, SetupRowKind::PlayerTeam, 0);
    EXPECT_TRUE(lobby.handle_action(MenuAction::Accept));
    EXPECT_EQ(lobby.players[0].team, 1u);
    // The own team and ready changes are also marked pending, which is what a client uses to
    // report them to the host.
    EXPECT_EQ(lobby.pending_team, 1);
    lobby.cursor = row_at(lobby, SetupRowKind::Player, 0);
    EXPECT_TRUE(lobby.handle_action(MenuAction::Accept));
    // The host starts out ready, so the first Accept takes the flag away.
    EXPECT_EQ(lobby.players[0].ready, 0);
    EXPECT_EQ(lobby.pending_ready, 1);
    lobby.cursor = row_at(lobby, SetupRowKind::Radar);
    // Radar is open to the host but changes by stepping left or right; Accept has nothing to do on
    // it and reports false.
    EXPECT_FALSE(lobby.handle_action(MenuAction::Accept));
}

// A client in slot 3 of the host's lobby.
LobbyState client_lobby() {
    // Built on the host's lobby, so slot 0 stays occupied and the client is a second player. Ann
    // has character 2, team 0, 30 ms, is not ready and is present; the team scenario gives her a
    // team row.
    LobbyState lobby = host_lobby();
    lobby.is_host = 0;
    lobby.own_slot = 3;
    lobby.players[3] = {"Ann", 2, 0, 30, 0, 1};
    lobby.scenario = 0x20000002;
    return lobby;
}

// A page the host sent before it heard of a change still holds the old value. Until a page brings
// the new value back, the client keeps its own and goes on reporting it; after that the host's
// value counts again.
TEST(LobbyClient, AnOwnChangeSurvivesAnOlderPageAndEndsWhenEchoed) {
    LobbyState client = client_lobby();
    // Taken before the changes, so it stands for a page already on its way: team 0, character 2.
    const net::LobbyState older = client.to_message();
    client.cursor = row_at(client, SetupRowKind::PlayerTeam, 3);
    ASSERT_TRUE(client.handle_action(MenuAction::Accept));
    client.cursor = row_at(client, SetupRowKind::Player, 3);
    ASSERT_TRUE(client.step_row(+1));
    // An event's code has the change in its high byte (0 character, 1 team) and the slot in its
    // low byte; the second number is the new value. The character comes first although the team
    // was changed first.
    EXPECT_EQ(client.own_changes(),
              (std::vector<net::LobbyEvent>{{0x0003, 3}, {0x0103, 1}}));
    // The code sits above the 32-bit value: 0x0103 shifted up by 32 is bit 40 plus 3 << 32, and
    // the team 1 fills the low word.
    EXPECT_EQ(client.own_changes()[1].bits(), std::uint64_t{1} << 40 | std::uint64_t{3} << 32 | 1);

    client.apply_message(older);
    EXPECT_EQ(client.players[3].team, 1u);
    EXPECT_EQ(client.players[3].skin, 3u);
    EXPECT_EQ(client.pending_team, 1);

    // Brings back only the team. Each pending change must end by itself, so the character, still 2
    // on this page, stays pending.
    net::LobbyState echoed = older;
    echoed.players[3].team = 1;
    client.apply_message(echoed);
    EXPECT_EQ(client.pending_team, 0);
    EXPECT_EQ(client.pending_skin, 1);  // the skin is not back yet
    EXPECT_EQ(client.own_changes(), (std::vector<net::LobbyEvent>{{0x0003, 3}}));
    // The team is no longer pending, so going back to 0 must now be taken over from the page.
    echoed.players[3].team = 0;  // from now on the host's word holds
    echoed.players[3].character = 3;
    client.apply_message(echoed);
    EXPECT_EQ(client.players[3].team, 0u);
    EXPECT_TRUE(client.own_changes().empty());

    // The host has nobody to report to: even with a flag set, its list is empty.
    LobbyState host = host_lobby();
    host.pending_ready = 1;
    EXPECT_TRUE(host.own_changes().empty());
}

// Names are kept to 31 bytes. A cut there must not leave half a character, and bytes that aren't
// UTF-8 must not get through as they are.
TEST(LobbyClient, APeersLongNameIsCutAtACharacterBoundary) {
    LobbyState client = client_lobby();
    net::LobbyState page = client.to_message();
    // The two letters make every é start at an even offset, so byte 31 is the first half of one
    // and the cut falls back to 30. The plain 'q' name has no such boundary and keeps all 31.
    std::string name = "ab";
    while (name.size() < 300) name += "\xC3\xA9";  // é, two bytes
    page.players[5] = {true, false, 0, 1, 0, name};
    // 0xFF can't occur in UTF-8; it comes out as the three-byte replacement character U+FFFD.
    page.players[6] = {true, false, 0, 1, 0, "x\xFFy"};
    page.players[7] = {true, false, 0, 1, 0, std::string(300, 'q')};
    client.apply_message(page);
    EXPECT_EQ(client.players[5].name, name.substr(0, 30));
    EXPECT_EQ(client.players[7].name, std::string(31, 'q'));
    EXPECT_EQ(client.players[6].name, "x\xEF\xBF\xBDy");
}

// A lobby drawn from the generator; names stay within what a lobby keeps.
LobbyState random_lobby(std::mt19937_64& g) {
    // Keeps the low 32 bits of each draw. Cast to signed, they also give negative limits,
    // durations and bot parameters.
    const auto word = [&] { return static_cast<std::uint32_t>(g()); };
    LobbyState l;
    for (LobbyPlayer& p : l.players) {
        // 0 to 31 bytes of one ASCII letter: empty names are covered, and none is long enough to
        // be cut, which would break the round trip.
        p.name = std::string(g() % 32, static_cast<char>('a' + g() % 26));
        p.skin = word() % 40;
        p.team = word() % 2;
        p.ping_ms = word();
        p.ready = static_cast<std::uint8_t>(g() % 2);
        p.present = static_cast<std::uint8_t>(g() % 2);
    }
    // The hand-set skill mark is left out of the draw, as the page doesn't carry it.
    for (LobbyBot& b : l.bots) {
        for (std::int32_t& v : b.params) v = static_cast<std::int32_t>(word());
        b.skin = word();
        b.enabled = static_cast<std::uint8_t>(g() % 2);
        b.skin_flag = static_cast<std::uint8_t>(g() % 2);
    }
    l.player_mods = {word(), word()};
    l.scenario = word();
    l.map = word();
    l.weapon_set = word();
    l.radar = word();
    l.friendly_fire = word();
    l.limit = static_cast<std::int32_t>(word());
    l.duration = static_cast<std::int32_t>(word());
    for (std::uint32_t& e : l.enviro) e = word();
    l.is_host = 1;
    return l;
}

// The receiver is set up as a client without pending changes, so nothing of its own may override
// what the page says.
TEST(LobbyMessage, ARoundTripCarriesEveryValueButTheHandSetSkill) {
    // A fixed seed: a failing draw number leads to the same lobby on the next run.
    std::mt19937_64 g(0x5EED2006);
    for (int draw = 0; draw < 200; ++draw) {
        SCOPED_TRACE(draw);
        const LobbyState sent = random_lobby(g);
        LobbyState got;
        got.own_slot = 2;
        got.is_host = 0;
        // Set beforehand, so a page that cleared or overwrote the mark would show in the
        // comparison.
        for (LobbyBot& b : got.bots) b.skill_set = 1;
        got.apply_message(sent.to_message());
        EXPECT_EQ(got.players, sent.players);
        for (std::size_t b = 0; b < BOT_COUNT; ++b) {
            LobbyBot want = sent.bots[b];
            want.skill_set = 1;  // kept, never carried
            EXPECT_EQ(got.bots[b], want);
        }
        // Scenario, map, limits and the other settings aren't compared one by one; turning the
        // received lobby back into a page checks them together.
        EXPECT_EQ(got.to_message(), sent.to_message());
    }
}

TEST(LobbyMessage, ThroughTheWireCodec) {
    std::mt19937_64 g(7);
    const LobbyState sent = random_lobby(g);
    // Here the page goes through bytes and back, so a value the encoding narrows or drops would
    // show, which the direct round trip can't reveal.
    const std::optional<net::LobbyState> wire = net::decode_lobby_state(net::encode_lobby_state(sent.to_message()));
    // A page that can't be decoded ends the test here, before the empty optional is read.
    ASSERT_TRUE(wire);
    LobbyState got;
    got.apply_message(*wire);
    EXPECT_EQ(got.to_message(), sent.to_message());
    // Compared directly as well, since a player value lost in to_message() would be missing from
    // both pages and leave them equal.
    EXPECT_EQ(got.players, sent.players);
}

}  // namespace lobby_state_test
}  // namespace gw::ui

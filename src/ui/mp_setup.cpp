/*
 * Turns one menu action at a time into changes of the menu state on the multiplayer pages. Two
 * dispatchers at the end pick a handler by the current page, and the handler's bool goes back to
 * their caller. The local path runs from sign-in through scenario, map and player setup to an
 * options hub, whose sub-pages write straight into mp_setup. Some pages move a cursor of their own
 * and others the shared state.cursor, which the step functions read to know which row to change.
 * The bot pages agree on their bot through bot_slot, so it has to be set before any of them
 * touches a bot.
 */
#include "ui/mp_setup.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "ui/match_start.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_state.hpp"
#include "ui/online_flow.hpp"

namespace gw::ui {

// The setup page chooses a handicap by its index 0..7 here. LAST_HANDICAP and the 8 in setup_input
// depend on this size, and handicap_index on 0 sitting at index 3.
const std::array<std::int32_t, 8> HANDICAPS{-75, -50, -25, 0, 25, 50, 75, 100};

namespace {

constexpr std::uint8_t NOT_SAME_VERSION = 2;
constexpr std::uint32_t RETRY_ATTEMPTS = 40;
// The LAST_ values are highest indices, used to clamp a cursor before it indexes a table, so none
// may exceed its table's last entry.
constexpr std::uint64_t LAST_SCENARIO = 12;
constexpr std::uint64_t LAST_MAP = 7;
constexpr std::uint64_t LAST_BOT = 3;
constexpr std::uint64_t LAST_HANDICAP = 7;
// A count, unlike the values above: weapon_set wraps over 0..10.
constexpr std::uint32_t WEAPON_SETS = 11;

struct PlayerDefault {
    std::uint32_t team = 0;
    std::uint32_t skin = 0;
};
// Indexed by the player's place in local_players, so there must be an entry for each; player 1
// starts with team 1 and skin 0, player 2 with team 0 and skin 1.
constexpr std::array<PlayerDefault, 4> PLAYER_DEFAULTS{{{1, 0}, {0, 1}, {1, 2}, {0, 3}}};

// Vertical moves only; Left and Right mean something different on each page.
bool is_move(MenuAction a) { return a == MenuAction::Up || a == MenuAction::Down; }

// A cursor moved by one and stopped at the ends (false at an end).
bool clamped(std::uint64_t& cursor, MenuAction action, std::uint64_t rows) {
    if (action == MenuAction::Up) {
        if (cursor == 0) return false;
        --cursor;
        return true;
    }
    // Adding to the cursor instead of subtracting from rows keeps an empty list right: with 0 rows
    // the move is refused, where rows - 1 would wrap. With 4 rows, 2 becomes 3 and 3 stays.
    if (cursor + 1 >= rows) return false;
    ++cursor;
    return true;
}

// Moves the shared state.cursor and gives the cue only when the row really changed.
bool clamped_cue(MenuState& state, MenuAction action, std::uint64_t rows) {
    if (!clamped(state.cursor, action, rows)) return false;
    move_cue(state);
    return true;
}

// The cursor given here is the shared one. Pages with their own cursor, such as MpOptions and
// MpBots, have that field set separately by the caller.
void switch_to(MenuState& state, Page page, std::uint64_t cursor) { plain_switch(state, page, 9, cursor); }

// The remainder takes the sign of the dividend in C++, so a step below 0 needs n added: 0 with -1
// and n = 11 gives -1, then 10, while 10 with +1 gives 0. n must not be 0.
std::uint32_t wrap_index(std::int64_t at, int direction, std::int64_t n) {
    const std::int64_t m = (at + direction) % n;
    return static_cast<std::uint32_t>(m < 0 ? m + n : m);
}

// A wrapping step through a list: a value not listed counts as the first entry.
template <std::size_t N>
std::int32_t list_step(const std::array<std::int32_t, N>& list, std::int32_t value, int direction) {
    const auto found = std::ranges::find(list, value);
    // Starting an unlisted value at index 0 still applies the step: in {2, 3, 4} a 7 becomes 3
    // going up and 4 going down.
    const std::int64_t at = found == list.end() ? 0 : found - list.begin();
    return list[wrap_index(at, direction, std::int64_t{N})];
}

// Returns a reference into mp_setup, so callers change the stored bot directly; the clamp holds a
// bot_slot above 3 to the last bot.
LobbyBot& edited_bot(MenuState& state) { return state.mp_setup.bots[std::min(state.bot_slot, LAST_BOT)]; }

// Opens the player setup at its first question, both when coming from the map page and when
// backing out of the options. Without teams the team question is skipped. page_value starts at the
// stored choice, so accepting at once keeps it.
void setup_entry(MenuState& state) {
    switch_to(state, Page::MpSetup, 0);
    // Player 1 counts as connected again only when the handicap, the last question, is accepted.
    for (LocalPlayer& p : state.local_players) p.connected = 0;
    const LocalPlayer& p1 = state.local_players[0];
    const bool teams = team_scenario(state.mp_setup.scenario);
    state.mp_setup.page_mode = teams ? CHOOSE_TEAM : CHOOSE_SKIN;
    state.mp_setup.page_value = teams ? p1.team : p1.skin;
}

std::uint64_t handicap_index(std::int32_t handicap) {
    const auto found = std::ranges::find(HANDICAPS, handicap);
    // A handicap not in the table falls back to index 3, which is 0; 50 gives index 5.
    return found == HANDICAPS.end() ? 3 : static_cast<std::uint64_t>(found - HANDICAPS.begin());
}

// Only player 1's row acts: on rows 1 to 3 everything but Up and Down is refused, Back included.
// Accept takes join_state from 0 to 1 to JOINED_STATE, and once more leaves for the scenarios.
bool join_input(MenuState& state, MenuAction action) {
    LocalPlayer& p1 = state.local_players[0];
    if (is_move(action)) return clamped_cue(state, action, 4);
    if (state.cursor != 0) return false;
    switch (action) {
        case MenuAction::Accept:
            if (p1.join_state == 0) {
                p1.join_state = 1;
                p1.joined = 1;
                return true;
            }
            if (p1.join_state == 1) {
                // The name is fixed only now, from the index that Left and Right settled on while
                // join_state was 1.
                p1.name = signin_name(state, p1.index);
                p1.join_state = JOINED_STATE;
                return true;
            }
            if (p1.join_state != JOINED_STATE) return false;
            // The first Accept after joining marks the player connected and goes on; with the mark
            // already set, only a host may go on.
            if (p1.connected == 0) {
                p1.connected = 1;
            } else if (state.hosting == 0) {
                return false;
            }
            state.go_to(Page::MpScenario);
            state.cursor = 0;
            return true;
        case MenuAction::Left:
            if (p1.join_state != 1 || p1.index == 0) return false;
            --p1.index;
            return true;
        case MenuAction::Right:
            // The last index is the name count plus 1, because signin_name gives profiles from
            // index 2 on: with three names index 4 is the last and reads profile_names[2].
            if (p1.join_state != 1 || p1.index >= state.profile_names.size() + 1) return false;
            ++p1.index;
            return true;
        case MenuAction::Back:
            // A host drops the network state and returns to the host row. Otherwise the first Back
            // only clears player 1, and a second one, with join_state now 0, leaves the page.
            if (state.hosting != 0) {
                menu_net_reset(state);
                state.page = Page::MpMode;
                state.cursor = 1;
            } else if (p1.join_state != 0) {
                p1 = LocalPlayer{};
            } else {
                state.page = Page::MpMode;
                state.cursor = 0;
            }
            return true;
        default: return false;
    }
}

bool scenario_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped(state.scenario_cursor, action, SCENARIOS.size());
    if (action == MenuAction::Back) {
        to_main(state, 1);
        return true;
    }
    if (action != MenuAction::Accept) return false;
    const std::uint64_t index = std::min(state.scenario_cursor, LAST_SCENARIO);
    // Each bit of OPEN_SCENARIOS opens the row of the same number, so row 3 tests the bit worth 8.
    // The shift binds tighter than the &, and row 0 has to pass the test too.
    if (state.all_unlocked == 0 && (OPEN_SCENARIOS >> index & 1) == 0) return false;
    // Row 0 is a preset, so it skips the map and setup pages.
    if (index == 0) {
        quick_match(state);
        return true;
    }
    // The scenario's word is stored, not its row, and team_scenario is later asked with that word.
    state.mp_setup.scenario = SCENARIOS[index].word;
    quick_switch(state, Page::MpMap, 0);
    // map_cursor survives from an earlier visit, so it is only brought into range, not reset.
    state.map_cursor = std::min(state.map_cursor, LAST_MAP);
    return true;
}

bool map_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped(state.map_cursor, action, MAPS.size());
    if (action == MenuAction::Back) {
        state.go_to(Page::MpScenario);
        return true;
    }
    if (action != MenuAction::Accept) return false;
    // Stores the map's id instead of its row; mp_options_input compares that id with NO_BOTS_MAP.
    state.mp_setup.map = MAPS[std::min(state.map_cursor, LAST_MAP)].id;
    setup_entry(state);
    return true;
}

// One page asks up to three questions in turn: page_mode says which, and page_value holds the
// candidate. Left and Right change only the candidate; Accept commits it.
bool setup_input(MenuState& state, MenuAction action) {
    MpSetup& setup = state.mp_setup;
    LocalPlayer& p1 = state.local_players[0];
    switch (action) {
        case MenuAction::Accept:
            switch (setup.page_mode) {
                case CHOOSE_TEAM:
                    p1.team = static_cast<std::uint32_t>(setup.page_value);
                    setup.page_mode = CHOOSE_SKIN;
                    // page_value is shared by all questions, so each change of mode must reload
                    // it, or a team number would be taken for a skin.
                    setup.page_value = p1.skin;
                    return true;
                case CHOOSE_SKIN:
                    p1.skin = static_cast<std::uint32_t>(setup.page_value);
                    setup.page_mode = CHOOSE_HANDICAP;
                    // The handicap is kept as a value but chosen by index: 50 loads index 5, and
                    // accepting index 5 stores 50 again.
                    setup.page_value = handicap_index(state.handicap);
                    return true;
                case CHOOSE_HANDICAP:
                    state.handicap = HANDICAPS[std::min(setup.page_value, LAST_HANDICAP)];
                    // The handicap lives both in the menu state and in the options, so both are
                    // written together.
                    state.options.set(HANDICAP_OPTION, state.handicap);
                    setup.page_mode = SETUP_DONE;
                    p1.connected = 1;
                    switch_to(state, Page::MpOptions, 0);
                    state.options_cursor = 0;
                    return true;
                default: return false;
            }
        case MenuAction::Back:
            // Going back drops the pending candidate and reloads the stored one. Without teams the
            // skin is the first question, so Back there leaves for the map page.
            if (setup.page_mode == CHOOSE_SKIN && team_scenario(setup.scenario)) {
                setup.page_mode = CHOOSE_TEAM;
                setup.page_value = p1.team;
            } else if (setup.page_mode == CHOOSE_HANDICAP) {
                setup.page_mode = CHOOSE_SKIN;
                setup.page_value = p1.skin;
            } else {
                state.page = Page::MpMap;
                state.page_changed = 1;
                state.sound_mask = 9;
                state.hover.reset();
            }
            return true;
        case MenuAction::Left:
            // page_value is unsigned, so a step below 0 would wrap to a huge value.
            if (setup.page_value == 0) return false;
            --setup.page_value;
            return true;
        case MenuAction::Right: {
            // The end is exclusive: teams are 0 and 1, handicap indices 0 to 7, skins 0 to
            // SKIN_COUNT - 1.
            const std::uint64_t end = setup.page_mode == CHOOSE_TEAM       ? 2
                                      : setup.page_mode == CHOOSE_HANDICAP ? 8
                                                                           : SKIN_COUNT;
            if (setup.page_value + 1 >= end) return false;
            ++setup.page_value;
            return true;
        }
        default: return false;
    }
}

// The hub of the setup, with its own options_cursor. Back reopens the player setup from its first
// question, which also clears the connected marks.
bool mp_options_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped(state.options_cursor, action, 5);
    if (action == MenuAction::Back) {
        setup_entry(state);
        return true;
    }
    if (action != MenuAction::Accept) return false;
    switch (state.options_cursor) {
        case 0: return confirm_setup(state);
        case 1:
            // The arena without bots has no bot page.
            if (state.mp_setup.map == NO_BOTS_MAP && state.all_unlocked == 0) return false;
            switch_to(state, Page::MpBots, state.cursor);
            // Row 0 of the bot page is the way out, so bot slot n sits on row n + 1 and the page
            // opens on the bot edited last.
            state.bots_cursor = state.bot_slot + 1;
            return true;
        case 2: switch_to(state, Page::MpRules, state.cursor); return true;
        case 3: switch_to(state, Page::MpPlayerMods, state.cursor); return true;
        case 4: switch_to(state, Page::MpEnviroMods, state.cursor); return true;
        default: return false;
    }
}

// The rule, player-mod and environment pages: their rows, the step and the way back.
bool value_page_input(MenuState& state, MenuAction action, std::uint64_t rows, void (*step)(MenuState&, int)) {
    // rows must match the rows the step function handles, since that function finds its row in
    // state.cursor.
    if (is_move(action)) return clamped_cue(state, action, rows);
    if (action == MenuAction::Left || action == MenuAction::Right) {
        step(state, action == MenuAction::Left ? -1 : 1);
        return true;
    }
    // Steps write into mp_setup at once, so Accept and Back both simply leave; there is nothing to
    // commit or undo.
    if (action != MenuAction::Accept && action != MenuAction::Back) return false;
    // Leaving the environment page settles the third option: 16 while the gate is closed, else 0
    // or 1. A 16 left from a closed gate therefore becomes 1 once the page is left with the gate
    // open.
    if (state.page == Page::MpEnviroMods) {
        std::uint32_t& e = state.mp_setup.enviro[2];
        if (!enviro_gate(state))
            e = 16;
        else if (e != 0)
            e = 1;
    }
    switch_to(state, Page::MpOptions, 0);
    return true;
}

bool bots_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped(state.bots_cursor, action, 5);
    if (action == MenuAction::Back || (action == MenuAction::Accept && state.bots_cursor == 0)) {
        switch_to(state, Page::MpOptions, 1);
        return true;
    }
    if (action != MenuAction::Accept) return false;
    // The row is at least 1 here, as Accept on row 0 has already returned, so the subtraction
    // cannot wrap.
    state.bot_slot = state.bots_cursor - 1;
    // Must follow the line above: edited_bot reads bot_slot, and the old slot would open the page
    // on another bot's skin.
    state.bot_choice_cursor = edited_bot(state).skin;
    switch_to(state, Page::MpBotChoose, state.cursor);
    return true;
}

// The argument sets only the shared cursor; the bot page's own cursor goes back to the edited bot,
// slot 2 to row 3.
void back_to_bots(MenuState& state, std::uint64_t cursor) {
    switch_to(state, Page::MpBots, cursor);
    state.bots_cursor = state.bot_slot + 1;
}

bool bot_choose_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped(state.bot_choice_cursor, action, SKIN_COUNT);
    if (action == MenuAction::Back) {
        back_to_bots(state, state.cursor);
        return true;
    }
    if (action != MenuAction::Accept) return false;
    const auto c = static_cast<std::uint32_t>(std::min<std::uint64_t>(state.bot_choice_cursor, MAX_SKIN));
    // Checked before the bot is written, so refusing a locked skin leaves the bot as it was.
    if (c >= FREE_SKINS && state.all_unlocked == 0) return false;
    LobbyBot& bot = edited_bot(state);
    bot.skin = c;
    load_bot_presets(bot, c);
    // The bot joins the match as soon as its skin is accepted; backing out of the next page does
    // not take it out again.
    bot.enabled = 1;
    switch_to(state, Page::MpBotSetup, 0);
    return true;
}

// Row 0 has no value: bot_step ignores it, though Left and Right there still count as handled.
// Accept and Back both keep the values and mark skill_set.
bool bot_setup_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped_cue(state, action, 8);
    if (action == MenuAction::Left || action == MenuAction::Right) {
        bot_step(state, action == MenuAction::Left ? -1 : 1);
        return true;
    }
    if (action != MenuAction::Accept && action != MenuAction::Back) return false;
    edited_bot(state).skill_set = 1;
    back_to_bots(state, 0);
    return true;
}

bool confirm_input(MenuState& state, MenuAction action) {
    if (action == MenuAction::Accept) return start_local_match(state);
    if (action != MenuAction::Back) return false;
    // Whoever opens the confirm page sets this first; quick_match names the scenario page, since
    // its player never saw the options.
    const Page back = state.confirm_return_page;
    state.go_to(back);
    if (back != Page::MpScenario) state.cursor = 0;
    return true;
}

// A waiting online entry takes precedence, and Accept and ButtonX then do the same. Without one,
// Accept goes to the scenarios and ButtonX plays the same map again.
bool debriefing_input(MenuState& state, MenuAction action) {
    if (action != MenuAction::Accept && action != MenuAction::ButtonX) return false;
    if (state.online_entry.text) {
        const std::string text = std::move(*state.online_entry.text);
        // Moving the string out leaves the optional engaged, so without the reset the next
        // debriefing would take the online branch again.
        state.online_entry.text.reset();
        state.net_error = NO_NET_ERROR;
        state.net_state = 0;
        const std::uint8_t host = state.online_entry.is_host;
        if (host != 0) {
            // Text that gives no port leaves the previous port in place.
            if (const std::optional<std::uint32_t> port = port_from_text(text)) state.port = *port;
            state.page = Page::MpHost;
        } else {
            state.join_text = text;
            state.page = Page::MpNetJoin;
        }
        state.cursor = 0;
        // Keeps the text and the host flag with 40 attempts, so the entry can be tried again after
        // this page.
        state.net_retry = NetRetry{text, RETRY_ATTEMPTS, host, 0};
        return true;
    }
    if (action == MenuAction::Accept) {
        state.go_to(Page::MpScenario);
        return true;
    }
    // Only ButtonX reaches this point, and the setup is reused as it stands.
    const std::uint32_t map = state.mp_setup.map;
    state.load_pending = 1;
    state.load_level = map;
    state.flow.request_level(map, 0, false);
    state.flow.push_flow(MATCH_FADE_STATE, MATCH_FADE_TICKS);
    return true;
}

// Rows are local play, hosting and joining. The two online rows clear the last network error and
// state first, so an old failure does not carry over to the new page.
bool mode_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped(state.cursor, action, 3);
    if (action == MenuAction::Back) {
        state.page = Page::Main;
        state.cursor = 1;
        return true;
    }
    if (action != MenuAction::Accept) return false;
    if (state.cursor == 0) {
        reset_local_players(state);
        return true;
    }
    state.net_error = NO_NET_ERROR;
    state.net_state = 0;
    state.page = state.cursor == 1 ? Page::MpHost : Page::MpNetJoin;
    state.cursor = 0;
    return true;
}

// The cursor is the mode row the page was opened from: 1 for hosting, 2 for joining.
void leave_to_mode(MenuState& state, std::uint64_t cursor) {
    menu_net_reset(state);
    state.page = Page::MpMode;
    state.cursor = cursor;
}

bool host_input(MenuState& state, MenuAction action) {
    if (is_move(action)) return clamped(state.cursor, action, 2);
    if (action == MenuAction::Back) {
        leave_to_mode(state, 1);
        return true;
    }
    // The short circuit matters: hosting starts only on Accept at row 1.
    return action == MenuAction::Accept && state.cursor == 1 && menu_host_start(state);
}

bool net_join_input(MenuState& state, MenuAction action) {
    // Tested before the joining check, so Back can still leave while a join is under way; every
    // other action is refused then.
    if (action == MenuAction::Back) {
        leave_to_mode(state, 2);
        return true;
    }
    if (state.net_state == NET_JOINING_MATCH) return false;
    // Row 0 joins by the entered text and the listed games follow from row 1, hence the extra row
    // here and the - 1 below.
    if (is_move(action)) return clamped(state.cursor, action, state.game_list.size() + 1);
    if (action != MenuAction::Accept) return false;
    if (state.cursor == 0) return menu_join_start(state);
    if (state.cursor - 1 >= state.game_list.size()) return false;
    const GameListing& game = state.game_list[state.cursor - 1];
    // The refusal returns false yet leaves its reason in net_error.
    if (game.same_version == 0) {
        state.net_error = NOT_SAME_VERSION;
        return false;
    }
    // menu_join_start gets no target of its own, so the listing's target replaces whatever text
    // was entered.
    state.join_text = game.target;
    return menu_join_start(state);
}

// Back and Accept on the Start row are taken here, because they change the network state or start
// the match; everything else, Accept on other rows included, goes to the lobby.
bool online_lobby_input(MenuState& state, MenuAction action) {
    if (action == MenuAction::Back) {
        menu_net_reset(state);
        switch_to(state, Page::MpMode, 0);
        return true;
    }
    if (action == MenuAction::Accept) {
        const std::optional<SelectedRow> row = state.lobby.selected_row();
        if (row && row->kind == SetupRowKind::Start) return start_online_match(state);
    }
    return state.lobby.handle_action(action);
}

}  // namespace

// Fills the setup without the pages. What it does not write, such as the player mods, the handicap
// and the first two environment options, keeps its last value.
void quick_match(MenuState& state) {
    MpSetup& setup = state.mp_setup;
    setup.scenario = 1;
    setup.map = MAPS[0].id;
    setup.duration = 10;
    setup.limit = 10;
    setup.friendly_fire = 0;
    setup.weapon_set = 0;
    setup.radar = 1;
    setup.enviro[2] = 0;
    setup.enviro[3] = 0;
    setup.enviro[4] = 2;
    LocalPlayer& p1 = state.local_players[0];
    p1.join_state = JOINED_STATE;
    p1.team = 1;
    p1.skin = 0;
    p1.joined = 1;
    p1.name = "Player 1";
    // Clearing all bots first keeps the fourth out, since only the first three are filled in
    // below.
    for (LobbyBot& bot : setup.bots) bot.enabled = 0;
    // The inner seven values are params in the order bot_step edits them: skill 5, size 2, health
    // 100, style 1, rates 100 and 100, role 6. skin_flag is read back from the same bot, so it
    // survives the overwrite.
    setup.bots[0] = {{5, 2, 100, 1, 100, 100, 6}, 1, 1, setup.bots[0].skin_flag, 0};
    setup.bots[1] = {{3, 3, 100, 1, 150, 100, 0}, 3, 1, setup.bots[1].skin_flag, 0};
    setup.bots[2] = {{3, 3, 150, 1, 100, 50, 7}, 2, 1, setup.bots[2].skin_flag, 0};
    state.confirm_return_page = Page::MpScenario;
    switch_to(state, Page::MpConfirm, 0);
}

void reset_local_players(MenuState& state) {
    for (std::size_t k = 0; k < state.local_players.size(); ++k)
        state.local_players[k] = {"", 0, 0, PLAYER_DEFAULTS[k].team, PLAYER_DEFAULTS[k].skin, 0, 0};
    switch_to(state, Page::MpJoin, 0);
}

// Used both by the step and on leaving the page, so the two agree on whether the option is locked.
bool enviro_gate(const MenuState& state) {
    return state.all_unlocked != 0 || (state.mp_setup.unlock_mask & ENVIRO_GATE_BIT) != 0;
}

std::string signin_name(const MenuState& state, std::uint64_t index) {
    // Testing for 2 first keeps the subtraction from wrapping. Indices 0 and 1, or one past the
    // profiles, give the numbered name: cursor 0 gives "Player 1", and the number stops at 4.
    if (index >= 2 && index - 2 < state.profile_names.size()) return state.profile_names[index - 2];
    return fmt::format("Player {}", std::min<std::uint64_t>(state.cursor + 1, 4));
}

void rules_step(MenuState& state, int direction) {
    MpSetup& setup = state.mp_setup;
    if (state.cursor == 0)
        setup.duration = list_step(DURATIONS, setup.duration, direction);
    else
        setup.limit = list_step(LIMITS, setup.limit, direction);
}

// The on/off rows flip bit 0 whatever the direction; only the weapon set steps both ways and
// wraps.
void player_mods_step(MenuState& state, int direction) {
    MpSetup& setup = state.mp_setup;
    switch (state.cursor) {
        case 0: setup.friendly_fire ^= 1u; break;
        case 1: setup.weapon_set = wrap_index(std::int64_t{setup.weapon_set}, direction, WEAPON_SETS); break;
        case 2: setup.player_mods[0] ^= 1u; break;
        case 3: setup.player_mods[1] ^= 1u; break;
        default: setup.radar ^= 1u; break;
    }
}

void enviro_step(MenuState& state, int direction) {
    std::array<std::uint32_t, 5>& e = state.mp_setup.enviro;
    switch (state.cursor) {
        case 0: e[0] = wrap_index(std::int64_t{e[0]}, direction, 3); break;
        case 1: e[1] ^= 1u; break;
        case 2:
            // With the gate open 0 and 1 swap, and a leftover such as 16 becomes 1; with it closed
            // the value does not move.
            if (enviro_gate(state)) e[2] = e[2] < 2 ? e[2] ^ 1u : 1u;
            break;
        case 3: e[3] ^= 1u; break;
        // Masking with 3 wraps over 0..3 in unsigned arithmetic: -1 becomes 0xFFFFFFFF, so 0 steps
        // down to 3.
        default: e[4] = (e[4] + static_cast<std::uint32_t>(direction)) & 3u; break;
    }
}

// Rows and params are in different orders, so each row names its own entry. Values wrap within
// their lists: health 300 steps up to 50.
void bot_step(MenuState& state, int direction) {
    static constexpr std::array<std::int32_t, 3> STYLES{0, 1, 2};
    static constexpr std::array<std::int32_t, 9> ROLES{0, 1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr std::array<std::int32_t, 3> SIZES{2, 3, 4};
    static constexpr std::array<std::int32_t, 9> HEALTHS{50, 75, 100, 125, 150, 175, 200, 250, 300};
    static constexpr std::array<std::int32_t, 7> RATES{50, 75, 100, 125, 150, 175, 200};
    std::array<std::int32_t, 7>& p = edited_bot(state).params;
    switch (state.cursor) {
        case 1: p[3] = list_step(STYLES, p[3], direction); break;
        case 2: p[6] = list_step(ROLES, p[6], direction); break;
        case 3: p[1] = list_step(SIZES, p[1], direction); break;
        case 4: p[0] = list_step(SKILLS, p[0], direction); break;
        case 5: p[2] = list_step(HEALTHS, p[2], direction); break;
        case 6: p[4] = list_step(RATES, p[4], direction); break;
        case 7: p[5] = list_step(RATES, p[5], direction); break;
        default: break;
    }
}

bool mp_pages_input(MenuState& state, MenuAction action) {
    switch (state.page) {
        case Page::MpJoin: return join_input(state, action);
        case Page::MpScenario: return scenario_input(state, action);
        case Page::MpMap: return map_input(state, action);
        case Page::MpSetup: return setup_input(state, action);
        case Page::MpOptions: return mp_options_input(state, action);
        // The row count and the step function go together; a new row needs both changed.
        case Page::MpRules: return value_page_input(state, action, 2, rules_step);
        case Page::MpPlayerMods: return value_page_input(state, action, 5, player_mods_step);
        case Page::MpEnviroMods: return value_page_input(state, action, 5, enviro_step);
        case Page::MpBots: return bots_input(state, action);
        case Page::MpBotChoose: return bot_choose_input(state, action);
        case Page::MpBotSetup: return bot_setup_input(state, action);
        case Page::MpConfirm: return confirm_input(state, action);
        case Page::MpDebriefing: return debriefing_input(state, action);
        default: return false;
    }
}

bool online_pages_input(MenuState& state, MenuAction action) {
    switch (state.page) {
        case Page::MpMode: return mode_input(state, action);
        case Page::MpHost: return host_input(state, action);
        case Page::MpNetJoin: return net_join_input(state, action);
        // This lobby takes nothing but Back, which returns to the join row.
        case Page::MpLobby:
            if (action != MenuAction::Back) return false;
            leave_to_mode(state, 2);
            return true;
        case Page::MpOnlineLobby: return online_lobby_input(state, action);
        default: return false;
    }
}

}  // namespace gw::ui

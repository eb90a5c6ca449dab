/*
 * Turns one menu action into changes of the menu state: cursor moves, page switches, sound cues,
 * profile loads and mission starts. menu_input is the entrance; it lets a box, a notice, a movie
 * or a fade take or refuse the action first, and only then passes it to the current page's handler
 * through page_input. Handlers return true when they took the action. Pages change either at once,
 * through plain_switch, to_main or go_to, or by a pending page and delay set by quick_switch and
 * fade_switch. The history stack holds the pages and rows that Back returns to.
 */
#include "ui/menu_input.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include <fmt/core.h>

#include "ui/name_entry.hpp"
#include "ui/page_switch.hpp"
#include "ui/pause_pages.hpp"

namespace gw::ui {

// Indexed by mission number, as are MISSION_TITLES, the unlocked flags and the bits of
// DRIVING_MISSIONS, so the order must stay the same in all of them.
const std::array<std::uint32_t, MISSION_COUNT> MISSION_LEVELS{
    0x09000001, 0x07000005, 0x09000005, 0x09000006, 0x07000001, 0x07000009,
    0x0700000C, 0x07000011, 0x09000002, 0x09000003, 0x07000014, 0x0700001B,
};

const std::array<std::string_view, MISSION_COUNT> MISSION_TITLES{
    "Mission 1", "Mission 2", "Mission 3",  "Mission 4",  "Mission 5",  "Mission 6",
    "Mission 7", "Mission 8", "Mission 9", "Mission 10", "Mission 11", "Mission 12",
};

namespace {

constexpr std::uint32_t SELECT_CUE = 474;
constexpr std::uint32_t BACK_CUE = 473;
constexpr std::uint8_t MOVE_CUE_KIND = 7;
// Bit n stands for the page whose enum value is n. On pages with their bit set Left and Right
// reach the handler as they are; elsewhere menu_input turns them into Back and Accept. Reordering
// the Page enum changes which pages this covers.
constexpr std::uint64_t VALUE_PAGES = 0x913A7F0800;
constexpr std::uint32_t MISSION_SELECT_SCREEN = 0x4000001C;
constexpr std::uint32_t CODENAME_SCREEN = 0x40000025;
constexpr std::uint32_t CODE_KEYBOARD_SCREEN = 0x4000001D;
constexpr std::uint32_t PARIS_MOVIE = 0x073B0048;
constexpr std::uint8_t DRIVING_STATE = 9;
constexpr std::uint8_t MISSION_FADE_STATE = 7;
constexpr std::uint32_t MISSION_FADE_TICKS = 84;
constexpr std::uint32_t QUICK_SWITCH_TICKS = 10;
constexpr std::uint32_t FADE_SWITCH_TICKS = 19;
// The load failed box: retry or give up.
constexpr std::uint8_t ERROR_BOX = 3;
constexpr std::uint8_t LOAD_FAILED_STATE = 3;
// Holds bit 0x04, which gives the yes/no footer, and bit 0x08, which makes Accept answer with code
// 8 in box_input.
constexpr std::uint32_t RETRY_BUTTONS = 0x0C;

// The range test comes first, so the shift is never made by a count too large for the mask.
bool driving_mission(std::uint64_t m) { return m < MISSION_COUNT && (DRIVING_MISSIONS >> m & 1) != 0; }

// A page without rows leaves the cursor alone, which also avoids a modulo by zero. Going up adds
// rows - 1 instead of subtracting 1, as the cursor is unsigned: from row 0 of 3 it gives (0 + 2) %
// 3 = 2. A cursor left past the end is brought into range as well.
std::uint64_t wrap(std::uint64_t cursor, std::uint64_t rows, bool down) {
    if (rows == 0) return cursor;
    return down ? (cursor + 1) % rows : (cursor % rows + rows - 1) % rows;
}

// Up and Down move through the page's rows, wrapping; with or without the move cue.
bool wrap_move(MenuState& state, MenuAction action, bool cue) {
    if (action != MenuAction::Up && action != MenuAction::Down) return false;
    state.cursor = wrap(state.cursor, menu_row_count(state), action == MenuAction::Down);
    if (cue) move_cue(state);
    return true;
}

// The page changes to ParisEnum at once with the movie as its list. As movie_page is set, the next
// Accept is taken by menu_restore_page in menu_input and does not reach a page handler.
bool start_input(MenuState& state, MenuAction action) {
    if (action != MenuAction::Accept) return false;
    state.movie_page = 1;
    state.story_step = 0;
    state.story_index = 0;
    state.movie_list = {PARIS_MOVIE};
    state.story_ticks = 0;
    state.page = Page::ParisEnum;
    state.page_changed = 1;
    state.story_movie = 0;
    state.sound_mask = 9;
    state.hover.reset();
    state.paris_shown = 0;
    state.paris_shown_ticks = 0;
    state.cursor = 0;
    return true;
}

bool main_input(MenuState& state, MenuAction action) {
    if (wrap_move(state, action, true)) return true;
    // Back is taken but leads nowhere, as this is the top page.
    if (action == MenuAction::Back) return true;
    if (action != MenuAction::Accept) return false;
    switch (state.cursor) {
        case 0: fade_switch(state, Page::Codename, 1); break;
        case 1: plain_switch(state, Page::MpMode, 9, 0); break;
        case 2: fade_switch(state, Page::CnSelect, 1); break;
        default: break;
    }
    return true;
}

// Row 0 opens the name entry, row 1 goes on without a saved profile, and the rows from 2 on are
// the saved profiles.
bool codename_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down:
            // Both move down: the page lists from the top and wraps.
            state.cursor = wrap(state.cursor, menu_row_count(state), true);
            return true;
        case MenuAction::Accept:
            if (state.cursor == 0) {
                open_name_entry(state, CODENAME_SCREEN);
            } else if (state.cursor == 1) {
                // Row 1 takes two Accepts: the first only sets the confirm flag, the second clears
                // it and goes on to Difficulty.
                if (state.codename_confirm != 0) {
                    state.codename_confirm = 0;
                    quick_switch(state, Page::Difficulty, 0);
                } else {
                    state.codename_confirm = 1;
                }
            } else {
                load_profile_at(state, state.cursor, 0);
            }
            return true;
        case MenuAction::Back:
            // The first Back only withdraws a pending confirmation; the page is left when there is
            // none.
            if (state.codename_confirm != 0)
                state.codename_confirm = 0;
            else
                to_main(state, 0);
            return true;
        default:
            return false;
    }
}

bool difficulty_input(MenuState& state, MenuAction action) {
    if (wrap_move(state, action, true)) return true;
    if (action == MenuAction::Accept) {
        // Row 0, 1 or 2 is kept as the difficulty and the level is one more, so row 1 gives
        // difficulty 1 and level 2. A larger cursor counts as 2.
        state.difficulty = std::min<std::uint64_t>(state.cursor, 2);
        state.difficulty_set = 1;
        state.difficulty_level = static_cast<std::uint32_t>(state.difficulty + 1);
        push_history(state);
        quick_switch(state, Page::MissionSelect, highest_available_mission(state));
        return true;
    }
    if (action == MenuAction::Back) {
        state.go_to(Page::Codename);
        state.cursor = 0;
        return true;
    }
    return false;
}

// Steps to the next available mission in the given direction, wrapping at both ends. With only
// missions 0, 1 and 4 available, Down from 1 passes over 2 and 3 and stops at 4. After one full
// round without a hit the cursor stays where it was; the cue sounds either way.
void mission_step(MenuState& state, bool down) {
    const std::uint64_t n = MISSION_COUNT;
    std::uint64_t candidate = down ? (state.cursor + 1) % n : (state.cursor % n + n - 1) % n;
    if (state.all_unlocked != 0) {
        state.cursor = candidate;
    } else {
        for (std::uint64_t tries = 0; tries < n; ++tries) {
            if (mission_available(state, candidate)) {
                state.cursor = candidate;
                break;
            }
            candidate = down ? (candidate + 1) % n : (candidate + n - 1) % n;
        }
    }
    move_cue(state);
}

// Returns false when the mission is not available or a load is already pending, so a repeated
// Accept cannot ask for a second load.
bool start_mission(MenuState& state) {
    if (state.all_unlocked == 0 && (state.cursor >= MISSION_COUNT || !mission_available(state, state.cursor)))
        return false;
    if (state.load_pending != 0) return false;
    state.mission = std::min<std::uint64_t>(state.cursor, MISSION_COUNT - 1);
    const std::uint32_t level = MISSION_LEVELS[state.mission];
    // A driving mission loads nothing and only leaves a notice. The mission after it is open
    // already, because mission_available looks back through driving missions.
    if (driving_mission(state.mission)) {
        state.notice = fmt::format("{} is a driving mission.\nDriving isn't in this game yet -\nthe next mission is unlocked.",
                                   MISSION_TITLES[state.mission]);
        return true;
    }
    state.flow.request_level(level, 0, false);
    // The flow's state is read after the request; with the driving state on top only a line is
    // logged and load_pending stays 0.
    if (state.flow.top() == DRIVING_STATE) {
        const std::string line =
            fmt::format("sp list: driving level {:08x} \u2014 driving levels are not played (flow state 9, level {})\n",
                        level, level & 0xFF);
        std::fwrite(line.data(), 1, line.size(), stderr);
        return true;
    }
    state.flow.push_flow(MISSION_FADE_STATE, MISSION_FADE_TICKS);
    state.load_pending = 1;
    state.load_level = level;
    // From here the load owns the flow, so the pages leading up to it are forgotten and Back has
    // none of them to return to.
    state.history.clear();
    menu_music_end(state);
    return true;
}

bool mission_select_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down:
            mission_step(state, action == MenuAction::Down);
            return true;
        case MenuAction::Accept: return start_mission(state);
        case MenuAction::ButtonY:
            push_history(state);
            quick_switch(state, Page::Dossier, 0);
            return true;
        case MenuAction::Back:
            // With an empty history Back falls back to the first row of the main page.
            if (!pop_history(state)) to_main(state, 0);
            return true;
        default: return false;
    }
}

bool dossier_input(MenuState& state, MenuAction action) {
    if (wrap_move(state, action, true)) return true;
    if (action == MenuAction::Back) {
        pop_history(state);
        return true;
    }
    if (action != MenuAction::Accept) return false;
    // Must come before the switch, since it stores the page and row that are current at this
    // moment.
    push_history(state);
    const std::uint64_t mission = std::min<std::uint64_t>(state.mission, MISSION_COUNT - 1);
    switch (state.cursor) {
        case 0:
            // Records and Rewards open at once on the row of the chosen mission, while Gadgets and
            // Weapons go through the pending switch and start at row 0.
            state.go_to(Page::Records);
            state.cursor = mission;
            break;
        case 1:
            state.go_to(Page::Rewards);
            state.cursor = mission;
            break;
        case 2: quick_switch(state, Page::Gadgets, 0); break;
        case 3: quick_switch(state, Page::Weapons, 0); break;
        default: break;
    }
    return true;
}

bool record_pages_input(MenuState& state, MenuAction action) {
    if (wrap_move(state, action, true)) return true;
    if (action != MenuAction::Back) return false;
    pop_history(state);
    return true;
}

// Only row 2 reacts, to Accept and Back alike, and leads to row 2 of the main page. Moving here
// makes no sound.
bool options_input(MenuState& state, MenuAction action) {
    if (wrap_move(state, action, false)) return true;
    if ((action == MenuAction::Accept || action == MenuAction::Back) && state.cursor == 2) {
        to_main(state, 2);
        return true;
    }
    return false;
}

bool page_input(MenuState& state, MenuAction action) {
    switch (state.page) {
        case Page::Start: return start_input(state, action);
        case Page::Main: return main_input(state, action);
        case Page::Codename: return codename_input(state, action);
        case Page::Difficulty: return difficulty_input(state, action);
        case Page::MissionSelect: return mission_select_input(state, action);
        case Page::Dossier: return dossier_input(state, action);
        case Page::Records:
        case Page::Rewards:
        case Page::Gadgets:
        case Page::Weapons: return record_pages_input(state, action);
        case Page::Options: return options_input(state, action);
        case Page::Pause:
        case Page::Results:
        case Page::Stats:
        case Page::GwBonus:
        case Page::WinGame:
        case Page::CheatMedal: return after_mission_input(state, action);
        case Page::CnSelect:
        case Page::CnMenu:
        case Page::CnName: return profile_pages_input(state, action);
        case Page::CnControls:
        case Page::CnAdvanced:
        case Page::CnMp:
        case Page::CnAv:
        case Page::ScreenAdjust: return option_pages_input(state, action);
        case Page::MpMode:
        case Page::MpHost:
        case Page::MpNetJoin:
        case Page::MpLobby:
        case Page::MpOnlineLobby: return online_pages_input(state, action);
        case Page::Credits:
        case Page::Intro:
        case Page::ParisEnum:
        case Page::EstHero: return false;
        // Takes the multiplayer setup pages, and also any page value that has no case above.
        default: return mp_pages_input(state, action);
    }
}

// Accept answers with one code: 2 if button bit 0x02 is set, else 8 if bit 0x08 is set, else 1.
// Back hides the box, but closes the profile operation only for the error box and for kind 1 in
// state 0 or 6.
bool box_input(MenuState& state, MenuAction action) {
    ProfileBox& box = state.profile_box;
    if (action == MenuAction::Accept) {
        const std::uint32_t code = (box.buttons & 0x02) != 0 ? 2 : (box.buttons & 0x08) != 0 ? 8 : 1;
        return profile_box_accept(state, code);
    }
    if (action != MenuAction::Back) return false;
    box.shown = 0;
    const bool ends = box.kind == ERROR_BOX || (box.kind == 1 && (box.state == 0 || box.state == 6));
    // `box` refers into the state that profile_box_close is given, so what the result depends on
    // is read before that call.
    const bool was_error = box.kind == ERROR_BOX;
    const bool back_button = (box.buttons & 0x04) != 0;
    if (ends) profile_box_close(state);
    return ends && (was_error || back_button);
}

}  // namespace

// A mission is available when its own flag is set, or when an unbroken run of driving missions
// before it leads back to one whose flag is set. If mission 3 is a driving mission and unlocked,
// mission 4 is available even with its own flag clear. The test for 0 keeps m - 1 from wrapping.
bool mission_available(const MenuState& state, std::uint64_t mission) {
    if (mission >= MISSION_COUNT) return false;
    if (state.all_unlocked != 0) return true;
    // A playable driving mission opens the one after it.
    for (std::uint64_t m = mission;; --m) {
        if (state.unlocked[m] != 0) return true;
        if (m == 0 || !driving_mission(m - 1)) return false;
    }
}

// Counts down from the last mission. Gives 0 when none is available, so the result is always a
// valid row.
std::uint64_t highest_available_mission(const MenuState& state) {
    if (state.all_unlocked != 0) return MISSION_COUNT - 1;
    for (std::uint64_t m = MISSION_COUNT; m-- > 0;)
        if (mission_available(state, m)) return m;
    return 0;
}

void move_cue(MenuState& state) {
    state.sound_cues.push_back({SELECT_CUE, MOVE_CUE_KIND});
    state.cursor_anim = 0.0f;
}

void push_history(MenuState& state) { state.history.push_back({state.page, state.cursor}); }

// Returns false and changes nothing when the history is empty. The entry is copied before
// pop_back, which would leave a reference to it dangling, and the row is set after go_to so that
// the stored one stands.
bool pop_history(MenuState& state) {
    if (state.history.empty()) return false;
    const HistoryEntry entry = state.history.back();
    state.history.pop_back();
    state.go_to(entry.page);
    state.cursor = entry.cursor;
    state.flow.screen_id = page_screen(entry.page);
    return true;
}

// Only notes the target and the delay; state.page is still the old page when this returns. Unlike
// fade_switch it leaves `fade` alone, so it does not by itself make menu_input refuse actions.
void quick_switch(MenuState& state, Page page, std::uint64_t cursor) {
    state.no_fade_in = 1;
    state.fade_hold = {1, 1};
    state.pending_delay = QUICK_SWITCH_TICKS;
    state.pending_page = static_cast<std::uint8_t>(page);
    state.pending_cursor = cursor;
}

void fade_switch(MenuState& state, Page page, std::uint64_t cursor) {
    // While `fade` is not 0, menu_input turns page actions away, which keeps the old page from
    // acting again before the switch.
    state.fade = -1;
    state.pending_delay = FADE_SWITCH_TICKS;
    state.pending_page = static_cast<std::uint8_t>(page);
    state.pending_cursor = cursor;
}

// Switches within the call, with no delay, and leaves the history untouched.
void plain_switch(MenuState& state, Page page, std::uint8_t sound_mask, std::uint64_t cursor) {
    state.page = page;
    state.page_changed = 1;
    state.sound_mask = sound_mask;
    state.hover.reset();
    state.cursor = cursor;
}

void to_main(MenuState& state, std::uint64_t cursor) {
    state.page = Page::Main;
    state.page_changed = 1;
    state.sound_mask = 1;
    state.hover.reset();
    menu_page_enter(state);
    // Set after menu_page_enter so that the row the caller asked for is the one that stays.
    state.cursor = cursor;
}

void to_mission_list(MenuState& state) {
    state.page = Page::MissionSelect;
    state.sound_mask = 11;
    state.page_changed = 1;
    state.hover.reset();
    menu_page_enter(state);
    state.flow.screen_id = MISSION_SELECT_SCREEN;
    state.cursor = highest_available_mission(state);
}

void open_name_entry(MenuState& state, std::uint32_t return_screen) {
    state.page = Page::CnName;
    state.page_changed = 1;
    state.sound_mask = 9;
    state.hover.reset();
    // Mode 0 is the code keyboard, which starts empty; every other return screen gives name mode.
    state.name_mode = return_screen != CODE_KEYBOARD_SCREEN ? 1 : 0;
    state.name_return_screen = return_screen;
    state.key_code = NAME_DONE;
    state.name_message_ack = 1;
    state.name_message.shown = 0;
    state.profile_prompt = 0;
    state.name_done.set = 0;
    // In name mode the first typed key replaces the offered name.
    state.name_edit = state.name_mode != 0 ? "PLAYER" : "";
}

// Row 2 is the first saved name. Returns true only when a profile was loaded; rows 0 and 1, a row
// past the names or a missing folder give false without a message. The test for row < 2 must stay
// first, as row - 2 would wrap.
bool load_profile_at(MenuState& state, std::uint64_t row, std::uint8_t from) {
    if (row < 2 || row - 2 >= state.profile_names.size() || !state.settings_folder || !state.profile_folder)
        return false;
    const std::string name = state.profile_names[row - 2];
    std::expected<script::Profile, std::string> loaded =
        script::Profile::load(*state.profile_folder, script::Profile::file_name(name));
    if (!loaded) {
        state.profile_box.shown = 1;
        state.profile_box.idle = 1;
        state.profile_box.kind = ERROR_BOX;
        state.profile_box.state = LOAD_FAILED_STATE;
        state.profile_box.buttons = RETRY_BUTTONS;
        // The row and the caller's `from` are kept so that the same load can be tried again. The
        // current profile and the unlocked flags are still untouched here.
        state.profile_op.retry_row = row;
        state.profile_op.retry_from = from;
        return false;
    }
    // Bit m opens mission m, so bits 0x5 open missions 0 and 2. This has to run before the profile
    // is moved out of `loaded`.
    for (std::size_t m = 0; m < MISSION_COUNT; ++m) state.unlocked[m] = (loaded->progress.mission_bits >> m & 1) != 0;
    state.loaded_name = name;
    state.profile = std::move(*loaded);
    // Only a load with `from` 0 goes on to Difficulty; other callers stay on their page.
    if (from != 0) return true;
    plain_switch(state, Page::Difficulty, 9, 1);
    return true;
}

// The order of the checks decides who gets the action: the profile box, then a notice, then a
// movie or fade, then the page. Hover and the retry request are cleared even when input is
// blocked.
bool menu_input(MenuState& state, MenuAction action) {
    state.hover.reset();
    state.retry_requested = 0;
    if (state.input_blocked != 0) return false;
    const ProfileBox& box = state.profile_box;
    if (box.shown == 1 && state.name_message.shown == 0 && state.profile_prompt == 0) return box_input(state, action);
    if (state.notice || state.notice_code != 0) {
        // A notice swallows the Accept or Back that closes it, so the row underneath is not
        // triggered by the same press.
        if (action != MenuAction::Accept && action != MenuAction::Back) return false;
        state.notice.reset();
        state.notice_code = 0;
        if ((state.sound_mask & 0x01) != 0) state.sound_cues.push_back({SELECT_CUE, 0});
        return true;
    }
    if (state.movie_page2 != 0) return action == MenuAction::Accept && menu_restore_page(state);
    // A fade blocks the page, but not the Accept that ends a movie.
    if (state.fade != 0 && state.movie_page == 0) return false;
    state.idle_ticks = 0;
    if (state.movie_page != 0) return action == MenuAction::Accept && menu_restore_page(state);

    const auto page_bit = static_cast<std::uint64_t>(state.page);
    if (page_bit >= 64 || (VALUE_PAGES >> page_bit & 1) == 0) {
        if (action == MenuAction::Left) action = MenuAction::Back;
        if (action == MenuAction::Right) action = MenuAction::Accept;
    }
    // Accept and ButtonY sound only when the cursor is on a real row. The name entry and screen
    // adjust pages are let through whatever their row count.
    const bool row_cue = state.page == Page::CnName || state.page == Page::ScreenAdjust ||
                         state.cursor < menu_row_count(state);
    if (action == MenuAction::Accept && row_cue) state.cue(0, SELECT_CUE);
    // On the Pause page with a detail open, Back makes no sound here.
    if (action == MenuAction::Back && !(state.page == Page::Pause && state.pause_detail != 0))
        state.cue(8, BACK_CUE);
    if (action == MenuAction::ButtonY && row_cue) state.cue(2, SELECT_CUE);
    // Called after the cues are queued, because a handler may change the page, the cursor and the
    // sound mask they were chosen by.
    return page_input(state, action);
}

}  // namespace gw::ui

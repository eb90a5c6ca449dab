/*
 * Turns one MenuAction into changes of MenuState for the pause page and the pages that follow a
 * mission. after_mission_input picks a handler by state.page, and the handler answers whether it
 * took the action. Loading a level and closing the pause page are asked for through fields such as
 * load_pending and close_pause, not carried out on the spot. The fields to_bonus and to_win_game
 * steer the way out of the results: bonus page, end page or mission list.
 */
#include "ui/pause_pages.hpp"

#include <algorithm>
#include <array>

#include "ui/menu_input.hpp"
#include "ui/name_entry.hpp"

namespace gw::ui {
namespace {

constexpr std::uint8_t QUIT_FADE_STATE = 7;
constexpr std::uint32_t QUIT_FADE_TICKS = 84;
constexpr std::uint32_t GENERAL_DETAIL_TEXT = 797;
// The box_choice that declines; 0 agrees. Both boxes open on it, so an Accept too many changes
// nothing.
constexpr std::uint64_t NO = 1;
constexpr std::uint64_t PAUSE_ROWS = 3;
constexpr std::uint64_t PAUSE_VIEWS = 4;
constexpr std::uint64_t LIST_VIEW = 1;
constexpr std::uint32_t DETAIL_UP_CUE = 472;
constexpr std::uint32_t DETAIL_DOWN_CUE = 473;
constexpr std::uint32_t CHEAT_TAKEN = 100;
constexpr std::uint32_t CHEAT_NONE = 99;
constexpr std::array<std::uint32_t, 5> CHEAT_CHOICES{999, 1, 2, 3, 4};

// Sets win_game_pending together with the page, because open_end_credits starts the credits only
// while that field is 1.
void to_win_page(MenuState& state) {
    state.win_game_pending = 1;
    state.page = Page::WinGame;
    state.flow.screen_id = WIN_GAME_SCREEN;
}

void to_bonus_page(MenuState& state) {
    state.page = Page::GwBonus;
    state.flow.screen_id = page_screen(Page::GwBonus);
    state.cursor = 0;
}

// The level to load with the flow waiting on it, as a restart or a quit asks.
void request_load(MenuState& state, std::uint32_t level, std::uint8_t retry, bool keep_id) {
    state.load_pending = 1;
    state.load_level = level;
    state.flow.request_level(level, retry, keep_id);
}

// Entering the list puts the scroll on its last entry, so 5 entries give 4. An empty list needs
// the 0, since size() - 1 would wrap to a huge unsigned value.
void set_view(MenuState& state, std::uint64_t view) {
    state.pause_tab = view;
    if (view == LIST_VIEW) state.pause_scroll = state.pause_list.empty() ? 0 : state.pause_list.size() - 1;
}

// Dossier (ButtonY) and Stats (ButtonX) from the results or the bonus page.
bool results_side_pages(MenuState& state, MenuAction action) {
    if (state.results_save_box != 0) return false;
    push_history(state);
    // Read before go_to, so that Stats gets the cursor this page had, whatever go_to does to it.
    const std::uint64_t cursor = state.cursor;
    if (action == MenuAction::ButtonY) {
        state.go_to(Page::Dossier);
        state.sound_mask = 9;
        state.flow.screen_id = page_screen(Page::Dossier);
        state.cursor = 0;
    } else {
        state.go_to(Page::Stats);
        state.sound_mask = 8;
        state.flow.screen_id = page_screen(Page::Stats);
        state.cursor = cursor;
    }
    state.page_changed = 1;
    state.hover.reset();
    return true;
}

bool confirm_box(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
        // The clamp keeps the subtraction from wrapping: 0 gives 1, 1 gives 0, and a 5 counts as 1
        // and gives 0.
        case MenuAction::Down: state.box_choice = 1 - std::min<std::uint64_t>(state.box_choice, 1); return true;
        case MenuAction::Back:
            state.restart_box = state.quit_box = 0;
            state.box_choice = NO;
            return true;
        case MenuAction::Accept: break;
        default: return false;
    }
    // Noted before the flags are cleared, as nothing else tells a restart from a quit below.
    const bool restart = state.restart_box != 0;
    state.restart_box = state.quit_box = 0;
    if (state.box_choice == NO) return true;
    state.box_choice = NO;
    state.music_requests.push_back({MUSIC_BOX_CONFIRMED});
    if (restart) {
        const std::uint32_t level = MISSION_LEVELS[std::min<std::uint64_t>(state.mission, MISSION_COUNT - 1)];
        request_load(state, level, 0, true);
        state.flow.push_flow(QUIT_FADE_STATE, QUIT_FADE_TICKS);
        state.close_pause = 1;
    } else {
        state.flow.screen_id = page_screen(Page::MissionSelect);
        request_load(state, FRONT_END_LEVEL, 0, true);
        state.flow.push_flow(QUIT_FADE_STATE, QUIT_FADE_TICKS);
        to_mission_list(state);
    }
    return true;
}

bool pause_input(MenuState& state, MenuAction action) {
    const bool box = state.restart_box != 0 || state.quit_box != 0;
    // Left, Right and ButtonX go past an open box, so the views can still be turned under it; the
    // other actions go to confirm_box.
    const bool passes = action == MenuAction::Left || action == MenuAction::Right || action == MenuAction::ButtonX;
    if (box && !passes) return confirm_box(state, action);
    // Comes before the page's own actions, so Accept and Back close the detail view and don't
    // reach the pause menu. Up and Down queue a cue but answer false, as nothing moved.
    if (state.pause_detail != 0) {
        switch (action) {
            case MenuAction::Accept:
            case MenuAction::Back:
                state.pause_detail = 0;
                state.sound_mask = 11;
                return true;
            case MenuAction::Up: state.sound_cues.push_back({DETAIL_UP_CUE, 3}); return false;
            case MenuAction::Down: state.sound_cues.push_back({DETAIL_DOWN_CUE, 4}); return false;
            default: return false;
        }
    }
    // False for a list view without entries too; there Up and Down move the row cursor and Accept
    // is refused.
    const bool list = state.pause_tab == LIST_VIEW && !state.pause_list.empty();
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down:
            if (list) {
                // The scroll stops at both ends, while the row cursor below wraps.
                const std::uint64_t last = state.pause_list.size() - 1;
                if (action == MenuAction::Up)
                    state.pause_scroll = state.pause_scroll == 0 ? 0 : state.pause_scroll - 1;
                else
                    state.pause_scroll = std::min(state.pause_scroll + 1, last);
            } else {
                // Adding 2 modulo 3 is one step up without going below zero: Up takes 0 to 2, Down
                // takes 2 to 0.
                state.cursor = (state.cursor + (action == MenuAction::Up ? 2 : 1)) % PAUSE_ROWS;
                move_cue(state);
            }
            return true;
        case MenuAction::Accept:
            if (state.pause_tab == LIST_VIEW) {
                if (!list) return false;
                // Clamped so that a scroll left beyond the end still opens an entry: with 3
                // entries, a scroll of 7 opens index 2.
                const PauseEntry& entry =
                    state.pause_list[std::min<std::uint64_t>(state.pause_scroll, state.pause_list.size() - 1)];
                state.pause_detail = 1;
                state.pause_detail_text =
                    entry.text == -1 ? GENERAL_DETAIL_TEXT : static_cast<std::uint32_t>(entry.text);
                state.sound_mask = 9;
                return true;
            }
            switch (state.cursor) {
                case 0: state.close_pause = 1; return true;
                case 1:
                    state.restart_box = 1;
                    state.box_choice = NO;
                    return true;
                case 2:
                    state.quit_box = 1;
                    state.box_choice = NO;
                    return true;
                default: return false;
            }
        case MenuAction::Back: state.close_pause = 1; return true;
        case MenuAction::ButtonY:
            set_view(state, state.pause_tab == LIST_VIEW ? 2 : (state.pause_tab + 1) % PAUSE_VIEWS);
            return true;
        // Adding PAUSE_VIEWS - 1 steps back without going below zero: view 0 goes to 3, view 2 to
        // 1.
        case MenuAction::Left: set_view(state, (state.pause_tab + PAUSE_VIEWS - 1) % PAUSE_VIEWS); return true;
        case MenuAction::Right: set_view(state, (state.pause_tab + 1) % PAUSE_VIEWS); return true;
        default: return false;
    }
}

// Row 0 retries the mission, row 1 goes to the mission list. Back only moves to row 1, so leaving
// takes an Accept as well.
bool failed_results_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down:
            state.cursor = 1 - std::min<std::uint64_t>(state.cursor, 1);
            move_cue(state);
            return true;
        case MenuAction::Back:
            state.cursor = 1;
            move_cue(state);
            return true;
        case MenuAction::Accept:
            if (state.cursor == 0) {
                // The level noted for the results is used when results_level_set is 1, otherwise
                // the one the flow is on.
                const std::uint32_t level =
                    state.results_level_set == 1 ? state.results_level : state.flow.current_level;
                request_load(state, level, 1, true);
                state.retry_requested = 1;
                state.close_pause = 1;
            } else {
                request_load(state, FRONT_END_LEVEL, 0, false);
                to_mission_list(state);
                // Written last, so this id stands whatever the two calls above did to it.
                state.flow.screen_id = page_screen(Page::MissionSelect);
            }
            return true;
        default: return false;
    }
}

// Accept can take two rounds: the first opens the save question, the second saves. The save branch
// doesn't leave the page itself; succeed in profiles.cpp calls leave_results after a save that
// worked. Without a question the exits are tried in the same order as in leave_results, and the
// two must stay alike.
bool completed_results_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Accept: {
            // The question is asked only when the loaded name is still among the listed profiles.
            const bool listed = state.loaded_name &&
                                std::ranges::find(state.profile_names, *state.loaded_name) != state.profile_names.end();
            if (state.results_save_box != 0) {
                state.results_save_box = 0;
                state.results_save_done = 0;
                save_profile(state);
            } else if (state.results_status != 0 && listed) {
                state.results_save_box = 1;
            } else if (state.to_bonus != 0) {
                to_bonus_page(state);
            } else if (state.to_win_game != 0) {
                to_win_page(state);
            } else {
                to_mission_list(state);
            }
            return true;
        }
        case MenuAction::Back:
            if (state.results_save_box == 0) return false;
            state.results_save_box = 0;
            state.results_save_done = 1;
            leave_results(state);
            return true;
        case MenuAction::ButtonY:
        case MenuAction::ButtonX: return results_side_pages(state, action);
        default: return false;
    }
}

bool bonus_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Accept:
        case MenuAction::Back:
            if (state.to_win_game != 0) {
                to_win_page(state);
            } else {
                state.page = Page::MissionSelect;
                state.cursor = highest_available_mission(state);
                state.flow.screen_id = page_screen(Page::MissionSelect);
            }
            return true;
        case MenuAction::ButtonY:
        case MenuAction::ButtonX: return results_side_pages(state, action);
        default: return false;
    }
}

bool cheat_medal_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
            if (state.cheat_medal_index == 0) return false;
            --state.cheat_medal_index;
            return true;
        case MenuAction::Down:
            // Written as index + 1 so that an empty list compares 1 >= 0 and refuses; size() - 1
            // would wrap there.
            if (state.cheat_medal_index + 1 >= state.cheat_medals.size()) return false;
            ++state.cheat_medal_index;
            return true;
        case MenuAction::Accept: cheat_medal_accept(state); return true;
        default: return false;
    }
}

}  // namespace

// The bonus page goes first: when both fields are set, bonus_input leads on to the end page,
// whereas the end page would skip the bonus.
void leave_results(MenuState& state) {
    if (state.to_bonus != 0)
        to_bonus_page(state);
    else if (state.to_win_game != 0)
        to_win_page(state);
    else
        to_mission_list(state);
}

bool open_end_credits(MenuState& state) {
    if (state.win_game_pending != 1) return false;
    // Used up at once, so a second call can't start the credits again until to_win_page sets it
    // anew.
    state.win_game_pending = 0;
    // Credits already on show keep their position, though the pending mark is spent.
    if (state.page == Page::Credits) return true;
    state.credits_return_page = Page::WinGame;
    state.credits = {};
    state.credits_position = 0;
    state.credits_next = WIN_GAME_SCREEN;
    state.credits_return_value = state.end_value;
    state.credits_bonus = state.to_win_game;
    state.page = Page::Credits;
    state.page_changed = 1;
    state.sound_mask = 9;
    state.hover.reset();
    state.music_started = 0;
    state.cursor = 0;
    return true;
}

// Entries count from one, and 0 means none: entry 2 stores choice 1 and result 100. An index past
// the list is treated as 0 and gives result 99. An entry above 5 leaves choice and result as they
// were.
void cheat_medal_accept(MenuState& state) {
    const std::uint64_t i = state.cheat_medal_index;
    const std::uint32_t entry = i < state.cheat_medals.size() ? state.cheat_medals[i] : 0;
    if (entry == 0) {
        state.cheat_medal_result = CHEAT_NONE;
    } else if (entry <= CHEAT_CHOICES.size()) {
        state.cheat_medal_choice = CHEAT_CHOICES[entry - 1];
        state.cheat_medal_result = CHEAT_TAKEN;
    }
}

bool after_mission_input(MenuState& state, MenuAction action) {
    switch (state.page) {
        case Page::Pause: return pause_input(state, action);
        case Page::Results:
            return state.results_failed != 0 ? failed_results_input(state, action)
                                             : completed_results_input(state, action);
        case Page::Stats:
            if (action != MenuAction::Back) return false;
            pop_history(state);
            return true;
        case Page::GwBonus: return bonus_input(state, action);
        case Page::WinGame: return action == MenuAction::Accept && open_end_credits(state);
        case Page::CheatMedal: return cheat_medal_input(state, action);
        default: return false;
    }
}

}  // namespace gw::ui

/*
 * Handles menu input on the option pages and on the screen adjustment. option_pages_input picks a
 * handler by the current page, and the handler moves the cursor, steps a value, runs an action row
 * or leaves. Values change directly in state.options and state.screen_offset, so leave_page has to
 * either drop the undo copies or put them back. The screen adjustment has a second snapshot of its
 * own, taken on entry, so that Back there undoes that visit alone. Handlers return false for input
 * that had no use, such as Up on the first row.
 */
#include "ui/option_pages.hpp"

#include <algorithm>
#include <cstddef>

#include "ui/menu_input.hpp"

namespace gw::ui {
namespace {

constexpr std::uint32_t DOWN_CUE = 472;
constexpr std::uint32_t UP_CUE = 473;
constexpr std::uint8_t DOWN_CUE_KIND = 3;
constexpr std::uint8_t UP_CUE_KIND = 4;
constexpr std::uint8_t HELD_LOWER = 64;
constexpr std::uint8_t HELD_HIGHER = 128;
constexpr std::uint8_t ADJUST_HOLD_TICKS = 6;
constexpr std::int32_t SCREEN_X_STEP = 12;
constexpr std::int32_t SCREEN_Y_STEP = 4;
// Must equal the index, counted from 0, of the SCREEN_ADJUST_ACTION row in AV_OPTION_ROWS, so that
// the cursor comes back to the row that opened the adjustment. Inserting a row above it shifts
// this number.
constexpr std::uint64_t SCREEN_ADJUST_ROW = 6;

// The three action ids repeat the option_id of rows in AV_OPTION_ROWS. action_row matches on them,
// so a change in the table needs the same change here.
constexpr std::uint32_t SCREEN_ADJUST_ACTION = 0x10000137;
constexpr std::uint32_t AV_DEFAULTS_ACTION = 0x100001a3;
constexpr std::uint32_t CREDITS_ACTION = 0x10000138;
constexpr std::uint32_t CN_AV_SCREEN = 0x40000031;
// The audio-and-picture defaults; the music comes back at 70, not at the file's 80.
constexpr std::array<OptionPair, 6> AV_DEFAULTS{{{MUSIC_VOLUME_OPTION, 70},
                                                 {EFFECTS_VOLUME_OPTION, 100},
                                                 {0x10000136, 0},
                                                 {0x1000019a, 0},
                                                 {0x10000198, 1},
                                                 {0x10000223, 0}}};

// The cue follows the direction pressed, not the resulting value: a choice that wraps from its
// last value to its first still gives the up cue.
void step_cue(MenuState& state, int direction) {
    if (direction < 0)
        state.sound_cues.push_back({DOWN_CUE, DOWN_CUE_KIND});
    else
        state.sound_cues.push_back({UP_CUE, UP_CUE_KIND});
}

// The row of CnMenu each option page goes back to.
std::uint64_t return_row(Page page) {
    switch (page) {
        case Page::CnControls: return 1;
        case Page::CnAdvanced: return 3;
        case Page::CnMp: return 4;
        // CnAv lands here; a new option page would too until it gets its own case.
        default: return 5;
    }
}

void leave_page(MenuState& state, bool keep) {
    const Page page = state.page;
    // The live values already hold the changes, so keeping them means dropping the snapshot. The
    // options are marked dirty even if nothing was changed.
    if (keep) {
        state.options_undo.reset();
        state.options_dirty = true;
        if (page == Page::CnAv) state.screen_offset_undo = state.screen_offset;
    } else {
        // Without a snapshot the live options stay as they are. The reset after the move is needed
        // because a moved-from optional still counts as holding a value.
        if (state.options_undo) {
            state.options = std::move(*state.options_undo);
            state.options_undo.reset();
        }
        if (page == Page::CnAv) state.screen_offset = state.screen_offset_undo;
        if (page != Page::CnControls) state.options_dirty = true;
    }
    plain_switch(state, Page::CnMenu, 9, return_row(page));
}

// Up and Down over `rows` rows; CnControls' Down only goes from row 0 to row 1.
bool move_row(MenuState& state, MenuAction action, std::size_t rows) {
    if (action == MenuAction::Up) {
        if (state.cursor == 0) return false;
        --state.cursor;
    } else {
        // Adding to the cursor instead of subtracting from rows matters for an empty page: rows is
        // unsigned, so 0 - 1 would wrap to a huge bound.
        if (state.cursor + 1 >= rows) return false;
        ++state.cursor;
    }
    move_cue(state);
    return true;
}

const OptionRow* row_under_cursor(const MenuState& state) {
    const std::span<const OptionRow> rows = option_page_rows(state.page);
    // The pointer leads into the constant row tables, so it outlives the local span. Null means
    // the cursor is past the last row or the page has no rows.
    return state.cursor < rows.size() ? &rows[state.cursor] : nullptr;
}

// Reports the input as taken even when nothing changes, as at 100 percent or on an action row,
// which option_step ignores.
bool step_row(MenuState& state, int direction) {
    if (const OptionRow* row = row_under_cursor(state)) option_step(state, *row, direction);
    return true;
}

bool controls_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down: return move_row(state, action, CN_OPTION_ROWS.size());
        case MenuAction::Accept:
            // On row 1 Accept flips the LOOK choice between 0 and 1 and stays on the page; on row
            // 0 it keeps the changes and leaves.
            if (state.cursor == 1)
                option_step(state, CN_OPTION_ROWS[1], +1);
            else
                leave_page(state, true);
            return true;
        case MenuAction::Back: leave_page(state, false); return true;
        case MenuAction::Left: return step_row(state, -1);
        case MenuAction::Right: return step_row(state, +1);
        default: return false;
    }
}

bool action_row(MenuState& state, std::uint32_t option_id) {
    switch (option_id) {
        case SCREEN_ADJUST_ACTION:
            // Back in screen_adjust_input returns to this copy, so it has to be taken before
            // adjust_screen can move the offset.
            state.screen_offset_entry = state.screen_offset;
            plain_switch(state, Page::ScreenAdjust, 9, 0);
            state.adjust_held = {};
            state.adjust_hold = 0;
            return true;
        case AV_DEFAULTS_ACTION:
            // The reset touches the live values and leaves the undo copies alone, so Back on the
            // page can still take it back.
            for (const auto& [id, value] : AV_DEFAULTS) state.options.set(id, value);
            state.screen_offset = {};
            return true;
        case CREDITS_ACTION:
            return open_credits_from_options(
                state, CN_AV_SCREEN, static_cast<std::uint32_t>(state.options.get_or(MUSIC_VOLUME_OPTION, 100)), 0);
        default: return false;
    }
}

bool option_page_input(MenuState& state, MenuAction action) {
    const std::span<const OptionRow> rows = option_page_rows(state.page);
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down: return move_row(state, action, rows.size());
        case MenuAction::Left: return step_row(state, -1);
        case MenuAction::Right: return step_row(state, +1);
        case MenuAction::Accept: {
            const OptionRow* row = row_under_cursor(state);
            // An action row returns here even when action_row does not know its id. Accept on a
            // value row, or with no row under the cursor, keeps the changes and leaves.
            if (row != nullptr && row->kind == OPTION_ACTION) return action_row(state, row->option_id);
            leave_page(state, true);
            return true;
        }
        case MenuAction::Back: leave_page(state, false); return true;
        default: return false;
    }
}

bool screen_adjust_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up: adjust_screen(state, 1, -1); return true;
        case MenuAction::Down: adjust_screen(state, 1, +1); return true;
        case MenuAction::Left: adjust_screen(state, 0, -1); return true;
        case MenuAction::Right: adjust_screen(state, 0, +1); return true;
        case MenuAction::Accept:
            // Accepting commits the move: a later Back on CnAv keeps it.
            state.adjust_held = {};
            state.screen_offset_undo = state.screen_offset;
            plain_switch(state, Page::CnAv, 9, SCREEN_ADJUST_ROW);
            return true;
        case MenuAction::Back:
            state.screen_offset = state.screen_offset_entry;
            state.screen_offset_undo = state.screen_offset_entry;
            plain_switch(state, Page::CnAv, 9, SCREEN_ADJUST_ROW);
            return true;
        default: return false;
    }
}

}  // namespace

std::span<const OptionRow> option_page_rows(Page page) {
    switch (page) {
        case Page::CnControls: return CN_OPTION_ROWS;
        case Page::CnAdvanced: return ADV_OPTION_ROWS;
        case Page::CnMp: return MP_OPTION_ROWS;
        case Page::CnAv: return AV_OPTION_ROWS;
        default: return {};
    }
}

void option_step(MenuState& state, const OptionRow& row, int direction) {
    const std::int32_t current = state.options.get_or(row.option_id, 0);
    std::int32_t next = current;
    if (row.kind == OPTION_PERCENTAGE) {
        // From 95 a step up gives 105, held at 100; the next step down gives 90, not 95.
        next = std::clamp(current + 10 * direction, 0, 100);
    } else if (row.kind == OPTION_CHOICE) {
        if (row.values.empty()) return;
        const auto found = std::ranges::find(row.values, current, &OptionValue::value);
        // A stored value that is not in the list counts as index 0, so stepping starts from the
        // first choice.
        const auto i = found == row.values.end() ? 0 : found - row.values.begin();
        const auto n = static_cast<std::ptrdiff_t>(row.values.size());
        // The % operator keeps the sign of its left side, hence the added n and the second %. For
        // SOUND_MODE (0, 1, 4), one step down from 0 gives (0 - 1) % 3 = -1, then -1 + 3 = 2, so
        // the new value is 4.
        next = row.values[static_cast<std::size_t>(((i + direction) % n + n) % n)].value;
    } else {
        return;
    }
    state.options.set(row.option_id, next);
    // MenuState holds its own copies of these two options, so a step has to write both places.
    if (row.option_id == MP_PLAYER_OPTION) state.mp_player_flag = static_cast<std::uint32_t>(next);
    if (row.option_id == HANDICAP_OPTION) state.handicap = next;
    if (next != current) step_cue(state, direction);
}

void adjust_screen(MenuState& state, int axis, int direction) {
    auto& [x, y] = state.screen_offset;
    if (axis == 1)
        y += SCREEN_Y_STEP * direction;
    else
        x += SCREEN_X_STEP * direction;
    // From 0, 36 steps right reach 432 and a 37th leaves x there; y reaches 48 after 12 steps.
    x = std::clamp(x, -SCREEN_X_LIMIT, SCREEN_X_LIMIT);
    y = std::clamp(y, -SCREEN_Y_LIMIT, SCREEN_Y_LIMIT);
    state.adjust_held[axis == 1 ? 1 : 0] = direction < 0 ? HELD_LOWER : HELD_HIGHER;
    state.adjust_hold = ADJUST_HOLD_TICKS;
    step_cue(state, direction);
}

bool open_credits_from_options(MenuState& state, std::uint32_t return_screen, std::uint32_t value, std::uint8_t bonus) {
    // Refused before any field changes, since a second start would overwrite the place to return
    // to.
    if (state.page == Page::Credits) return false;
    // A screen id that maps to no page falls back to Main.
    state.credits_return_page = screen_page(return_screen).value_or(Page::Main);
    state.credits = {};
    state.credits_position = 0;
    state.credits_next = return_screen;
    state.credits_return_value = value;
    state.credits_bonus = bonus;
    plain_switch(state, Page::Credits, 9, 0);
    state.music_started = 0;
    return true;
}

bool option_pages_input(MenuState& state, MenuAction action) {
    switch (state.page) {
        case Page::CnControls: return controls_input(state, action);
        case Page::ScreenAdjust: return screen_adjust_input(state, action);
        default: return option_page_input(state, action);
    }
}

}  // namespace gw::ui

/*
 * Handles input on the profile pages and starts the saving, creating and deleting of profiles.
 * Writes and deletes are only set up here: the request goes into profile_op, and profile_box is
 * put either on a running step for the tick or on a question to be answered first. A new request
 * is refused until the box is back at BOX_NONE. Answers come in through profile_box_accept,
 * prompt_accept and prompt_back, and the name page also shows a message of its own that has to
 * stay in step with the box.
 */
#include "ui/name_entry.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "ui/key_grid.hpp"
#include "ui/menu_input.hpp"
#include "ui/page_switch.hpp"
#include "ui/profiles.hpp"

namespace gw::ui {
namespace {

constexpr std::uint32_t SAVE_ASK_BUTTONS = 0x06;
constexpr std::uint32_t DELETE_ASK_BUTTONS = 0x24;
// Screen words for the follow-up after an operation and for the way back from name entry;
// screen_page turns such a word into a page.
constexpr std::uint32_t CN_MENU_SCREEN = 0x4000001D;
constexpr std::uint32_t CN_SELECT_SCREEN = 0x4000001B;
// Left in retry_from once a retry is taken, so the same failed load cannot be started twice.
constexpr std::uint8_t NO_RETRY = 2;
// The name offered on a new profile's page; the first typed key replaces it.
constexpr std::string_view OFFERED_NAME = "PLAYER";
constexpr std::string_view DEFAULT_PROFILE = "Default";
// Rows 0 to 6: row 2 does nothing and row 6 leaves the menu.
constexpr std::uint64_t CN_MENU_ROWS = 7;

ProfileBox& box_of(MenuState& state) { return state.profile_box; }

// Sets the box's four fields together so that no mix of two steps remains. idle is not among them;
// the functions that begin an operation clear it.
void set_box(MenuState& state, std::uint8_t kind, std::uint8_t step, std::uint32_t buttons, std::uint8_t shown) {
    ProfileBox& box = box_of(state);
    box.kind = kind;
    box.state = step;
    box.buttons = buttons;
    box.shown = shown;
}

// The write of `name`: asked first when its file exists, else left to the tick.
void start_write(MenuState& state, std::string_view name) {
    // The caller must have put the name into profile_op already. Only the question is shown; the
    // running step stays hidden.
    if (profile_exists(state, name))
        set_box(state, BOX_QUESTION, STEP_OVERWRITE, SAVE_ASK_BUTTONS, 1);
    else
        set_box(state, BOX_RUNNING, STEP_WRITE, 0, 0);
}

// Whether closing the box ends its operation: an error, or the overwrite or delete question.
bool box_ends(const ProfileBox& box) {
    return box.kind == BOX_ERROR ||
           (box.kind == BOX_QUESTION && (box.state == STEP_OVERWRITE || box.state == STEP_ASK_DELETE));
}

// Removes one whole UTF-8 character, not one byte: for "A" followed by C3 A9, the scan steps back
// from A9 to C3 and both bytes go, leaving "A".
void drop_last_char(std::string& s) {
    if (s.empty()) return;
    std::size_t at = s.size() - 1;
    // Back over continuation bytes to the sequence's first byte, at most three.
    for (int k = 0; k < 3 && at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80; ++k) --at;
    s.erase(at);
}

// Maps a key code to its place on the key grid: digits to 0..9, capitals to 10..35, so 'C' is 12,
// then the special keys. The NAME_ codes have to run in the same order as the KEY_ places. Other
// codes, lower-case letters among them, have no place.
std::optional<std::uint64_t> key_index(std::uint32_t code) {
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'A' && code <= 'Z') return code - 'A' + 10;
    if (code >= NAME_DELETE && code <= NAME_DONE) return code - NAME_DELETE + KEY_DELETE;
    return std::nullopt;
}

// The inverse of key_index: 12 gives 'C' back. The two agree as long as KEY_DELETE directly
// follows 'Z' at 35.
std::uint32_t key_char(std::uint64_t index) {
    if (index < 10) return static_cast<std::uint32_t>('0' + index);
    if (index < 36) return static_cast<std::uint32_t>('A' + index - 10);
    return static_cast<std::uint32_t>(NAME_DELETE + index - KEY_DELETE);
}

// The direction numbers codename_keyboard_move takes. Anything unlisted reads as Right, so callers
// check is_arrow first.
std::uint8_t direction_of(MenuAction action) {
    switch (action) {
        case MenuAction::Up: return 0;
        case MenuAction::Down: return 1;
        case MenuAction::Left: return 2;
        default: return 3;
    }
}

bool is_arrow(MenuAction a) {
    return a == MenuAction::Up || a == MenuAction::Down || a == MenuAction::Left || a == MenuAction::Right;
}

// Printable ASCII only: control codes and 127 are left out.
bool printable(std::uint32_t code) { return code >= 32 && code <= 126; }

// Up and Down clamped to the page's rows, with the move cue.
bool clamped_move(MenuState& state, MenuAction action) {
    if (action == MenuAction::Up) {
        if (state.cursor == 0) return false;
        --state.cursor;
        move_cue(state);
        return true;
    }
    // The row count is asked on each move, because it depends on the page and its lists.
    if (state.cursor + 1 >= menu_row_count(state)) return false;
    ++state.cursor;
    move_cue(state);
    return true;
}

void back_to_select(MenuState& state) {
    state.go_to(Page::CnSelect);
    state.cursor = 1;
}

// Row 0 makes a new profile, row 1 is the default one, and row n from 2 on is profile_names[n -
// 2]. While a prompt is up, Accept and Back answer it instead of acting on the list.
bool cn_select_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down: return clamped_move(state, action);
        case MenuAction::Accept: {
            if (state.profile_prompt != 0) {
                prompt_accept(state);
                return true;
            }
            const std::uint64_t row = state.cursor;
            if (row == 0) {
                open_name_entry(state, CN_SELECT_SCREEN);
                return true;
            }
            if (row == 1) {
                state.profile_name = DEFAULT_PROFILE;
            } else {
                // Rows 0 and 1 are already handled, so the subtraction cannot wrap; a row past the
                // list gives an empty name.
                state.profile_name = row - 2 < state.profile_names.size() ? state.profile_names[row - 2] : "";
                load_profile_at(state, row, 1);
            }
            plain_switch(state, Page::CnMenu, 9, 1);
            return true;
        }
        case MenuAction::Back:
            if (state.profile_prompt != 0)
                prompt_back(state);
            else
                to_main(state, 2);
            return true;
        case MenuAction::ButtonY:
            // The first two rows have no profile to delete, and a second question cannot be opened
            // over the first.
            if (state.cursor < 2 || state.profile_prompt != 0) return false;
            ask_delete_profile(state, state.cursor);
            return true;
        default: return false;
    }
}

bool cn_menu_input(MenuState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Up:
        case MenuAction::Down: return clamped_move(state, action);
        case MenuAction::Back: back_to_select(state); return true;
        case MenuAction::Accept: break;
        default: return false;
    }
    const std::uint64_t row = state.cursor;
    if (row == 2 || row >= CN_MENU_ROWS) return false;
    if (row == 6) {
        // Leaving saves first when the current name is still listed. If the save starts, the page
        // stays and the follow-up leads back; if it does not, or the name is not listed, the page
        // changes at once.
        const bool listed = std::ranges::find(state.profile_names, state.profile_name) != state.profile_names.end();
        if (listed && save_profile(state)) {
            // Must come after save_profile, which clears the follow-up.
            state.profile_op.then = {1, CN_SELECT_SCREEN};
            return true;
        }
        back_to_select(state);
        return true;
    }
    // The option pages start from a snapshot they can go back to.
    state.options_undo = state.options;
    state.screen_offset_undo = state.screen_offset;
    switch (row) {
        case 0:
            open_name_entry(state, CN_MENU_SCREEN);
            state.cursor = 0;
            break;
        case 1: plain_switch(state, Page::CnControls, 13, 0); break;
        case 3: plain_switch(state, Page::CnAdvanced, 9, 0); break;
        case 4: plain_switch(state, Page::CnMp, 9, 0); break;
        default: plain_switch(state, Page::CnAv, 9, 0); break;
    }
    return true;
}

// The highlighted key is kept as a character code, so each arrow converts it to a grid place,
// moves and converts back. A code with no place on the grid stays put, but the arrow still counts
// as handled.
bool name_page_input(MenuState& state, MenuAction action) {
    NameMessage& message = state.name_message;
    if (is_arrow(action)) {
        if (const auto index = key_index(state.key_code)) {
            const std::uint32_t code = key_char(codename_keyboard_move(*index, direction_of(action)));
            if (code != state.key_code) move_cue(state);
            state.key_code = code;
        }
        return true;
    }
    switch (action) {
        case MenuAction::Accept:
            if (message.shown == 0) return name_key(state, state.key_code);
            // This message mirrors the box's overwrite question, so Accept passes on a yes, code
            // 2. Other messages are only dismissed.
            if (message.kind == MESSAGE_OVERWRITE && message.text == 0) {
                message.shown = 0;
                profile_box_accept(state, 2);
            } else {
                dismiss_name_message(state);
            }
            return true;
        case MenuAction::Back:
            if (message.shown != 0) {
                dismiss_name_message(state);
                return true;
            }
            // A return screen with no page of its own falls back to the main menu.
            state.go_to(screen_page(state.name_return_screen).value_or(Page::Main));
            state.cursor = 0;
            return true;
        default: return false;
    }
}

// Here the key is kept as a grid place, so no conversion is needed, and an arrow that leads
// nowhere returns false.
bool code_page_input(MenuState& state, MenuAction action) {
    if (is_arrow(action)) {
        const std::uint64_t to = codename_keyboard_move(state.code_key, direction_of(action));
        if (to == state.code_key) return false;
        state.code_key = to;
        move_cue(state);
        return true;
    }
    switch (action) {
        case MenuAction::Accept: code_key_press(state); return true;
        case MenuAction::Back:
            // Backing out discards the typed code and all its marks, so the next visit starts
            // empty.
            state.code_edit.clear();
            state.code_key = 0;
            state.code_mark = 0;
            state.code_done = 0;
            plain_switch(state, Page::CnMenu, 9, 1);
            return true;
        default: return false;
    }
}

}  // namespace

// Answers the shown box: code 2 confirms an overwrite, 8 retries a failed step, and any other code
// closes the box. Closing returns true only for an error answered with code 1.
bool profile_box_accept(MenuState& state, std::uint32_t code) {
    ProfileBox& box = box_of(state);
    if (box.shown == 0) return false;
    // Cleared before anything else, so one showing of the box takes one answer.
    box.shown = 0;
    const auto start = [&](std::uint8_t kind, std::uint8_t step) {
        set_box(state, kind, step, 0, 0);
        return true;
    };
    const auto close = [&] {
        // Read before closing, since the close may change the box's kind.
        const bool error = box.kind == BOX_ERROR;
        profile_box_close(state);
        return error && code == 1;
    };
    if (box.kind == BOX_QUESTION) {
        if (box.state == STEP_OVERWRITE) return code == 2 ? start(BOX_RUNNING, STEP_WRITE) : close();
        // The delete question is answered on CnSelect.
        if (box.state == STEP_ASK_DELETE) return close();
        return false;
    }
    if (box.kind != BOX_ERROR) return false;
    switch (box.state) {
        // The retry goes straight to the write, without asking about overwriting again.
        case STEP_WRITE_FAILED: return code == 8 ? start(BOX_RUNNING, STEP_WRITE) : close();
        case STEP_DELETE_FAILED: return code == 8 ? start(BOX_RUNNING, STEP_DELETE) : close();
        case STEP_LOAD_FAILED: {
            if (code != 8) return close();
            // The row and the source are taken out before the box is freed, and the box is freed
            // before the new load starts. With NO_RETRY stored, the box is only cleared and
            // nothing is loaded.
            const std::uint64_t row = state.profile_op.retry_row;
            const std::uint8_t from = std::exchange(state.profile_op.retry_from, NO_RETRY);
            set_box(state, BOX_NONE, STEP_DONE, 0, 0);
            if (from == NO_RETRY) return false;
            load_profile_at(state, row, from);
            return true;
        }
        default: return close();
    }
}

// Returns true when the save has started or its question is up, not when the file is written. It
// saves under loaded_name, which can differ from the selected profile_name, and refuses while the
// box is busy, without a folder or with an empty name.
bool save_profile(MenuState& state) {
    if (box_of(state).kind != BOX_NONE || !state.loaded_name) return false;
    if (!has_profile_folder(state) || state.loaded_name->empty()) return false;
    state.profile_op.name = *state.loaded_name;
    box_of(state).idle = 0;
    state.profile_op.then.set = 0;
    start_write(state, state.profile_op.name);
    return true;
}

// The span does not own its strings, so the names are copied into the operation, which outlives
// this call. The follow-up leads to the profile menu.
bool create_profile(MenuState& state, std::string_view name, std::span<const std::string> names) {
    if (box_of(state).kind != BOX_NONE || !has_profile_folder(state)) return false;
    ProfileOp& op = state.profile_op;
    op.name = name;
    box_of(state).idle = 0;
    op.new_name = std::string(name);
    op.names.assign(names.begin(), names.end());
    op.then = {1, CN_MENU_SCREEN};
    start_write(state, name);
    return true;
}

bool ask_delete_profile(MenuState& state, std::uint64_t row) {
    // The test for row < 2 comes before the subtraction, which would wrap for the first two rows.
    if (box_of(state).kind != BOX_NONE || row < 2 || row - 2 >= state.profile_names.size()) return false;
    if (!has_profile_folder(state)) return false;
    ProfileOp& op = state.profile_op;
    // The name and row are copied now, so moving the cursor while the question is up does not
    // change them.
    op.name = state.profile_names[row - 2];
    box_of(state).idle = 0;
    op.delete_name = op.name;
    op.row = row;
    op.then.set = 0;
    state.profile_prompt = 1;
    state.prompt_row = row;
    set_box(state, BOX_QUESTION, STEP_ASK_DELETE, DELETE_ASK_BUTTONS, 1);
    return true;
}

// True only when a deletion starts. An error or an overwrite question is merely closed, since on
// this page Accept does not confirm an overwrite.
bool prompt_accept(MenuState& state) {
    ProfileBox& box = box_of(state);
    if (box.shown == 0) return false;
    box.shown = 0;
    if (box.kind == BOX_ERROR || (box.kind == BOX_QUESTION && box.state == STEP_OVERWRITE)) {
        profile_box_close(state);
        return false;
    }
    if (box.kind == BOX_QUESTION && box.state == STEP_ASK_DELETE) {
        set_box(state, BOX_RUNNING, STEP_DELETE, 0, 0);
        return true;
    }
    return false;
}

void prompt_back(MenuState& state) {
    ProfileBox& box = box_of(state);
    if (box.shown != 0) {
        box.shown = 0;
        // If closing ends the operation, the rest is left to profile_box_close; only otherwise is
        // the prompt cleared below.
        if (box_ends(box)) {
            profile_box_close(state);
            return;
        }
    }
    state.profile_prompt = 0;
}

void dismiss_name_message(MenuState& state) {
    NameMessage& message = state.name_message;
    // Worked out before shown is cleared, as it depends on it. Dismissing the overwrite message
    // also means no to the box behind it; a refusal message has no such question.
    const bool overwrite = message.shown == 1 && message.kind == MESSAGE_OVERWRITE && message.text == 0;
    message.shown = 0;
    ProfileBox& box = box_of(state);
    if (!overwrite || box.shown == 0) return;
    box.shown = 0;
    if (box_ends(box)) profile_box_close(state);
}

// Handles one key of the name page. NAME_DONE checks the name and starts the profile; any other
// key edits name_edit, and false means the key changed nothing or was refused.
bool name_key(MenuState& state, std::uint32_t code) {
    if (code == NAME_DONE) {
        state.name_message.shown = 0;
        // Nothing lists the names a new one must differ from: a name that is
        // taken already is the overwrite question, not a refusal.
        const auto checked = script::Profile::unique_name(state.name_edit, {});
        if (!checked) {
            // Only refusals 0 and 2 have a message; any other ends quietly.
            switch (name_refusal(checked.error())) {
                case 0: state.name_message = {1, MESSAGE_REFUSED, NAME_REFUSED_TEXT}; break;
                case 2: state.name_message = {1, MESSAGE_REFUSED, NAME_CLASH_TEXT}; break;
                default: return false;
            }
            // Makes the next key start a new name instead of adding to the refused one.
            state.name_message_ack = 1;
            return false;
        }
        state.name_edit = *checked;
        // The same test start_write makes, so the page's message goes up together with the box's
        // question.
        const bool existed = has_profile_folder(state) && profile_exists(state, *checked);
        // A busy box or a missing folder stops here, before profile_name and the follow-up are
        // touched.
        if (!create_profile(state, *checked, {})) return false;
        state.profile_name = *checked;
        state.name_done = {1, CN_MENU_SCREEN};
        if (existed) state.name_message = {1, MESSAGE_OVERWRITE, 0};
        return true;
    }
    // The first key while the mark is set replaces the whole text: "PLAYER" and then B gives "B".
    // Delete and space only empty it. NAME_DONE was handled above, so it still takes the text as
    // it stands.
    if (state.name_message_ack != 0) {
        state.name_message_ack = 0;
        state.name_edit.clear();
        if (code == NAME_DELETE || code == NAME_SPACE) return true;
        return printable(code) && type_char(state, code);
    }
    if (code == NAME_DELETE) {
        drop_last_char(state.name_edit);
        return true;
    }
    if (code == NAME_SPACE) {
        // The limit counts characters, not bytes, so a multi-byte character uses one place.
        if (utf8_length(state.name_edit) >= NAME_MAX_CHARS) return false;
        state.name_edit.push_back(' ');
        return true;
    }
    return printable(code) && type_char(state, code);
}

bool type_char(MenuState& state, char32_t code) {
    if (utf8_length(state.name_edit) >= NAME_MAX_CHARS) return false;
    utf8_append(state.name_edit, code);
    return true;
}

// Presses the highlighted key of the code page. With the text full, letters, digits and space are
// ignored while delete and done still work; done only raises a flag and leaves the text in place.
void code_key_press(MenuState& state) {
    state.code_mark = 0;
    const std::uint64_t key = state.code_key;
    const bool room = utf8_length(state.code_edit) < NAME_MAX_CHARS;
    if (key < KEY_DELETE) {
        if (room) state.code_edit.push_back(static_cast<char>(key_char(key)));
    } else if (key == KEY_SPACE) {
        if (room) state.code_edit.push_back(' ');
    } else if (key == KEY_DELETE) {
        drop_last_char(state.code_edit);
    } else if (key == KEY_DONE) {
        state.code_done = 1;
    }
}

bool profile_pages_input(MenuState& state, MenuAction action) {
    switch (state.page) {
        case Page::CnSelect: return cn_select_input(state, action);
        case Page::CnMenu: return cn_menu_input(state, action);
        case Page::CnName:
            // One page serves two inputs: a nonzero name_mode edits a profile name, zero edits a
            // code.
            return state.name_mode != 0 ? name_page_input(state, action) : code_page_input(state, action);
        default: return false;
    }
}

}  // namespace gw::ui

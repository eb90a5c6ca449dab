// The profile pages' input: picking, creating, saving and deleting a profile
// on CnSelect and CnMenu, and the CnName page that types a new profile's name
// (or a code) with the on-screen keyboard or the keys. The file work itself
// is left to the tick (ui/profiles); these calls only set the operation up
// and answer its box.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/menu_state.hpp"

namespace gw::ui {

// The name page's key codes besides the characters.
inline constexpr std::uint32_t NAME_DELETE = 1000;
inline constexpr std::uint32_t NAME_SPACE = 1001;
inline constexpr std::uint32_t NAME_DONE = 1002;
// A name or a code holds at most this many characters.
inline constexpr std::size_t NAME_MAX_CHARS = 8;
// The message texts of a refused name, and the message kinds.
inline constexpr std::uint32_t NAME_REFUSED_TEXT = 956;
inline constexpr std::uint32_t NAME_CLASH_TEXT = 704;
inline constexpr std::uint32_t MESSAGE_REFUSED = 6;
inline constexpr std::uint32_t MESSAGE_OVERWRITE = 4;

// The box's Accept with its button code (1, 2 or 8); true when it did something.
bool profile_box_accept(MenuState& state, std::uint32_t code);
// Starts writing the loaded profile under its own name (asking first when its file exists).
bool save_profile(MenuState& state);
// Starts creating a profile under an accepted name (asking first when its file exists).
bool create_profile(MenuState& state, std::string_view name, std::span<const std::string> names);
// Asks whether to delete the profile of a CnSelect row.
bool ask_delete_profile(MenuState& state, std::uint64_t row);
// Accept and Back while CnSelect owns the delete question.
bool prompt_accept(MenuState& state);
void prompt_back(MenuState& state);
// Hides the name page's message; the overwrite question also ends its operation.
void dismiss_name_message(MenuState& state);

// One key of the name page in name mode: a character code, NAME_DELETE,
// NAME_SPACE or NAME_DONE. Also the typed keys of the window (letters and
// digits as upper-case codes, Backspace as NAME_DELETE).
bool name_key(MenuState& state, std::uint32_t code);
// Appends one character while the name is short enough.
bool type_char(MenuState& state, char32_t code);
// The code keyboard's Accept on the selected key.
void code_key_press(MenuState& state);

}  // namespace gw::ui

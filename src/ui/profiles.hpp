// The profile file work of the front end and the scoring of a finished
// mission. The pages only record what is to be done (`profile_op` with its
// box); `profile_op_step`, run by the menu tick, writes or deletes the file
// and turns the box into the outcome, so that no input ever waits on a disk.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "formats/text/text_table.hpp"
#include "game/mission/profile.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// Box kinds and the steps of a running operation.
inline constexpr std::uint8_t BOX_NONE = 0;
inline constexpr std::uint8_t BOX_QUESTION = 1;
inline constexpr std::uint8_t BOX_RUNNING = 2;
inline constexpr std::uint8_t BOX_ERROR = 3;
inline constexpr std::uint8_t STEP_OVERWRITE = 0;  // question: the file exists
inline constexpr std::uint8_t STEP_FULL = 1;       // error: the storage is full
inline constexpr std::uint8_t STEP_WRITE_FAILED = 2;
inline constexpr std::uint8_t STEP_LOAD_FAILED = 3;
inline constexpr std::uint8_t STEP_WRITE = 4;
inline constexpr std::uint8_t STEP_DELETE = 5;
inline constexpr std::uint8_t STEP_ASK_DELETE = 6;
inline constexpr std::uint8_t STEP_DELETE_FAILED = 7;
inline constexpr std::uint8_t STEP_DONE = 0xFF;

// The codes of `profile_save_loaded`: written, nothing to write, the storage
// full, any other write error.
inline constexpr std::uint8_t SAVE_OK = 0xFF;
inline constexpr std::uint8_t SAVE_NOTHING = 0;
inline constexpr std::uint8_t SAVE_FULL = 24;
inline constexpr std::uint8_t SAVE_FAILED = 40;

// The refusal codes of a new name: 0 refused with a message, 1 refused
// silently (too long), 2 it clashes with a listed name; and the errors of
// `profile_create` after the name check.
inline constexpr std::uint8_t CREATE_NO_FOLDER = 4;
inline constexpr std::uint8_t CREATE_EXISTS = 3;
inline constexpr std::uint8_t CREATE_SAVE_FAILED = 5;
std::uint8_t name_refusal(script::Profile::NameError error);

// Whether the state has a folder to keep profiles in.
bool has_profile_folder(const MenuState& state);
// Whether the folder holds the profile file of `name` (a failed listing reads as no).
bool profile_exists(const MenuState& state, std::string_view name);

// The file work of a running operation (box kind 2) and its outcome.
void run_profile_op(MenuState& state);
// One tick of the profile operation: nothing unless one runs. It runs every
// tick, so the test stays inline and the work out of line.
inline void profile_op_step(MenuState& state) {
    if (state.profile_box.kind == BOX_RUNNING) run_profile_op(state);
}
// Creates and saves a fresh profile under the checked form of `name` and
// makes it the loaded one. `replace` lets it take the place of an existing
// file of that name (the player agreed to overwrite it); the old file stays
// whole when the write fails.
std::expected<std::string, std::uint8_t> profile_create(MenuState& state, std::string_view name,
                                                        std::span<const std::string> names, bool replace = false);
// Writes the loaded profile with the missions open on the front end (the
// first two when none is).
std::uint8_t profile_save_loaded(MenuState& state);

// Scores the finished mission `level` into `app_profile` (a and b are the
// mission's outcome and difficulty as the scoring takes them), fills the
// rating fields, records the rating and takes the open missions and the
// bonus flag from the profile. True when a rating was made.
bool menu_mission_results(MenuState& state, script::Profile& app_profile, std::uint32_t level, std::uint32_t a,
                          std::uint32_t b, const TextTable* texts);

}  // namespace gw::ui

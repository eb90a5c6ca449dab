// How the front end's page changes outside the pages' own actions: the one
// page switch, the music started on entering a page, following the game's
// screen id, the pause page and the movies' return.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ui/menu_state.hpp"

namespace gw::ui {

// Starts the front-end music unless the page-entry start has run already.
void menu_page_enter(MenuState& state);
// Stops the front-end music; the next page entry starts it again.
void menu_music_end(MenuState& state);
// Follows `flow.screen_id` to its page; false when it names none or the current one.
bool menu_follow_request(MenuState& state);
// Opens the pause page over a level; false on the front end or on the pause page.
bool menu_pause_open(MenuState& state);
// Ends the attract movie, or skips a story movie that may be skipped.
bool menu_restore_page(MenuState& state);

// A single-player mission ended: a failed one shows its results at once, a
// finished one asks for the level behind the results and waits for it.
void menu_mission_end(MenuState& state, bool failed, const std::array<std::uint32_t, 9>& result);
// Sets the folder whose profiles are listed and lists them (none without a folder).
void menu_set_settings_folder(MenuState& state, std::optional<SettingsFolder> folder);

}  // namespace gw::ui

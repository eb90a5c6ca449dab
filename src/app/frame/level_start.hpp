// Every level change of the running game: the front end's requests, a load
// started on the load worker behind the loading screen, the adoption of its
// result, the warm reload that brings a weapon's models into the current
// level, and the installation of a loaded level in the App.
#pragma once

#include <cstdint>

#include "app/load/load_records.hpp"
#include "app/load/loaded_level.hpp"

namespace gw::app {

struct App;

inline constexpr std::uint32_t FRONT_END_LEVEL = 0x07000048u;
// A game level's loading screen stays up at least this many 60 Hz frames (five seconds).
inline constexpr std::uint32_t LOADING_SCREEN_MIN_FRAMES = 299;
inline constexpr std::uint32_t LOADING_FRAME_STEP = 11;

// The front end's start request becomes `pending_level`; the front end is
// closed unless the level is the front end's own. False when none was asked for.
bool take_front_end_start(App& app);
// The front end's new-game request becomes `pending_level` with its match
// setup; the load carries nothing over unless the front end keeps the player.
bool take_front_end_new_game(App& app);

// Installs a level that finished loading in place of the current one.
// Each time the backdrop level is loaded again, the front-end music takes
// the other of its two sounds.
void alternate_front_end_music(ui::MenuState& menu);
void install_loaded_level(App& app, LoadedLevel&& level, std::uint32_t level_id);

// A new renderer for the loaded level, with the App's renderer switches, when
// there is a window to draw it; `level` is the id it is built for.
void rebuild_renderer(App& app, std::uint32_t level);

// The current player's state as the next level takes it over.
CarriedState current_player_carry(const LoadedLevel& level);

// The seconds a load has run as 60 Hz frames, saturated.
std::uint32_t loading_frames(double seconds);
// The loading screen's emblem step of a frame count: forward 0..6, then back.
std::uint32_t loading_phase(std::uint32_t frames);
// The mission state a returned status byte gives.
std::uint32_t returned_mission_state(std::uint8_t status);

}  // namespace gw::app

// The user's screenshots: a numbered PNG in "gw-shots" of the settings folder
// and, beside it, a one-line note of the level, where the camera or player
// stood and the frame, in a form that pastes back onto the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app.hpp"

namespace gw::app {

// "<n>-<level>.png": n at least 3 digits, the level 8 lowercase hex digits.
std::string screenshot_name(std::uint32_t number, std::uint32_t level);

// The first n of 1..9999 whose picture name for `level` is not in `folder`,
// else 0 (the picture 000 is then overwritten).
std::uint32_t next_screenshot_number(const std::filesystem::path& folder, std::uint32_t level);

// The clock clamped to 0..4294967295 and truncated (NaN counts 0).
std::uint32_t screenshot_frame(double tick_clock);

// The note's line without its line feed: the level, the where text, " frame "
// and the frame. With a simulation the where text places the player
// ("--kade x,y,z,yaw,pitch"), without one it is the camera's position.
std::string screenshot_note_line(const App& app);

// Takes a screenshot and returns the message the caller shows; never fails.
// With a GPU state (and GW_SHOT_RERENDER unset) the picture is the next
// frame's, read back later; otherwise it is drawn off screen at once.
std::string save_screenshot(App& app);

}  // namespace gw::app

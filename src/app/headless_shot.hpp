// The headless path of a level start with --shot: no window; the loaded level
// runs its ticks, the player's state is printed, and one picture is drawn off
// screen into the shot file.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/loaded_level.hpp"
#include "core/error.hpp"

namespace gw::app {

inline constexpr std::string_view NO_PICTURE_LINE = "--shot: no picture written (off-screen rendering not built)\n";

// The tick count of a --frame value: truncated toward zero, 0 for negative
// values and NaN, 4294967295 from 4294967040.0 on (the float nearest below
// 2^32 and every value above).
std::uint32_t shot_tick_count(double frame);

// Ticks 1..N of the level, each one scene step with a neutral input.
void run_shot_ticks(LoadedLevel& level, std::uint32_t ticks);

// The lines printed after the ticks: where the player stands, and the first
// guard's state, shots and clip.
std::string shot_state_lines(const LoadedLevel& level, std::uint32_t ticks);

// The whole path; its result is the game's result.
std::expected<void, Error> run_headless_shot(LoadedLevel& level, const CameraState& camera, const GameArgs& args,
                                             const GameOptions& options);

}  // namespace gw::app

// The launcher's state pictures: one page in a chosen state, drawn off screen
// and written as a PNG file, without a window, threads or network.
//
//   glasswingport --shot page.png --state ready --iso game.iso --scale 2
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace gw::app {

enum class PictureState : std::uint8_t { First, Drop, Error, Ready, Hover, Starting, Updating, Crash };

// The state of a `--state` name (exact, case-sensitive); the error names the
// eight valid ones.
std::expected<PictureState, Error> state_option(std::string_view name);

// The value of an option: the argument after its first exact occurrence;
// none when the option is absent or last. `args` has no program path.
std::optional<std::string> option_value(std::span<const std::string> args, std::string_view option);

// The picture's side for a scale: rounded half away from zero, saturated to
// 0 .. 4294967295 (not-a-number gives 0).
std::uint32_t picture_side(float logical, float scale);

// Draws the picture that `args` (without the program path) ask for with the
// system fonts from `font_roots`, writes it to `path` and prints
// "wrote <path> (<width>x<height>, state <state>)". A picture never writes
// launcher.toml.
std::expected<void, Error> write_state_picture(std::span<const std::string> args, const std::filesystem::path& path,
                                               std::span<const std::filesystem::path> font_roots);

}  // namespace gw::app

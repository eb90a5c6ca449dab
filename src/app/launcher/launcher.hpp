// The launcher face, in its least form until the launcher's own window
// exists: it hands the disc image on the command line to a game process (in
// developer mode when launcher.toml says so), remembers the image there when
// it passes the disc check, and reports how the game ended. With "--shot
// PATH" it writes a picture of the launcher's page instead (state_picture.hpp).
#pragma once

#include <expected>
#include <span>
#include <string>

#include "core/error.hpp"

namespace gw::app {

// `args` are the process's arguments, the program path first.
std::expected<void, Error> launcher_main(std::span<const std::string> args);

}  // namespace gw::app

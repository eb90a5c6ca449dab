// The launcher face: its window shows the disc image of the command line or
// the one launcher.toml remembers, offers an unsent crash report, looks for
// updates, and starts the game on PLAY, closing once the game's window is on
// screen. With "--shot PATH" it writes a picture of the launcher's page
// instead (state_picture.hpp).
#pragma once

#include <expected>
#include <span>
#include <string>

#include "core/error.hpp"

namespace gw::app {

// `args` are the process's arguments, the program path first.
std::expected<void, Error> launcher_main(std::span<const std::string> args);

}  // namespace gw::app

// The game face. Until the level load and the window exist it reads and
// checks its whole command line and ends there.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "core/error.hpp"

namespace gw::app {

// `args` are the process's arguments, the program path first.
std::expected<void, Error> game_main(std::span<const std::string> args);

}  // namespace gw::app

// The game executable's tables the game window keeps for the whole run: the
// player and guard tunables and the analog sticks' response curve.
#pragma once

#include <filesystem>
#include <optional>

#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"

namespace gw::app {

// An absent table could not be read; the game then plays with its defaults.
struct ActionElfTables {
    std::optional<TuningTable> tuning;        // the player's and the guards' tunables
    std::optional<DroneTypes> guard_types;    // the guards' type settings
    std::optional<StickResponse> stick_mapping;
};

// Opens the disc image and reads the tables from its ACTION.ELF. Never fails:
// a disc or executable that does not read leaves every table absent.
ActionElfTables load_action_elf_tables(const std::filesystem::path& image);

}  // namespace gw::app

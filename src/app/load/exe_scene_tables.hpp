// The game executable's tables a level load reads for the scene build; the
// mapping into the scene build's record is the simulation's
// (game/sim/exe_scene_tables).
#pragma once

#include <cstdint>
#include <optional>

#include "core/buf.hpp"
#include "formats/exe/executable.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/exe_scene_tables.hpp"

namespace gw::app {

// Reads the tables in order, printing the failures the loader reports. Only
// the guard animation tables' failure is returned: without them no guard can move.
FormatResult<sim::ExeTables> read_exe_tables(const Executable& exe, std::uint32_t level_id);

// The scene build's summary of a match setup.
sim::SetupSummary setup_summary(const std::optional<mp::MatchStart>& setup);

}  // namespace gw::app

// The tuning values a level plays with: the executable's table with some
// values replaced by fixed ones, the same for every level, and more chosen
// by the level's group for the levels of the campaign that have one.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/exe/exe_tables.hpp"

namespace gw::player {

// The tuning group of a level id, 1 to 8; none for every other id (0 included).
std::optional<std::uint8_t> level_tuning_group(std::uint32_t level_id);

// Overwrites the values every level fixes, then those of the level's group.
// A value the group does not name keeps what the table held, so a table
// whose read failed (all zeros) leaves those values at zero on purpose.
void apply_level_tuning(TuningTable& tuning, std::uint32_t level_id);

}  // namespace gw::player

// The front end over a finished mission: the results page's statistics from
// the level's counters.
#pragma once

#include <array>
#include <cstdint>

#include "app/load/loaded_level.hpp"

namespace gw::app {

// second ÷ first × 100 in single precision, rounded half away from zero and
// saturated to u32; 100 when `first` is 0.
std::uint32_t mission_percentage(std::uint32_t second, std::uint32_t first);

// The level the mission's progress belongs to: the one kept with the mission
// words of the carried id list, else `level_id`.
std::uint32_t progress_level_id(const LoadedLevel& level, std::uint32_t level_id);

// The nine values: the two counters, the percentage, the third counter in
// hundreds, the four further values and the ninth.
std::array<std::uint32_t, 9> mission_statistics(const MissionCounters& counters);

}  // namespace gw::app

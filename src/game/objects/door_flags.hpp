// The doors as the cel walk sees them: one byte per door, 1 where it shuts
// its portals this tick. The guards' sight, the frame render and the shot all
// walk with these bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace gw::objects {

class Doors;

// Per door, in door order: a one-way door always; a grouped door when its
// group (1..100) stands closed as a whole this tick; an ungrouped door when
// it is closed itself.
std::vector<std::uint8_t> flags_from_ids(const Doors& doors);

}  // namespace gw::objects

// Guards the developer tools put into a running level: built by the same
// creation rules as a level's placed guards, from a parameter list, a
// position and a heading the tool chooses. The position is used as given
// (no ground probe) and the kind tag reads the tool's override of
// parameters 16 and 21. Adding the guard to the level is the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/records.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// `override_value` answers parameters 16 and 21; its low byte fills both override bytes.
objects::Drone build_dev_guard(const TickRefs& refs, Vec3 position, float heading, std::uint32_t override_value,
                               std::span<const PlacementParam> params, Rng& rng);

// Without an override parameters 16 and 21 come from the list, as for a placed guard.
objects::Drone build_dev_guard_opt(const TickRefs& refs, Vec3 position, float heading,
                                   std::optional<std::int32_t> override_value, std::span<const PlacementParam> params,
                                   Rng& rng);

}  // namespace gw::ai

// What the match effects' files read alike: the slot number of none, the
// world-contact kind of a shot effect, and the effects' log switch.
#pragma once

#include <cstdint>

#include "core/switches.hpp"

namespace gw::sim {

// The slot of a sound or a hit that has none.
inline constexpr std::uint64_t NO_SLOT = ~std::uint64_t{0};

// The kind of a shot effect that went into the world.
inline constexpr std::uint8_t KIND_WORLD = 1;

}  // namespace gw::sim

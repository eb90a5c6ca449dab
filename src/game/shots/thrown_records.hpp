// Records the thrown-weapon pass leaves in the level's state.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"

namespace gw::ai {

// The last flash grenade as the player saw it.
struct FlashRecord {
    Vec3 position;
    Vec3 eye;
    float player_x = 0.0f;
    float player_z = 0.0f;
    float player_heading = 0.0f;
    float intensity = 0.0f;
    std::uint8_t line_of_sight = 0;
    bool operator==(const FlashRecord&) const = default;
};

// A homing charge touching a guard this tick.
struct StunEntry {
    std::uint64_t guard = 0;
    float strength = 0.0f;
    bool operator==(const StunEntry&) const = default;
};

}  // namespace gw::ai

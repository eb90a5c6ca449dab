// The single-player simulation state of a level as the level objects see it:
// the guards, the trigger channels, the random generators and the per-kind
// object lists. Each subsystem adds the fields it reads and writes; the guard
// tick that drives it all lives with the guards.
#pragma once

#include <cstdint>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/objects/use_objects.hpp"

namespace gw::objects {

// One guard record: the fields that the level objects read and write.
struct Drone {
    std::uint8_t active = 0;  // 1: active
    std::uint8_t type = 0;
    std::uint16_t class_id = 0;
    float hit_points = 0.0f;
    std::uint32_t weapon = 0;  // index of its weapon record
    Vec3 position;             // y is the guard's height
    std::uint8_t posture = 0;
    std::uint32_t group = 0;
    std::uint64_t placement_link = 0;  // 0: none
};

using NisActors = std::vector<CharacterInstance>;

struct Drones {
    std::vector<Drone> guards;
    Channels channels;
    std::uint32_t frame_counter = 0;
    std::uint32_t level_id = 0;    // 0x070000NN
    std::uint32_t difficulty = 1;  // 1 to 4
    Rng rng;
    Rng weather_rng;  // drawn by the weather only
};

}  // namespace gw::objects

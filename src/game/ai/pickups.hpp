// A pick-up lying in the level: a weapon, ammunition or an item that the
// player (or a bot) can take. Plain data; its fall and take steps live with
// the pick-up code.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"

namespace gw::ai {

struct Pickup {
    std::uint32_t word0 = 0;
    std::uint64_t word1 = 0;
    std::uint32_t own_sound_on = 0;  // non-zero: the pick-up has its own take sound
    std::uint32_t own_sound = 0;
    Vec3 hold_offset;  // its y is also the back-off distance when it lands
    float hold_radius = 0.0f;
    Mat4 matrix{};  // the last row is the world position
    std::uint32_t model_id = 0;
    Vec3 prev_position;
    Vec3 fall_velocity;  // per frame
    std::uint32_t word2 = 0;
    std::uint32_t respawn_left = 0;
    std::uint16_t kind = 0;
    std::uint16_t weapon = 0;
    std::int16_t rounds = 0;
    std::uint16_t life_left = 0;  // frames until an untouched pick-up goes; 0: no limit
    std::uint16_t take_channel = 0;
    std::uint16_t respawn_units = 0;  // units of 600 frames
    std::uint8_t hidden = 0;
    std::uint8_t gone = 0;
    std::uint8_t spinning = 0;
    std::uint8_t pick_state = 0;  // 0 falling, 1 present, 2 waiting to come back
    std::uint8_t companion = 0;   // dropped together with another pick-up
    bool operator==(const Pickup&) const = default;
};

}  // namespace gw::ai

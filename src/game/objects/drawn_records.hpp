// Level records that only the frame's drawing reads: the placed weapons that
// can be held, aimed and lit, the objects found by a 64-bit key, the body
// parts the cut-scene actors and the guards leave as records of their own,
// and the points a level switches on and off.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"

namespace gw::objects {

// A weapon placed in the level (at most 32): lying at rest, held, or aimed;
// the lit ones of base weapon 59 carry a light.
struct ArmedObject {
    std::uint8_t state = 0;  // 1: drawn
    std::uint8_t held = 0;   // 1: held
    std::uint32_t hold_flags = 0;
    Vec3 hold_direction;
    std::uint32_t aim_flags = 0;
    Vec3 aim_direction;
    Vec3 rest_direction;
    Vec3 position;
    std::uint16_t weapon = 0;
    std::uint8_t lit = 0;
    std::array<std::uint8_t, 2> light_bytes{};
    float length = 0.0f;
    bool operator==(const ArmedObject&) const = default;
};

// An object of the keyed object map.
struct KeyedObject {
    std::uint32_t id = 0;
    Mat4 matrix{};
    bool operator==(const KeyedObject&) const = default;
};

// A body part kept as a record of its own: a cut-scene actor's, found through
// the actor part map, or one a guard dropped.
struct DynamicPartRecord {
    std::uint32_t present = 0;  // 1: present
    std::uint64_t guard = 0;
    Mat4 matrix{};
    std::uint32_t owner = 0;
    std::uint8_t state = 0;
    std::uint8_t detached = 0;
    bool operator==(const DynamicPartRecord&) const = default;
};

// The points a level switches on and off.
struct SwitchablePoint {
    std::uint8_t on = 0;  // 1: on
    Vec3 position;
    bool operator==(const SwitchablePoint&) const = default;
};
struct SwitchablePoints {
    std::uint8_t active = 0;
    std::vector<SwitchablePoint> entries;
    bool operator==(const SwitchablePoints&) const = default;
};

}  // namespace gw::objects

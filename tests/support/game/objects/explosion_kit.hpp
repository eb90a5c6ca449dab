// Explosion records as the guards' tick keeps them, one per kind that throws
// pieces. Inline, so the support library needs no simulation code.
#pragma once

#include <cstdint>

#include "game/objects/explosions.hpp"

namespace gw::test {

// Types 5 and 6 throw smoke anywhere; 8, 10 and 11 throw fragments only on
// level 0x7000008 with channel 0x53 set.
inline constexpr std::uint16_t EXPLOSION_TYPES[] = {5, 6, 8, 10, 11};

// A fresh explosion of `type`, 40 ticks long (it throws while its age is at
// most 10), size 1.5, blowing up along y.
inline objects::Explosion explosion_record(std::uint16_t type, std::uint32_t age = 0) {
    objects::Explosion e;
    e.position = {3.0f, 0.5f, -2.0f};
    e.size = 1.5f;
    e.age = age;
    e.source = 0;
    e.axis_a = {0.0f, 1.0f, 0.0f};
    e.axis_b = {1.0f, 0.25f, -0.5f};
    e.duration = 40;
    e.type = type;
    return e;
}

}  // namespace gw::test

// The level's random generator: two multiply-with-carry halves and a count of
// the steps taken. Replays compare its halves and the desync hash takes all
// three fields, so the step and the conversion to a float are fixed bit for bit.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"

namespace gw {

struct Rng {
    std::uint64_t draws = 0;
    std::uint32_t a = 0;  // multiplier 18000
    std::uint32_t b = 0;  // multiplier 30903

    static Rng from_seed(std::uint32_t seed);
    // The level's generator: a seed of 0 stands for 0x12345678.
    static Rng for_level(std::uint32_t seed) { return from_seed(seed == 0 ? 0x12345678u : seed); }

    // One step. Routines that draw in place call this and read `unit` (or `b`)
    // themselves; every step counts one draw.
    void step() {
        a = (a & 0xFFFFu) * 18000u + (a >> 16);
        b = (b & 0xFFFFu) * 30903u + (b >> 16);
        ++draws;
    }
    // The unit value of the last step, in [0, 1 - 2^-24]: the word of the two
    // low halves converted to single precision toward zero, times 2^-32.
    float unit() const;
    float next_unit() {
        step();
        return unit();
    }

    // Every operation makes exactly one step, whatever its argument.
    float below(float x);
    float centered(float x);
    float range(float scale, float offset);
    std::uint32_t below_int(std::uint32_t n);
    std::uint32_t coin();

    bool operator==(const Rng&) const = default;
};

// `dir` scattered by up to 0.0014·spread within a cone, as a unit vector.
// Three draws.
Vec3 apply_random_spread(Vec3 dir, float spread, Rng& rng);

}  // namespace gw

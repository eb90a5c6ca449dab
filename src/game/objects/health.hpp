// The player's health, armour and pain meter in single-player play, and the
// rule that turns a raw hit into lost armour and health.
#pragma once

#include <cstdint>

#include "core/rng.hpp"

namespace gw::objects {

// The sound a true result of `Health::damage` asks the caller to play.
inline constexpr std::uint32_t PAIN_SOUND = 0x88;

struct Health {
    float health = 100.0f;  // never negative; below 1.0 stored as 0
    float armour = 0.0f;
    float pain = 0.0f;  // an integer 0..255
    std::uint8_t hit_timer = 0;

    // Sets the hit timer (2 for cause 6, else 12); causes 1 to 7 bypass armour.
    bool hit(Rng& rng, float amount, std::uint32_t difficulty, std::uint32_t level_id, std::uint32_t cause);
    // True when a pain sound is to be played. A non-positive amount, or a
    // player without health, changes nothing and draws nothing.
    bool damage(Rng& rng, float amount, std::uint32_t difficulty, std::uint32_t level_id, float armour_share);
};

// The damage factor of a level number (the id's low byte) at a difficulty.
float level_damage_factor(std::uint32_t level_id, std::uint32_t difficulty);

}  // namespace gw::objects

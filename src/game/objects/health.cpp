/*
 * Scales a raw hit by level and difficulty, lets armour absorb its share, takes the rest from
 * health and raises the pain meter. Hits with a cause come through `hit`, which picks the timer
 * and the armour share before running `damage`. A hit that passes the guard in `damage` takes one
 * generator draw, and the returned sound flag comes from it.
 */
#include "game/objects/health.hpp"

#include <array>
#include <cmath>

namespace gw::objects {
namespace {

// A float truncated to an integer, saturating; NaN gives 0.
std::int32_t truncate_saturating(float v) {
    if (std::isnan(v)) return 0;
    // The largest 32-bit integer has no exact float, so the bound is 2^31 itself; casting a value
    // outside the range would be undefined.
    if (v >= 2147483648.0f) return 2147483647;
    if (v < -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

}  // namespace

float level_damage_factor(std::uint32_t level_id, std::uint32_t difficulty) {
    // Factors for difficulty 1, 3, 4 and any other.
    using Row = std::array<float, 4>;
    const std::uint32_t n = level_id & 0xFF;
    Row row{0.75f, 1.25f, 2.0f, 1.0f};
    if (n >= 1 && n <= 4)
        row = {0.5f, 1.2f, 2.0f, 0.7f};
    else if ((n >= 5 && n <= 8) || n == 27)
        row = {0.6f, 1.0f, 2.0f, 0.7f};
    else if (n >= 9 && n <= 11)
        row = {0.6f, 1.0f, 2.0f, 0.8f};
    else if (n == 12 || n == 13)
        row = {0.4f, 1.2f, 2.0f, 0.7f};
    else if ((n >= 17 && n <= 19) || n == 74)
        row = {0.5f, 1.0f, 2.0f, 0.6f};
    else if (n >= 20 && n <= 22)
        row = {0.4f, 1.0f, 2.0f, 0.6f};
    switch (difficulty) {
        case 1: return row[0];
        case 3: return row[1];
        case 4: return row[2];
        default: return row[3];
    }
}

bool Health::hit(Rng& rng, float amount, std::uint32_t difficulty, std::uint32_t level_id, std::uint32_t cause) {
    hit_timer = cause == 6 ? 2 : 12;
    const float share = cause >= 1 && cause <= 7 ? 0.0f : 1.0f;
    return damage(rng, amount, difficulty, level_id, share);
}

bool Health::damage(Rng& rng, float amount, std::uint32_t difficulty, std::uint32_t level_id, float armour_share) {
    if (!(amount > 0) || !(health > 0)) return false;
    const float d = amount * level_damage_factor(level_id, difficulty);
    const float offered = armour_share * d;
    // Armour pays at most what it holds: 20 scaled damage against 5 armour at share 1 absorbs 5,
    // so 100 health falls to 85.
    const float absorbed = std::isnan(armour) ? offered : (armour < offered ? armour : offered);
    armour -= absorbed;
    float left = health - d + absorbed;
    if (!(left >= 1.0f)) left = 0;  // also below 0 and NaN
    health = left;
    // Drawn even when the hit kills, so the generator advances the same way for any hit past the
    // guard.
    rng.step();
    const bool sound = (rng.b & 0xC000u) == 0;
    float p = pain;
    if (!(p >= 0)) p = 0;
    if (p > 255) p = 255;
    const auto base = static_cast<std::uint8_t>(truncate_saturating(p) & 0xFF);
    // The rise is capped at 128, reached at 6 scaled damage; 3 adds about 64.
    const float raised = d * 21.333334f;
    float sum = static_cast<float>(base) + (128.0f < raised ? 128.0f : raised);
    if (sum > 255) sum = 255;
    pain = static_cast<float>(truncate_saturating(sum));
    return sound;
}

}  // namespace gw::objects

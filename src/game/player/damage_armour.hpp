// How much of a hit in a match reaches a player's health: the damage scaled
// by the body part struck, less what the armour takes. Bots take their hits
// through the same rule.
#pragma once

#include <cstdint>

namespace gw::player {

// The damage factors the match's damage step passes in.
struct DamageScales {
    float scale = 0.0f;        // every hit on a body part
    float head_scale = 0.0f;   // part 5, with `by_part`
    float limb_scale = 0.0f;   // parts 20, 21, 32 and 35, with `by_part`
    float part_scale = 0.0f;   // parts 49 to 56, with `by_part`
    std::uint8_t by_part = 0;  // 1 switches the three part factors on
    std::uint8_t triple = 0;   // not 0: three times the damage
};

// The hit part that names no body part: neither `scale` nor the part factors apply.
inline constexpr std::uint16_t NO_BODY_PART = 0xFFFF;

struct ArmouredHit {
    std::uint8_t armour = 0;  // what is left of the armour
    float damage = 0.0f;      // what reaches the health
};

// What a hit that deals `dealt` offers the armour: all of it, or nothing for
// hit kinds 1 to 7. Nothing is `dealt` × 0 rather than 0, so an infinite or
// NaN hit still reaches the armour as a NaN.
float offered_to_armour(float dealt, std::uint16_t hit_kind);

// What the armour takes of a hit that offers it `to_armour`: the smaller of
// the two; the whole armour when `to_armour` is a NaN, and all of `to_armour`
// when the armour is one (a slot keeps its armour as a float, a bot as a byte).
float armour_share(float to_armour, float armour);

// The armour takes `armour_share` out of `damage`; what is left of it is held
// to 0..255.
ArmouredHit armour_absorbs(float damage, float to_armour, std::uint8_t armour);

// The damage a hit on `part` deals before armour: the overall scale (not for
// `NO_BODY_PART`), the part's factor with `by_part`, then the triple. Single
// precision in a fixed order, so every machine deals the same damage.
float scaled_damage(float damage, const DamageScales& scales, std::uint16_t part);

// `scaled_damage` less what the armour takes. Hit kinds 1 to 7 pass through
// armour and leave it as it was.
ArmouredHit damage_with_armour(float damage, const DamageScales& scales, std::uint16_t part, std::uint16_t hit_kind,
                               std::uint8_t armour);

}  // namespace gw::player

/*
 * Splits a hit between armour and health. damage_with_armour first scales the damage by body part,
 * then works out how much of it the armour is offered, and lets the armour absorb that share. The
 * functions keep no state, so the caller has to store the returned armour.
 */
#include "game/player/damage_armour.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"

namespace gw::player {

namespace {
constexpr std::uint16_t HEAD = 5;
constexpr std::uint16_t FIRST_SCALED_PART = 49, LAST_SCALED_PART = 56;
constexpr std::uint16_t FIRST_PIERCING_KIND = 1, LAST_PIERCING_KIND = 7;
constexpr std::int32_t ARMOUR_MAX = 255;

bool is_limb(std::uint16_t part) { return part == 20 || part == 21 || part == 32 || part == 35; }
}  // namespace

float offered_to_armour(float dealt, std::uint16_t hit_kind) {
    const bool piercing = hit_kind >= FIRST_PIERCING_KIND && hit_kind <= LAST_PIERCING_KIND;
    return piercing ? dealt * 0.0f : dealt;
}

float armour_share(float to_armour, float armour) {
    if (std::isnan(to_armour)) return armour;
    // Without this test the comparison below would be false and hand the NaN armour back as the
    // share.
    if (std::isnan(armour)) return to_armour;
    return to_armour < armour ? to_armour : armour;
}

ArmouredHit armour_absorbs(float damage, float to_armour, std::uint8_t armour) {
    const float a = static_cast<float>(armour);
    const float absorbed = armour_share(to_armour, a);
    // The fraction is dropped: armour 50 against 30.5 leaves 19. The upper bound matters for
    // negative damage, which would otherwise push the armour past what a byte holds.
    const std::int32_t left = std::clamp(saturate_i32(a - absorbed), std::int32_t{0}, ARMOUR_MAX);
    return {static_cast<std::uint8_t>(left), damage - absorbed};
}

float scaled_damage(float damage, const DamageScales& scales, std::uint16_t part) {
    const float e = scales.scale * damage;
    // NO_BODY_PART matches none of the part tests below, so such a hit can only be tripled. A head
    // hit of 10 with scale 1.5, head scale 2 and the triple gives 15, 30, then 90.
    float f = part == NO_BODY_PART ? damage : e;
    if (scales.by_part == 1) {
        if (is_limb(part))
            f = e * scales.limb_scale;
        else if (part == HEAD)
            f = e * scales.head_scale;
        else if (part >= FIRST_SCALED_PART && part <= LAST_SCALED_PART)
            f = e * scales.part_scale;
    }
    if (scales.triple != 0) f = f * 3.0f;
    return f;
}

ArmouredHit damage_with_armour(float damage, const DamageScales& scales, std::uint16_t part, std::uint16_t hit_kind,
                               std::uint8_t armour) {
    const float f = scaled_damage(damage, scales, part);
    return armour_absorbs(f, offered_to_armour(f, hit_kind), armour);
}

}  // namespace gw::player

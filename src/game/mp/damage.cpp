#include <cstdint>

#include "game/mp/combat_state.hpp"
#include "game/player/damage_armour.hpp"

namespace gw::mp {
namespace {

// The match's factors in the order the shared damage rule takes them.
player::DamageScales scales_of(const DamageFactors& factors) {
    return {.scale = factors.scale,
            .head_scale = factors.head,
            .limb_scale = factors.arm,
            .part_scale = factors.leg,
            .by_part = static_cast<std::uint8_t>(factors.locational != 0 ? 1 : 0),
            .triple = factors.triple};
}

// Part -1 (a blast) is the part that names no body part.
std::uint16_t part_code(std::int16_t part) { return static_cast<std::uint16_t>(part); }

}  // namespace

float damage_for_hit_part(float& health, float& armour, float raw, const DamageFactors& factors, std::int16_t part,
                          std::uint16_t pain) {
    if (raw <= 0.0f || health <= 0.0f) return 0.0f;
    const float dealt = player::scaled_damage(raw, scales_of(factors), part_code(part));
    // Pain types are the shared rule's hit kinds: 1 to 7 pass through armour.
    const float absorbed = player::armour_share(player::offered_to_armour(dealt, pain), armour);
    armour -= absorbed;
    float left = health + absorbed - dealt;
    if (left <= 0.0f || left < 1.0f) left = 0.0f;
    health = left;
    return dealt;
}

BotDamage damage_for_bot(std::uint8_t armour, float raw, const DamageFactors& factors, std::int16_t part) {
    if (raw <= 0.0f) return {armour, 0.0f};
    const player::ArmouredHit hit = player::damage_with_armour(raw, scales_of(factors), part_code(part), 0, armour);
    return {hit.armour, hit.damage};
}

}  // namespace gw::mp

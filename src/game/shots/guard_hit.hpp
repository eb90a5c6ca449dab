// The one way a shot hits a guard: the hit sound, the guard's hit record, the
// alarm stamp lent to the guard and taken back, and the hit message. The
// player's bullets and the guards' projectiles both go through it; they
// differ only in the attacker they name and in what keys the message.
#pragma once

#include <cstdint>
#include <optional>

#include "core/console_math.hpp"
#include "game/ai/states/states.hpp"

namespace gw::ai {

struct ShotState;
struct TickRefs;

struct GuardHit {
    Vec3 shot;  // the shot's direction vector
    Vec3 point;
    float damage = 0.0f;
    std::uint16_t part = 0;  // body part met; 5 plays the head-hit sound
    std::uint16_t weapon = 0;
    DroneMsg message = DroneMsg::Damage;
    std::optional<std::int64_t> attacker;  // a projectile names its owner; the player's bullets name none
};

// The message of a hit by key: the bullets key it on the weapon number, the
// projectiles on the weapon class; the table is the same.
DroneMsg guard_hit_message(std::uint16_t key);

// Applies one hit to guard `guard` (ignored past the guard list): the hit
// sound when the damage is above 0.5 and the weapon's word at 0x70 has bits
// 7-8 clear, the hit record, the message.
void guard_take_hit(ShotState& d, const TickRefs& refs, std::uint64_t guard, const GuardHit& hit);

}  // namespace gw::ai

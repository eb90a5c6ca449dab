// The pieces of the projectile pass that stand on their own: the body
// cylinder a segment hits, the part a round hits, the homing search and the
// lookup of a slot's guided shot.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "game/mp/combat_state.hpp"

namespace gw::world {
class World;
}

namespace gw::mp {

// Squared radius of a body's cylinder: 0.35 m as the console stores it.
inline constexpr float BODY_RADIUS_SQUARED = 0.1225f;

// Where the segment start + s·d (s in [0, 1]) first meets the target's body
// cylinder: the vertical line through its position, from 1.1 below its
// position up to 0.15 above its head. A start inside the circle meets it at
// s = 0. Aliveness and ownership are the caller's tests.
std::optional<float> body_cylinder_hit(Vec3 start, Vec3 d, const ShotTarget& target);

// The part a round hits at `point`: head, legs, side (arm) or body.
std::uint16_t hit_part(Vec3 point, const ShotTarget& target);

// What a projectile's segment meets first, from the parameters (0..1) at
// which it meets a body, the world and the objective. A body wins ties with
// both: the world must be strictly nearer to block a body or the objective.
enum class Contact : std::uint8_t { None, Objective, Body, World };
Contact first_contact(std::optional<float> body, std::optional<float> world, std::optional<float> objective);

// The nearest alive target other than the owner, within 1000 m, inside the
// cone of cosine 0.66 about `direction` and in clear sight; the earlier
// target on equal distances.
std::optional<std::uint64_t> homing_lock(const world::World& world, Vec3 position, Vec3 direction,
                                         std::uint64_t owner, std::span<const ShotTarget> targets);

// The slot's first guided projectile that is not spent; null when none.
const Projectile* guided_projectile(const CombatState& combat, std::uint64_t slot);

}  // namespace gw::mp

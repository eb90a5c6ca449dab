// Damage from the world in a match: hazards of a body's walk, hurt zones and
// blasts, applied to one slot by the match's damage rule. The twin of the
// shots' `apply_damage`; every accepted hit draws one random number, so
// peers apply the same hits in the same order.
#pragma once

#include <cstdint>
#include <optional>

#include "game/sim/sim.hpp"

namespace gw::sim {

// One hit of `damage` with `pain` type on `slot` (below 16). Ignored, with no
// draw, on a dead slot, for damage ≤ 0, on a slot without health, or without
// a match. Pain types 1 to 7 pass by the armour; 4 to 7 are hazards, whose
// victims drop their objectives at once. A death is credited to `killer`
// when it is another slot.
void world_damage(Sim& sim, std::uint64_t slot, float damage, std::uint32_t pain,
                  std::optional<std::uint64_t> killer = std::nullopt);

// The pain types of the walk's two hazards.
inline constexpr std::uint32_t FALL_PAIN = 6, DROWN_PAIN = 7;

// In a match, what the last walk of `slot`'s body reported (a long fall, then
// drowning) joins the tick's world damage, which the networked tail applies.
void gather_walk_damage(Sim& sim, std::uint64_t slot, const world::Body& body);

}  // namespace gw::sim

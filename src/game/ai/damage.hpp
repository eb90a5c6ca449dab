// What a hit does to a guard: the damage by body part, difficulty and state,
// the reaction (a short animation, a change of state, or death), the death
// animation, and the weapon and item a guard drops as pick-ups.
#pragma once

#include <cstdint>
#include <optional>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/pickups.hpp"
#include "game/objects/drone.hpp"

namespace gw {
struct TuningTable;
struct WeaponTable;
}  // namespace gw

namespace gw::ai {

// The damage of one hit: what health loses, what `damage_carry` becomes, and
// whether the hit kills without a cry.
struct HitDamage {
    float taken = 0.0f;
    float carry = 0.0f;
    bool quiet = false;
    bool operator==(const HitDamage&) const = default;
};

// An area hit passes this body part: it counts as part 1.
inline constexpr std::int16_t AREA_HIT_PART = -1;

HitDamage hit_damage(std::uint32_t character, std::uint16_t type_code, std::uint8_t damage_byte, float d,
                     std::int16_t part, std::uint16_t weapon, const TuningTable& tuning, std::uint32_t difficulty,
                     std::uint32_t level_id);

// Applies `last_hit` (when present) to `health`.
void apply_hit(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now);

// The bullet reaction of every state: `flag` 1 for message 6, 0 for message 8.
std::uint8_t bullet_reaction(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                             std::uint8_t flag);

std::uint8_t hit_react(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState resume,
                       std::uint8_t react);
std::uint8_t hit_react_or_0x55(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                               DroneState resume, std::uint8_t react);
// The shared hit routine of the states that are already reacting.
std::uint8_t flinch(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState resume,
                    std::uint8_t react);
std::uint8_t hit_react_or_0x53(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                               DroneState resume, std::uint8_t kind);
// Applies `damage_carry`.
std::uint8_t area_hit_reaction(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                               DroneState resume, std::uint8_t react);

// Where the latest threat came from: 1 front, 0 behind, 2 and 3 the sides.
std::uint16_t threat_quadrant(const objects::Drone& guard);

// The death state of a guard's type when a hit kills it (`hit_react`), and
// when carried damage does (`area_hit_reaction`).
DroneState hit_death_state(std::uint8_t drone_type);
DroneState area_death_state(std::uint8_t drone_type);

// Chooses and requests the death animation.
void death_anim(objects::Drone& guard, const TickRefs& refs, Rng& rng);

// Drops the held weapon (and its companion item) into the guard's `drops`.
void drop_weapon(objects::Drone& guard, const TickRefs& refs, Rng& rng);
// The level's death item, into the guard's `drops`.
void drop_death_item(objects::Drone& guard, const TickRefs& refs);

// A pick-up record for an item at a matrix; none when the item is not one
// that can lie in the world or has no model.
std::optional<Pickup> make_pickup(const Mat4& m, std::uint16_t item, std::uint16_t rounds, std::uint16_t kind,
                                  const WeaponTable* weapons, const std::map<std::uint32_t, ItemModel>* item_models);

}  // namespace gw::ai

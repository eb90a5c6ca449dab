#include "game/ai/damage.hpp"

namespace gw::ai {

using objects::Drone;

HitDamage hit_damage(std::uint32_t, std::uint16_t, std::uint8_t, float d, std::int16_t, std::uint16_t,
                     const TuningTable&, std::uint32_t, std::uint32_t) {
    return {0.0f, d, false};
}

void apply_hit(Drone&, const TickRefs&, Rng&, std::uint32_t) {}

std::uint8_t bullet_reaction(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState, std::uint8_t) { return 0; }
std::uint8_t hit_react(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState, std::uint8_t) { return 0; }
std::uint8_t hit_react_or_0x55(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState, std::uint8_t) { return 0; }
std::uint8_t flinch(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState, std::uint8_t) { return 0; }
std::uint8_t hit_react_or_0x53(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState, std::uint8_t) { return 0; }
std::uint8_t area_hit_reaction(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState, std::uint8_t) { return 0; }
std::uint16_t threat_quadrant(const Drone&) { return 1; }
DroneState hit_death_state(std::uint8_t) { return 0x44; }
DroneState area_death_state(std::uint8_t) { return 0x45; }
void death_anim(Drone&, const TickRefs&, Rng&) {}
void drop_weapon(Drone&, const TickRefs&, Rng&) {}
void drop_death_item(Drone&, const TickRefs&) {}

}  // namespace gw::ai

#include "game/ai/combat.hpp"

namespace gw::ai {

using objects::Drone;

DroneState drone_aim_gate(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState) { return 0; }
void drone_turn_to_player(Drone&, const TickRefs&) {}
DroneState drone_route_outcome(Drone&, const TickRefs&, Rng&, std::uint8_t, bool) { return 0; }
bool drone_choose_grenade(Drone&, const TickRefs&, Rng&) { return false; }
DroneState drone_pick_fire_move(Drone&, const TickRefs&, Rng&) { return 0; }
DroneState drone_try_side_move(const TickRefs&, Drone&, Rng&, float, DroneState, DroneState, std::uint16_t,
                               std::uint16_t) {
    return 0;
}
DroneState drone_evade_fire(Drone&, const TickRefs&, Rng&) { return 0; }
bool drone_roll_clear(const TickRefs&, const Drone&, float) { return false; }
void drone_close_reaction(Drone&, const TickRefs&, Rng&, bool) {}
bool drone_step_test(const Drone&, const world::World&, float, float) { return false; }
bool drone_can_back_off(const Drone&, const TickRefs&) { return false; }

}  // namespace gw::ai

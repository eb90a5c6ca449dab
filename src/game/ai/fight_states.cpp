/*
 * Fixed answers for the fighting-state routines: they change nothing on the guard, return state 0,
 * and answer no to both reach questions.
 */
#include "game/ai/fight_states.hpp"

namespace gw::ai {

using objects::Drone;

void ensure_burst(Drone&, const TickRefs&, Rng&, std::uint32_t) {}
bool player_in_reach(const Drone&, const TickRefs&) { return false; }
bool cannot_reach_player(const Drone&, const TickRefs&) { return false; }
DroneState start_fight(Drone&, const TickRefs&, std::uint32_t) { return 0; }
DroneState go_alert(Drone&, const TickRefs&, Rng&, std::uint32_t) { return 0; }
void ease_to_slot(Drone&, float) {}
void stun_hit(Drone&, std::uint32_t) {}
DroneState flinch_return(DroneState) { return 0; }
void store_hit_return(Drone&, DroneState, std::uint32_t) {}
// The empty optional is distinct from a `false` answer, so a caller can tell the two apart.
std::optional<bool> fight_state_code(Drone&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) {
    return std::nullopt;
}

}  // namespace gw::ai

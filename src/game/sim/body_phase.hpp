// The local player's body before the player tick: carried by the moving
// object under it, pulled back when it left the world, kept off the downed
// guards near it, and walked by the routed input unless a hold, a cut-scene
// or a mounted gun keeps it still.
#pragma once

#include <string_view>

#include "game/sim/controller_record.hpp"
#include "game/world/body.hpp"

namespace gw::sim {

struct Sim;

inline constexpr std::string_view PLAYER_MOVE_SCOPE = "phase: player move";

// The walk's movement from the controller record: the stick, the turn and
// look from the look deltas, the jump and crouch from their buttons.
world::MoveInput move_input(const ControllerRecord& controls);

// The local player's mounted gun keeps its body still: in a networked tick
// its slot's on-mount flag, otherwise a mount occupied by its slot (by anyone
// without a match).
bool local_player_on_gun(const Sim& sim, bool networked);

// Carried by a moving object (a living player only); sets the riding flag.
void carry_player(Sim& sim);

// The living player's body phase: the recovery check gives the body its
// cel, the downed guards near it become obstacles, and the body walks, or
// only keeps its ground while held or on a gun.
void player_body_phase(Sim& sim, const ControllerRecord& controls, bool networked);

}  // namespace gw::sim

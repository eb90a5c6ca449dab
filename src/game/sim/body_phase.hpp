// The local player's body before the player tick: carried by the moving
// object under it, pulled back when it left the world, kept off the downed
// guards near it, and walked by the routed input unless a hold, a cut-scene
// or a mounted gun keeps it still.
#pragma once

#include <string_view>

#include "game/sim/controller_record.hpp"
#include "game/world/body.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::anim {
struct PoseAssets;
}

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

// What the body phase reads of the tick besides the routed controls.
struct BodyPhaseInput {
    const world::CelGraph* cels = nullptr;  // none: no zone record is tested
    std::uint8_t use_button = 0;
    // The first-person models the grapple's muzzle is posed from; none: no
    // muzzle, the grapple aims from the eye.
    const anim::PoseAssets* pose = nullptr;
};

// The grapple's sound where it takes hold.
inline constexpr std::uint32_t GRAPPLE_SOUND = 0x28D;
// The grapple-ready byte of a body that may fire it outside a match.
inline constexpr std::uint8_t GRAPPLE_READY = 2;

// The living player's body phase: the grapple shot, the recovery check that
// gives the body its cel, the guards near it as obstacles, the zone records,
// the walk (or only the ground while held, or nothing on a gun) with the
// guards it touched as the tick's contacts, the body's requests and its
// positional sounds and stops, then the hurt zones that touch it.
void player_body_phase(Sim& sim, const ControllerRecord& controls, bool networked, const BodyPhaseInput& in = {});

// After the body phase: whether the routed input moved or turned the player.
// The helicopters' smoke and the view model's effect spawns come from the
// guard tick's own passes, so nothing else is left to do here.
bool player_effects(const ControllerRecord& controls);

}  // namespace gw::sim

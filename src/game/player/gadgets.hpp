// The rules gadgets follow around the gun step: whether the gadget in hand
// keeps the tick's attack, and what a gadget does when its shot happens
// (tagging, beams, the gun case, the remote control) before the shot step
// goes on with what every weapon shares.
#pragma once

#include "core/console_math.hpp"
#include "game/player/player_state.hpp"

namespace gw::world {
class World;
}

namespace gw::player {

struct PlayerSim;
struct PlayerContext;

// Before the fire update: whether this tick's attack stands for the weapon in
// hand. The tagging gadgets (86, 87) keep it only when they pick a
// decoration and remember the pick for this tick's shot; the look-target
// gadget (88) only while the look target lies within its range; the gun
// case (82), once spent and idle with the attack dropped, makes way for its
// remote control (83). Every other weapon keeps `attack` as it is; that
// base weapon 84 fires only with the trigger and its latch set is the gun's
// own veto.
bool gadget_accepts(PlayerSim& sim, const PlayerContext& ctx, Vec3 eye, bool attack);

// On the tick of the shot, for weapons 74 to 83, 86, 87 and every thrown
// weapon: the gadget's own effect. False when the shot that every weapon
// shares must not follow (a beam that touched no guard, and the gadgets
// whose shot ends here: 82, 83, 86 and 87); the caller ends those four itself.
bool gadget_shot(PlayerSim& sim, const PlayerContext& ctx, Vec3 eye, Vec3 aim);

// Where the 100-unit ray from `eye` along `aim` first meets the world, with
// its fraction; the ray's end and 1.0 when it meets nothing (or there is no world).
BeamPoint beam_ground_point(const world::World* world, Vec3 eye, Vec3 aim);

}  // namespace gw::player

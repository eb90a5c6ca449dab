// The rules gadgets follow around the gun step: whether the gadget in hand
// keeps the tick's attack, and what a gadget does when its shot happens
// (tagging, beams, the gun case, the remote control) before the shot step
// goes on with what every weapon shares.
#pragma once

#include "core/console_math.hpp"

namespace gw::player {

struct PlayerSim;
struct PlayerContext;

// Before the fire update: whether this tick's attack stands for the weapon in
// hand. The tagging gadgets keep it only when they pick a decoration, the
// look-target gadget only within its range, the charging gadget only while
// the trigger latch holds; every other weapon keeps `attack` as it is.
bool gadget_accepts(PlayerSim& sim, const PlayerContext& ctx, Vec3 eye, bool attack);

// On the tick of the shot, for weapons 74 to 83, 86, 87 and every thrown
// weapon: the gadget's own effect. False when the shot that every weapon
// shares must not follow (a beam that touched no guard); the caller decides
// which gadgets end with this call.
bool gadget_shot(PlayerSim& sim, const PlayerContext& ctx, Vec3 eye, Vec3 aim);

}  // namespace gw::player

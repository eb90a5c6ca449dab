// Services the guard system gives the scene step.
#pragma once

#include "formats/exe/weapon.hpp"
#include "game/ai/tick.hpp"

namespace gw::ai {

// Sets off the first quiet player bullet still in flight when its weapon is
// one that explodes on command (byte 0x69 bit 0x40 and a flag of 0x80204 in
// the word at 0x70): the bullet ends and an explosion of the weapon's blast
// radius and strength is queued at its position. Only that first bullet is
// looked at; false when it does not qualify or there is none.
bool detonate_first_quiet(Drones& d, const WeaponTable& weapons);

}  // namespace gw::ai

// The passes after the player tick: the weapon zoom settles, the tick's
// scene events revive, respawn or kill the local player, and in a networked
// tick of a match the tail applies what every slot did to the others and to
// the level (pick-ups, the world's damage, the slots' shots against bodies
// and breakables, blasts on the slots and the bots).
#pragma once

#include <array>
#include <optional>

#include "core/console_math.hpp"
#include "game/sim/controller_record.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/slot_input.hpp"

namespace gw::sim {

// The presence list goes, the zoom moves one tick toward its target, the
// scene events up to the first of kind -1 apply in list order (a later one
// wins) and are emptied, and the alive flag follows the dead flag.
void after_player_tick(Sim& sim, const ControllerRecord& controls);

// The networked tail, for a networked tick with a match: the guard tick's
// takes move into `tick_end.pickups` with a "[p-world]" line each, the
// gathered world hits apply in order, every live firing slot's shot (200
// units along its view, cut at the world) hits the nearest body or, when
// nearer, damages the nearest breakable, and the tick's blasts hurt the
// slots at their held items and the bots at their eyes.
void networked_tail(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs);

// The tick's blasts have done their work: the next tick starts without them.
void end_tick_blasts(Sim& sim);

// Where along the segment from `start` to `end` (0 to 1) its point nearest
// `centre` lies, when that point lies within squared distance `radius_sq`;
// none for a segment shorter than 1e-9.
std::optional<float> shot_sphere_fraction(Vec3 start, Vec3 end, Vec3 centre, float radius_sq);

}  // namespace gw::sim

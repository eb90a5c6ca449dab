// The tick's pass over the level's script timers: every `interval` seconds a
// timer starts one of its two scripts at random, when `duration` runs out its
// final script, and `end_delay` seconds later it raises its end channel and
// goes once that script is over. Its stop channel ends it at once; its enable
// channel holds its clocks (not its running script).
#pragma once

#include <cstdint>

#include "game/objects/drones.hpp"

namespace gw::ai {

struct Drones;
class WorldAccess;

// The tick's pass: every timer not removed, in list order, then the removed
// ones leave the list.
struct TickArgs;
void script_timer_pass(Drones& d, const TickArgs& a);

// Stages of a timer.
inline constexpr std::uint16_t SCRIPT_TIMER_RUNNING = 0;  // the random scripts, until `duration` runs out
inline constexpr std::uint16_t SCRIPT_TIMER_FINAL = 1;    // the final script started; `end_delay` counts down
inline constexpr std::uint16_t SCRIPT_TIMER_ENDED = 2;    // the end channel raised; waits for the final script

// The timers count seconds, one frame at a time.
inline constexpr float SCRIPT_TIMER_STEP = 1.0f / 60.0f;

// One frame of one timer. `signalled` is set for the frame in which it
// started a script; `removed` once it has ended.
void step_script_timer(Drones& d, objects::ScriptTimer& t, WorldAccess& world);

}  // namespace gw::ai

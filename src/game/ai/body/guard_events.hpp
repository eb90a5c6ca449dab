// What a guard's brain and animation events asked for during its turn,
// carried out after the animation step: throws, melee strikes, weapon
// changes, speech cues, placed sounds, event flags, channel, level-effect and
// mission requests, footsteps, landing sounds, stopped voices, the queued
// sounds (each with its noise for the guards' hearing) and world effects.
#pragma once

#include <cstdint>

namespace gw::ai {

struct GuardState;
struct TickRefs;

// The whole step of one guard, inside its profiler scope.
void guard_anim_events_step(GuardState& d, const TickRefs& refs, std::uint64_t guard);

// Plays speech cue `cue` at the guard unless the level is younger than 30
// ticks, the cue has no sound, or it is still cooling down.
void play_cue(GuardState& d, const TickRefs& refs, std::uint64_t guard, std::uint64_t cue);

struct GuardState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void guard_anim_events(GuardState& d, const TickArgs& a, std::uint64_t guard);

}  // namespace gw::ai

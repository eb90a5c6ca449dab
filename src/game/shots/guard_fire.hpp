// A guard's shots: whether the brain's fire request becomes a shot this tick,
// how likely the shot is to hit, and what it leaves in the world (flash light
// and record, projectiles, sound, tracer, casing, burst bookkeeping); then the
// door the guard deals with.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"

namespace gw::ai {

struct ShotState;
struct TickRefs;
struct PlayerView;

// The firing records a guard keeps: the newest this many entries of each.
inline constexpr std::size_t FIRING_RECORDS_KEPT = 32;

// The firing step of one guard (inside its profiler scope): target motion,
// fire gate and at most one shot, whose projectiles join the shot list.
void guard_fire_step(ShotState& d, const TickRefs& refs, const PlayerView& view, std::uint64_t guard);

// Keeps the newest `FIRING_RECORDS_KEPT` entries of a firing record list.
template <typename T>
void keep_newest(std::vector<T>& list) {
    if (list.size() > FIRING_RECORDS_KEPT)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - FIRING_RECORDS_KEPT));
}

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void guard_firing(ShotState& d, const TickArgs& a, std::uint64_t guard);

}  // namespace gw::ai

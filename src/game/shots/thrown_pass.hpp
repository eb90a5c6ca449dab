// Thrown and placed weapons in the tick's tail: the pass that steers, steps
// and limits them and runs the trip beams, the removal of finished ones after
// the blasts, and the guards' flight from live grenades.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/shots/shot_state.hpp"

namespace gw::ai {

// Stops the voices of finished thrown weapons (state 2) and removes them; the
// others keep their order. A weapon held in a hand (state 3) is not finished.
void thrown_compact(ShotState& d);

// Guards that see a live grenade close by flee from it (message 33).
void flee_live_grenades(ShotState& d, const TickArgs& a);

struct ThrownPoint {
    Vec3 position;
    std::uint16_t weapon = 0;
    bool operator==(const ThrownPoint&) const = default;
};


// The live, placed weapons of one number: the tick sets off the oldest of
// them while more than five remain.
std::vector<std::uint64_t> collect_thrown_of_kind(std::span<const ThrownWeapon> thrown, std::uint16_t weapon);
// The weapons not yet going off, with their numbers.
std::vector<ThrownPoint> collect_thrown_points(std::span<const ThrownWeapon> thrown);

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void thrown_object_pass(ShotState& d, const TickArgs& a);

}  // namespace gw::ai

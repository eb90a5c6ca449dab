// The end of a guard's turn: its homing pull (in the console's rounding), the
// line it hangs on, feet and ground, contact with the player's capsule, the
// hold on the navigation surface, and the two visibility memories.
#pragma once

#include <cstdint>
#include <utility>

#include "core/console_math.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

struct GuardState;
struct TickRefs;
struct PlayerView;

// velocity += (home − pos)/|home − pos| · home_speed/60, every square, sum,
// root, reciprocal and product rounded as the console rounds; no pull when
// the guard stands on its home point.
void home_step(objects::Drone& g);

class GuardWorld;

// A guard on a line (`line_mode`) moves straight toward `line_target` at
// `line_speed` units per second until the ground lies under its feet, which
// sets `line_landed`; a guard that left the line and falls is landed the same
// way. Other guards are left alone.
void line_step(objects::Drone& g, const GuardWorld& world);

// The closest points of segments a + s·da and b + t·db, s and t in [0, 1]; a
// segment of zero length stands for its first point.
std::pair<Vec3, Vec3> closest_points(Vec3 a, Vec3 da, Vec3 b, Vec3 db);

// The guard's body for the contact test: a vertical segment from pos + top to
// pos + bottom with a radius.
struct BodySegment {
    float top = 0.0f;
    float bottom = 0.0f;
    float radius = 0.0f;
};
BodySegment body_segment(const objects::Drone& g);

// The whole step of one guard.
void guard_collision_step(GuardState& d, const TickRefs& refs, const PlayerView& view, std::uint64_t guard);

struct GuardState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void guard_collision(GuardState& d, const TickArgs& a, std::uint64_t guard);

}  // namespace gw::ai

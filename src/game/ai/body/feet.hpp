// A guard's feet: the per-tick step that keeps its body on the ground (walk
// step out of walls, a short ray under the feet, riding moving objects,
// easing or snapping onto the ground, falling), and the horizontal move by a
// delta with its two-height clearance test and, on two levels, a slide along
// the blocking wall.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"
#include "game/ai/guard_world.hpp"
#include "game/objects/drone.hpp"

namespace gw::nav {
struct NavGraph;
}

namespace gw::ai {

using nav::NavGraph;
class GuardSetup;

// What the move and its clearance tests read besides the guard.
struct StepContext {
    const GuardWorld& world;
    const NavGraph* nav = nullptr;  // none: the level has no nav graph
    std::uint32_t level_id = 0;
};

struct FeetRay {
    bool on_ground = false;
    float height = 0.0f;
};

// The per-tick feet step.
void feet_and_ground(objects::Drone& guard, const GuardWorld& world);
// The downward ray probe under the feet: the centre ray, then four probes 0.02 aside.
FeetRay feet_ray(const objects::Drone& guard, const GuardWorld& world);
// Moves the guard by (dx, dz) when the step is clear; else, on the levels that
// allow it, slides along the blocking wall. Writes `blocked_distance`.
void move_with_slide(objects::Drone& guard, const StepContext& ctx, float dx, float dz);
// Whether the guard may step by (dx, dz): clear at its height and 0.5 above.
bool step_clear(const objects::Drone& guard, const StepContext& ctx, float dx, float dz);
// `step_clear` and, for a walking guard on a level with a nav graph, the nav
// graph's link test under the destination.
bool step_supported(const objects::Drone& guard, const StepContext& ctx, float dx, float dz);
// Moves the guard 5 percent of the way to `target`, snapping within 0.01.
void ease_to(objects::Drone& guard, Vec3 target);

}  // namespace gw::ai

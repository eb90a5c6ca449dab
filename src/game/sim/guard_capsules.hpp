// The bodies of downed guards near the player as obstacles of its walk: a
// guard that is down takes the shape of its posed skeleton.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/anim/anim_set.hpp"
#include "game/objects/drone.hpp"
#include "game/world/body.hpp"

namespace gw::sim {

struct Sim;

// Squared distance below which a guard counts as near (2.0 across).
inline constexpr float NEAR_GUARD_SQUARED = 4.0f;

// A capsule around every downed guard in play within 2.0 of `point`, in the
// guards' order. Posing is costly, so the cheap tests come first and nothing
// is posed when no guard passes them.
std::vector<world::ObstacleCapsule> guard_capsules_near(const Sim& sim, Vec3 point);
// The same over a guard list posed with `assets`, asked for only when a guard qualified.
// `owners`, when given, gets each capsule's guard index.
std::vector<world::ObstacleCapsule> guard_capsules_near(std::span<const objects::Drone> guards,
                                                        const std::function<anim::PoseAssets()>& assets, Vec3 point,
                                                        std::vector<std::uint64_t>* owners = nullptr);

// Upright capsules along the body segments of the standing guards in play
// within 2.0 of `point`, in the guards' order, appended with their guard indices.
void upright_guard_capsules(std::span<const objects::Drone> guards, Vec3 point,
                            std::vector<world::ObstacleCapsule>& out, std::vector<std::uint64_t>& owners);

// Every guard near the player as the walk's obstacles: the downed guards'
// capsules, then the standing guards' upright ones, each with its guard.
struct GuardObstacles {
    std::vector<world::ObstacleCapsule> capsules;
    std::vector<std::uint64_t> guards;
};
GuardObstacles guard_obstacles_near(const Sim& sim, Vec3 point);

}  // namespace gw::sim

// Targets among guards: on levels where two sides fight, every team-2 guard
// picks a team-1 guard by a round-robin scan with a line-of-sight test, at
// most one scan ray per attacker and tick (plus one to re-check the target it
// has). The routine only reads the guards; the tick stores the results.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/guard_world.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

struct TargetChoice {
    std::uint64_t chosen = 0;  // 1: a target was chosen
    std::uint64_t target = 0;  // guard index
    Vec3 target_pos;
    float distance = 0.0f;  // 3-D
    float heading = 0.0f;   // from the guard to the target
    bool operator==(const TargetChoice&) const = default;
};

struct GuardTargets {
    std::vector<TargetChoice> choices;   // one per guard
    std::vector<std::uint64_t> cursors;  // the updated `scan_cursor` of every guard
};

// Chooses every team-2 guard's target; every sight ray adds 1 to `ray_count` (wrapping).
GuardTargets pick_guard_targets(std::span<const objects::Drone> guards, std::uint16_t& ray_count,
                                const GuardWorld& world);
// The `scan_cursor` of guards [first, first + count) in order (clipped to the list).
std::vector<std::uint64_t> collect_scan_cursors(std::span<const objects::Drone> guards, std::uint64_t first,
                                                std::uint64_t count);
// Stores the results: `opponent` = the chosen target, else none; `scan_cursor`.
void apply_guard_targets(std::span<objects::Drone> guards, const GuardTargets& targets);

}  // namespace gw::ai

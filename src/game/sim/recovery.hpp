// Position recovery of the local player: once per tick, before the walk, the
// body must still lie in a cel of the level. One that fell through the
// geometry or was carried out of the level is put back into the cel it was
// last in, near its anchor. Each recovery is counted and recorded.
#pragma once

#include <cstdint>
#include <optional>

#include "core/console_math.hpp"

namespace gw::sim {

struct Sim;

struct RecoveryRecord {
    std::uint64_t tick = 0;
    Vec3 target;  // where the body was moved to
    Vec3 anchor;  // the anchor before the check
    std::optional<std::uint64_t> cel;
    bool operator==(const RecoveryRecord&) const = default;
};

// A cel's bounds are shrunk by this much on every side for a recovered body.
inline constexpr float RECOVERY_MARGIN = 1.0576f;
// A move farther than this on one axis in one tick is a jump (a teleport).
inline constexpr float RECOVERY_JUMP = 3.0f;

// The cel that holds the local player this tick, after pulling a lost body
// back; none when the body is lost and has no cel to return to.
std::optional<std::uint64_t> recovery_check(Sim& sim);

// Records and logs a recovery of the local player to `target` in cel `cel`
// (`anchor`: the anchor before the check) and moves the body there.
std::uint64_t recover_player(Sim& sim, std::uint64_t cel, Vec3 target, Vec3 anchor);

// The recovery target of one coordinate inside the cel's bounds lo..hi.
float recovery_coordinate(float x, float lo, float hi);

}  // namespace gw::sim

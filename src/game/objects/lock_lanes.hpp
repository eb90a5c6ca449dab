// The first two tests of the lock pick (is the lock ahead on the 50-unit ray,
// does the ray pass through its sphere) over a run of locks, lock by lock or
// four at a time in the lanes of a vector register. Both give the same bits;
// lock_pick takes four at a time.
#pragma once

#include <cstdint>
#include <span>

#include "core/console_math.hpp"
#include "game/objects/markers.hpp"

namespace gw::objects {

enum class LockLanes {
    One,   // the yardstick: lock by lock
    Four,  // where the build targets SSE2; lock by lock elsewhere
};

// Bit k set where locks[k] passes both tests, for the first 64 locks. The
// direction's length squared must be at least lock_pick's smallest (1e-9).
std::uint64_t locks_on_ray(std::span<const Lock> locks, Vec3 origin, Vec3 direction, LockLanes lanes);

}  // namespace gw::objects

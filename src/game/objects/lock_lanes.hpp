// The first two tests of the lock pick (is the lock ahead on the 50-unit ray,
// does the ray pass through its sphere), and its reach test, over a run of
// locks, lock by lock or four at a time in the lanes of a vector register.
// Both give the same bits; lock_pick takes four at a time.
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

// Bit k set where locks[k] passes both tests, for the first 64 locks; only
// the locks whose bit `only` sets are tested, the others come back clear. The
// direction's length squared must be at least lock_pick's smallest (1e-9).
std::uint64_t locks_on_ray(std::span<const Lock> locks, Vec3 origin, Vec3 direction, LockLanes lanes,
                           std::uint64_t only = ~std::uint64_t{0});

// Bit k set where locks[k] passes lock_pick's reach test (its centre no
// farther than `reach` from the player; a NaN distance passes), for the
// first 64 locks.
std::uint64_t locks_in_reach(std::span<const Lock> locks, Vec3 player, float reach, LockLanes lanes);

}  // namespace gw::objects

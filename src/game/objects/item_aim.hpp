// The self-aiming items of a level: which candidate an item tracks, its frame
// from its facing, yaw and pitch, and the line-of-fire test over two guard
// ranges.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/console_math.hpp"
#include "game/objects/drones.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

// A possible target, built by the caller.
struct AimCandidate {
    std::int32_t id = -1;  // -1: none
    Vec3 position;
    std::uint8_t marked = 0;
    std::uint8_t visible = 0;
};

struct AimTarget {
    bool found = false;
    std::int32_t id = 0;
    bool operator==(const AimTarget&) const = default;
};

// At most this many candidates are weighed; later ones are ignored even when nearer.
inline constexpr std::size_t MAX_AIM_CANDIDATES = 63;

// Keeps the item's target while it stays among the two nearest visible
// candidates, else switches to the nearest; updates `item.target`.
AimTarget pick_item_target(ItemRecord& item, std::span<const AimCandidate> candidates, std::uint8_t short_range);

// Three rotated rows, then the position with 1 in the corner.
Mat4 item_aim_frame(const ItemRecord& item);

// `Drone::segment_clearance`: whether the segment strikes the guard.
using SegmentClearance = std::function<bool(const Drone&, const world::World&, const Vec3& start, const Vec3& end)>;

// True at the first guard of `before`, then `after`, that is active, has its
// strike flag set and its strike block clear, and that the segment strikes.
bool first_guard_near_segment(std::span<const Drone> before, std::span<const Drone> after, const world::World& world,
                              const Vec3& start, const Vec3& end, const SegmentClearance& segment_clearance);

}  // namespace gw::objects

// The player's own effect on the doors: using one within reach of its
// use-pick, and bumping into one that opens at a touch.
#include "game/objects/doors.hpp"

#include <cmath>

#include "game/objects/use_objects.hpp"
#include "game/world/world.hpp"

namespace gw::objects {
namespace {

constexpr float USE_REACH2 = 36.0f;    // squared: six units from the door's use point
constexpr float TOUCH_REACH2 = 1.96f;  // squared, across the ground
constexpr float TOUCH_HEIGHT = 2.2f;
constexpr std::uint16_t NO_TOUCH_FLAGS = 0x4 | 0x8;

}  // namespace

std::pair<std::vector<DoorSound>, std::uint32_t> Doors::actor_pass(Vec3 point, Vec3 offset, Channels& channels,
                                                                   std::uint32_t frame, std::span<const UsePick> picks,
                                                                   const world::World& world) {
    std::vector<DoorSound> sounds;
    std::uint32_t count = 0;
    const Vec3 q{point.x + offset.x, point.y + offset.y, point.z + offset.z};
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Door& d = doors[i];
        if (!d.use_pick) continue;
        const float dx = q.x - d.use_point.x, dy = q.y - d.use_point.y, dz = q.z - d.use_point.z;
        if (!((dx * dx + dy * dy) + dz * dz <= USE_REACH2)) continue;
        // A use-pick the table does not hold is out of reach.
        if (*d.use_pick >= picks.size()) continue;
        const UsePick& pick = picks[*d.use_pick];
        if (!object_in_reach(world, q, pick.centre, pick.radius, pick.transform, pick.model_id)) continue;
        react(i, point, true, channels, frame, sounds);
        ++count;
    }
    for (std::size_t j = 0; j < doors.size(); ++j) {
        const Door& d = doors[j];
        if (d.touch_open == 0 || d.touch_shape == 0 || (d.flags & NO_TOUCH_FLAGS) != 0) continue;
        const float dx = point.x - d.touch_point.x, dz = point.z - d.touch_point.z;
        if (!(dx * dx + dz * dz <= TOUCH_REACH2)) continue;
        if (!(std::fabs(point.y - d.touch_point.y) <= TOUCH_HEIGHT)) continue;
        react(j, point, true, channels, frame, sounds);
        ++count;
    }
    return {std::move(sounds), count};
}

}  // namespace gw::objects

// The use key's side of the doors: which doors it may use, where they stand,
// whether they are within reach and the open request itself.
#include "game/objects/doors.hpp"
#include "game/objects/use_objects.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

bool door_usable(const Door& door) { return door.use_pick.has_value() && (door.flags & DOOR_USE_KEY_BIT) != 0; }

Mat4 door_world_transform(const Door& door) { return door.transform; }

bool door_in_reach(const world::World& world, Vec3 point, const Door& door, const Mat4& transform) {
    return object_in_reach(world, point, door.sph_pos, door.sph_r, transform, door.glist);
}

bool door_open_request(Door& door, Channels& channels, std::uint32_t frame) {
    if (!door_usable(door)) return false;
    if ((door.state & DOOR_SHUT) != 0) {
        door.dir = 1.0f;
        door.state = DOOR_OPENING;
    }
    if (door.ch_open != 0) channels.set(door.ch_open, 1, frame);
    return true;
}

}  // namespace gw::objects

// Whether a fixed gun's use target can be used from a point.
#include "game/shots/mounted_guns.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

bool use_target_test(const UseTarget& target, const world::World* world, Vec3 point) {
    const float dx = point.x - target.position.x, dy = point.y - target.position.y, dz = point.z - target.position.z;
    if (!((dx * dx + dy * dy) + dz * dz <= target.radius * target.radius)) return false;
    return world == nullptr || !world->first_hit(point, target.position).has_value();
}

}  // namespace gw::ai

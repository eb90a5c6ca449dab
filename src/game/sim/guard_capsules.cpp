#include "game/sim/guard_capsules.hpp"

#include "game/ai/body/posed_skeleton.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

std::vector<world::ObstacleCapsule> guard_capsules_near(const Sim& sim, Vec3 point) {
    return guard_capsules_near(sim.drones.guards, [&sim] { return sim.assets.view(); }, point);
}

std::vector<world::ObstacleCapsule> guard_capsules_near(std::span<const objects::Drone> guards,
                                                        const std::function<anim::PoseAssets()>& assets, Vec3 point) {
    std::vector<const objects::Drone*> near;
    for (const objects::Drone& g : guards) {
        if (g.in_play != 1 || g.awake != 1 || g.dead != 1) continue;
        const float dx = g.pos.x - point.x, dy = g.pos.y - point.y, dz = g.pos.z - point.z;
        if (dz * dz + (dx * dx + dy * dy) < NEAR_GUARD_SQUARED) near.push_back(&g);
    }
    std::vector<world::ObstacleCapsule> out;
    if (near.empty()) return out;
    const anim::PoseAssets pose = assets();
    for (const objects::Drone* g : near)
        if (const std::optional<ai::Capsule> c = ai::corpse_capsule(*g, pose))
            out.push_back({c->first, c->second, c->radius});
    return out;
}

}  // namespace gw::sim

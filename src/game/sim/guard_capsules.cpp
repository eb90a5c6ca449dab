/*
 * Collects capsules for the guards near a point so that the walk can treat them as obstacles.
 * Guards with dead at 1 are posed from their skeletons and those with dead at 0 get a vertical
 * capsule from their body segment; guard_obstacles_near joins both into one list with matching
 * guard indices.
 */
#include "game/sim/guard_capsules.hpp"

#include "game/ai/body/guard_collision.hpp"
#include "game/ai/body/posed_skeleton.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

std::vector<world::ObstacleCapsule> guard_capsules_near(const Sim& sim, Vec3 point) {
    return guard_capsules_near(sim.drones.guards, [&sim] { return sim.assets.view(); }, point);
}

namespace {

// The comparison is strict, so a guard exactly 2.0 away is not near; offsets of 1, 1 and 1 sum to
// 3 and are.
bool near_guard(const objects::Drone& g, Vec3 point) {
    const float dx = g.pos.x - point.x, dy = g.pos.y - point.y, dz = g.pos.z - point.z;
    return dz * dz + (dx * dx + dy * dy) < NEAR_GUARD_SQUARED;
}

}  // namespace

std::vector<world::ObstacleCapsule> guard_capsules_near(std::span<const objects::Drone> guards,
                                                        const std::function<anim::PoseAssets()>& assets, Vec3 point,
                                                        std::vector<std::uint64_t>* owners) {
    std::vector<std::uint64_t> near;
    for (std::uint64_t i = 0; i < guards.size(); ++i) {
        const objects::Drone& g = guards[i];
        if (g.in_play == 1 && g.awake == 1 && g.dead == 1 && near_guard(g, point)) near.push_back(i);
    }
    std::vector<world::ObstacleCapsule> out;
    if (near.empty()) return out;
    // Fetched at most once per call, and shared by all the guards posed below.
    const anim::PoseAssets pose = assets();
    for (const std::uint64_t i : near) {
        const std::optional<ai::Capsule> c = ai::corpse_capsule(guards[i], pose);
        // A guard without a capsule adds neither a capsule nor an owner, which keeps the two lists
        // in step.
        if (!c) continue;
        out.push_back({c->first, c->second, c->radius});
        if (owners != nullptr) owners->push_back(i);
    }
    return out;
}

// Appends without clearing, so capsules already in the lists keep their places.
void upright_guard_capsules(std::span<const objects::Drone> guards, Vec3 point,
                            std::vector<world::ObstacleCapsule>& out, std::vector<std::uint64_t>& owners) {
    for (std::uint64_t i = 0; i < guards.size(); ++i) {
        const objects::Drone& g = guards[i];
        if (g.in_play != 1 || g.awake != 1 || g.dead != 0 || !near_guard(g, point)) continue;
        const ai::BodySegment b = ai::body_segment(g);
        out.push_back({{g.pos.x, g.pos.y + b.top, g.pos.z}, {g.pos.x, g.pos.y + b.bottom, g.pos.z}, b.radius});
        owners.push_back(i);
    }
}

GuardObstacles guard_obstacles_near(const Sim& sim, Vec3 point) {
    GuardObstacles out;
    out.capsules = guard_capsules_near(sim.drones.guards, [&sim] { return sim.assets.view(); }, point, &out.guards);
    upright_guard_capsules(sim.drones.guards, point, out.capsules, out.guards);
    return out;
}

}  // namespace gw::sim

/*
 * Answers the guards' ground, step and sight queries from the level's collision world. The
 * adapter's members forward to world queries and reshape the results into the small guard types, a
 * miss becoming a default value or an empty optional. The adapter holds only a reference, so the
 * world must outlive it, whereas the cell functions take a pointer and accept null.
 */
#include "game/ai/guard_world.hpp"

#include <span>

#include "game/world/world.hpp"

namespace gw::ai {
namespace {

// The guard's body as the walk step pushes it: a vertical capsule of this
// radius over the step segment.
constexpr float GUARD_BODY_RADIUS = 0.35f;

}  // namespace

bool world_has_cells(const world::World* world) { return world != nullptr && world->cell_graph().has_value(); }

std::optional<std::uint64_t> world_cell_at(const world::World* world, Vec3 point) {
    if (world == nullptr) return std::nullopt;
    return world->cell_at(point).cell;
}

std::optional<std::uint64_t> world_track_cell(const world::World* world, std::optional<std::uint64_t> cell, Vec3 from,
                                              Vec3 to) {
    if (world == nullptr) return std::nullopt;
    return world->track_cell(cell, from, to, to);
}

const GuardWorld& GuardWorld::neutral() {
    // Built on the first call and kept until the program ends, so the returned reference may be
    // stored. It holds no state that its users could disturb for one another.
    static const GuardWorld none;
    return none;
}

float CollisionGuardWorld::gravity() const { return world_.gravity; }

WalkPush CollisionGuardWorld::walk_step(Vec3 start, Vec3 end, float /*step*/) const {
    // The caller has already raised the segment by the step height: ledges below it do not push.
    const world::CapsulePush p = world_.capsule_push_out_grid(start, end, GUARD_BODY_RADIUS, false, start);
    // contact[0] carries the vertical push and contact[1] is 1 when the capsule is supported; dx
    // and dz hold just the horizontal part.
    return {p.push.x, p.push.z, {p.push.y, p.supported ? 1.0f : 0.0f, 0.0f, 0.0f}};
}

RayProbe CollisionGuardWorld::cast_ray(Vec3 from, Vec3 to, bool a, bool b, bool c) const {
    const world::RayCast r = world_.cast_ray(from, to, a, b, c);
    return r.nearest ? RayProbe{true, *r.nearest} : RayProbe{};
}

std::optional<GroundMotion> CollisionGuardWorld::object_query(Vec3 from, Vec3 to) const {
    const world::RideMotion m = world_.ride_below(from, to);
    if (m.found == 0) return std::nullopt;
    return GroundMotion{m.delta, m.turn, m.position.x, m.position.z};
}

bool CollisionGuardWorld::segment_clear(Vec3 from, Vec3 to, std::uint32_t flags) const {
    return world_.segment_clear(from, to, flags, {}, false);
}

bool CollisionGuardWorld::query_g(std::uint64_t mode, std::uint64_t object, Vec3 from, Vec3 to,
                                  std::uint32_t flags) const {
    if (mode != 1) return world_.segment_clear(from, to, flags, {}, false);
    // Only the low 32 bits of the object name the skipped id. The span below points at this local,
    // so it is valid for that call alone.
    const std::uint32_t skipped = static_cast<std::uint32_t>(object);
    return world_.segment_clear(from, to, flags, std::span<const std::uint32_t>(&skipped, 1), false);
}

bool CollisionGuardWorld::body_line_clear(Vec3 from, Vec3 to) const { return world_.segment_open(from, to); }

LineSurface CollisionGuardWorld::ray_query_e(Vec3 from, Vec3 to) const {
    const std::optional<world::SweepHit> hit = world_.segment_sweep(from, to, false, false);
    if (!hit) return {};
    const float len2 = hit->normal.x * hit->normal.x + hit->normal.z * hit->normal.z;
    // A floor or ceiling normal has no horizontal part and gives kind 2. The negated test also
    // sends a NaN length here.
    if (!(len2 > 0.0f)) return {2, 0, hit->normal};
    // The low six bits of the material are the class: 0x45 gives 5.
    return {1, static_cast<std::uint8_t>(hit->material & 0x3F), hit->normal};
}

bool CollisionGuardWorld::ray_query_d(Vec3 from, Vec3 to, bool a, bool b) const {
    return world_.segment_blocked(from, to, a, b);
}

std::uint8_t CollisionGuardWorld::segment_reaches_cel(std::uint64_t start_cel, Vec3 from, Vec3 to,
                                                      std::uint64_t target) const {
    return world_.portal_reachable(start_cel, from, to, target);
}

}  // namespace gw::ai

/*
 * Casts rays against the triangles of placed objects and doors, and works out which objects are
 * drawn. The ray is moved into each object's frame, so objects with the same shape id share one
 * untransformed triangle list. The door query wraps each door as a one-object list and reuses that
 * ray test, so both report distance as a fraction of OBJECT_RAY_LENGTH. The draw flags don't
 * depend on the rays.
 */
#include "game/objects/shape_objects.hpp"

#include <cmath>

#include "game/objects/doors.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::objects {
namespace {

using world::cross;
using world::dot;
using world::sub;

// A world point in the object's own frame: the translation taken off, then
// the rotation undone (the rows are orthonormal, so the transpose inverts it).
Vec3 to_object(const ShapeObject& o, Vec3 p) {
    const Vec3 q = sub(p, o.translation);
    return {dot(q, o.rotation[0]), dot(q, o.rotation[1]), dot(q, o.rotation[2])};
}

constexpr float MIN_LENGTH = 1e-9f;
constexpr float MIN_DET = 1e-12f;

}  // namespace

ObjectRayHit objects_ray_hit(std::span<const ShapeObject> objects, const world::World& world, Vec3 origin,
                             Vec3 direction) {
    ObjectRayHit best;
    const float length = std::sqrt(dot(direction, direction));
    // Leaves before the divisions below, which need a nonzero length.
    if (length < MIN_LENGTH) return best;
    const Vec3 end{origin.x + direction.x / length * OBJECT_RAY_LENGTH,
                   origin.y + direction.y / length * OBJECT_RAY_LENGTH,
                   origin.z + direction.z / length * OBJECT_RAY_LENGTH};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ShapeObject& o = objects[i];
        const auto shape = world.model_triangles.find(o.shape_id);
        if (shape == world.model_triangles.end()) continue;
        const Vec3 s = to_object(o, origin);
        // Spans the whole ray and is not a unit vector, so t = 0.25 below means a quarter of
        // OBJECT_RAY_LENGTH, comparable between objects.
        const Vec3 d = sub(to_object(o, end), s);
        for (const world::Triangle& tri : shape->second) {
            const Vec3 e1 = sub(tri.b, tri.a);
            const Vec3 e2 = sub(tri.c, tri.a);
            // A face whose normal points along the ray is seen from behind (or edge-on).
            if (dot(cross(e1, e2), d) >= 0.0f) continue;
            const Vec3 p = cross(d, e2);
            // Equals minus the facing product tested above, so it is positive here; a tiny value
            // would blow up the divisions.
            const float det = dot(e1, p);
            if (std::fabs(det) < MIN_DET) continue;
            const Vec3 w = sub(s, tri.a);
            const float u = dot(w, p) / det;
            const Vec3 q = cross(w, e1);
            const float v = dot(d, q) / det;
            const float t = dot(e2, q) / det;
            // u and v are the weights of corners b and c. The negated form also rejects NaN, which
            // fails each comparison.
            if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && u + v <= 1.0f && t >= 0.0f && t <= 1.0f)) continue;
            // Strict, so on a tie the earlier object stays.
            if (!best.hit || t < best.fraction) best = {true, i, t};
        }
    }
    return best;
}

std::vector<std::uint8_t> objects_draw_flags(std::span<const ShapeObject> objects,
                                             std::span<const std::uint16_t, DRAW_STATE_COUNT> states) {
    std::vector<std::uint8_t> flags;
    flags.reserve(objects.size());
    for (const ShapeObject& o : objects) {
        bool drawn = false;
        // The order matters: a nonzero link decides alone, so an object whose linked state is 1
        // stays hidden even with state_b at 2.
        if (o.state_a == 1)
            drawn = true;
        else if (o.link != 0)
            drawn = o.link < DRAW_STATE_COUNT && states[o.link] == 2;
        else
            drawn = o.state_b == 2;
        flags.push_back(drawn ? 1 : 0);
    }
    return flags;
}

std::optional<ObjectRayHit> door_under_view(std::span<const Door> doors, const world::World& world, Vec3 eye, Vec3 view,
                                            float limit) {
    std::optional<ObjectRayHit> best;
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Mat4& m = doors[i].transform;
        ShapeObject o;
        o.rotation = {Vec3{m[0][0], m[0][1], m[0][2]}, Vec3{m[1][0], m[1][1], m[1][2]},
                      Vec3{m[2][0], m[2][1], m[2][2]}};
        o.translation = {m[3][0], m[3][1], m[3][2]};
        o.shape_id = doors[i].glist;
        const ObjectRayHit hit = objects_ray_hit(std::span(&o, 1), world, eye, view);
        // `limit` is a fraction of the ray, not a distance. The inner hit's index refers to the
        // one-object list, so the door's own index replaces it.
        if (hit.hit && hit.fraction < limit && (!best || hit.fraction < best->fraction))
            best = ObjectRayHit{true, i, hit.fraction};
    }
    return best;
}

}  // namespace gw::objects

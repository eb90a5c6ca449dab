/*
 * Turns a level's placements into positioned run-time records, with one filtering pass per record
 * kind, and tests a segment against the triangles of one such record. The builders walk the
 * placements in order and resolve the entity behind each one they keep, falling back to the bare
 * position when none is found. Where a record stores `placement`, it is an index into the span
 * passed in, so that span's order must stay fixed while the records are used. Triangles are moved
 * to world space once, at build time, which lets the segment test work without a matrix.
 */
#include "game/objects/markers.hpp"

#include <algorithm>

#include "formats/level/placement_tags.hpp"
#include "formats/level/records.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/world/geometry.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_SCRIPT_OBJECT = 0x31;
constexpr std::uint8_t KIND_LOCK = 0x2E;
constexpr std::uint8_t KIND_SPHERE_MARKER = 0x3A;
constexpr std::uint8_t KIND_TRIANGLE_OBJECT = 0xFE;
constexpr std::uint32_t SCRIPT_MODEL_FLOOR = 0x6000000;
// Shared floor for two different quantities: the segment's squared length, where it means a length
// of 1e-6, and the triangle determinant.
constexpr float SMALL = 1e-12f;

using world::cross;
using world::dot;
using world::sub;

// The entity's sphere moved to the placement, without its rotation; a bare
// placement is a unit sphere at its position.
SphereMarker placement_sphere(const std::optional<ResolvedEntity>& found, const Placement& p) {
    if (!found) return {p.position, 1.0f};
    const Vec3 c = found->entity->bounds_centre;
    return {{c.x + p.position.x, c.y + p.position.y, c.z + p.position.z}, found->entity->bounds_radius};
}

// The zero test looks at the whole word before the cut to 16 bits: 0 gives 0xFFFF, but 0x10000
// gives 0.
std::uint32_t sound_half(std::uint32_t tag) { return tag == 0 ? 0xFFFFu : tag & 0xFFFFu; }

// The bits are read as signed before the conversion, so 0xFFFFFFFF becomes -1.0 and not about
// 4.29e9.
float signed_tag(const Placement& p, std::uint32_t tag) {
    return static_cast<float>(static_cast<std::int32_t>(p.param(tag)));
}

}  // namespace

ScriptObjects build_script_objects(std::span<const Placement> placements, const Level& level,
                                   std::size_t primary_part) {
    ScriptObjects out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != KIND_SCRIPT_OBJECT) continue;
        const PlacementTags<5> tags(p);
        // A model id below the floor leaves no record at all, neither object nor sphere.
        if (tags[0] < SCRIPT_MODEL_FLOOR) continue;
        const auto found = resolve_entity(level, primary_part, p);
        const SphereMarker sphere = placement_sphere(found, p);
        ScriptObject o;
        o.placement = i;
        o.tag1 = static_cast<std::uint16_t>(tags[1]);
        o.tag2 = static_cast<std::uint16_t>(tags[2]);
        o.tag3 = static_cast<std::uint16_t>(tags[3]);
        o.tag4 = static_cast<std::uint16_t>(tags[4]);
        o.model_id = tags[0];
        o.centre = sphere.centre;
        out.objects.push_back(o);
        // Pushed in step with `objects`, so one index serves both lists. The radius is raised to 1
        // here only; a 0.25 sphere is stored as 1.0.
        out.spheres.push_back({sphere.centre, std::max(sphere.radius, 1.0f)});
    }
    return out;
}

Locks build_locks(std::span<const Placement> placements, std::uint32_t difficulty, const Level& level,
                  std::size_t primary_part) {
    Locks out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != KIND_LOCK) continue;
        const PlacementTags<7> tags(p);
        const SphereMarker sphere = placement_sphere(resolve_entity(level, primary_part, p), p);
        // Only the direction is wanted, so the turn gets a zero position. `facing` below is row 2
        // of it, whereas the guns and pointers in mechanisms.cpp read column 2.
        const Mat4 m = placed_turn(p.angles, {});
        Lock l;
        l.placement = i;
        l.centre = sphere.centre;
        l.radius = sphere.radius;
        // Tag 4 of 0x12 with tag 3 of 0 packs to 0x0012FFFF.
        l.pair = sound_half(tags[4]) << 16 | sound_half(tags[3]);
        l.facing = {m[2][0], m[2][1], m[2][2]};
        l.channel = static_cast<std::uint16_t>(tags[5]);
        l.lock_kind = static_cast<std::uint16_t>(tags[0]);
        l.key = static_cast<std::uint16_t>(tags[1]);
        l.flag6 = tags[6] != 0;
        // Difficulty 1 alone is not enough: tag 6 must be set too. `opened` then copies the
        // result, so such a lock is opened by the first lock pass.
        l.unlocked = l.flag6 && difficulty == 1;
        l.opened = l.unlocked;
        out.locks.push_back(std::move(l));
    }
    return out;
}

// These markers keep no placement index; a marker is known only by its order among its own kind.
SphereMarkers build_sphere_markers(std::span<const Placement> placements, const Level& level,
                                   std::size_t primary_part) {
    SphereMarkers out;
    for (const Placement& p : placements)
        if (p.kind() == KIND_SPHERE_MARKER)
            out.markers.push_back(placement_sphere(resolve_entity(level, primary_part, p), p));
    return out;
}

// The list is taken by value: a moved-in list is rewritten in place, a copied-in one leaves the
// caller's untouched.
std::vector<WorldTriangle> transform_triangles(std::vector<WorldTriangle> triangles, const Mat4& m) {
    for (WorldTriangle& t : triangles)
        for (Vec3& p : t) p = transform_point(m, p);
    return triangles;
}

TriangleObjects build_triangle_objects(std::span<const Placement> placements, const Level& level,
                                       std::size_t primary_part) {
    TriangleObjects out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != KIND_TRIANGLE_OBJECT) continue;
        const auto found = resolve_entity(level, primary_part, p);
        const Mat4 m = placed_turn(p.angles, p.position);
        TriangleObject o;
        o.placement = i;
        o.position = p.position;
        // Fallback for a placement without an entity. Its radius stays 0 and its triangles stay
        // empty, so the segment test finds nothing on it.
        o.centre = p.position;
        if (found) {
            if (found->entity->collision) {
                // A mesh that does not expand has no triangles to test.
                if (const auto points = found->entity->collision->triangle_points()) {
                    std::vector<WorldTriangle> local;
                    local.reserve(points->size());
                    for (const TrianglePoints& t : *points)
                        local.push_back({Vec3{t[0][0], t[0][1], t[0][2]}, Vec3{t[1][0], t[1][1], t[1][2]},
                                         Vec3{t[2][0], t[2][1], t[2][2]}});
                    // Must come before the box loop, which reads world-space points. With no
                    // triangles the box keeps its inverted start values, min above max.
                    o.triangles = transform_triangles(std::move(local), m);
                }
            }
            // Plain comparisons, so a NaN coordinate leaves the running bound as it was.
            for (const WorldTriangle& t : o.triangles)
                for (const Vec3& q : t) {
                    if (q.x < o.box_min.x) o.box_min.x = q.x;
                    if (q.y < o.box_min.y) o.box_min.y = q.y;
                    if (q.z < o.box_min.z) o.box_min.z = q.z;
                    if (q.x > o.box_max.x) o.box_max.x = q.x;
                    if (q.y > o.box_max.y) o.box_max.y = q.y;
                    if (q.z > o.box_max.z) o.box_max.z = q.z;
                }
            // Unlike placement_sphere, this centre follows the placement's rotation, so it stays
            // in the middle of the turned triangles.
            o.centre = transform_point(m, found->entity->bounds_centre);
            o.radius = found->entity->bounds_radius;
        }
        o.value0 = signed_tag(p, 0);
        o.value1 = signed_tag(p, 1);
        // Scaled tags: 5000 in tag 3 gives about 1.0, and 25 in tag 4 gives about 2.5.
        o.value3 = signed_tag(p, 3) * 0.0002f;
        o.value4 = signed_tag(p, 4) * 0.1f;
        o.value5 = static_cast<std::int32_t>(p.param(5));
        o.height = p.position.y;
        out.objects.push_back(std::move(o));
    }
    return out;
}

std::optional<float> segment_hits_triangle_object(const TriangleObject& object, Vec3 a, Vec3 b) {
    // Only the low byte counts: a state of 0x100 is still tested, 0x101 is not.
    if ((object.state & 0xFF) != 0 || object.triangles.empty()) return std::nullopt;
    const Vec3 d = sub(b, a);
    const float length2 = dot(d, d);
    float t0 = 0.0f;
    // Finds the point of the segment nearest the sphere's centre. From (0,0,0) to (10,0,0) with
    // the centre at (4,3,0), t0 is 40 / 100 = 0.4 and the squared distance 9, inside a radius of
    // 5. A segment too short to divide by keeps t0 at 0.
    if (!(length2 < SMALL)) t0 = std::clamp(dot(sub(object.centre, a), d) / length2, 0.0f, 1.0f);
    const Vec3 near{a.x + d.x * t0, a.y + d.y * t0, a.z + d.z * t0};
    const Vec3 off = sub(near, object.centre);
    // Touching the sphere is a miss, and a NaN distance is rejected as well.
    if (!(dot(off, off) < object.radius * object.radius)) return std::nullopt;
    std::optional<float> best;
    for (const WorldTriangle& tri : object.triangles) {
        const Vec3 e1 = sub(tri[1], tri[0]);
        const Vec3 e2 = sub(tri[2], tri[0]);
        // The winding of the points decides which side can be hit. A triangle without area, one
        // seen edge-on and a zero-length segment all give 0 here and are skipped.
        if (!(dot(cross(e1, e2), d) < 0.0f)) continue;  // only faces turned against the segment
        const Vec3 q = cross(d, e2);
        const float det = dot(e1, q);
        if (!(std::fabs(det) >= SMALL)) continue;
        // One reciprocal per triangle, multiplied in: its rounding is part of the result.
        const float inv = 1.0f / det;
        const Vec3 s = sub(a, tri[0]);
        // Each range test is written to fail on NaN: a triangle whose products
        // overflow (coordinates near the float limit) gives inf * 0 and must
        // not come back as a hit at no fraction at all.
        const float u = dot(s, q) * inv;
        // u and v are the weights of tri[1] and tri[2] at the crossing point, so the point is
        // inside when neither is negative and their sum is at most 1; 0.7 and 0.4 is outside.
        if (!(u >= 0.0f && u <= 1.0f)) continue;
        const Vec3 r = cross(s, e1);
        const float v = dot(d, r) * inv;
        if (!(v >= 0.0f && u + v <= 1.0f)) continue;
        const float t = dot(e2, r) * inv;
        // Keeps the crossing within the segment, both ends included, and not just on its endless
        // line.
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        if (!best || t < *best) best = t;
    }
    return best;
}

}  // namespace gw::objects

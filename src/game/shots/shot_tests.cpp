/*
 * Answers where a shot's straight segment meets the things around it, as t running from 0 at the
 * start to 1 at the end. The mesh tests reject on a bounding sphere where they have one, carry
 * both end points into the mesh's own frame if it has one, and take the nearest triangle there.
 * Moving both ends by the same mapping leaves t unchanged, so hits found in different frames can
 * be compared directly. Nothing is kept between calls: results are returned or written to the
 * caller's `out`.
 */
#include "game/shots/shot_tests.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/ai/tick_refs.hpp"
#include "game/objects/breakables.hpp"
#include "game/objects/drone.hpp"
#include "game/shots/segment_primitives.hpp"
#include "game/world/ray_cast.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

using world::add;
using world::cross;
using world::dot;
using world::scale;
using world::sub;
using world::Triangle;

namespace {

// Rows 0 to 2 are a matrix's axes; in the part and body matrices row 3 is the origin.
Vec3 row(const Mat4& m, std::size_t i) { return {m[i][0], m[i][1], m[i][2]}; }

// Null without a World or for an unknown key. The pointer refers into the World's own map, so it
// must not outlive that entry.
const std::vector<Triangle>* shape_triangles(const world::World* w, std::uint32_t key) {
    if (!w) return nullptr;
    const auto found = w->model_triangles.find(key);
    return found == w->model_triangles.end() ? nullptr : &found->second;
}

}  // namespace

Vec3 segment_closest(const Vec3& start, const Vec3& end, const Vec3& p) {
    const Vec3 d = sub(end, start);
    const float l = dot(d, d);
    // Negated so that a NaN length also answers the start instead of being divided by.
    if (!(l > 1e-12f)) return start;
    float t = dot(sub(p, start), d) / l;
    // From (0,0,0) to (10,0,0) with p at (15,3,0), t comes out as 1.5 and is clamped to 1: the
    // closest point is the segment's end.
    t = std::min(std::max(t, 0.0f), 1.0f);
    return add(start, scale(d, t));
}

float segment_distance_sq(const Vec3& start, const Vec3& end, const Vec3& p) {
    const Vec3 c = sub(segment_closest(start, end, p), p);
    return dot(c, c);
}

std::optional<float> segment_box(const Vec3& start, const Vec3& end, const Vec3& min, const Vec3& max) {
    return inline_tests::segment_box(start, end, min, max);
}

std::optional<float> segment_sphere(const Vec3& start, const Vec3& seg, const Vec3& centre, float radius) {
    return inline_tests::segment_sphere(start, seg, centre, radius);
}

ObjectShotHit object_mesh_test(const ThrownWeapon& record, const SphereRow& sphere, std::span<const Triangle> triangles,
                               std::optional<std::span<const std::uint8_t>> materials, const Vec3& start,
                               const Vec3& end) {
    // Only a record in state 1 with its shape enabled can be hit.
    if (record.state != 1 || record.shape_enabled == 0 || triangles.empty()) return {};
    Vec3 forward;
    if (record.linked_forward) {
        forward = *record.linked_forward;
    } else {
        // The record's own forward may have any length; one too short to normalise falls back to
        // straight up. A linked forward is taken as it stands.
        const float l = std::sqrt(dot(record.forward, record.forward));
        forward = l <= 1e-9f ? Vec3{0.0f, 1.0f, 0.0f}
                             : Vec3{record.forward.x / l, record.forward.y / l, record.forward.z / l};
    }
    const Mat4 basis = basis_from_forward(forward, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    // The sphere's offset is given in the record's frame, so it is turned by the basis before
    // being added to the position.
    const Vec3 centre =
        add(add(add(record.position, scale(row(basis, 0), sphere.offset.x)), scale(row(basis, 1), sphere.offset.y)),
            scale(row(basis, 2), sphere.offset.z));
    // Strict: a segment that only grazes the sphere misses, and a zero radius is never hit.
    if (!(segment_distance_sq(start, end, centre) < sphere.radius * sphere.radius)) return {};
    const Vec3 s = sub(start, record.position), e = sub(end, record.position);
    const Vec3 ls{dot(s, row(basis, 0)), dot(s, row(basis, 1)), dot(s, row(basis, 2))};
    const Vec3 le{dot(e, row(basis, 0)), dot(e, row(basis, 1)), dot(e, row(basis, 2))};
    const std::optional<TriangleHit> best = nearest_triangle(triangles, ls, le);
    if (!best) return {};
    std::uint8_t material = 0;
    // The material list may be shorter than the triangle list; a triangle beyond its end keeps
    // material 0.
    if (materials && best->index < materials->size()) material = (*materials)[best->index];
    return {true, best->t, material};
}

ObjectShotHit object_hit(const ShapeMaps& maps, const Vec3& start, const Vec3& end, const ThrownWeapon& record) {
    if (!maps.spheres) return {};
    const auto sphere = maps.spheres->find(record.shape_key);
    if (sphere == maps.spheres->end()) return {};
    const std::vector<Triangle>* triangles = shape_triangles(maps.world, record.shape_key);
    if (!triangles) return {};
    // `maps.world` needs no check of its own, since shape_triangles has already answered null
    // without a World.
    return object_mesh_test(record, sphere->second, *triangles, maps.world->materials_of(record.shape_key), start, end);
}

// Carries the best hit across calls, so one `out`, starting with `hit` false, goes through all the
// records. Of two hits at equal t the first tested stays.
void nearest_object_hit(const ShapeMaps& maps, const Vec3& start, const Vec3& end, NearestObject& out,
                        std::uint64_t index, const ThrownWeapon& record) {
    const ObjectShotHit h = object_hit(maps, start, end, record);
    if (h.hit && (!out.hit || h.t < out.t)) out = {true, index, h.t, h.material};
}

// Takes matrices with scaled axes. With the axis (2,0,0), a point 4 from the origin along x gives
// 8 / 4 = 2 in the mesh's units. The floor keeps a collapsed axis from dividing by zero.
std::optional<float> part_mesh_test(const Mat4& part, std::span<const Triangle> triangles, const Vec3& start,
                                    const Vec3& end) {
    const Vec3 origin = row(part, 3);
    auto local = [&](const Vec3& p) {
        const Vec3 r = sub(p, origin);
        Vec3 out;
        for (std::size_t i = 0; i < 3; ++i) {
            const Vec3 axis = row(part, i);
            const float l = std::max(dot(axis, axis), 1e-9f);
            const float v = dot(r, axis) / l;
            (i == 0 ? out.x : i == 1 ? out.y : out.z) = v;
        }
        return out;
    };
    const std::optional<TriangleHit> best = nearest_triangle(triangles, local(start), local(end));
    if (!best) return std::nullopt;
    return best->t;
}

// Does not divide by the axis lengths, so the rows must be of unit length; a scaled matrix belongs
// in part_mesh_test.
std::optional<float> body_mesh_test(const Mat4& body, std::span<const Triangle> triangles, const Vec3& start,
                                    const Vec3& end) {
    const Vec3 origin = row(body, 3);
    auto local = [&](const Vec3& p) {
        const Vec3 r = sub(p, origin);
        return Vec3{dot(r, row(body, 0)), dot(r, row(body, 1)), dot(r, row(body, 2))};
    };
    const std::optional<TriangleHit> best = nearest_triangle(triangles, local(start), local(end));
    if (!best) return std::nullopt;
    return best->t;
}

// A sphere without a part mesh counts on its own, and `limit` is then not looked at. A sphere that
// names a mesh the World lacks is no hit.
bool sphere_mesh_hit(const world::World* w, const Vec3& start, const Vec3& end, float limit, const HitSphere& sphere) {
    if (!(segment_distance_sq(start, end, sphere.centre) <= sphere.radius * sphere.radius)) return false;
    if (!sphere.part_shape) return true;
    const std::vector<Triangle>* triangles = shape_triangles(w, *sphere.part_shape);
    if (!triangles) return false;
    const std::optional<float> t = part_mesh_test(sphere.part_matrix, *triangles, start, end);
    return t && *t <= limit + 1e-4f;
}

// The triangles are already in world space, so the segment is used unchanged.
std::optional<float> mine_test(const Mine& mine, const Vec3& start, const Vec3& end) {
    if (mine.gone_off != 0 || mine.triangles.empty()) return std::nullopt;
    if (!(segment_distance_sq(start, end, mine.centre) < mine.radius * mine.radius)) return std::nullopt;
    const std::optional<TriangleHit> best = nearest_triangle(mine.triangles, start, end);
    if (!best) return std::nullopt;
    return best->t;
}

ItemShapeHit item_shapes_test(std::span<const ItemShape> shapes, const world::World* w, const Vec3& start,
                              const Vec3& end, bool owner_set, std::uint64_t owner_key) {
    ItemShapeHit best;
    if (!w) return best;
    for (const ItemShape& shape : shapes) {
        // With `owner_set`, shapes carrying the given owner key are passed over, however near they
        // are.
        if (owner_set && shape.owner_key == owner_key) continue;
        if (!(segment_distance_sq(start, end, shape.centre) < shape.radius * shape.radius)) continue;
        const std::optional<float> t = w->object_hit(shape.handle, start, end);
        if (t && (!best.hit || *t < best.t)) best = {true, shape.item, shape.sub, *t};
    }
    return best;
}

void shot_nearest_guard(std::uint8_t enable, std::span<const objects::Drone> guards, std::uint64_t shooter,
                        const SegmentClearanceFn& clearance, const Vec3& start, const Vec3& end, NearestGuard& out) {
    // Calling an empty std::function would throw. Past this check the search starts afresh: the
    // first guard hit replaces `out` even if it already held a smaller t.
    if (!clearance) return;
    shot_nearest_guard_with(enable, guards, shooter, clearance, start, end, out);
}

BreakablesHit shot_breakables(std::uint8_t slot_views, std::span<const objects::Breakable> breakables,
                              std::uint16_t class_word, std::uint8_t pass_through, const world::World* w,
                              std::vector<BreakableCrossing>& out, const Vec3& start, const Vec3& end, float limit) {
    if (slot_views != 0) return {};
    std::vector<std::pair<float, std::uint64_t>> glass;
    std::optional<std::pair<float, std::uint64_t>> solid;
    for (std::size_t i = 0; i < breakables.size(); ++i) {
        const objects::Breakable& b = breakables[i];
        // The bits of 0x106 exclude a shot from each breakable, whatever its own mask. With an
        // immune mask of 0, class word 0x4 is skipped and 0x1 is tested.
        if (b.broken != 0 || ((b.immune_mask | 0x106u) & class_word) != 0) continue;
        const std::optional<float> t = inline_tests::segment_box(start, end, b.box_min, b.box_max);
        if (!t) continue;
        bool is_glass = false;
        if (pass_through == 1 && w)
            if (const auto m = w->materials_of(b.object_id))
                is_glass = std::any_of(m->begin(), m->end(), is_glass_material);
        if (is_glass)
            glass.emplace_back(*t, i);
        else if (!solid || *t < solid->first)
            solid = std::pair{*t, static_cast<std::uint64_t>(i)};
    }
    // The nearest solid breakable shortens the limit, so panes behind it stay whole. With limit
    // 0.9, panes at 0.3 and 0.7 and a solid at 0.5, `out` gains the first pane, then the solid,
    // and the answer is 0.5.
    const bool solid_within = solid && solid->first <= limit;
    if (solid_within) limit = solid->first;
    std::stable_sort(glass.begin(), glass.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [t, i] : glass)
        if (t <= limit) out.push_back({i, start, end});
    // Panes alone are no hit, though they have been added to `out`; the caller must read both.
    if (!solid_within) return {};
    out.push_back({solid->second, start, end});
    return {true, solid->first};
}

// The limits are squared distances on the ground plane: 0.55 around the reference and 0.4 around
// an entry, both with a height difference under 2. An entry 0.3 and 0.2 away gives 0.13, below
// 0.16, so the spot is taken. `excluded` does not exempt the reference.
bool spot_taken(const Vec3& reference, std::span<const SpotEntry> entries, std::uint64_t excluded, const Vec3& point) {
    auto near = [&](const Vec3& q, float limit) {
        const float dx = point.x - q.x, dz = point.z - q.z;
        return dx * dx + dz * dz < limit && std::fabs(point.y - q.y) < 2.0f;
    };
    if (near(reference, 0.3025f)) return true;
    for (const SpotEntry& e : entries)
        if (e.id != excluded && near(e.position, 0.16f)) return true;
    return false;
}

std::vector<TaggedBox> tag2_boxes(std::span<const world::ObjectBox> boxes) {
    std::vector<TaggedBox> out;
    // The tag is all that lies above bit 39: key 0x20000000005 gives index 5, while 0x10000000005
    // is left out. Bits 36 to 39 are dropped from the index.
    for (const world::ObjectBox& b : boxes)
        if ((b.key >> 40) == 2) out.push_back({b.key & ((std::uint64_t{1} << 36) - 1), b.min, b.max});
    return out;
}

}  // namespace gw::ai

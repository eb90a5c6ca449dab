/*
 * Traces a segment against everything that can stop it, and bends a player's aim towards a nearby
 * target. trace_segment keeps one nearest fraction, `best`, and narrows it through the level,
 * scripted objects, doors and guards in turn; aim_point turns that fraction into a position.
 * aim_assist is separate: it picks a candidate inside an angular cone and returns a corrected
 * direction. It keeps its target, lock and offset in `Drones` between calls, so each call depends
 * on the one before, while a trace takes `Drones` as const.
 */
#include "game/player/aim.hpp"

#include <algorithm>
#include <cmath>

#include "core/host_libm.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/level/records.hpp"
#include "game/tick/level_world.hpp"
#include "game/script/script_queries.hpp"
#include "game/script/sphere_visit.hpp"
#include "game/world/segment_geometry.hpp"
#include "game/world/world.hpp"

namespace gw::script {
namespace {

// A fraction of the segment, not a distance: on a segment 1000 units long it is 0.1 units.
constexpr float MIN_CONTACT = 0.0001f;
constexpr float WIRE_PAD = 0.01f;
constexpr double SLAB_PARALLEL = 1e-12;
constexpr std::uint32_t NOT_SOLID = 0x20 | 0x40;
constexpr std::uint8_t MATERIAL_NEVER = 64, MATERIAL_SEE_THROUGH = 16;
constexpr std::uint32_t SIGHT_FLAGS = 14;
// Guards of this variant are passed over by aim_assist, but trace_segment still hits them.
constexpr std::uint16_t UNTARGETED_VARIANT = 11;

float dot3(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Whether the sphere reaches the segment's nearest point to its centre; `dir`
// is the segment's end less its start and `len2` its squared length, worked
// out once per trace rather than once per sphere.
bool sphere_near_segment(Vec3 centre, float radius, Vec3 start, Vec3 dir, float len2) {
    // A segment of no length is tested as its start point, which avoids dividing by zero. The
    // clamp keeps the nearest point between the two ends.
    float u = len2 == 0.0f ? 0.0f : dot3(minus(centre, start), dir) / len2;
    u = std::clamp(u, 0.0f, 1.0f);
    const Vec3 near{start.x + dir.x * u, start.y + dir.y * u, start.z + dir.z * u};
    const Vec3 off = minus(centre, near);
    return dot3(off, off) <= radius * radius;
}

bool model_not_solid(const world::World& w, std::uint32_t id) {
    const auto f = w.model_flags.find(id);
    // A model with no entry in the flags counts as solid.
    return f != w.model_flags.end() && (f->second & NOT_SOLID) != 0;
}

// One slab; false when the segment misses it.
bool slab(float s, float dv, float low, float high, float& tmin, float& tmax) {
    // A segment parallel to the slab has no crossing to divide for, so it passes when its start
    // lies between the faces and leaves tmin and tmax as they were.
    if (std::fabs(static_cast<double>(dv)) < SLAB_PARALLEL) return low <= s && s <= high;
    const float t1 = (low - s) / dv, t2 = (high - s) / dv;
    // From s = 0 with dv = 10, a slab from 2 to 4 is crossed between 0.2 and 0.4. A negative dv
    // swaps t1 and t2, hence the min and max.
    tmin = std::max(tmin, std::min(t1, t2));
    tmax = std::min(tmax, std::max(t1, t2));
    return tmin <= tmax;
}

void mesh_contact(const world::World& w, std::uint32_t id, const Mat4& m, bool see_through, Vec3 start, Vec3 end,
                  float& best) {
    const auto tri = w.model_triangles.find(id);
    if (tri == w.model_triangles.end()) return;
    if (const std::optional<float> t = segment_hits_mesh(m, tri->second, w.materials_of(id), see_through, start, end))
        if (accept_contact(*t, best)) best = *t;
}

float difficulty_factor(const TuningTable& t, std::uint32_t difficulty) {
    switch (difficulty) {
        case 1: return t.Autoaim_EasyMul;
        case 3:
        case 4: return t.Autoaim_HardMul;
        // Difficulties 0 and 2, and those above 4, take the normal factor.
        default: return t.Autoaim_NormalMul;
    }
}

}  // namespace

// The strict comparison keeps the earlier of two equal contacts, and with `best` still at 1 a
// contact exactly at the end is not taken. The lower bound refuses the 0 that the box tests give
// for a segment starting inside the box.
bool accept_contact(float t, float best) { return t > MIN_CONTACT && t <= 1.0f && t < best; }

std::optional<float> segment_box_fraction(Vec3 a, Vec3 dir, Vec3 low, Vec3 high) {
    float tmin = 0.0f, tmax = 1.0f;
    if (!slab(a.x, dir.x, low.x, high.x, tmin, tmax) || !slab(a.y, dir.y, low.y, high.y, tmin, tmax) ||
        !slab(a.z, dir.z, low.z, high.z, tmin, tmax))
        return std::nullopt;
    return tmin;
}

std::optional<float> segment_body_box_fraction(Vec3 a, Vec3 dir, const ai::BodyBox& box) {
    float tmin = 0.0f, tmax = 1.0f;
    const Vec3 rel = minus(a, box.centre);
    const float half[3] = {box.half.x, box.half.y, box.half.z};
    for (std::size_t k = 0; k < 3; ++k) {
        const Vec3 ax = box.axes[k];
        const float len = std::sqrt(dot3(ax, ax));
        // Dividing by the axis length puts both projections in world units, so the axes need not
        // be unit vectors. An axis of zero length would give NaN here; trace_segment leaves such
        // boxes out beforehand.
        if (!slab(dot3(ax, rel) / len, dot3(ax, dir) / len, -half[k], half[k], tmin, tmax)) return std::nullopt;
    }
    return tmin;
}

std::optional<float> segment_hits_mesh(const Mat4& m, std::span<const world::Triangle> triangles,
                                       std::optional<std::span<const std::uint8_t>> materials, bool see_through,
                                       Vec3 start, Vec3 end) {
    std::optional<float> best;
    std::size_t best_index = 0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        // Triangles are placed and tested one at a time because the index of the nearest is needed
        // to find its material. On a tie the lower index stays.
        const world::Triangle placed{transform_point(m, triangles[i].a), transform_point(m, triangles[i].b),
                                     transform_point(m, triangles[i].c)};
        const std::optional<float> t = world::segment_hits_triangles(std::span(&placed, 1), start, end);
        if (t && (!best || *t < *best)) {
            best = t;
            best_index = i;
        }
    }
    if (!best) return std::nullopt;
    // Only the nearest triangle's material is consulted. If it lets the segment through, the whole
    // mesh does, with no second try at triangles behind it. A missing material counts as 0, which
    // stops the segment.
    const std::uint8_t material = materials && best_index < materials->size() ? (*materials)[best_index] : 0;
    if (material >= MATERIAL_NEVER || (material == MATERIAL_SEE_THROUGH && see_through)) return std::nullopt;
    return best;
}

float trace_segment(const ai::Drones& d, const ai::TickRefs& refs, Vec3 start, Vec3 end, bool see_through) {
    float best = 1.0f;
    // Without a world nothing is tested, guards included, and the segment counts as clear.
    if (refs.world == nullptr) return best;
    const world::World& w = *refs.world;
    // The level's own test: see-through surfaces pass when the weapon sees through them.
    const std::optional<float> level =
        see_through ? w.first_hit_through(start, end) : w.first_hit_from_cell(w.cell_of_point(start), start, end);
    if (level) best = *level;
    const Vec3 dir = minus(end, start);
    const float len2 = dot3(dir, dir);

    ai::LevelWorldAccess own(refs);
    ai::WorldAccess& world = ai::world_access_of(refs, own);
    // Each sphere is tested as it is formed: nothing is kept, so no list is built.
    for_each_script_object_sphere(d.scripted_objects, d.script_scene, world, [&](const ObjectSphere& s) {
        if (s.keyed == 0 || model_not_solid(w, s.id)) return;
        // An object with an entry in object_boxes is tested by that box alone, never by its mesh.
        if (const auto box = d.object_boxes.find(s.id); box != d.object_boxes.end()) {
            const Vec3 lo = box->second.min, hi = box->second.max;
            Vec3 mn{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, mx{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
            // The bits of `c` choose the corner: 5 takes hi.x, lo.y and hi.z. The result is an
            // upright box round the placed corners, which can be larger than the object when it is
            // turned.
            for (int c = 0; c < 8; ++c) {
                const Vec3 p =
                    transform_point(s.matrix, {(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z});
                mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
                mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
            }
            // Padding gives a box that is flat along one axis a thickness of 0.02 there.
            mn = {mn.x - WIRE_PAD, mn.y - WIRE_PAD, mn.z - WIRE_PAD};
            mx = {mx.x + WIRE_PAD, mx.y + WIRE_PAD, mx.z + WIRE_PAD};
            if (const std::optional<float> t = segment_box_fraction(start, dir, mn, mx); t && accept_contact(*t, best))
                best = *t;
            return;
        }
        // The sphere test spares the triangle work for objects that the segment passes at a
        // distance.
        if (sphere_near_segment(s.centre, s.radius, start, dir, len2))
            mesh_contact(w, s.id, s.matrix, see_through, start, end, best);
    });

    for (const objects::Door& door : d.doors.doors) {
        // `glist` is the id under which the door's triangles are looked up.
        if (door.glist == 0 || (door.object_flags & NOT_SOLID) != 0) continue;
        const Vec3 centre = transform_point(door.transform, door.local_centre);
        if (sphere_near_segment(centre, door.sph_r, start, dir, len2))
            mesh_contact(w, door.glist, door.transform, see_through, start, end, best);
    }

    std::vector<ai::BodyBox> boxes;  // one buffer for every guard's boxes
    for (const ai::Drone& g : d.guards) {
        // Written as a negation so that a NaN health is skipped too. For guards that get past this
        // line, refs.setup must be set.
        if (g.in_play != 1 || g.awake == 0 || g.dead != 0 || !(g.health > 0.0f)) continue;
        refs.setup->body_boxes_into(g, refs, boxes);
        for (const ai::BodyBox& box : boxes) {
            if (std::ranges::any_of(box.axes, [](Vec3 a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }))
                continue;
            if (const std::optional<float> t = segment_body_box_fraction(start, dir, box);
                t && accept_contact(*t, best))
                best = *t;
        }
    }
    return best;
}

Vec3 aim_point(const ai::Drones& d, const ai::TickRefs& refs, Vec3 start, Vec3 end, bool see_through) {
    const float t = trace_segment(d, refs, start, end, see_through);
    // With no hit t is 1, which gives `end` up to rounding.
    return {start.x + t * (end.x - start.x), start.y + t * (end.y - start.y), start.z + t * (end.z - start.z)};
}

Vec3 aim_assist(ai::Drones& d, const ai::TickRefs& refs, Vec3 eye, Vec3 direction, std::uint8_t weapon) {
    static const TuningTable no_tuning{};
    const TuningTable& tune = refs.tuning != nullptr ? *refs.tuning : no_tuning;
    const float yaw0 = host_atan2f(direction.x, direction.z);
    // Pitch is read straight from y, so `direction` must have unit length; the clamp just absorbs
    // rounding that would take asin out of its domain.
    const float pitch0 = host_asinf(std::clamp(direction.y, -1.0f, 1.0f));
    const bool in_table = refs.weapons != nullptr && weapon < refs.weapons->weapons.size();
    // The table holds a percentage: 50 becomes 0.5. A weapon outside the table gets full strength.
    const float strength = in_table ? refs.weapons->real_14(weapon) * 0.01f : 1.0f;
    const float factor = difficulty_factor(tune, d.difficulty);

    bool found = false;
    std::uint64_t target = 0;
    std::array<float, 2> offset{};
    float limit = 0.0f;
    // Measures a candidate and takes it when it lies inside the cone with a clear line.
    auto consider = [&](Vec3 p, std::uint64_t id, float h, float v) {
        const Vec3 off = minus(p, eye);
        const float dist = std::sqrt(dot3(off, off));
        // `limit` shrinks to the distance of each accepted candidate, so the nearest one wins, and
        // a later one at the same distance replaces it. A candidate at the eye itself has no
        // direction and is dropped.
        if (dist == 0.0f || !(dist <= limit)) return;
        const float dyaw = wrapped_angle_delta(yaw0, host_atan2f(off.x, off.z));
        const float dpitch = wrapped_angle_delta(pitch0, host_asinf(std::clamp(off.y / dist, -1.0f, 1.0f)));
        // The target locked by the previous call has its cone scaled by Autoaim_LockOnMul. `h` and
        // `v` are copies, so other candidates are unaffected.
        if (d.aim_locked != 0 && d.aim_target == id) {
            h *= tune.Autoaim_LockOnMul;
            v *= tune.Autoaim_LockOnMul;
        }
        if (!(std::fabs(dyaw) < h && std::fabs(dpitch) < v)) return;
        // The line test comes last, so it runs just for candidates already within range and cone.
        // Without a world the line counts as clear.
        if (refs.world != nullptr && !refs.world->segment_clear(eye, p, SIGHT_FLAGS, {}, false)) return;
        found = true;
        target = id;
        limit = dist;
        offset = {dyaw, dpitch};
    };

    // The mask matches 0x50 and 0x51. These aim at script timer origins instead of guards, with a
    // cone that does not narrow with distance. Their ids start at AIM_DEVICE_TARGET, where guards
    // use their bare index.
    if ((weapon & 0xFE) == 0x50) {
        limit = in_table ? refs.weapons->real_1c(weapon) : tune.Autoaim_Range;
        for (std::size_t i = 0; i < d.script_timers.size(); ++i)
            consider(d.script_timers[i].origin, AIM_DEVICE_TARGET + i, tune.Autoaim_Angle_H, tune.Autoaim_Angle_V);
    } else {
        limit = tune.Autoaim_Range;
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            const ai::Drone& g = d.guards[i];
            if (g.in_play != 1 || g.awake == 0 || g.drawn == 0 || g.dead != 0 || !(g.health > 0.0f) ||
                g.variant == UNTARGETED_VARIANT || g.team != 1)
                continue;
            const std::optional<std::vector<Mat4>> parts = refs.setup->resolve_parts(g, refs);
            if (!parts || parts->size() < 3) continue;
            // Row 3 of a matrix is its translation, so this is the position of part 2, hence the
            // need for three parts.
            const Vec3 p{(*parts)[2][3][0], (*parts)[2][3][1], (*parts)[2][3][2]};
            const Vec3 off = minus(p, eye);
            const float dist = std::sqrt(dot3(off, off));
            // The cone narrows with distance. At 500 of a 2000 range, with strength 0.5 and factor
            // 1, k is 0.75 * 0.5 = 0.375, so an angle of 0.2 becomes 0.075. Guards beyond the
            // range are refused by `limit` in consider().
            const float k = (1.0f - dist / tune.Autoaim_Range) * strength * factor;
            const float h = tune.Autoaim_Angle_H * k, v = tune.Autoaim_Angle_V * k;
            if (h == 0.0f && v == 0.0f) continue;
            consider(p, i, h, v);
        }
    }

    std::array<float, 2> o = d.aim_offset;
    if (found) {
        d.aim_target = target;
        d.aim_locked = 1;
        o = offset;
    } else {
        // aim_target keeps its old id after a miss; clearing the lock is what stops it from
        // matching.
        d.aim_locked = 0;
    }
    // Half the offset is carried over so that the aim eases back when the target is lost. A hit
    // with offset 0.08 applies 0.08 and stores 0.04; a miss on the next call applies 0.04 and
    // stores 0.02.
    d.aim_offset = {o[0] * 0.5f, o[1] * 0.5f};
    const float yaw = yaw0 + o[0], pitch = pitch0 + o[1];
    const float cp = host_cosf(pitch);
    // Reverses the atan2 of x over z and the asin of y above, giving a direction of unit length.
    return {host_sinf(yaw) * cp, host_sinf(pitch), host_cosf(yaw) * cp};
}

}  // namespace gw::script

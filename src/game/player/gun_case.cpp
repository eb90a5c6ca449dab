/*
 * Finds room for the gun case, puts it into the level as a turret with two scripted objects, folds
 * it when a point comes near, and hands it over to the remote control. Deploying sweeps down to
 * the floor, tests the triangles around the stand, and changes the level only when both that test
 * and the script lookup succeed. Cases placed by the level take a shorter way in, from their
 * parameters straight to the turret list. Both kinds share d.turrets, where gadget_mark tells the
 * deployed ones apart.
 */
#include "game/player/gun_case.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/core.h>

#include "game/tick/level_world.hpp"
#include "game/tick/script_events_run.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::script {

namespace {

constexpr std::uint16_t CASE_RANGE = 200;
constexpr float CASE_VALUE = 100.0f;
// The square of 0.6, the same 0.6 by which gun_case_room_test widens its box.
constexpr float NEAR_SQ = 0.36f;
constexpr std::array<std::uint32_t, 3> FORWARD_SPHERES = {0x200035A, 0x2000361, 0x2000362};

using world::add;
using world::cross;
using world::dot;
using world::scale;
using world::sub;

// The first entry with the tag wins. A missing tag and a stored 0 look the same to the caller.
std::uint32_t tag_value(std::span<const PlacementParam> params, std::uint32_t tag) {
    for (const PlacementParam& p : params)
        if (p.tag == tag) return p.value;
    return 0;
}

float length(Vec3 v) { return std::sqrt(dot(v, v)); }

bool corner_clear(Vec3 k, Vec3 b, Vec3 x, Vec3 y) {
    const Vec3 r = sub(k, b);
    return std::fabs(dot(r, x)) + std::fabs(dot(r, y)) >= 0.6f;
}

// Free-standing: nobody carries it.
bool free_standing(const ai::Turret& t) { return t.gadget_mark == ai::GADGET_CASE && t.removed == 0; }

}  // namespace

float gun_case_squared_distance(Vec3 p, const world::Triangle& t) {
    const Vec3 q = sub(world::closest_point_on_triangle(p, t).point, p);
    return dot(q, q);
}

std::optional<ai::Turret> gun_case_from_placement(std::int64_t placement_index,
                                                  std::span<const PlacementParam> params) {
    const std::uint32_t a = tag_value(params, 2);
    const std::uint32_t b = tag_value(params, 3);
    // Both script ids are required; without either one the placement yields no turret.
    if (a == 0 || b == 0) return std::nullopt;
    ai::Turret t;
    t.placement_index = placement_index;
    t.owner = static_cast<std::uint64_t>(placement_index);
    t.script_ids = {a, b};
    t.health = CASE_VALUE;
    // With mark 0 a placed case is never free-standing, so a later deployment does not remove it
    // and the remote control does not find it.
    t.gadget_mark = 0;
    t.base_x = 0.0f;
    t.base_z = 1.0f;
    t.mode = static_cast<std::int16_t>(tag_value(params, 0) & 0xFFFFu);
    t.channel_on = static_cast<std::uint16_t>(tag_value(params, 1));
    t.channel_off = static_cast<std::uint16_t>(tag_value(params, 4));
    t.param_c = static_cast<std::uint16_t>(tag_value(params, 5));
    t.ammo = t.mode != 0 ? std::int16_t{-1} : static_cast<std::int16_t>(CASE_RANGE);
    t.anim_done = 1;
    return t;
}

// The returned function holds d by reference, so d must outlive it.
std::function<void(std::uint64_t, std::span<const PlacementParam>, Vec3)> gun_case_constructor(ai::Drones& d) {
    return [&d](std::uint64_t index, std::span<const PlacementParam> params, Vec3 position) {
        std::optional<ai::Turret> t = gun_case_from_placement(static_cast<std::int64_t>(index), params);
        if (!t) return;
        t->pos = position;
        d.turrets.push_back(*t);
    };
}

std::optional<Vec3> gun_case_room_on(std::span<const world::Triangle> triangles, Vec3 start, Vec3 normal,
                                     float fraction, Vec3 facing) {
    const Vec3 n = scale(normal, 1.0f / std::max(length(normal), 1e-9f));
    // The sweep is 3 units long, so fraction times 3 is the drop to the floor. On a flat floor
    // 0.05 below start, b ends 0.5 above the floor, a 0.05 under it, and c halfway between.
    const Vec3 h = add(start, scale(Vec3{0.0f, -3.0f, 0.0f}, fraction));
    const Vec3 a = sub(start, scale(n, 0.1f));
    const Vec3 b = add(h, scale(n, 0.5f));
    const Vec3 c = scale(add(a, b), 0.5f);
    Vec3 lo = b, hi = b;
    std::size_t near = 0;
    for (const world::Triangle& t : triangles) {
        // Only the first ROOM_NEAR_LIMIT near triangles count, so the order of the input can
        // matter. Degenerate ones use up the limit too, as they are counted before their area is
        // looked at.
        if (near == ROOM_NEAR_LIMIT) break;
        if (!(gun_case_squared_distance(b, t) <= NEAR_SQ || gun_case_squared_distance(c, t) <= NEAR_SQ ||
              gun_case_squared_distance(a, t) <= NEAR_SQ))
            continue;
        ++near;
        const Vec3 un = cross(sub(t.b, t.a), sub(t.c, t.a));
        const float len = length(un);
        if (!(len >= 1e-9f)) continue;
        const Vec3 u = scale(un, 1.0f / len);
        // Distance from b to the triangle's plane, less the half unit b stands off the floor. The
        // floor itself gives about 0; a wall plane 0.3 away gives -0.2, below -0.13, and there is
        // no room.
        const float d = std::fabs(dot(u, sub(b, t.a))) - 0.5f;
        if (d < -0.13f) return std::nullopt;
        // Only surfaces nearly parallel to the floor (within about 16 degrees) and close to its
        // level widen the box of standing ground.
        if (d <= 0.2f && std::fabs(dot(u, n)) >= 0.96f) {
            for (const Vec3& k : {t.a, t.b, t.c}) world::widen_box(lo, hi, k);
        }
    }
    // Facing is laid into the surface; when it runs along the normal nothing is left to scale, and
    // +z takes its place.
    const Vec3 g = sub(facing, scale(n, dot(n, facing)));
    const float gl = length(g);
    const Vec3 x = gl < 1e-6f ? Vec3{0.0f, 0.0f, 1.0f} : scale(g, 1.0f / gl);
    const Vec3 y = cross(n, x);
    // If no triangle widened the box, both corners are still b, the sum is 0, and the test fails.
    if (!corner_clear(hi, b, x, y) || !corner_clear(lo, b, x, y)) return std::nullopt;
    return b;
}

std::optional<Vec3> gun_case_room_test(const world::World& world, Vec3 point, Vec3 facing) {
    const Vec3 s{point.x, point.y + 0.05f, point.z};
    const Vec3 e{point.x, point.y - 2.95f, point.z};
    // The downward sweep of the stand: the nearest front face below.
    const std::optional<world::SweepHit> hit = world.segment_sweep(s, e, false, false);
    if (!hit) return std::nullopt;
    const Vec3 n = scale(hit->normal, 1.0f / std::max(length(hit->normal), 1e-9f));
    const Vec3 h = add(s, scale(Vec3{0.0f, -3.0f, 0.0f}, hit->fraction));
    // a and b must be worked out as in gun_case_room_on. The box around them, widened by 0.6, then
    // covers whatever that function can count as near.
    const Vec3 a = sub(s, scale(n, 0.1f));
    const Vec3 b = add(h, scale(n, 0.5f));
    const Vec3 lo{std::min(a.x, b.x) - 0.6f, std::min(a.y, b.y) - 0.6f, std::min(a.z, b.z) - 0.6f};
    const Vec3 hi{std::max(a.x, b.x) + 0.6f, std::max(a.y, b.y) + 0.6f, std::max(a.z, b.z) + 0.6f};
    const std::vector<world::Triangle> triangles = world.triangles_in_box(lo, hi);
    return gun_case_room_on(triangles, s, hit->normal, hit->fraction, facing);
}

std::optional<std::size_t> deploy_gun_case(ai::Drones& d, const ai::TickRefs& refs, Vec3 position, Vec3 facing) {
    if (refs.world == nullptr) return std::nullopt;
    // The case goes one length of facing ahead of position, not onto it.
    const Vec3 q = add(position, facing);
    const std::optional<Vec3> s = gun_case_room_test(*refs.world, q, facing);
    if (!s) return std::nullopt;
    const ScriptTable& scripts = d.nis_scripts.scripts;
    // Checked before anything is added to d, so a refusal up to here leaves the level as it was.
    if (!scripts.contains(CASE_BODY_SCRIPT) || !scripts.contains(CASE_GUN_SCRIPT)) return std::nullopt;
    const float yaw = gw::atan2(facing.x, facing.z);
    const Mat4 r = rotation_from_angles_b({0.0f, yaw, 0.0f}, *s);

    // Stays at minus infinity when none of the spheres is known, which makes the reach 0. A
    // foremost edge at 0.5 gives 0.75.
    float forward = -std::numeric_limits<float>::infinity();
    if (refs.spheres != nullptr)
        for (const std::uint32_t id : FORWARD_SPHERES)
            if (const auto it = refs.spheres->find(id); it != refs.spheres->end())
                forward = std::max(forward, it->second.offset.z + it->second.radius);
    const float reach = std::isfinite(forward) ? 1.5f * forward : 0.0f;

    ai::LevelWorldAccess own(refs);
    ai::WorldAccess& world = ai::world_access_of(refs, own);
    // The top bit keeps these owners apart from placed cases, whose owner is their placement
    // index; the serial keeps deployed ones apart from each other.
    const std::uint64_t owner = d.gun_case_serial++ | (std::uint64_t{1} << 63);
    ai::Turret t;
    t.placement_index = -1;
    t.owner = owner;
    t.script_ids = {CASE_BODY_SCRIPT, CASE_GUN_SCRIPT};
    for (std::size_t k = 0; k < 2; ++k) {
        ScriptObject o;
        o.placement = owner;
        o.script_ids = {t.script_ids[k], 0};
        o.base_matrix = r;
        o.matrix = r;
        o.modes = {8, 0};
        o.rate = 1.0f;
        o.trigger_mask = 0x1;
        d.scripted_objects.push_back(std::move(o));
        // An index is kept, not a pointer, because the next push_back may move the objects.
        t.script_objects[k] = d.scripted_objects.size() - 1;
        // State 0 with a looping first slot: the script starts at once.
        d.scripted_objects.back().start_slot(scripts, d.script_scene, d.channels, world, d.frame, d.script_events);
    }
    fmt::print(stderr, "[guncase] deployed at ({:.2f}, {:.2f}, {:.2f}) yaw {:.3f} — deploy_gun_case\n", s->x, s->y,
               s->z, gw::atan2(r[2][0], r[2][2]));
    t.health = CASE_VALUE;
    t.gadget_mark = ai::GADGET_CASE;
    t.muzzle_dist = reach;
    t.pos = *s;
    t.base_x = r[2][0];
    t.base_z = r[2][2];
    t.mode = 0;
    t.channel_on = 2;
    t.ammo = static_cast<std::int16_t>(CASE_RANGE);
    d.turrets.push_back(t);
    const std::size_t index = d.turrets.size() - 1;
    // Stopping before index spares the new case. The older free-standing ones go, each with a
    // blast, so one at most remains.
    for (std::size_t i = 0; i < index; ++i) {
        ai::Turret& other = d.turrets[i];
        if (!free_standing(other)) continue;
        other.removed = 1;
        d.impact_effects.push_back({-2, other.pos, 5.0f, 50.0f, CASE_BLAST_EFFECT, 5.0f, 0, 0});
    }
    ScriptEvents::run(d, refs);
    return index;
}

bool fold_gun_cases(ai::Drones& d, const ai::TickRefs& refs, Vec3 p) {
    Vec3 o;
    // Without the sphere the reach is 1.5 units, squared; with it, the sphere's radius plus 1
    // around its offset centre.
    float r2 = 2.25f;
    if (refs.spheres != nullptr)
        if (const auto it = refs.spheres->find(CASE_REACH_SPHERE); it != refs.spheres->end()) {
            o = it->second.offset;
            r2 = (it->second.radius + 1.0f) * (it->second.radius + 1.0f);
        }
    bool any = false;
    for (ai::Turret& t : d.turrets) {
        if (t.removed != 0) continue;
        const float dx = t.pos.x + o.x - p.x, dy = t.pos.y + o.y - p.y, dz = t.pos.z + o.z - p.z;
        if (!((dx * dx + dy * dy) + dz * dz <= r2)) continue;
        // A fold sets state 2, which is skipped here, so calling again while the point stays near
        // does not restart it.
        if (t.state <= 3 || t.state == 6 || t.mode != 0) continue;
        const std::int16_t old = t.state;
        t.timer = 0.0f;
        t.fire_timer = 0.0f;
        t.state = 2;
        fmt::print(stderr, "[guncase] fold_gun_cases: state {} → {} (the fold)\n", old, t.state);
        any = true;
    }
    return any;
}

// Gives 2 when no case stands free, 0 when one does but is not in state 4, and 1 when control is
// taken. Taking it sets state 7, so a second call gives 0. The stick values are cleared so that no
// earlier input carries over.
std::uint32_t take_gun_case_control(ai::Drones& d) {
    const auto it = std::find_if(d.turrets.begin(), d.turrets.end(), free_standing);
    if (it == d.turrets.end()) return 2;
    if (it->state != 4) return 0;
    it->state = 7;
    it->controlled = 1;
    it->stick_pitch = 0.0f;
    it->stick_yaw = 0.0f;
    fmt::print(stderr, "[guncase] remote control taken — take_gun_case_control (cam mode 0xf, pane 18)\n");
    return 1;
}

}  // namespace gw::script

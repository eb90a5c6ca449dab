/*
 * Turns each recorded pane crossing into an impact record, a sound and surface effects. The drain
 * hands over one crossing at a time; the breakable's triangles are placed by its transform and
 * tested against the bullet's segment, and the nearest face supplies point, normal and material.
 * When no triangle is struck, the box hit recorded in flight stands in for the mesh.
 */
#include "game/shots/glass_hits.hpp"

#include <cmath>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/shots/bullets.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/shots/shot_state.hpp"
#include "game/objects/impacts.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

using world::add;
using world::cross;
using world::dot;
using world::scale;
using world::sub;
using world::Triangle;

namespace {

// Points are row vectors: rows 0 to 2 turn and scale, row 3 moves, and the fourth column is not
// read.
Vec3 place(const Mat4& m, const Vec3& p) {
    return {((p.x * m[0][0] + p.y * m[1][0]) + p.z * m[2][0]) + m[3][0],
            ((p.x * m[0][1] + p.y * m[1][1]) + p.z * m[2][1]) + m[3][1],
            ((p.x * m[0][2] + p.y * m[1][2]) + p.z * m[2][2]) + m[3][2]};
}

}  // namespace

MeshHit mesh_ray_hit(std::span<const Triangle> triangles, std::span<const std::uint8_t> materials, const Mat4& matrix,
                     const Vec3& from, const Vec3& to) {
    MeshHit best;
    const Vec3 d = sub(to, from);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Triangle t{place(matrix, triangles[i].a), place(matrix, triangles[i].b), place(matrix, triangles[i].c)};
        const std::optional<float> hit = segment_triangle(from, d, t);
        if (!hit || (best.hit && !(*hit < best.t))) continue;
        // The normal comes from the placed corners, so it already includes the matrix's turn and
        // scale; dividing by its length makes it a unit vector.
        const Vec3 n = cross(sub(t.b, t.a), sub(t.c, t.a));
        const float l = std::sqrt(dot(n, n));
        if (!(l > 0.0f)) continue;  // a degenerate face decides nothing
        best.hit = true;
        best.t = *hit;
        best.normal = {n.x / l, n.y / l, n.z / l};
        best.material = i < materials.size() ? materials[i] : 16;
    }
    return best;
}

void glass_hit_effects(ShotState& d, const TickRefs& refs, const GlassHit& hit) {
    // The crossing holds indices, not references, so one that no longer fits its list is dropped
    // before either list is read.
    if (hit.bullet >= d.player_bullets.size() || hit.breakable >= d.breakables.items.size()) return;
    const PlayerBullet& bullet = d.player_bullets[hit.bullet];
    const objects::Breakable& br = d.breakables.items[hit.breakable];
    std::span<const Triangle> triangles;
    std::optional<std::span<const std::uint8_t>> materials;
    if (refs.world) {
        if (const auto found = refs.world->model_triangles.find(br.object_id);
            found != refs.world->model_triangles.end())
            triangles = found->second;
        materials = refs.world->materials_of(br.object_id);
    }
    const MeshHit mesh =
        mesh_ray_hit(triangles, materials.value_or(std::span<const std::uint8_t>{}), br.transform, hit.start, hit.end);
    float t = 0.0f;
    Vec3 normal;
    std::uint8_t material = 16;
    if (mesh.hit) {
        t = mesh.t;
        normal = mesh.normal;
        material = mesh.material;
    } else if (hit.t > 0.0f) {
        // A box entry at exactly 0 leaves no mark at all. Otherwise the normal points back along
        // the flight, and the material is the model's first glass one, or its first entry if none
        // is glass.
        t = hit.t;
        normal = {-bullet.dir.x, -bullet.dir.y, -bullet.dir.z};
        if (materials && !materials->empty()) {
            material = (*materials)[0];
            for (const std::uint8_t m : *materials)
                if (is_glass_material(m)) {
                    material = m;
                    break;
                }
        }
    } else {
        return;
    }
    // The t is a fraction of the segment: 0.25 on a segment 8 long lies 2 from its start.
    const Vec3 p = add(hit.start, scale(sub(hit.end, hit.start), t));
    d.bullet_impacts.push_back({IMPACT_BREAKABLE, 0, p, 0});
    const std::uint32_t flags = refs.weapons ? refs.weapons->word_70(bullet.weapon) & 0xFFFFFF : 0;
    if ((flags & 2) != 0 && refs.surfaces) {
        // Only the low six bits index the surface table, so material 80 reads entry 16. An entry
        // of 0xFFFF plays nothing.
        const std::uint16_t sound = (*refs.surfaces)[material & 0x3F].impact_sound;
        if (sound != 0xFFFF) d.sound_events.play_at(sound, p);
    }
    const std::span<const EffectInfo> info =
        refs.effect_info ? std::span<const EffectInfo>(*refs.effect_info) : std::span<const EffectInfo>{};
    const objects::BurstSink burst = [&d](std::uint32_t id, const Vec3& point, const Vec3& n) {
        d.world_fx.burst_at(id, point, n);
    };
    const objects::ImpactRefs impact{d.effects, d.rng, info, d.particles, burst};
    objects::ImpactShot shot;
    shot.point = p;
    shot.normal = normal;
    shot.material = material;
    shot.direction = bullet.dir;
    shot.flags = flags;
    // The shift binds before the or, so breakable 5 gets the key 2^42 + 5.
    shot.attachment = objects::ParentAttachment{hit.breakable | std::uint64_t{1} << 42, br.transform};
    objects::bullet_impact(impact, shot);
}

void glass_hit_drain(ShotState& d, const TickArgs& a) {
    // The list is emptied before the loop starts, so a crossing added meanwhile would wait for the
    // next drain.
    for (const GlassHit& hit : std::exchange(d.glass_hits, {})) glass_hit_effects(d, a.refs, hit);
}

}  // namespace gw::ai

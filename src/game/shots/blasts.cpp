/*
 * Works out how much of an explosion each target receives and applies it to the level. Guards,
 * breakables and props are first reduced to spheres, query_radius_lists turns those into lists of
 * hits without touching the state, and drones_blast_pass then walks the lists in a fixed order.
 * The sphere indices point into the target's own list, so those lists must not be reordered
 * between the query and the steps that use it. d.rng is handed to breakables, player damage and
 * guard messages in turn, so moving a step can change the random results of the later ones.
 */
#include "game/shots/blasts.hpp"

#include <algorithm>
#include <cmath>

#include "formats/exe/weapon.hpp"
#include "game/shots/blast_pass.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/ai/states/states.hpp"
#include "game/shots/shot_state.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr std::uint8_t FLOATING_SET_OFF = 3;
constexpr std::uint16_t PROP_NO_BLAST = 0x20;
constexpr float PROP_SET_OFF_MIN = 1.0f;
constexpr std::uint32_t ITEM_HIT_STATE = 4, ITEM_BLOWN_STATE = 5;
constexpr std::uint16_t FLASH_LIFE_EFFECT = 165, FLASH_LIFE_PLAIN = 15;

// A target outside the radius has a negative value and fails here, so no separate range test is
// needed.
bool reaches(float v) { return v >= BLAST_MIN; }

using world::sub;
Vec3 box_centre(Vec3 lo, Vec3 hi) { return {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f}; }
// Half the diagonal gives the sphere that encloses the whole box: a 2 x 2 x 1 box has diagonal 3
// and radius 1.5. A blast can therefore reach a target slightly before it reaches the box faces.
float half_diagonal(Vec3 lo, Vec3 hi) { return blast_distance(lo, hi) * 0.5f; }

// The value a sphere receives.
float sphere_value(const BlastSphere& s, Vec3 centre, float radius, float strength) {
    return blast_falloff(blast_distance(s.centre, centre) - s.radius, radius, strength);
}

}  // namespace

// A negative distance means the blast centre lies inside the target's sphere, and the clamp then
// gives full strength rather than more. With radius 4 and strength 8, distance 3 gives 2 and
// distance 5 gives -2. The radius must not be zero; the callers here test live_blast first.
float blast_falloff(float d, float radius, float strength) { return (1.0f - std::max(d, 0.0f) / radius) * strength; }

float blast_distance(Vec3 a, Vec3 b) {
    const Vec3 d = sub(a, b);
    return std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
}

std::vector<BlastSphere> blast_guard_spheres(const ShotState& d) {
    std::vector<BlastSphere> out;
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        const Drone& g = d.guards[i];
        // The index is the position in d.guards, not in the filtered result, so leaving out
        // sleeping or dead guards does not shift it.
        if (g.awake == 1 && g.dead != 1) out.push_back({i, g.pos, g.body_radius});
    }
    return out;
}

std::vector<BlastSphere> blast_breakable_spheres(const ShotState& d) {
    std::vector<BlastSphere> out;
    const auto& items = d.breakables.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const objects::Breakable& b = items[i];
        if (b.broken == 0) out.push_back({i, box_centre(b.box_min, b.box_max), half_diagonal(b.box_min, b.box_max)});
    }
    return out;
}

std::vector<BlastSphere> blast_prop_spheres(const ShotState& d) {
    std::vector<BlastSphere> out;
    const auto& props = d.props.props;
    for (std::size_t i = 0; i < props.size(); ++i) {
        const objects::Prop& p = props[i];
        // The immunity mask travels as the sphere's flags, where the query tests it against
        // PROP_NO_BLAST.
        if (p.done == 0)
            out.push_back({i, box_centre(p.box.min, p.box.max), half_diagonal(p.box.min, p.box.max), 0, p.immune_mask});
    }
    return out;
}

RadiusLists query_radius_lists(Vec3 centre, float radius, float strength, std::span<const BlastSphere> guards,
                               std::span<const BlastSphere> breakables, std::span<const BlastSphere> props,
                               std::span<const std::vector<BlastSphere>> copters, Vec3 player) {
    RadiusLists out;
    // A dead blast returns empty lists, which also keeps a zero radius out of the division in
    // blast_falloff.
    if (!live_blast(radius, strength)) return out;
    for (const BlastSphere& s : guards)
        if (const float v = sphere_value(s, centre, radius, strength); reaches(v)) out.guards.push_back({s.index, v});
    if (const float v = blast_falloff(blast_distance(player, centre) - BLAST_PLAYER_RADIUS, radius, strength);
        reaches(v))
        out.player = v;
    for (const BlastSphere& s : breakables)
        if (const float v = sphere_value(s, centre, radius, strength); reaches(v))
            out.breakables.push_back({s.index, v});
    for (const BlastSphere& s : props) {
        if (s.skip != 0) continue;
        const float v = sphere_value(s, centre, radius, strength);
        // Props need a value of at least 1, far more than the other targets. With radius 5 and
        // strength 10, a surface 4.6 away receives 0.8: a breakable there loses that much health,
        // but a prop is not triggered. Just the index is kept, since a prop is triggered and not
        // worn down.
        if (reaches(v) && (s.flags & PROP_NO_BLAST) == 0 && v >= PROP_SET_OFF_MIN) out.props.push_back(s.index);
    }
    for (std::size_t h = 0; h < copters.size(); ++h) {
        // A helicopter is made of several spheres and its damage is their sum, so two spheres
        // receiving 3 and 1.5 give one hit of 4.5. Spheres out of reach are left out, because
        // their negative values would lower the sum.
        float sum = 0.0f;
        for (const BlastSphere& s : copters[h])
            if (const float v = sphere_value(s, centre, radius, strength); reaches(v)) sum += v;
        if (sum > 0.0f) out.copters.push_back({h, sum});
    }
    return out;
}

void drones_blast_pass(ShotState& d, const TickRefs& refs, Vec3 c, float radius, float strength, std::int64_t source,
                       std::uint16_t weapon, Vec3 listener, std::uint32_t frame, std::uint32_t effect, float scale,
                       std::uint16_t extra) {
    // Guards the steps that compute values directly instead of reading the query's lists. A dead
    // blast damages nothing, yet it still leaves its effect, its record and its flash further
    // down.
    const bool live = live_blast(radius, strength);
    auto value_at = [&](Vec3 at, float own_radius) {
        return blast_falloff(blast_distance(at, c) - own_radius, radius, strength);
    };

    // 1-3: the spheres and the falloff query.
    const std::vector<BlastSphere> guard_spheres = blast_guard_spheres(d);
    // This hit is just recorded, using the separate player sphere. The health loss comes in step 8
    // from the query's player value, which uses d.player_position and BLAST_PLAYER_RADIUS.
    if (d.player_sphere.set == 1 && live) {
        const float v = value_at(d.player_sphere.centre, d.player_sphere.radius);
        if (reaches(v) && v > 0.0f) d.player_hits.push_back({v, source});
    }
    const std::vector<BlastSphere> prop_spheres = blast_prop_spheres(d);
    const std::vector<BlastSphere> breakable_spheres = blast_breakable_spheres(d);
    const RadiusLists lists = query_radius_lists(c, radius, strength, guard_spheres, breakable_spheres, prop_spheres,
                                                 d.copter_spheres, d.player_position);

    // 4: floating explosives go off on a later tick.
    if (live)
        for (FloatingExplosive& f : d.floating_explosives)
            if (f.set_off == 0 && f.spent == 0 && reaches(value_at(f.centre, f.radius))) f.set_off = FLOATING_SET_OFF;

    // 5-6: charges lying in the level, then props, explode through new records.
    set_off_charges(d, refs.weapons, c, radius, strength);
    set_off_props(d, refs, lists.props, source, frame);

    // 7: breakables.
    for (const RadiusHit& h : lists.breakables) {
        objects::Breakable& b = d.breakables.items[h.index];
        b.health = b.health - h.value;
        if (!(b.health < 0.0f)) continue;
        const std::optional<objects::BreakHit> hit = d.breakables.hit(h.index, c, c, d.rng, std::nullopt);
        if (!hit) continue;
        d.break_sounds.push_back({hit->placement, hit->kind, hit->sound});
        play_noise(d.sound_events, refs.sounds, d.noises, hit->sound, hit->centre);
    }

    // 8: the player, through the player value.
    if (lists.player && (d.player_blast_immune & 1) == 0) {
        // Saved before damage() changes it, so that the log holds the health really lost.
        const float before = d.player_health.health;
        d.player_health.hit_timer = BLAST_DAMAGE_KIND;
        if (d.player_health.damage(d.rng, *lists.player, d.difficulty, refs.level_id, 1.0f))
            d.sound_events.play_at(BLAST_HURT_SOUND, listener);
        d.hud_flash = 1.0f;
        d.player_damage_log.push_back({source, frame, before - d.player_health.health});
    }

    // 9: helicopters.
    for (const RadiusHit& h : lists.copters) {
        // The hits are indexed by d.copter_spheres, a separate list from d.copters, so the index
        // has to be checked.
        if (h.index >= d.copters.size()) continue;
        d.copters[h.index].damage += h.value;
        d.copters[h.index].recent_damage += h.value;
    }

    // 10: rigid bodies are pushed, then every body settles.
    if (live) {
        for (world::RigidBody& body : d.rigid_bodies.bodies) {
            const Vec3 dv = sub(body.position, c);
            const float l = blast_distance(body.position, c);
            const float v = blast_falloff(l - body.radius, radius, strength);
            if (!reaches(v)) continue;
            // A body centred exactly on the blast has no direction away from it, so it is pushed
            // straight up, which also avoids dividing by zero. The sideways part is then zero as
            // well.
            const Vec3 n = l == 0.0f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{dv.x / l, dv.y / l, dv.z / l};
            Vec3 t{-n.z, 0.0f, n.x};  // n x (0, 1, 0)
            const float tl = std::sqrt(t.x * t.x + t.z * t.z);
            t = tl == 0.0f ? Vec3{} : Vec3{t.x / tl * (0.5f * body.radius), 0.0f, t.z / tl * (0.5f * body.radius)};
            // The contact point lies one body radius along n plus half a radius sideways along t.
            // For a blast at the origin and a body of radius 1 at (4, 0, 0), n is (1, 0, 0), t is
            // (0, 0, 0.5) and the point is (5, 0, 0.5).
            const Vec3 point{body.position.x + body.radius * n.x + t.x, body.position.y + body.radius * n.y + t.y,
                             body.position.z + body.radius * n.z + t.z};
            body.contacts.push_back({v, {-n.x, -n.y, -n.z}, n, point, c, BLAST_CONTACT_KIND});
        }
        // Runs after the loop above so that the contacts of this blast are in place before any
        // body is resolved. It covers bodies out of reach too, and the collected events are not
        // read.
        if (refs.world) {
            std::vector<world::CollideEvent> events;
            for (std::size_t i = 0; i < d.rigid_bodies.bodies.size(); ++i)
                d.rigid_bodies.collide(*refs.world, i, events);
        }
    }

    // 11: guards.
    for (const RadiusHit& h : lists.guards) {
        if (h.index >= d.guards.size()) continue;
        Drone& g = d.guards[h.index];
        g.blast_damage = h.value;
        g.blast_unowned = source == BLAST_NO_SOURCE ? 1 : 0;
        g.blast_set = 1;
        g.blast_centre = c;
        dispatch_message(g, refs, d.rng, frame, DroneMsg::AreaDamage);
    }

    // 12: items.
    if (live)
        for (LevelItem& item : d.items) {
            if (item.skip != 0) continue;
            // Items count as points, with no radius of their own.
            const float v = value_at(item.position, 0.0f);
            if (!reaches(v)) continue;
            item.health = item.health - v;
            // The change of state depends on being reached, not on the health left: an item in
            // state 4 moves to 5, keeps 4 in state_b and restarts its timer.
            if (item.state == ITEM_HIT_STATE) {
                item.state = ITEM_BLOWN_STATE;
                item.state_b = ITEM_HIT_STATE;
                item.timer = 0;
            }
        }

    // 13: the effect, facing the listener.
    Mat4 f = basis_from_forward(sub(listener, c), {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    f[3] = {c.x, c.y, c.z, 1.0f};
    {
        objects::CharacterInstance fx;
        fx.model_id = effect;
        fx.transform = f;
        // Scales the three axis rows alone, so the effect stays at the blast centre. The unscaled
        // f is still needed below for the flash.
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t k = 0; k < 3; ++k) fx.transform[r][k] = fx.transform[r][k] * scale;
        // Equal transforms mean the new actor starts without any movement between the two.
        fx.previous_transform = fx.transform;
        d.nis_scripts.actors.push_back(std::move(fx));
    }

    // 14-15.
    if (radius >= BLAST_SHAKE_MIN) d.blast_shake = std::max(d.blast_shake, radius);
    d.blast_records.push_back({source, c, radius, strength, weapon});

    // 16: the flash.
    const Vec3 fw{f[2][0], f[2][1], f[2][2]};
    Vec3 t1;
    // Builds a vector perpendicular to fw from z and the larger of x and y, so the length divided
    // by stays well away from zero for a unit fw. In this branch it is zero just for a zero fw,
    // and t1 then keeps its default; in the other, x is larger than y in size and so cannot be
    // zero.
    if (std::fabs(fw.y) >= std::fabs(fw.x)) {
        const float l = std::sqrt(fw.y * fw.y + fw.z * fw.z);
        if (l != 0.0f) t1 = {0.0f, -fw.z / l, fw.y / l};
    } else {
        const float l = std::sqrt(fw.x * fw.x + fw.z * fw.z);
        t1 = {fw.z / l, 0.0f, -fw.x / l};
    }
    // t2 is fw x t1, so t1 + t2 lies in the plane across the view direction. For fw (0, 0, 1), t1
    // is (0, -1, 0), t2 is (1, 0, 0) and the tangent is (1, -1, 0).
    const Vec3 t2{fw.y * t1.z - fw.z * t1.y, fw.z * t1.x - fw.x * t1.z, fw.x * t1.y - fw.y * t1.x};
    BlastFlash flash;
    flash.source = source;
    flash.centre = c;
    flash.radius = radius;
    flash.strength = strength;
    flash.effect = effect;
    flash.up = f[1];
    flash.tangent = {t1.x + t2.x, t1.y + t2.y, t1.z + t2.z};
    flash.life = effect != 0 ? FLASH_LIFE_EFFECT : FLASH_LIFE_PLAIN;
    flash.extra = extra;
    flash.weapon = weapon;
    flash.has_effect = effect != 0 ? 1 : 0;
    flash.live = 1;
    d.blast_flashes.push_back(flash);
}

}  // namespace gw::ai

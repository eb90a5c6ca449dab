/*
 * Runs a tick of thrown and placed weapons on the shared ShotState. thrown_object_pass notes which
 * guards are next to a homing weapon, steers and steps the weapons, turns the returned events into
 * sounds, flashes, smoke and queued blasts, then applies the stuns, caps the placed weapons and
 * checks the trip beams. Weapons that are done are only marked with state 2 there; thrown_compact
 * erases them later, so list indices stay valid through the pass. flee_live_grenades reads the
 * same list to give guards a flee request. The pass calls through a.refs.match, so that must be
 * set.
 */
#include "game/shots/thrown_pass.hpp"

#include <algorithm>
#include <cmath>

#include "formats/exe/weapon.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/state_steps.hpp"
#include "game/objects/particles.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

using world::length;

namespace {

constexpr std::uint8_t THROWN_FINISHED = 2;
constexpr std::uint32_t FLEE_LINE_FLAGS = 2599;
constexpr std::uint8_t FLEE_CODE = 135;

bool live(const objects::Drone& g) { return g.in_play == 1 && g.dead == 0 && g.awake == 1; }
// Stricter than live in some ways and looser in others: it wants a drawn guard with health left,
// but does not look at in_play, dead or awake.
bool homing_target_ok(const objects::Drone& g) { return g.drawn == 1 && g.health > 0.0f && g.state != 1; }

constexpr std::uint16_t W_HOMING = 69, W_TRIP_MINE = 58, W_CHARGE = 55, W_SMOKE_LONG = 105;
constexpr std::size_t MAX_CHARGES = 5;
constexpr float BEAM_LENGTH = 200.0f;

// A null table counts as not containing the weapon, so callers need one test before reading a row.
bool in_table(const WeaponTable* t, std::uint16_t w) { return t && w < t->weapons.size(); }

// The weapon's blast pair (f32 at bytes 8 and 12).
std::pair<float, float> blast_pair(const WeaponTable* t, std::uint16_t w) {
    if (!in_table(t, w)) return {0.0f, 0.0f};
    return {t->real_08(w), t->real_0c(w)};
}

// Without a world nothing is hit. fraction may be null and is written only on a hit, so a caller
// that reads it must preset it.
bool ray_hits(const world::World* w, const Vec3& from, const Vec3& to, float* fraction) {
    if (!w) return false;
    const world::RayCast r = w->cast_ray(from, to, true, false, false);
    if (!r.nearest) return false;
    if (fraction) *fraction = *r.nearest;
    return true;
}

// Bundles the state and the tick's arguments for the helpers. It holds references, so it must not
// outlive the call that made it.
struct ThrownPass {
    ShotState& d;
    const TickArgs& a;

    void play(std::uint32_t sound, const Vec3& at) {
        if (a.refs.sounds) d.sound_events.play_at(sound, at);
    }
    void steer(ThrownWeapon& o);
    void trails(ThrownWeapon& o);
    void event(ThrownWeapon& o, const ThrownEvent& ev);
    void flash(const ThrownWeapon& o, const ThrownEvent& ev);
    void beams();
};

void ThrownPass::steer(ThrownWeapon& o) {
    const float speed = length(o.velocity);
    // The direction is the velocity divided by its speed, so a weapon that is almost still is left
    // alone.
    if (!(speed > 1e-6f)) return;
    // A target is kept as long as it stays eligible, even if it leaves the search cone or goes
    // behind a wall; those tests apply only when picking a new one.
    const bool kept = o.has_target == 1 && o.target < d.guards.size() && homing_target_ok(d.guards[o.target]);
    if (!kept) {
        const Vec3 v{o.velocity.x / speed, o.velocity.y / speed, o.velocity.z / speed};
        std::optional<std::pair<std::uint64_t, float>> best;
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            const objects::Drone& g = d.guards[i];
            if (!homing_target_ok(g)) continue;
            const Vec3 off = world::sub(g.pos, o.position);
            const float dist = length(off);
            // Distance 0 has no direction to normalise, so such a guard is passed over.
            if (dist == 0.0f || dist > 1000.0f) continue;
            // A cosine above 0.66 means within about 49 degrees of the flight direction.
            if (!(world::dot(Vec3{off.x / dist, off.y / dist, off.z / dist}, v) > 0.66f)) continue;
            if (ray_hits(a.refs.world, o.position, g.pos, nullptr)) continue;
            // The nearest guard wins, and on equal distance the earlier one in the list.
            if (!best || dist < best->second) best = std::pair{static_cast<std::uint64_t>(i), dist};
        }
        o.has_target = best ? 1 : 0;
        if (best) o.target = best->first;
    }
    if (o.has_target != 1) return;
    const Vec3 off = world::sub(d.guards[o.target].pos, o.position);
    const float dist = length(off);
    if (dist == 0.0f) return;
    const Vec3 u{off.x / dist, off.y / dist, off.z / dist};
    Vec3 v{o.velocity.x / speed, o.velocity.y / speed, o.velocity.z / speed};
    // At most 0.01 per component and tick: the charge curves, it never snaps.
    const auto turn = [](float to, float from) { return std::clamp((to - from) * 0.0333f, -0.01f, 0.01f); };
    // A component that is off by 0.15 moves by about 0.005; one that is off by 1 would move by
    // 0.0333 and is held to 0.01.
    v = {v.x + turn(u.x, v.x), v.y + turn(u.y, v.y), v.z + turn(u.z, v.z)};
    const float l = length(v);
    // Rescaled to the old speed, because adding the turn changes the vector's length and would
    // otherwise speed up or slow down the weapon.
    if (l > 0.0f) o.velocity = {v.x / l * speed, v.y / l * speed, v.z / l * speed};
}

void ThrownPass::trails(ThrownWeapon& o) {
    const WeaponTable* t = a.refs.weapons;
    if (!in_table(t, o.weapon)) return;
    const auto b = static_cast<std::uint8_t>(t->behaviour_word(o.weapon));  // its low byte, at 0x6C
    const std::uint32_t frame = d.frame_counter;
    if ((b & 2) != 0) {
        const std::uint32_t p = o.trail_phase + frame;
        // trail_phase shifts the ticks on which a weapon smokes, so weapons with different phases
        // do not all puff on the same frame. The interval is 4 ticks before the first bounce and
        // 15 after it.
        if (o.bounces != 0 ? p % 15 == 0 : p % 4 == 0) {
            const objects::FlowSample body = d.rigid_bodies.volume_at(o.position);
            // Once it has landed it smokes on the ground; in the air its
            // trail is the match code's.
            if (o.bounces != 0)
                objects::spawn_dust_cloud(d.particles, d.rng, o.position, body);
            else
                a.refs.match->trail_particle_b(d.particles, d.rng, o.position, body);
        }
    }
    if ((b & 0x20) != 0 && frame % 3 == 0)
        objects::spawn_drift_puff(d.particles, d.rng, o.position, d.rigid_bodies.volume_at(o.position));
}

void ThrownPass::flash(const ThrownWeapon& o, const ThrownEvent& ev) {
    const Vec3 eye = a.view.eye;
    // Without a world the line of sight counts as clear.
    const bool los = !a.refs.world || a.refs.world->segment_clear(eye, ev.position, 14, {}, false);
    const float dist = length(world::sub(ev.position, eye));
    // Full strength up to 5 units, falling in a straight line to 0 at 90; at 47.5 units it is 0.5.
    float f = std::clamp((dist - 5.0f) * -0.011764706f + 1.0f, 0.0f, 1.0f);
    const Vec3 player = a.view.body_pos;
    const float heading = console_atan2(a.view.look.x, a.view.look.z);
    // A flash exactly above or below the player has no bearing, so it keeps its distance strength
    // whatever way the player looks.
    if (f > 0.0f && (ev.position.x != player.x || ev.position.z != player.z)) {
        const float bearing = console_atan2(ev.position.x - player.x, ev.position.z - player.z);
        // Angles are in radians. Up to 30 degrees off the view the factor is 1 or more and is
        // capped at 1; it reaches 0 at about 100 degrees. At 90 degrees it is 1 - 1.0472 * 0.8185,
        // about 0.14.
        const float g = 1.0f - (std::fabs(wrapped_angle_delta(bearing, heading)) - 0.5235988f) * 0.81851107f;
        f = g < 0.0f ? 0.0f : f * std::min(g, 1.0f);
    }
    if (!los) f = f * 0.5f;
    d.flash_record = {ev.position, eye, player.x, player.z, heading, f, static_cast<std::uint8_t>(los ? 1 : 0)};
    d.flash_timers = {f * 600.0f, f * 600.0f};
    d.flash_level = f;
    play(22, ev.position);
    d.dynamic_lights.add(10.0f, 5.0f, ev.position, 0xFFFFFF, 0, 10, 1, 0, d.rng);
    objects::ParticleSpec spec;
    spec.sprite = 0x200001F;
    spec.position = ev.position;
    spec.start_size = 0.5f;
    spec.end_size = 1.68f;
    spec.kind = 11;
    spec.start_colour = 0x7FFFFFFF;
    spec.end_colour = 0x80808000;
    spec.life = 127.0f;
    objects::spawn_particle(d.particles, d.rng, spec, d.rigid_bodies.volume_at(ev.position));
    // Takes the larger value, so a flash never weakens a stronger shake already set.
    d.blast_shake = std::max(d.blast_shake, 2.0f);
    // Guards are told of the flash only when the owner is -1. They must be within 20 units (400
    // squared) and have a clear line from 0.6 above their position.
    if (o.owner != -1) return;
    for (objects::Drone& g : d.guards) {
        if (g.in_play != 1 || g.dead != 0) continue;
        const Vec3 p = world::add(g.pos, Vec3{0.0f, 0.6f, 0.0f});
        const Vec3 off = world::sub(p, ev.position);
        if (!(world::dot(off, off) <= 400.0f)) continue;
        if (a.refs.world && !a.refs.world->segment_clear(p, ev.position, FLEE_LINE_FLAGS, {}, false)) continue;
        dispatch_message(g, a.refs, d.rng, d.frame_counter, DroneMsg::EventSeen);
    }
}

void ThrownPass::event(ThrownWeapon& o, const ThrownEvent& ev) {
    const WeaponTable* t = a.refs.weapons;
    const std::uint32_t flags = t ? t->word_70(o.weapon) : 0;
    switch (ev.kind) {
        case 0: {
            // Weapons with this bit go off on contact: the blast is queued in impact_effects and
            // the weapon finishes without a bounce sound.
            if ((flags & 4) != 0) {
                const auto [r, s] = blast_pair(t, o.weapon);
                d.impact_effects.push_back({o.owner, ev.position, r, s, EFFECT_EXPLOSION, r, o.weapon, ev.material});
                o.state = THROWN_FINISHED;
                break;
            }
            // b is 0 at a bounce count of 1, the only one at which the two flagged kinds sound.
            // Others sound at odd counts from 1 to 15, and are silent from then on.
            const int b = int{o.bounces} - 1;
            if ((flags & 0x2000) != 0) {
                if (b == 0) play(21, ev.position);
            } else if ((flags & 0x20000) != 0) {
                if (b == 0) play(19, ev.position);
            } else if (b >= 0 && b % 2 == 0 && b < 15) {
                play(1308, ev.position);
            }
            break;
        }
        case 1:
            if (o.weapon == W_TRIP_MINE)
                play(1094, ev.position);
            else if (o.weapon != W_CHARGE)
                play(1191, ev.position);
            break;
        case 2:
            if (!in_table(t, o.weapon) || (flags & 0x200) == 0) break;
            if ((flags & 0x2000) != 0) {
                flash(o, ev);
            } else if ((flags & 0x20000) != 0) {
                if (o.smoking != 0) break;  // a smoke grenade starts once
                o.smoking = 1;
                // State 1 still counts as live, so the weapon stays in the list and keeps being
                // stepped while it smokes. The same number of ticks goes to its life and to the
                // scorch mark.
                o.state = 1;
                const std::int16_t add = o.weapon == W_SMOKE_LONG ? 3600 : 1200;
                o.life += add;
                play(20, ev.position);
                // add is reused here so that the mark and the added life agree.
                d.scorch_marks.push_back({ev.position, add});
            } else if (o.weapon != W_HOMING) {
                d.impact_effects.push_back(
                    {o.owner, ev.position, ev.radius, ev.strength, EFFECT_EXPLOSION, ev.radius, o.weapon, 0});
            }
            break;
        case 3: play(636, ev.position); break;
        case 4:
            play(1095, ev.position);
            d.noises.push_back({1095, ev.position, 96.0f, -1.0f, 0.0f});
            break;
        default: break;
    }
}

void ThrownPass::beams() {
    const WeaponTable* t = a.refs.weapons;
    // Row 58 exists only when the table has at least 59 rows; otherwise the fixed pair 8 and 100
    // is used.
    const auto [r, s] = t && t->weapons.size() >= 59 ? blast_pair(t, W_TRIP_MINE) : std::pair{8.0f, 100.0f};
    for (ThrownWeapon& o : d.thrown_weapons) {
        if (o.weapon != W_TRIP_MINE || o.deployed == 0 || o.state > 1 || !o.attachment || o.attachment->armed != 1)
            continue;
        Vec3 end = world::add(o.position, world::scale(o.attachment->beam, BEAM_LENGTH));
        float fraction = 1.0f;
        // A wall cuts the beam short. With a fraction of 0.25 the 200-unit beam ends a quarter of
        // the way along, and guards beyond the wall cannot trip it.
        if (ray_hits(a.refs.world, o.position, end, &fraction))
            end = world::add(o.position, world::scale(world::sub(end, o.position), std::min(fraction, 1.0f)));
        const auto near_beam = [&](const Vec3& p) {
            // Finds the point of the beam nearest to p by projecting p onto it and clamping to its
            // ends, then asks whether p is less than 1 unit away. A beam of almost no length keeps
            // its origin as that point, which avoids dividing by a len2 near 0.
            const Vec3 seg = world::sub(end, o.position);
            const float len2 = world::dot(seg, seg);
            Vec3 c = o.position;
            if (length(seg) >= 1e-9f)
                c = world::add(
                    o.position,
                    world::scale(seg, std::clamp(world::dot(world::sub(p, o.position), seg) / len2, 0.0f, 1.0f)));
            const Vec3 off = world::sub(p, c);
            return world::dot(off, off) < 1.0f;
        };
        bool tripped = near_beam(a.view.body_pos);
        for (const objects::Drone& g : d.guards)
            if (!tripped && live(g) && g.health > 0.0f) tripped = near_beam(g.pos);
        if (tripped) {
            d.impact_effects.push_back({o.owner, o.position, r, s, EFFECT_EXPLOSION, r, W_TRIP_MINE, 0});
            o.state = THROWN_FINISHED;
        } else {
            // An untripped beam leaves its segment here. The list was emptied earlier in the same
            // pass, so it holds this tick's beams only.
            d.placed_marks.push_back({o.position, end});
        }
    }
}

}  // namespace

void thrown_object_pass(ShotState& d, const TickArgs& a) {
    // Contacts are gathered before anything moves but applied after the step loop, so they use the
    // positions the weapons had at the start of the pass. The reach is 1.05 units (1.1025
    // squared).
    std::vector<StunEntry> stuns;
    for (const ThrownWeapon& o : d.thrown_weapons) {
        if (o.state > 1 || o.deployed != 0 || o.weapon != W_HOMING) continue;
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            if (!live(d.guards[i])) continue;
            const Vec3 off = world::sub(d.guards[i].pos, o.position);
            if (world::dot(off, off) <= 1.1025f) stuns.push_back({i, o.strength});
        }
    }
    d.placed_marks.clear();
    ThrownPass pass{d, a};
    const WeaponTable* t = a.refs.weapons;
    for (std::size_t i = 0; i < d.thrown_weapons.size(); ++i) {
        ThrownWeapon& o = d.thrown_weapons[i];
        const std::uint8_t s0 = o.state;
        // Steering comes before thrown_step so that the step receives the turned velocity.
        if (o.weapon == W_HOMING && o.deployed == 0 && in_table(t, o.weapon) && (t->byte_6e(o.weapon) & 2) != 0)
            pass.steer(o);
        pass.trails(o);
        const Vec3 before = o.position;
        const ThrownEvent ev = a.refs.match->thrown_step(o, a.refs.world, d.rng);
        pass.event(o, ev);
        // s0 was read before the step, so a weapon that finishes in this tick still leaves a
        // tracer for its last move.
        if (s0 < 2) d.shot_tracers.push_back({before, o.position, o.weapon});
    }
    for (const StunEntry& e : stuns) {
        if (e.guard >= d.guards.size()) continue;
        objects::Drone& g = d.guards[e.guard];
        // Checked again for each entry: a guard near two weapons has two, and the first may
        // already have killed it.
        if (g.in_play != 1 || g.dead != 0 || !(g.health > 0.0f)) continue;
        g.damage_amount = e.strength;
        g.player_caused = 1;
        // damage_amount keeps the raw strength while health loses the scaled one. Strength 20 at
        // factor 0.5 takes 10, so health 8 falls to -2, is set to 0 and the guard is asked for
        // state 68 instead of getting the damage message.
        g.health = g.health - e.strength * g.damage_factor;
        if (g.health <= 0.0f) {
            g.health = 0.0f;
            request_state(g, 68);
        } else {
            dispatch_message(g, a.refs, d.rng, d.frame_counter, DroneMsg::Damage);
        }
    }
    // The two weapon numbers are counted separately, five of each. With seven placed, k = 0 and 1
    // are finished. Adding to k rather than subtracting from size() keeps the unsigned arithmetic
    // from wrapping on short lists.
    for (const std::uint16_t weapon : {W_TRIP_MINE, W_CHARGE}) {
        const std::vector<std::uint64_t> placed = collect_thrown_of_kind(d.thrown_weapons, weapon);
        // The newest five stay; the list is in placing order.
        for (std::size_t k = 0; k + MAX_CHARGES < placed.size(); ++k)
            d.thrown_weapons[placed[k]].state = THROWN_FINISHED;
    }
    // Runs after the cap, so a mine just marked as finished no longer has a beam.
    pass.beams();
}

void thrown_compact(ShotState& d) {
    for (const ThrownWeapon& w : d.thrown_weapons) {
        // voice is a 1-based slot number, with 0 for none. The voice is stopped before the erase
        // because the number is lost with the record.
        if (w.state != THROWN_FINISHED || w.voice == 0) continue;
        auto& voices = d.sound_events.voices;
        if (w.voice - 1 < voices.size() && voices[w.voice - 1])
            voices[w.voice - 1]->phase = objects::VoicePhase::Stopping;
    }
    std::erase_if(d.thrown_weapons, [](const ThrownWeapon& w) { return w.state == THROWN_FINISHED; });
}

void flee_live_grenades(ShotState& d, const TickArgs& a) {
    const std::vector<ThrownPoint> objects = collect_thrown_points(d.thrown_weapons);
    if (objects.empty()) return;
    for (objects::Drone& g : d.guards) {
        // A guard with a request still set keeps it; a new grenade does not replace it.
        if (!live(g) || g.flee_request.set != 0) continue;
        if (!steps::prop(g, a.refs, 58) && !steps::prop(g, a.refs, 59)) continue;
        for (const ThrownPoint& o : objects) {
            float radius = 0.0f;
            std::uint32_t duration = 0;
            if (o.weapon == 52) {
                radius = 4.0f;
                duration = 120;
            } else if (o.weapon >= 59 && o.weapon <= 64) {
                radius = 14.0f;
                duration = 600;
            } else {
                continue;
            }
            const Vec3 off = world::sub(o.position, g.pos);
            const float dsq = world::dot(off, off);
            if (!(dsq < 144.0f)) continue;
            // The first grenade close enough decides, seen or not.
            const float dist = std::sqrt(dsq);
            // Closer than 2 units the guard notices the grenade whichever way it faces, though the
            // line test below still applies. Further away it must lie inside the view angle, where
            // a half angle of 0 means no angle limit, and within sight range.
            if (dist >= 2.0f) {
                if (g.view_half_angle != 0.0f &&
                    std::fabs(wrapped_angle_delta(g.facing, console_atan2(off.x, off.z))) > g.view_half_angle)
                    break;
                if (dist > g.sight_range) break;
            }
            const Vec3 eye = world::add(g.pos, Vec3{0.0f, 0.6f, 0.0f});
            if (a.refs.world && !a.refs.world->segment_clear(eye, o.position, FLEE_LINE_FLAGS, {}, false)) break;
            // The last value is the frame at which the request's duration ends: weapon 52 seen at
            // frame 1000 gives 1120.
            g.flee_request = {1, o.position, radius, FLEE_CODE, d.frame_counter + duration};
            dispatch_message(g, a.refs, d.rng, d.frame_counter, DroneMsg::FleeExplosive);
            break;
        }
    }
}

std::vector<std::uint64_t> collect_thrown_of_kind(std::span<const ThrownWeapon> thrown, std::uint16_t weapon) {
    std::vector<std::uint64_t> out;
    // Returns indices, not copies, so they go stale once thrown_compact has erased anything.
    for (std::size_t i = 0; i < thrown.size(); ++i)
        if (thrown[i].weapon == weapon && thrown[i].deployed == 1 && thrown[i].state <= 1) out.push_back(i);
    return out;
}

std::vector<ThrownPoint> collect_thrown_points(std::span<const ThrownWeapon> thrown) {
    std::vector<ThrownPoint> out;
    for (const ThrownWeapon& t : thrown)
        if (t.state < 2) out.push_back({t.position, t.weapon});
    return out;
}

}  // namespace gw::ai

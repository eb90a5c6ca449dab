/*
 * Advances every shot in the state by one tick and applies what it met. A shot at rest only rides
 * the ground and burns its fuse; a flying one is swept, tested against script objects and
 * breakables, and then handed to the contact code for what it hit. Contact code may revive a shot
 * by setting its flight back to 1, so blasts on world surfaces are decided only afterwards.
 * Results collect in the logs, sounds and effect lists of the shot state. Finished shots stay in
 * the list until the loop is over and are then erased together.
 */
#include "game/shots/projectile_pass.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/host_libm.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/fuses.hpp"
#include "game/shots/guard_hit.hpp"
#include "game/shots/segment_primitives.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/shots/shot_state.hpp"
#include "game/shots/weapon_row.hpp"
#include "game/objects/impacts.hpp"
#include "game/shots/gun_case_queries.hpp"
#include "game/script/script_queries.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

using world::add;
using world::dot;
using world::scale;
using world::sub;

ProjectileServices& ProjectileServices::game() {
    // Built on first use; every caller gets the same instance.
    static ProjectileServices services;
    return services;
}

std::vector<GunCaseSphere> ProjectileServices::gun_case_spheres(const ShotState& d, const TickRefs& refs) {
    std::vector<script::GunCaseView> views;
    views.reserve(d.turrets.size());
    // One view is made per turret, in the same order, because `surface_contact` later uses a hit's
    // case index directly as an index into `d.turrets`.
    for (const Turret& t : d.turrets) {
        script::GunCaseView& v = views.emplace_back();
        v.owner = t.owner;
        v.removed = t.removed;
        // Parts without a script object keep the view's default instead of receiving the
        // `NO_SCRIPT_OBJECT` marker.
        for (std::size_t part = 0; part < 2; ++part)
            if (t.script_objects[part] != NO_SCRIPT_OBJECT) v.script_objects[part] = t.script_objects[part];
    }
    return script::gun_case_hit_spheres(views, d.scripted_objects, d.script_scene, refs.spheres);
}

namespace {

constexpr std::uint16_t CLASS_RESTING = 59;
constexpr std::uint32_t EXPLOSIVE_FLAGS = 0x300004;
constexpr std::uint32_t EFFECT_SMALL_BLAST = 0x60007C4;
// A flight value of this or more marks a shot for the erase at the end of the pass.
constexpr std::uint8_t FINISHED = 2;

struct Sweep {
    float t = 0.0f;
    Vec3 point;
    Vec3 normal;
    std::uint8_t material = 0;
};

// The sphere sweep of the projectiles: the nearest surface along the
// segment, pass-through surfaces included.
std::optional<Sweep> sweep(const world::World* w, const Vec3& from, const Vec3& to) {
    if (!w) return std::nullopt;
    const std::optional<world::SweepHit> h = w->segment_sweep(from, to, false, false);
    if (!h) return std::nullopt;
    // The hit point is rebuilt from the fraction: a quarter of the way from x = 0 to x = 8 gives x
    // = 2.
    return Sweep{h->fraction, add(from, scale(sub(to, from), h->fraction)), h->normal, h->material};
}

// Whether the segment passes within the sphere: the closest point with its
// parameter clamped to [0, 1] (0 for a segment of no length).
bool segment_near_sphere(const Vec3& from, const Vec3& to, const Vec3& centre, float radius) {
    const Vec3 seg = sub(to, from);
    const float len2 = dot(seg, seg);
    float t = 0.0f;
    // The clamp makes the segment's ends count. For a segment from x = 0 to 10 and a centre at x =
    // 12, t is 1.2 and becomes 1, so the distance is 2 and a radius of 3 is touched.
    if (len2 > 0.0f) t = std::clamp(dot(sub(centre, from), seg) / len2, 0.0f, 1.0f);
    const Vec3 off = sub(add(from, scale(seg, t)), centre);
    return dot(off, off) <= radius * radius;
}

// The exact test of an actor's sphere: its shape placed by its matrix.
bool keyed_sphere_hit(const world::World* w, const script::ObjectSphere& s, const Vec3& from, const Vec3& to) {
    if (!w) return false;
    const auto found = w->model_triangles.find(s.id);
    // An object whose model has no triangles on record cannot be hit, even though its sphere was.
    if (found == w->model_triangles.end()) return false;
    return part_mesh_test(s.matrix, found->second, from, to).has_value();
}

// Bundles the state and inputs of one pass so that the contact steps can share them. It holds
// mostly references, so the sphere lists built by `projectile_pass` must outlive it.
struct Pass {
    ShotState& d;
    const TickRefs& refs;
    const PlayerView& view;
    const PlayerCylinder body;
    const std::vector<script::ObjectSphere>& damage_spheres;
    const std::vector<script::ObjectSphere>& touch_spheres;
    const std::vector<GunCaseSphere>& cases;

    void fuse(Shot& s) { shot_fuse_step(refs.weapons, s, d.impact_effects, d.alarm_noise_points, d.rng); }

    void surface_sound(std::uint32_t flags, std::uint8_t material, const Vec3& at) {
        // Surfaces sound only for weapons with flag bit 1 set. The mask keeps the table index
        // within 0 to 63, and an entry of 0xFFFF means no sound.
        if ((flags & 2) == 0 || !refs.surfaces) return;
        const std::uint16_t sound = (*refs.surfaces)[material & 0x3F].impact_sound;
        if (sound != 0xFFFF) d.sound_events.play_at(sound, at);
    }

    // What the shot leaves on the surface; the effects follow a moving object
    // it struck and drift with the rigid body around the point.
    std::optional<Vec3> impact(const Shot& s, const Vec3& point, const Vec3& normal, std::uint8_t material,
                               std::uint32_t flags, std::uint8_t mask, const world::RayOwner* owner) {
        // Without effect data the impact code receives an empty span rather than a null pointer.
        const std::span<const EffectInfo> info =
            refs.effect_info ? std::span<const EffectInfo>(*refs.effect_info) : std::span<const EffectInfo>{};
        const objects::BurstSink burst = [this](std::uint32_t id, const Vec3& p, const Vec3& n) {
            d.world_fx.burst_at(id, p, n);
        };
        const objects::ImpactRefs ir{d.effects, d.rng, info, d.particles, burst};
        objects::ImpactShot shot;
        shot.point = point;
        shot.normal = normal;
        shot.material = material;
        shot.direction = s.dir;
        shot.flags = flags;
        shot.shot_class = s.aux_flag;
        shot.ricochet_mask = mask;
        // Only hits on a moving object carry an attachment; for other owners, or none, the field
        // stays at its default.
        if (owner && owner->tag == world::RayOwner::Tag::Object)
            shot.attachment = objects::ParentAttachment{owner->record.key, owner->record.transform};
        shot.flow = d.rigid_bodies.volume_at(point);
        return objects::bullet_impact(ir, shot);
    }

    // Only builds the record; the caller decides whether it is queued. An owner of -1 is written
    // as -2, and flag bit 2 selects both the larger effect and a scale taken from the weapon row
    // instead of 1.
    ImpactEffect explosion(const Shot& s, std::uint32_t flags, const Vec3& at, std::uint16_t material) const {
        const bool big = (flags & 4) != 0;
        const WeaponTable& weapons = table_or_empty(refs.weapons);
        return {s.owner == -1 ? std::int64_t{-2} : s.owner,
                at,
                weapons.real_08(s.weapon),
                weapons.real_0c(s.weapon),
                big ? FUSE_BLAST_EFFECT : EFFECT_SMALL_BLAST,
                big ? weapons.real_08(s.weapon) : 1.0f,
                s.weapon,
                material};
    }

    // Must hold before `s.owner` is used as an index into `d.guards`, since the owner can be
    // negative.
    bool owner_is_guard(const Shot& s) const {
        return s.owner >= 0 && static_cast<std::uint64_t>(s.owner) < d.guards.size();
    }

    void surface_contact(Shot& s, const ShotHit& hit, const Vec3& old, std::uint16_t kind, std::uint32_t flags,
                         float damage);
    void player_contact(Shot& s, const ShotHit& hit, std::uint16_t kind, float damage);
    void guard_contact(const Shot& s, const ShotHit& hit, std::uint16_t kind, float damage);
    void breakables_crossed(const std::vector<BreakableCrossing>& crossed, float damage);
    void one(Shot& s);
};

// Handles a world hit in three stages: marks on the surfaces listed in `world_hits`, damage to a
// gun case at the contact, then either coming to rest or the loop of ricochets and pass-throughs.
void Pass::surface_contact(Shot& s, const ShotHit& hit, const Vec3& old, std::uint16_t kind, std::uint32_t flags,
                           float damage) {
    for (const WorldHitPoint& wh : hit.world_hits) {
        surface_sound(flags, wh.hit.material, wh.point);
        impact(s, wh.point, wh.hit.normal, wh.hit.material, flags, 0, &wh.hit.owner);
    }
    const Vec3 p = hit.point;
    // The segment runs 0.05 past the surface so that a case sphere lying just behind it is still
    // found.
    if (const std::optional<GunCaseHit> ch = gun_case_sphere_hit(cases, old, add(p, scale(s.dir, 0.05f)))) {
        const Vec3 off = sub(p, old);
        const float dist = std::sqrt(dot(off, off));
        // Accepts a case only if it is met no more than 0.01 beyond the surface. With a unit
        // direction and a distance of 2.0, fraction 0.98 gives 2.009 against 2.01 and counts; 0.99
        // gives 2.0295 and does not.
        if (dist + 0.01f >= (dist + 0.05f) * ch->fraction && ch->case_index < d.turrets.size() && ch->part < 2)
            d.turrets[ch->case_index].damage[ch->part] += damage;
    }
    if (kind == CLASS_RESTING) {
        // Flight 1 keeps the shot from being erased, and `live` sends it down the resting path of
        // `one` from the next tick on.
        s.flight = 1;
        s.live = 1;
        s.pos = p;
        const std::optional<Sweep> rest = sweep(refs.world, old, add(p, scale(s.dir, 0.1f)));
        // For a resting shot the homing fields are reused: the flag says whether a surface was
        // found and the vector holds the contact point, or the old position if there was none.
        s.homing = rest ? 1 : 0;
        s.homing_dir = rest ? rest->point : old;
        s.dir = {};
        d.sound_events.play_at(1191, p);
        // This tick's fuse step is taken here, because the one at the end of `one` skips shots
        // whose `live` is set.
        fuse(s);
        return;
    }
    const Vec3 beyond = add(p, scale(s.dir, 0.1f));
    std::optional<Sweep> sw = sweep(refs.world, old, beyond);
    // Without a world, a surface table or a surface found again just past the contact, the shot
    // leaves no further mark and is not revived.
    if (!sw || !refs.surfaces) return;
    std::optional<world::NearestHit> surface = refs.world->nearest_hit(old, beyond, false);
    const std::uint32_t value = refs.weapons ? refs.weapons->behaviour_word(s.weapon) : 0;
    Vec3 contact = p;
    surface_sound(flags, sw->material, contact);
    // The roll comes before the impact, and both use `d.rng`, so swapping them would change the
    // results.
    bool pass = objects::penetration_roll(d.rng, sw->material, s.weapon, false, value);
    for (int passes = 0;; ++passes) {
        // The console hands the sweep's hit point where the normal goes.
        const std::optional<Vec3> ricochet =
            impact(s, contact, sw->point, sw->material, flags, pass ? 0 : 8, surface ? &surface->owner : nullptr);
        if (ricochet) {
            // `aux_flag` counts ricochets. Values 0, 1 and 2 allow another, so a shot can bounce
            // three times; at the next one it returns without being revived.
            if (s.aux_flag <= 2) {
                s.pos = contact;
                s.dir = *ricochet;
                s.flight = 1;
                ++s.aux_flag;
            }
            return;
        }
        if (!pass) return;
        // Starting slightly beyond the contact keeps the next sweep from finding the same surface
        // at distance zero.
        const Vec3 start = add(contact, scale(s.dir, 0.01f));
        // The limit bounds the work of one tick; a shot that reaches it resumes from here on the
        // next tick.
        if (passes + 1 >= MAX_PASS_THROUGHS) {
            s.pos = start;
            s.flight = 1;
            return;
        }
        // The far end is measured from where the tick began, so passing through surfaces does not
        // extend the reach.
        const Vec3 far = add(old, scale(s.dir, 64.0f));
        const std::optional<Sweep> next = sweep(refs.world, start, far);
        // Nothing more lies ahead, so the shot goes on flying from behind the last surface.
        if (!next) {
            s.pos = start;
            s.flight = 1;
            return;
        }
        sw = next;
        surface = refs.world->nearest_hit(start, far, false);
        contact = next->point;
        pass = objects::penetration_roll(d.rng, sw->material, s.weapon, false, value);
        surface_sound(flags, sw->material, contact);
    }
}

void Pass::player_contact(Shot& s, const ShotHit& hit, std::uint16_t kind, float damage) {
    // A shot of the resting class does the player no harm and stays in flight.
    if (kind == CLASS_RESTING) {
        s.flight = 1;
        return;
    }
    // Only a guard still in play has the distance and back-shot adjustments applied, and only then
    // is its position used for the hit side below.
    const bool guard_owner = owner_is_guard(s) && d.guards[static_cast<std::size_t>(s.owner)].in_play == 1;
    if (guard_owner && damage != 0.0f && !(s.weapon >= 99 && s.weapon <= 102) &&
        d.guards[static_cast<std::size_t>(s.owner)].voice != 12) {
        const Drone& g = d.guards[static_cast<std::size_t>(s.owner)];
        const TuningTable* t = refs.tuning;
        if (t && g.dist_to_player < t->DroneFiring_TooClose_Distance) damage *= t->DroneFiring_TooClose_Damage;
        const bool no_back =
            g.drone_type == 2 || g.drone_type == 25 || refs.level_id == 0x700001B || g.guard_class != 18;
        // A shot travelling within a quarter turn of the player's view came from behind. Looking
        // along +z, a shot along +z differs by 0 and is scaled; one along -z differs by π and is
        // not. The scaling adds to any close-range one made above.
        if (t && !no_back &&
            std::fabs(wrapped_angle_delta(console_atan2(s.dir.x, s.dir.z), console_atan2(view.look.x, view.look.z))) <
                1.5707964f)
            damage *= t->DroneFiring_PlayerBackShot_Damage;
    }
    d.hit_side = hud_hit_side(view, guard_owner ? d.guards[static_cast<std::size_t>(s.owner)].pos : hit.point);
    // Health is read before the damage so that the log records what was really lost, including
    // whatever `damage` adjusts.
    const float before = d.player_health.health;
    if (d.player_health.damage(d.rng, damage, d.difficulty, refs.level_id, 1.0f))
        d.sound_events.play_at(136, view.body_pos);
    const WeaponTable& weapons = table_or_empty(refs.weapons);
    if ((weapons.word_70(s.weapon) & 0x180) == 0) d.sound_events.play(1042);
    if ((weapons.half_10(s.weapon) & 1) != 0) {
        if (kind == 99 || kind == 102) d.player_effect = 0.1f;
        if (kind == 101) d.player_effect = -0.1f;
        d.sound_events.play_at(369, view.body_pos);
    }
    d.player_damage_log.push_back({s.owner, d.frame_counter, before - d.player_health.health});
}

void Pass::guard_contact(const Shot& s, const ShotHit& hit, std::uint16_t c, float damage) {
    if (hit.guard >= d.guards.size()) return;
    const Drone& g = d.guards[hit.guard];
    // These classes, and any hit on a guard without health, are dropped before a message is
    // chosen; class 110 is dropped only for voice 16.
    if (c == 27 || c == 42 || c == 43 || c == 58 || c == 70 || c == 72 || c == 73 || c == 78 || c == 80 || c == 81 ||
        c == 95 || (c >= 46 && c <= 49) || (c >= 52 && c <= 55) || (c == 110 && g.voice == 16) || g.health <= 0.0f)
        return;
    // An owner that is not a guard counts as team 0. Teams 2 and 3 can be hit only by team 1, and
    // the other teams only by 2 or 3, so team 0 hurts nobody here.
    const std::uint8_t owner_team = owner_is_guard(s) ? d.guards[static_cast<std::size_t>(s.owner)].team : 0;
    const bool allowed = (g.team == 2 || g.team == 3) ? owner_team == 1 : (owner_team == 2 || owner_team == 3);
    if (!allowed) return;
    const DroneMsg msg = guard_hit_message(c);
    // Only the plain damage message needs a positive amount; the negated test also turns away NaN.
    // Other messages go through with zero damage.
    if (msg == DroneMsg::Damage && !(damage > 0.0f)) return;
    guard_take_hit(d, refs, hit.guard, {hit.rest, hit.point, damage, hit.part, s.weapon, msg, s.owner});
    d.guard_hit_log.push_back({s.owner, d.frame_counter, hit.guard});
}

void Pass::breakables_crossed(const std::vector<BreakableCrossing>& crossed, float damage) {
    for (const BreakableCrossing& c : crossed) {
        if (c.breakable >= d.breakables.items.size()) continue;
        objects::Breakable& b = d.breakables.items[c.breakable];
        // Checked per crossing, as an earlier one in the list may already have broken the same
        // item.
        if (b.broken != 0) continue;
        b.health = b.health - damage;
        // Health must fall below zero: 10 minus 10 leaves 0 and the item stands, until any further
        // damage breaks it.
        if (!(b.health < 0.0f)) continue;
        const std::optional<objects::BreakHit> h = d.breakables.hit(c.breakable, c.start, c.end, d.rng, std::nullopt);
        if (!h) continue;
        d.break_sounds.push_back({h->placement, h->kind, h->sound});
        d.broken_ids.push_back(h->placement);
        // A breakable that held an object up lets it go.
        if (h->kind == 1 && h->link) release_attachable(d.attachables, *h->link);
        play_noise(d.sound_events, refs.sounds, d.noises, h->sound, h->centre);
    }
}

void Pass::one(Shot& s) {
    if (s.live != 0) {
        if (refs.world) {
            // Probes from 0.2 above the shot to 0.6 below it, so a shot lying on a moving surface
            // is carried along by that surface's motion.
            const world::RideMotion m =
                refs.world->ride_below(add(s.pos, Vec3{0.0f, 0.2f, 0.0f}), add(s.pos, Vec3{0.0f, -0.6f, 0.0f}));
            if (m.found == 1) s.pos = add(s.pos, m.delta);
        }
        fuse(s);
        return;
    }
    const WeaponTable& weapons = table_or_empty(refs.weapons);
    const std::uint16_t kind = weapons.id_hi(s.weapon);
    const std::uint32_t flags = weapons.word_70(s.weapon);
    const std::uint16_t hit_kind = weapons.half_10(s.weapon);
    // Position and flight are saved before `shot_step` changes them; the segment tests, the tracer
    // and the contact code need the values from the start of the tick.
    const Vec3 old = s.pos;
    const std::uint8_t state0 = s.flight;

    ShotGuardTest guard_test;
    // The guard test stays empty unless a guard fired the shot, so shots by others are stepped
    // without a search for guards.
    if ((d.ai_active != 0 || d.paused_tick != 0) && owner_is_guard(s) && kind != CLASS_RESTING) {
        guard_test = [this, &s](const Vec3& a, const Vec3& b) {
            NearestGuard out;
            BulletServices* bs = refs.bullet_services;
            shot_nearest_guard_with(
                1, d.guards, static_cast<std::uint64_t>(s.owner),
                [bs](const Drone& g, const Vec3& p, const Vec3& q) { return bs->segment_clearance(g, p, q); }, a, b,
                out);
            return out;
        };
    }
    std::vector<BreakableCrossing> crossed;
    const std::uint8_t pass_flag = refs.weapons && refs.weapons->lacks_flag_6d_3(s.weapon) ? 1 : 0;
    // Besides answering the step, this test fills `crossed`, which is why `breakables_crossed` can
    // run only after `shot_step`.
    const ShotBreakableTest blocking = [&](const Vec3& a, const Vec3& b, float limit) {
        return shot_breakables(d.slot_views, d.breakables.items, hit_kind, pass_flag, refs.world, crossed, a, b, limit);
    };
    const ShotHit hit = shot_step(s, refs.world, body, view.eye, d.rng, guard_test, blocking);

    const float top_speed = weapons.damage(s.weapon);
    // Acceleration follows the step and so counts from the next tick: with a top speed of 100, a
    // speed of 40 becomes 42.
    if ((weapons.byte_6d(s.weapon) & 2) != 0 && top_speed > s.speed) s.speed += top_speed * 0.02f;

    const float damage = refs.weapons ? refs.weapons->fire_real(s.weapon) : 0.0f;
    if (state0 < 2) {
        Vec3 end = s.pos;
        if (hit.kind == ShotHit::Kind::Player || hit.kind == ShotHit::Kind::TargetB) end = hit.point;
        // The end is pushed slightly past the surface so that an object whose sphere begins right
        // at it still counts.
        if (hit.kind == ShotHit::Kind::World) end = add(hit.point, scale(s.dir, 0.001f));
        for (const script::ObjectSphere& o : damage_spheres)
            if (segment_near_sphere(old, end, o.centre, o.radius) &&
                (o.keyed != 1 || keyed_sphere_hit(refs.world, o, old, end)))
                d.script_object_damage.push_back({o.object, damage});
        for (const script::ObjectSphere& o : touch_spheres)
            if (segment_near_sphere(old, end, o.centre, o.radius) &&
                (o.keyed != 1 || keyed_sphere_hit(refs.world, o, old, end)))
                d.script_object_touches.push_back({o.object, hit_kind});
    }
    breakables_crossed(crossed, damage);

    // Read before the contact code can raise `aux_flag`: a shot that has already ricocheted makes
    // no blast on a later contact.
    const bool explosive = (flags & EXPLOSIVE_FLAGS) != 0 && s.aux_flag == 0;
    std::optional<ImpactEffect> blast;
    if (explosive && (hit.kind == ShotHit::Kind::Player || hit.kind == ShotHit::Kind::TargetB))
        blast = explosion(s, flags, hit.point, 0);
    if (explosive && hit.kind == ShotHit::Kind::World) {
        const std::optional<Sweep> m = sweep(refs.world, old, add(hit.point, scale(s.dir, 0.1f)));
        // The surface is swept again only to name the blast's material; 0 is used when nothing is
        // found.
        blast = explosion(s, flags, hit.point, m ? m->material & 0x3F : 0);
    }

    switch (hit.kind) {
        case ShotHit::Kind::World: surface_contact(s, hit, old, kind, flags, damage); break;
        case ShotHit::Kind::Player: player_contact(s, hit, kind, damage); break;
        case ShotHit::Kind::NearMiss:
            d.sound_events.play_at(476, hit.point);
            d.noises.push_back({476, hit.point, 0.0f, 0.0f, 0.0f});
            break;
        case ShotHit::Kind::TargetA: guard_contact(s, hit, kind, damage); break;
        default: break;
    }
    if (hit.kind != ShotHit::Kind::None) {
        ContactLogEntry e;
        e.kind = static_cast<std::uint16_t>(hit.kind);
        e.part = hit.part;
        e.value = hit.damage;
        e.word_a = hit.guard;
        e.surfaces = hit.world_hits;
        d.contact_log.push_back(std::move(e));
    }
    // A blast on the world waits for the contact code: if the shot ricocheted, passed through or
    // came to rest, its flight is below `FINISHED` and the blast is dropped. Blasts on other
    // targets are always queued.
    if (blast && (hit.kind != ShotHit::Kind::World || s.flight >= FINISHED)) d.impact_effects.push_back(*blast);
    if (state0 < 2) d.shot_tracers.push_back({old, s.pos, kind});
    // Resting shots took their fuse step elsewhere and finished ones need none, so each shot burns
    // at most one step per tick.
    if (s.live == 0 && s.flight < FINISHED) fuse(s);
}

}  // namespace

std::optional<GunCaseHit> gun_case_sphere_hit(std::span<const GunCaseSphere> spheres, const Vec3& from,
                                              const Vec3& to) {
    // Keeps the smallest fraction along the segment; of equal fractions the first sphere in the
    // list wins.
    std::optional<GunCaseHit> best;
    const Vec3 seg = sub(to, from);
    for (const GunCaseSphere& s : spheres) {
        const std::optional<float> t = segment_sphere(from, seg, s.centre, s.radius);
        if (t && (!best || *t < best->fraction)) best = GunCaseHit{s.case_index, s.part, *t};
    }
    return best;
}

// An eye at exactly the origin is taken as no eye. With the body at y = 1.03 the bottom is 0; an
// eye at 1.6 gives a height of 1.77, and no eye gives 1.73 + 0.17 = 1.9. The height never falls
// below 0.5.
PlayerCylinder projectile_player_body(const PlayerView& view) {
    const float bottom = view.body_pos.y - 1.03f;
    const bool no_eye = view.eye.x == 0.0f && view.eye.y == 0.0f && view.eye.z == 0.0f;
    const float top = no_eye ? view.body_pos.y + 0.7f : view.eye.y;
    return {view.body_pos.x, view.body_pos.z, bottom, std::max(top + 0.17f - bottom, 0.5f), 0.25f};
}

std::uint8_t hud_hit_side(const PlayerView& view, const Vec3& source) {
    const Vec3 off = sub(source, view.eye);
    const float len = std::sqrt(dot(off, off));
    // A source at the eye has no direction; returning 0 also avoids dividing by a length near
    // zero.
    if (len < 0.0001f) return 0;
    const Vec3 u{off.x / len, off.y / len, off.z / len};
    const float v = u.y;
    // The HUD side was worked out with the platform library's maths.
    const float h = host_atan2f(view.look.z, view.look.x);
    const float s = host_sinf(h) * u.z - host_cosf(h) * u.x;
    // 12 is the codes 4 and 8 together, used when neither component reaches one half; otherwise
    // the larger one picks a single code.
    if (std::fabs(v) < 0.5f && std::fabs(s) < 0.5f) return 12;
    if (std::fabs(v) < std::fabs(s)) return s < 0.0f ? 4 : 8;
    return v < 0.0f ? 1 : 2;
}

void projectile_pass(ShotState& d, const TickArgs& a) {
    // The log covers one pass only, so it must be read before the next one starts.
    d.contact_log.clear();
    const PlayerCylinder body = projectile_player_body(a.view);
    std::vector<script::ObjectSphere> damage_spheres, touch_spheres;
    std::vector<GunCaseSphere> cases;
    // The spheres are gathered once, before any shot moves, so every shot of the tick is tested
    // against the same placement. With no shots this work is skipped.
    if (!d.shots.empty()) {
        damage_spheres =
            script::script_object_spheres_damageable(d.scripted_objects, d.script_scene, *a.refs.world_access);
        touch_spheres = script::script_object_spheres(d.scripted_objects, d.script_scene, *a.refs.world_access);
        if (!d.turrets.empty() && a.refs.projectile_services)
            cases = a.refs.projectile_services->gun_case_spheres(d, a.refs);
    }
    Pass pass{d, a.refs, a.view, body, damage_spheres, touch_spheres, cases};
    for (std::size_t i = 0; i < d.shots.size(); ++i) pass.one(d.shots[i]);
    // Erasing after the loop keeps the indices and the reference held by `one` valid while shots
    // are being stepped.
    std::erase_if(d.shots, [](const Shot& s) { return s.flight >= FINISHED; });
}

}  // namespace gw::ai

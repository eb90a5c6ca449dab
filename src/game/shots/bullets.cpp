/*
 * Flies the player's bullets one tick at a time. run_bullets_phase clears the tick's output lists,
 * hands over damage queued earlier, takes snapshots of the targets and moves the bullets out of
 * the shared state. It then runs fly on them in list order, and fly builds a segment, passes it to
 * tests and finally turns homing bullets. tests damages props and characters as it goes, collects
 * hit fractions in a Found, and lets resolve_hits choose between guard, world and free flight.
 * World hits are only queued by bullet index, so put_back_bullets must keep the flown bullets at
 * the front of the list.
 */
#include "game/shots/bullets.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/shots/guard_hit.hpp"
#include "game/shots/shot_state.hpp"
#include "game/shots/weapon_row.hpp"
#include "game/script/script_queries.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

using world::add;
using world::dot;
using world::length;
using world::scale;
using world::sub;

// The fallback used by run_bullets_phase when the tick supplies no services. It is a single shared
// object handed out by non-const reference, so state stored in it would be seen by later ticks.
BulletServices& BulletServices::neutral() {
    static BulletServices none;
    return none;
}

// Marks the entry released but leaves it in the vector, because event object slots refer to
// attachables by index and erasing one would shift the rest. An index past the end is ignored, and
// part ids are dropped only for the shape kind.
void release_attachable(std::vector<AttachableObject>& objects, std::uint64_t index) {
    if (index >= objects.size()) return;
    AttachableObject& a = objects[index];
    if (a.kind == ATTACHABLE_SHAPE) a.part_ids.clear();
    a.kind = ATTACHABLE_RELEASED;
}

namespace {

std::string vec_text(const Vec3& v) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z); }

// Inclusive on both sides, so boxes that merely share a face or a corner count as touching.
bool boxes_touch(const Vec3& amin, const Vec3& amax, const Vec3& bmin, const Vec3& bmax) {
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}

// The homing turn for one axis in one tick: a thirtieth of the difference, capped at 0.01 either
// way. A difference of 0.15 gives about 0.005, while anything beyond roughly 0.3 hits the cap.
float clamp_turn(float v) { return std::min(std::max(v * 0.0333f, -0.01f), 0.01f); }

// steer asks this both when it keeps a guard as target and when it looks for a new one, so a guard
// that stops qualifying is dropped on the next turn.
bool homing_guard_ok(const objects::Drone& g) { return g.drawn == 1 && g.health > 0.0f && g.state != 0x01; }

// What one bullet's tests found, carried to the resolution.
struct Found : HitSummary {
    // part and guard mean something only while hg is set; guard is an index into d.guards.
    std::uint16_t part = 0;
    std::uint64_t guard = 0;
    // Set when a helicopter part was struck; tests then skips resolve_hits, so neither a guard nor
    // the world is credited with the bullet.
    bool heli = false;
};

// The script characters' spheres as the bullets test them: an actor's sphere
// is hit through the actor's own mesh (its shape key is the actor's id) posed
// by the actor's matrix.
std::vector<HitSphere> hit_spheres(const std::vector<script::ObjectSphere>& spheres) {
    std::vector<HitSphere> out;
    out.reserve(spheres.size());
    for (const script::ObjectSphere& s : spheres) {
        HitSphere h{s.object, s.centre, s.radius, std::nullopt, {}};
        // Only keyed spheres get a mesh shape and matrix. The others keep an empty part_shape.
        if (s.keyed == 1) {
            h.part_shape = s.id;
            h.part_matrix = s.matrix;
        }
        out.push_back(h);
    }
    return out;
}

// One snapshot per helicopter, from the parts its character instance had at
// the helicopter pass.
std::vector<HeliSnapshot> copter_snapshots(const ShotState& d) {
    // The position in the result is used as the index into d.copters when hits are recorded, so
    // the range passed to the collector has to start at 0 and cover the whole list.
    std::vector<HeliSnapshot> out;
    out.reserve(d.copters.size());
    const auto refresh = [&d](std::size_t k) {
        const objects::Copter& c = d.copters[k];
        objects::CharacterRefresh r;
        for (std::size_t p = 0; p < r.parts.size(); ++p)
            r.parts[p] = {static_cast<std::uint8_t>(c.parts[p].kind), {c.parts[p].centre, c.parts[p].radius}};
        r.mask = static_cast<std::uint16_t>(c.part_mask);
        return r;
    };
    objects::collect_character_spheres(0, d.copters.size(), refresh, out);
    return out;
}

// Holds what the bullets of one phase share. The target lists are built once, before the first
// bullet flies, and are not refreshed between bullets; thrown_hits is scratch space refilled per
// bullet. run_bullets_phase fills this struct by position, so the order of the fields must match
// the initialiser there.
struct Phase {
    ShotState& d;
    const TickRefs& refs;
    BulletServices& services;
    std::vector<HitSphere> visible_spheres;
    std::vector<HitSphere> all_spheres;
    std::vector<ItemShape> item_shapes;
    std::vector<HeliSnapshot> helis;
    std::vector<TaggedBox> tag2;
    std::vector<ObjectShotHit> thrown_hits;  // one bullet's coarse answers, by weapon

    void fly(PlayerBullet& b, std::uint64_t index);
    void tests(PlayerBullet& b, std::uint64_t index, float step, const Vec3& start, const Vec3& end, const Vec3& seg);
    void steer(PlayerBullet& b);
    std::pair<bool, float> world_query(const PlayerBullet& b, const Vec3& start, const Vec3& end) const;
    void slot_targets(const Vec3& start, const Vec3& seg);
    void cutting(const PlayerBullet& b, const Vec3& start, const Vec3& end);
    void rigid_bodies(PlayerBullet& b, const Vec3& start, const Vec3& end, const Vec3& seg);
    bool breakable_hit(PlayerBullet& b, std::uint64_t index, std::uint64_t k, const Vec3& start, const Vec3& end,
                       const Vec3& seg, float tb);
};

std::pair<bool, float> Phase::world_query(const PlayerBullet& b, const Vec3& start, const Vec3& end) const {
    // When the flag is false the number carries no meaning; callers must look at the flag first.
    // With no world loaded, bullets simply find nothing to hit here.
    if (!refs.world) return {false, 0.0f};
    // Weapons without the solid-glass bit let the segment through the surfaces marked for passing.
    const bool pass = weapon_in_table(refs.weapons, b.weapon) && (refs.weapons->byte_6d(b.weapon) & 0x08) == 0;
    // A weapon that is not in the table gets pass = false, so the surfaces marked for passing do
    // stop it.
    const world::RayCast cast = refs.world->cast_ray(start, end, true, pass, false);
    if (!cast.nearest) return {false, 0.0f};
    return {true, *cast.nearest};
}

// Damages the nearest breakable and returns true when it is glass, meaning the bullet goes on.
// Solid objects end the bullet and leave an impact mark. tests calls this only after
// no_breakable_blocks has ruled out a nearer wall or guard, since the damage is applied at once.
// The return value stays the same whether or not the object breaks.
bool Phase::breakable_hit(PlayerBullet& b, std::uint64_t index, std::uint64_t k, const Vec3& start, const Vec3& end,
                          const Vec3& seg, float tb) {
    objects::Breakable& br = d.breakables.items[k];
    const float fire = refs.weapons ? refs.weapons->fire_real(b.weapon) : 0.0f;
    bool glass = false;
    // A single glass material makes the whole object glass. With no world, or with no materials
    // known for the object, it counts as solid. With no weapon table the flag test passes and the
    // materials alone decide.
    if ((refs.weapons ? refs.weapons->lacks_flag_6d_3(b.weapon) : true) && refs.world)
        if (const auto m = refs.world->materials_of(br.object_id))
            glass = std::any_of(m->begin(), m->end(), is_glass_material);
    if (glass) {
        // The pane is queued with the bullet's index and the breakable's index, and the bullet is
        // left alive.
        d.glass_hits.push_back({index, k, start, end, tb});
        br.health -= fire;
    } else {
        b.done = 1;
        br.health -= fire;
        d.bullet_impacts.push_back({IMPACT_BREAKABLE, 0, add(start, scale(seg, tb)), 0});
    }
    // Breaking needs health below zero, not at zero: an object with 10 health hit by two shots of
    // 5 stands at 0 and breaks on the third.
    if (!(br.health < 0.0f)) return glass;
    std::vector<objects::BreakGuard> guards;
    guards.reserve(d.guards.size());
    // The records are pushed in the order of d.guards, so the guard numbers in the returned
    // messages can be used directly as indices below.
    for (const objects::Drone& g : d.guards) guards.push_back({g.in_play, g.drone_type, g.health});
    std::vector<objects::GuardMessage> messages;
    const std::optional<objects::BreakHit> hit =
        d.breakables.hit(k, start, end, d.rng, objects::BreakGuardContext{guards, refs.level_id, 0, &messages});
    // Without a result, or with kind 2, nothing more happens: the messages are dropped and there
    // is no sound, release or noise.
    if (!hit || hit->kind == 2) return glass;
    for (const objects::GuardMessage& m : messages)
        if (m.guard < d.guards.size()) d.guards[m.guard].heard.emplace_back(m.kind, 0);
    d.break_sounds.push_back({hit->placement, 0, hit->sound});
    if (hit->kind == 1 && hit->link) release_attachable(d.attachables, *hit->link);
    d.sound_events.play_at(hit->sound, hit->centre);
    // These distances are the defaults for a sound id beyond the table. Without a sound table no
    // noise is queued at all.
    float near = 10.0f, far = 20.0f, third = 0.0f;
    if (refs.sounds) {
        if (hit->sound < refs.sounds->size()) {
            const SoundRow& s = (*refs.sounds)[hit->sound];
            // Bit 0 of flags0 keeps the sound from becoming a noise. The sound itself has already
            // been started above.
            if (s.flags0 & 1) return glass;
            near = s.inner;
            far = s.outer;
            third = s.loudness;
        }
        d.noises.push_back({hit->sound, hit->centre, near, far, third});
    }
    return glass;
}

// Runs one segment against the kinds of target in a fixed order. The fractions stored in f run
// from 0 at start to 1 at end, so they can be compared across targets. Order matters: breakables
// need the world and guard fractions, thrown weapons also need the mine's, and characters are
// limited by world and guard. Several steps change their target immediately, without waiting for
// resolve_hits.
void Phase::tests(PlayerBullet& b, std::uint64_t index, float step, const Vec3& start, const Vec3& end,
                  const Vec3& seg) {
    const WeaponTable& weapons = table_or_empty(refs.weapons);
    const std::uint16_t class_word = weapons.half_10(b.weapon);
    const float fire = refs.weapons ? refs.weapons->fire_real(b.weapon) : 0.0f;
    Found f;

    // 1. The world.
    std::tie(f.hw, f.tw) = world_query(b, start, end);

    // 2. Guards.
    if (d.ai_active != 0 || d.paused_tick != 0) {
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            const objects::Drone& g = d.guards[i];
            // Guards out of play, asleep or dead neither take the hit nor shield what is behind
            // them.
            if (g.in_play != 1 || g.awake != 1 || g.dead == 1) continue;
            const GuardClearance c = services.segment_clearance(g, start, end);
            // The strict comparison keeps the guard with the lower index when two are met at the
            // same fraction.
            if (c.hit && (!f.hg || c.t < f.tg)) {
                f.hg = true;
                f.tg = c.t;
                f.part = c.part;
                f.guard = i;
            }
        }
    }

    // The segment's bounding box, used by the coarse monitor and switch tests below.
    const Vec3 seg_min{std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)};
    const Vec3 seg_max{std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)};

    // While slot_views is nonzero, breakables, thrown weapons, mines, monitors and props are left
    // out. The other branch then sets nb, so that resolve_hits does not weigh a breakable fraction
    // that was never measured.
    if (d.slot_views == 0) {
        // 4. Breakables.
        std::optional<std::pair<float, std::uint64_t>> nearest;
        for (std::size_t k = 0; k < d.breakables.items.size(); ++k) {
            const objects::Breakable& br = d.breakables.items[k];
            // The bits of 0x106 count as immune for every breakable on top of its own mask. A
            // weapon with class word 2 is skipped because 0x106 contains bit 2, while class word 1
            // is tested unless the object's own mask holds bit 1.
            if (br.broken == 1 || ((br.immune_mask | 0x106u) & class_word) != 0) continue;
            const std::optional<float> t = segment_box(start, end, br.box_min, br.box_max);
            if (t && (!nearest || *t < nearest->first)) nearest = std::pair{*t, static_cast<std::uint64_t>(k)};
        }
        if (nearest) {
            f.tb = nearest->first;
            // If a wall or guard is nearer, nb becomes true and the short circuit below keeps the
            // hidden object from taking damage. If the object is nearest and solid, nb stays false
            // and resolve_hits sees the breakable in the way.
            f.nb = no_breakable_blocks(true, f.tb, f.hw, f.tw, f.hg, f.tg);
            // A pane the bullet flies through blocks nothing behind it.
            if (!f.nb && breakable_hit(b, index, nearest->second, start, end, seg, f.tb)) f.nb = true;
        }

        // 5. Thrown weapons, coarse.
        // The exact pass below asks the same question of the same weapons
        // (nothing between changes them or the shapes), so it reads these answers.
        const ShapeMaps maps{refs.world, refs.spheres};
        thrown_hits.clear();
        for (const ThrownWeapon& w : d.thrown_weapons) {
            const ObjectShotHit h = object_hit(maps, start, end, w);
            // An answer is stored for misses too, because the positions in thrown_hits must match
            // those in d.thrown_weapons; the exact pass uses one as the index of the other.
            thrown_hits.push_back(h);
            if (h.hit && (!f.ho || h.t < f.to)) {
                f.ho = true;
                f.to = h.t;
            }
        }
        // 6. Mines, coarse.
        std::optional<std::pair<float, std::size_t>> mine;
        for (std::size_t m = 0; m < d.mines.size(); ++m)
            if (const std::optional<float> t = mine_test(d.mines[m], start, end))
                if (!mine || *t < mine->first) mine = std::pair{*t, m};
        // Recorded before the exact thrown weapon pass because thrown_weapon_taken compares
        // against the mine's fraction.
        if (mine) {
            f.hm = true;
            f.tm = mine->first;
        }
        // 7. Thrown weapons, exact.
        if (b.done == 0) {
            // Reached only while the bullet is still live, so one already stopped by a solid
            // breakable cannot also take a thrown weapon.
            NearestObject o;
            for (std::size_t w = 0; w < thrown_hits.size(); ++w) {
                const ObjectShotHit& h = thrown_hits[w];
                if (h.hit && (!o.hit || h.t < o.t)) o = {true, w, h.t, h.material};
            }
            if (o.hit && thrown_weapon_taken(o.t, o.material, f)) {
                b.done = 1;
                ThrownWeapon& w = d.thrown_weapons[o.index];
                // The bullet is spent on the thrown weapon in any case. The weapon is set off only
                // if the bullet's own real_0c is positive and the thrown weapon's row has both
                // required flags. The effect takes its owner, radius and strength from the thrown
                // weapon, not from the bullet.
                if (weapons.real_0c(b.weapon) > 0.0f && (weapons.byte_69(w.weapon) & 0x40) != 0 &&
                    (weapons.word_70(w.weapon) & 0xFFFFFF & 0x80204) != 0) {
                    w.state = 2;
                    d.impact_effects.push_back({w.owner, w.position, weapons.real_08(w.weapon),
                                                weapons.real_0c(w.weapon), 0x6000052, weapons.real_08(w.weapon),
                                                w.weapon, 0});
                }
            }
        }
        // 8. Mines, trigger.
        if (b.done == 0 && mine) {
            const float t = mine->first;
            // A thrown weapon found in the coarse pass hides a mine behind it even when its
            // material kept it from stopping the bullet, because mine_taken looks at ho and to.
            if (mine_taken(t, f)) {
                Mine& m = d.mines[mine->second];
                if (ailog_on())
                    diag_line(fmt::format(
                        "[ailog] player bullet \u2192 mine {} (placement {}) at frame {}, from {} "
                        "dir {}, t {:.3f}, weapon {:#x}",
                        mine->second, m.placement, d.frame_counter, vec_text(b.pos), vec_text(b.dir), t, b.weapon));
                // Only an idle mine is moved to 2, so one that was triggered earlier keeps its
                // state. The bullet ends in both cases.
                if (m.trigger == 0) m.trigger = 2;
                b.done = 1;
            }
        }
        // 9. Monitors.
        // A monitor's float is its health.
        for (objects::Monitor& m : d.monitors.list) {
            // Ended monitors and those with no health left are skipped. Nothing here depends on
            // b.done or on how far along the segment the monitor lies.
            if (m.state == 3 || !(m.enabled > 0.0f)) continue;
            const Vec3 lo{m.centre.x - 0.6f, m.centre.y - 0.6f, m.centre.z - 0.6f};
            const Vec3 hi{m.centre.x + 0.6f, m.centre.y + 0.6f, m.centre.z + 0.6f};
            if (!boxes_touch(lo, hi, seg_min, seg_max)) continue;
            // Each touched monitor loses the bullet's damage until one goes below zero. That one
            // is ended, its camera is reset, an effect is queued, and the loop stops for this
            // bullet.
            m.enabled -= b.damage;
            if (m.enabled < 0.0f) {
                m.state = 3;
                m.camera.reset();
                d.impact_effects.push_back({-1, m.centre, 3.0f, 0.5f, 0x6000027, 3.0f, 0, 0});
                break;
            }
        }
        // 10. Switch props.
        if (b.weapon == 84)
            for (objects::ShotSwitch& s : d.props.shot_switches) {
                // A switch fires once; after that it is passed over and its channel is not set
                // again from here.
                if (s.fired != 0) continue;
                const Vec3 lo{s.box.min.x - 0.1f, s.box.min.y - 0.1f, s.box.min.z - 0.1f};
                const Vec3 hi{s.box.max.x + 0.1f, s.box.max.y + 0.1f, s.box.max.z + 0.1f};
                if (!boxes_touch(lo, hi, seg_min, seg_max)) continue;
                s.fired = 1;
                d.channels.set(s.channel, 1, d.frame_counter);
            }
        // 11. Box props.
        bool prop_stop = false;
        // Whether a prop stops the bullet is settled before damage_in_box runs, so it depends on
        // the props as they were before this bullet's damage. One unbroken, non-immune box on the
        // segment is enough.
        for (const objects::Prop& p : d.props.props) {
            if (p.done != 0 || (p.immune_mask & class_word) != 0) continue;
            if (segment_box(start, end, p.box.min, p.box.max)) {
                prop_stop = true;
                break;
            }
        }
        for (const objects::PropBlast& blast :
             d.props.damage_in_box(start, end, b.weapon, class_word, b.damage, d.channels, d.frame_counter)) {
            const std::uint32_t effect = blast.kind == 1 ? 0x6000027u : blast.kind == 2 ? 0x600004Fu : 0x6000052u;
            d.impact_effects.push_back({-1, blast.centre, blast.radius, blast.strength, effect, blast.force, 0, 0});
        }
        if (prop_stop) b.done = 1;
    } else {
        f.nb = true;
    }

    // 12. The level rule.
    if (d.shot_flag == 1) {
        // The flag is consumed by the first bullet that gets here, on any level. However many
        // bullets fly in the tick, one raised flag lowers the counter by at most one, and never
        // below 0.
        d.shot_flag = 0;
        if (refs.level_id == 0x7000002 && d.rule_level <= 1 && d.shot_counter > 0) --d.shot_counter;
    }

    // 13. Kind-0x31 slots.
    if (class_word == 0 || class_word == 2) slot_targets(start, seg);

    // 14. Script characters.
    float limit = std::numeric_limits<float>::infinity();
    // The reach for character hits is the nearer of wall and guard, or infinity when neither was
    // met. With the wall at 0.6 and a guard at 0.4 the limit is 0.4. Breakables, mines and thrown
    // weapons do not shorten it.
    if (f.hw && f.hg)
        limit = std::min(f.tw, f.tg);
    else if (f.hg)
        limit = f.tg;
    else if (f.hw)
        limit = f.tw;
    // The damage goes straight into damage_in, which the phase zeroed at its start, so it can be
    // read as soon as this phase ends.
    for (const HitSphere& s : visible_spheres)
        if (sphere_mesh_hit(refs.world, start, end, limit, s) && s.character < d.scripted_objects.size())
            d.scripted_objects[s.character].damage_in += b.damage;
    const std::uint16_t id_lo = WeaponTable::id_lo(refs.weapons, b.weapon);
    // Running characters only have the weapon id noted. It waits in incoming_hit_ids and becomes
    // part of hit_ids when the next phase starts, one phase later than the damage.
    for (const HitSphere& s : all_spheres)
        if (sphere_mesh_hit(refs.world, start, end, limit, s) && s.character < d.scripted_objects.size())
            d.scripted_objects[s.character].incoming_hit_ids.push_back(id_lo);

    // 15. The player's sphere.
    if (d.player_sphere.set == 1 && (!weapon_in_table(refs.weapons, b.weapon) || (class_word & 1) == 0) &&
        segment_distance_sq(start, end, d.player_sphere.centre) <= d.player_sphere.radius * d.player_sphere.radius)
        d.player_damage += b.damage;

    // 16. Helicopters.
    bool heli_hit = false, rerun = false, rerun_hit = false;
    float rerun_t = 0.0f, heli_t = 0.0f;
    for (std::size_t h = 0; h < helis.size(); ++h) {
        for (const objects::PartSphere& sp : helis[h].spheres) {
            const std::optional<float> t = segment_sphere(start, seg, sp.centre, sp.radius);
            if (!t) continue;
            // The world is asked again only once a part sphere has been met, and at most once per
            // bullet; the answer serves all further spheres.
            if (!rerun) {
                rerun = true;
                std::tie(rerun_hit, rerun_t) = world_query(b, start, end);
            }
            if (rerun_hit && *t > rerun_t) continue;
            // One entry is pushed per sphere met in front of the world, so a bullet crossing two
            // parts of the same helicopter queues two hits.
            if (h < d.copters.size()) d.copters[h].hits.push_back({fire, class_word, HELI_HIT_PART});
            if (!heli_hit || *t < heli_t) heli_t = *t;
            heli_hit = true;
        }
    }
    if (heli_hit) {
        const std::uint32_t flags = weapons.word_70(b.weapon) & 0xFFFFFF;
        // Quiet bullets and weapons without one of these flags cause no blast. Bit 4 selects both
        // the effect and the last strength value: the weapon's radius with it, 1.0 without it.
        // drone_take_bullet applies the same choice to guards.
        if (b.quiet == 0 && (flags & 0x300004) != 0) {
            const bool four = (flags & 4) != 0;
            const float t = std::min(std::max(heli_t, 0.0f), 1.0f);
            const float radius = weapons.real_08(b.weapon);
            d.impact_effects.push_back({-1, add(start, scale(seg, t)), radius, weapons.real_0c(b.weapon),
                                        four ? 0x6000052u : 0x60007C4u, four ? radius : 1.0f, b.weapon, 0});
        }
        b.done = 1;
        f.heli = true;
    }

    // 17. The cutting weapons.
    if (b.weapon == 78 || b.weapon == 79) cutting(b, start, end);

    // 18. Rigid bodies.
    rigid_bodies(b, start, end, seg);

    // 19.
    d.fired_weapon_ids.push_back(b.weapon);

    // 20 and 21: the resolution (ties as the guard-world rules say).
    if (f.heli) {
        // The bullet moves by step, not by the tested segment, which fly stretches to at least 1
        // unit. It keeps a sensible position even though it is done.
        b.pos = add(b.pos, scale(b.dir, step));
        return;
    }
    // From here on only the fractions in f count. A bullet already marked done by an earlier test
    // still goes through this choice.
    const BulletOutcome outcome = resolve_hits(f);
    if (outcome == BulletOutcome::Guard) {
        // The impact is recorded before the guard reacts, and the bullet's position is left where
        // the tick began.
        b.done = 1;
        const Vec3 p = add(start, scale(seg, f.tg));
        d.bullet_impacts.push_back({IMPACT_GUARD, f.part, p, f.guard});
        drone_take_bullet(d, refs, f.guard, b, f.part, p, seg);
        return;
    }
    if (outcome == BulletOutcome::World) {
        const ItemShapeHit ih = item_shapes_test(item_shapes, refs.world, start, end, b.owner_set != 0, b.owner_key);
        // An item is damaged only when it is met no later than the wall and its record and damage
        // slot exist. The amount is the weapon's fire value, not the bullet's own damage.
        if (ih.hit && ih.t <= f.tw && ih.item < d.item_records.size() && ih.sub < 2)
            d.item_records[ih.item].damage[ih.sub] += fire;
        // The bullet is neither moved nor ended here. The later trace pass works from this queued
        // segment and finds the bullet by its index.
        d.bullet_world_hits.push_back({index, start, seg});
        return;
    }
    b.pos = add(b.pos, scale(b.dir, step));
}

// Finds the nearest attachable held by a used event object slot and flags that one slot as
// finished. Walls and guards are not considered. The flags are cleared at the start of the phase,
// so several bullets may each mark a slot in one tick.
void Phase::slot_targets(const Vec3& start, const Vec3& seg) {
    struct Best {
        std::size_t object = 0, group = 0, slot = 0;
        float t = 0.0f;
    };
    std::optional<Best> best;
    for (std::size_t o = 0; o < d.event_objects.size(); ++o) {
        const objects::EventObject& e = d.event_objects[o];
        for (std::size_t group = 0; group < 2; ++group) {
            for (std::size_t slot = 0; slot < objects::EventObject::SLOTS; ++slot) {
                // The two groups mark a used slot differently: the first by active, the second by
                // state. A handle beyond the attachables list is skipped, so a stale one cannot be
                // followed.
                const bool used = group == 0 ? e.group_a[slot].active != 0 : e.group_b[slot].state != 0;
                const std::uint64_t held = group == 0 ? e.group_a[slot].handle : e.group_b[slot].handle;
                if (!used || held >= d.attachables.size()) continue;
                const AttachableObject& a = d.attachables[held];
                std::optional<float> t;
                if (a.kind == ATTACHABLE_PARTS) {
                    const std::vector<Vec3> parts = services.dynamic_parts(a);
                    if (parts.empty()) continue;
                    // Objects made of parts are tested by their first part alone, as a sphere of
                    // radius 0.5.
                    t = segment_sphere(start, seg, parts.front(), 0.5f);
                } else if (a.kind == ATTACHABLE_SHAPE) {
                    const auto box = d.shape_boxes.find(a.shape_key);
                    // Without a stored box for the shape key, a sphere of radius 0.5 around the
                    // centre stands in for it.
                    t = box != d.shape_boxes.end() ? segment_placed_box(start, seg, box->second, a.matrix)
                                                   : segment_sphere(start, seg, a.centre, 0.5f);
                } else {
                    continue;
                }
                if (t && (!best || *t < best->t)) best = Best{o, group, slot, *t};
            }
        }
    }
    if (!best) return;
    objects::EventObject& e = d.event_objects[best->object];
    (best->group == 0 ? e.finished_a : e.finished_b)[best->slot] = 1;
}

// Weapons 78 and 79 wear down cuttables and charges near the segment, with 79 working faster.
// Burst points and charge sounds are gathered first and played after the loops. The bullet is
// const here: cutting never stops it.
void Phase::cutting(const PlayerBullet& b, const Vec3& start, const Vec3& end) {
    const bool strong = b.weapon == 79;
    const Vec3 back{-b.dir.x, -b.dir.y, -b.dir.z};
    std::vector<Vec3> bursts;
    std::vector<Vec3> sounds;
    for (CuttableObject& c : d.cuttables) {
        if (c.broken != 0) continue;
        const Vec3 p = segment_closest(start, end, c.position);
        const Vec3 dv = sub(p, c.position);
        if (!(dot(dv, dv) <= c.radius * c.radius)) continue;
        bursts.push_back(p);
        // The burst is already queued at this point, so an object that cannot be worn down right
        // now still shows one.
        if (c.state != 1 || c.held != 0) continue;
        c.visited = 2;
        // With strength[1] at 12, weapon 78 leaves 9, 6 and then 3, breaking it on the third cut;
        // weapon 79 leaves 2 and breaks it at once. The subtraction is done in int so that 2 - 3
        // is held at 0 instead of wrapping in the byte.
        const int wear = strong ? 10 : 3;
        for (std::uint8_t& s : c.strength) s = static_cast<std::uint8_t>(std::max(int{s} - wear, 0));
        if (c.strength[1] > 3) continue;
        c.broken = 1;
        c.broken_flags = {1, 1};
        // Channel 0 means that no channel is attached.
        if (c.channel != 0) d.channels.set(c.channel, 1, d.frame_counter);
        d.sound_events.play_at(585, c.position);
    }
    // A dropped charge in flight or a burning fuse loses one (or ten) ticks of
    // its hold per cut; at 0 it is held, or out. Both stop at 0 rather than
    // wrapping: the fields are unsigned and "at 0 or below" ends them.
    for (objects::Shot& s : d.shots) {
        if (s.live == 0 || s.fuse_hold != 0 || WeaponTable::id_hi(refs.weapons, s.weapon) != 59) continue;
        // 0.25 is a squared distance, so the cut has to pass within half a unit.
        if (!(segment_distance_sq(start, end, s.pos) <= 0.25f)) continue;
        const int left = int{s.homing_delay} - (strong ? 10 : 1);
        s.homing_delay = static_cast<std::uint16_t>(std::max(left, 0));
        bursts.push_back(segment_closest(start, end, s.pos));
        if (left <= 0) {
            s.fuse_hold = 1;
            sounds.push_back(s.pos);
        }
    }
    for (ThrownWeapon& w : d.thrown_weapons) {
        // The same wear applied to charges held as thrown weapons, with health as the counter and
        // deployed as the mark that it has run out.
        if (w.state >= 2 || w.deployed != 0 || w.weapon != 59) continue;
        if (!(segment_distance_sq(start, end, w.position) <= 0.25f)) continue;
        const int left = int{w.health} - (strong ? 10 : 1);
        w.health = static_cast<std::uint16_t>(std::max(left, 0));
        bursts.push_back(segment_closest(start, end, w.position));
        if (left <= 0) {
            w.deployed = 1;
            sounds.push_back(w.position);
        }
    }
    // The bursts face against the bullet's flight.
    for (const Vec3& p : bursts) d.world_fx.burst_at(0xC00000A, p, back);
    for (const Vec3& p : sounds) d.sound_events.play_at(1501, p);
}

// Finds the nearest body whose triangles the segment meets and queues one contact on it. The
// bounding sphere is tested first because it is cheap and spares most of the triangle work. Only
// the contact is recorded; the body is not moved here.
void Phase::rigid_bodies(PlayerBullet& b, const Vec3& start, const Vec3& end, const Vec3& seg) {
    if (!refs.world) return;
    std::optional<std::pair<std::size_t, float>> best;
    for (std::size_t i = 0; i < d.rigid_bodies.bodies.size(); ++i) {
        const world::RigidBody& body = d.rigid_bodies.bodies[i];
        const auto& r = body.rotation;
        // The rotation fills the first three rows and the position the last, so points are
        // multiplied as row vectors. The centre below uses the same layout; changing one without
        // the other would make the sphere and the mesh disagree.
        const Mat4 m{{{r[0], r[1], r[2], 0.0f},
                      {r[3], r[4], r[5], 0.0f},
                      {r[6], r[7], r[8], 0.0f},
                      {body.position.x, body.position.y, body.position.z, 1.0f}}};
        const Vec3 lc = body.local_centre;
        const Vec3 centre{body.position.x + lc.x * r[0] + lc.y * r[3] + lc.z * r[6],
                          body.position.y + lc.x * r[1] + lc.y * r[4] + lc.z * r[7],
                          body.position.z + lc.x * r[2] + lc.y * r[5] + lc.z * r[8]};
        if (!(segment_distance_sq(start, end, centre) <= body.model_radius * body.model_radius)) continue;
        const auto shape = refs.world->model_triangles.find(body.model);
        if (shape == refs.world->model_triangles.end()) continue;
        const std::optional<float> t = body_mesh_test(m, shape->second, start, end);
        if (t && (!best || *t < best->second)) best = std::pair{i, *t};
    }
    if (!best) return;
    const float l = length(seg);
    // A zero-length segment gives a zero direction instead of a division by zero.
    const Vec3 unit = l > 0.0f ? Vec3{seg.x / l, seg.y / l, seg.z / l} : Vec3{};
    d.rigid_bodies.bodies[best->first].contacts.push_back(
        {b.damage, Vec3{-unit.x, -unit.y, -unit.z}, unit, add(start, scale(seg, best->second)), start, 5});
    b.done = 1;
}

// Advances one bullet by one tick. The range check comes first, then speed and gravity, then the
// segment is published and tested, and homing comes last.
void Phase::fly(PlayerBullet& b, std::uint64_t index) {
    if (b.done != 0) return;
    if (b.voice_link != 0) {
        // voice_link is the voice's index plus one, so 0 can mean no voice. The link is dropped
        // once the voice is gone or stopping; otherwise the voice follows the bullet.
        const std::uint64_t n = b.voice_link - 1;
        auto& voices = d.sound_events.voices;
        if (n >= voices.size() || !voices[n] || voices[n]->phase == objects::VoicePhase::Stopping)
            b.voice_link = 0;
        else
            voices[n]->position = b.pos;
    }
    // The bullet ends on the tick after it passes its range, because the crossing tick is still
    // flown with a shortened step.
    if (b.travelled > b.range) {
        b.done = 1;
        return;
    }
    float step = b.speed;
    const bool first = b.first_tick != 0;
    if (first) {
        // The first step is half the speed plus a random share, so bullets do not all start with
        // equal steps. It draws from the shared d.rng, which ties the random sequence to the order
        // of the bullets.
        step = b.speed * (0.5f + d.rng.below(0.5f));
        b.first_tick = 0;
    }
    const WeaponTable& weapons = table_or_empty(refs.weapons);
    if (!first) {
        if (b.gravity != 0) {
            Vec3 v = scale(b.dir, b.speed);
            const float g = refs.world ? refs.world->gravity : 0.0f;
            // speed is a distance per tick, so gravity is multiplied twice by a sixtieth of a
            // second. The direction and speed are then split again from the new velocity; a
            // velocity near zero keeps the old ones, avoiding a division by zero.
            v.y += g * 0.016666668f * 0.016666668f;
            const float l = length(v);
            if (l > 1e-9f) {
                b.dir = {v.x / l, v.y / l, v.z / l};
                b.speed = l;
            }
        }
        if ((weapons.byte_6d(b.weapon) & 0x20) != 0) {
            const std::uint32_t colour = std::uint32_t{weapons.byte_54(b.weapon)} << 16 |
                                         std::uint32_t{weapons.byte_55(b.weapon)} << 8 | weapons.byte_56(b.weapon);
            d.dynamic_lights.add(4.0f, 2.0f, b.pos, colour, 0, 0, 1, 0, d.rng);
        }
    }
    b.travelled += step;
    // Cuts the last step to the range. With range 10, travelled 9 and step 3, travelled becomes 12
    // and step becomes 1. travelled itself is not cut back, and that is what ends the bullet next
    // tick.
    if (b.travelled > b.range) step -= b.travelled - b.range;
    // Slow bullets are tested over a full unit ahead although they move less: a step of 0.25 tests
    // 1 unit and moves 0.25.
    const Vec3 seg = scale(b.dir, std::max(step, 1.0f));
    const Vec3 start = b.pos;
    const Vec3 end = add(start, seg);
    const std::uint16_t weapon_class = WeaponTable::id_hi(refs.weapons, b.weapon);
    d.bullet_segments.push_back({start, end});
    d.bullet_class_segments.push_back({start, end, weapon_class});
    const bool long_flag = b.weapon == 98 || b.weapon == 109 || (b.weapon >= 44 && b.weapon <= 49) || step >= 0.125f;
    d.bullet_damage_segments.push_back(
        {start, end, refs.weapons ? refs.weapons->fire_real(b.weapon) : 0.0f, static_cast<std::uint8_t>(long_flag)});
    const Vec3 lo{std::min(start.x, end.x) - 0.05f, std::min(start.y, end.y) - 0.05f, std::min(start.z, end.z) - 0.05f};
    const Vec3 hi{std::max(start.x, end.x) + 0.05f, std::max(start.y, end.y) + 0.05f, std::max(start.z, end.z) + 0.05f};
    // A touch sets bit 2 and leaves other bits alone. The size check covers boxes whose index has
    // no flag, including the case where the flag list was left empty.
    for (const TaggedBox& box : tag2)
        if (box.index < d.bullet_touch_flags.size() && boxes_touch(lo, hi, box.min, box.max))
            d.bullet_touch_flags[box.index] |= 2;
    if ((weapon_class == 51 || weapon_class == 106 || weapon_class == 110) && (weapons.byte_6e(b.weapon) & 1) != 0) {
        objects::ParticleSpec spec;
        spec.sprite = 0x2000039;
        spec.position = b.pos;
        spec.start_size = 0.3f;
        spec.end_size = 0.6f;
        spec.kind = 5;
        spec.start_colour = 0x90FFD030;
        spec.life = 6.0f;
        d.particles.spawn_hashed(spec);
    }
    tests(b, index, step, start, end, seg);
    // Steering comes after the tests, so the new direction first matters on the next tick.
    if (b.homing != 0) steer(b);
}

// Keeps a valid target or looks for a new one, then bends the direction slightly towards it.
// target_kind 1 means an index into d.copters, any other value an index into d.guards. Speed is
// not changed.
void Phase::steer(PlayerBullet& b) {
    bool keep = false;
    if (b.target_set == 1) {
        if (b.target_kind == 1)
            keep = b.target_index < d.copters.size() && d.copters[b.target_index].destroyed == 0;
        else
            keep = b.target_index < d.guards.size() && homing_guard_ok(d.guards[b.target_index]);
    }
    if (!keep) {
        std::optional<std::pair<std::uint64_t, std::uint8_t>> choice;
        float best = 0.0f;
        // Accepts a point that is within 1000 units, nearer than the current choice and within
        // about 49 degrees of the flight direction (cosine above 0.66). It overwrites best on
        // success, so callers must restore it if they then reject the point.
        auto consider = [&](const Vec3& point) -> bool {
            const Vec3 dv = sub(point, b.pos);
            if (dot(dv, dv) == 0.0f) return false;
            const float l = length(dv);
            if (l > 1000.0f || (choice && best <= l)) return false;
            const Vec3 u{dv.x / l, dv.y / l, dv.z / l};
            if (dot(b.dir, u) <= 0.66f) return false;
            best = l;
            return true;
        };
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            const objects::Drone& g = d.guards[i];
            if (!homing_guard_ok(g)) continue;
            // The line of sight is checked last. If it fails, the old best comes back; otherwise a
            // hidden guard at 50 units would shut out a visible one at 80.
            const float keep_best = best;
            const auto keep_choice = choice;
            if (!consider(g.pos)) continue;
            if (refs.world && refs.world->segment_blocked(b.pos, g.pos, true, false)) {
                best = keep_best;
                choice = keep_choice;
                continue;
            }
            choice = std::pair{static_cast<std::uint64_t>(i), std::uint8_t{0}};
        }
        // Helicopters compete with the guard found above and win only when strictly nearer, since
        // best carries over.
        for (std::size_t h = 0; h < d.copters.size(); ++h) {
            const objects::Copter& c = d.copters[h];
            if (c.disabled != 0) continue;
            const float keep_best = best;
            if (!consider(c.aim_point)) continue;
            // Its own parts never hide it.
            if (refs.world && !refs.world->sight_clear(b.pos, c.aim_point, c.part_ids)) {
                best = keep_best;
                continue;
            }
            choice = std::pair{static_cast<std::uint64_t>(h), std::uint8_t{1}};
        }
        // With nothing suitable the bullet flies straight on and searches again next tick.
        if (!choice) {
            b.target_set = 0;
            return;
        }
        b.target_set = 1;
        b.target_index = choice->first;
        b.target_kind = choice->second;
    }
    // The index is in range here: it was either checked by the keep test or chosen just above.
    const Vec3 target = b.target_kind == 1 ? d.copters[b.target_index].aim_point : d.guards[b.target_index].pos;
    const Vec3 dv = sub(target, b.pos);
    if (!(dot(dv, dv) > 0.0f)) return;
    const float l = length(dv);
    Vec3 n;
    // Each axis is nudged on its own and the result is made unit length again. Flying along (0, 0,
    // 1) towards a target at (1, 0, 0), the direction becomes (0.01, 0, 0.99) before scaling, a
    // turn of a little over half a degree.
    n.y = b.dir.y + clamp_turn(dv.y / l - b.dir.y);
    n.x = b.dir.x + clamp_turn(dv.x / l - b.dir.x);
    n.z = b.dir.z + clamp_turn(dv.z / l - b.dir.z);
    const float n2 = dot(n, n);
    if (n2 > 0.0f) {
        const float nl = std::sqrt(n2);
        b.dir = {n.x / nl, n.y / nl, n.z / nl};
    }
}

// Empties the queue while reading it, so an amount is added once. Entries for characters that do
// not exist are lost with it.
void apply_queued(std::vector<script::ScriptObject>& characters, std::vector<CharacterDamage>& queue) {
    for (const CharacterDamage& q : std::exchange(queue, {}))
        if (q.character < characters.size()) characters[q.character].damage_in += q.amount;
}

}  // namespace

// A guard must be strictly nearer than the wall, the mine, the thrown weapon and, unless nb is
// set, the breakable. The world is weighed only against the breakable. With a guard at 0.4, a wall
// at 0.6 and a solid breakable at 0.3, both tests fail and the answer is Fly; if the breakable is
// glass, nb is true and the guard is hit.
BulletOutcome resolve_hits(const HitSummary& h) {
    if (h.hg && !(h.hw && h.tw <= h.tg) && (h.tb > h.tg || h.nb) && (h.tm > h.tg || !h.hm) && (h.to > h.tg || !h.ho))
        return BulletOutcome::Guard;
    if (h.hw && (h.tb > h.tw || h.nb)) return BulletOutcome::World;
    return BulletOutcome::Fly;
}

// True when no breakable stands in the way. A tie is settled differently for each rival: a wall at
// the same fraction leaves the breakable in front, a guard at the same fraction hides it.
bool no_breakable_blocks(bool hit, float tb, bool hw, float tw, bool hg, float tg) {
    return !hit || (hw && tw < tb) || (hg && tg <= tb);
}

// Ties go to the thrown weapon against wall, mine and guard. Material bit 0x40 lets the bullet
// pass regardless of distance.
bool thrown_weapon_taken(float t, std::uint8_t material, const HitSummary& h) {
    return (!h.hw || t <= h.tw) && (!h.hm || t <= h.tm) && (!h.hg || t <= h.tg) && (material & 0x40) == 0;
}

// Strict against the thrown weapon and inclusive against wall and guard, so a mine and a thrown
// weapon at the same fraction cannot both claim the bullet.
bool mine_taken(float t, const HitSummary& h) {
    return (!h.hw || t <= h.tw) && (!h.ho || t < h.to) && (!h.hg || t <= h.tg);
}

// Places the box with the matrix, takes the upright box around its eight corners and clips the
// segment against it. A turned box therefore counts as larger: a unit square turned by 45 degrees
// is tested about 1.41 wide. Returns the entry fraction, or 0 when the start is already inside.
std::optional<float> segment_placed_box(const Vec3& start, const Vec3& seg, const ShapeBox& box, const Mat4& m) {
    Vec3 lo{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::infinity()};
    Vec3 hi{-lo.x, -lo.y, -lo.z};
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose minimum or maximum per axis, so 0 to 7 covers all the
        // corners.
        const float x = (corner & 1) ? box.max.x : box.min.x;
        const float y = (corner & 2) ? box.max.y : box.min.y;
        const float z = (corner & 4) ? box.max.z : box.min.z;
        const Vec3 p{m[3][0] + x * m[0][0] + y * m[1][0] + z * m[2][0],
                     m[3][1] + x * m[0][1] + y * m[1][1] + z * m[2][1],
                     m[3][2] + x * m[0][2] + y * m[1][2] + z * m[2][2]};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    float enter = 0.0f, leave = 1.0f;
    const float s[3] = {start.x, start.y, start.z}, dv[3] = {seg.x, seg.y, seg.z};
    const float mn[3] = {lo.x - 0.01f, lo.y - 0.01f, lo.z - 0.01f}, mx[3] = {hi.x + 0.01f, hi.y + 0.01f, hi.z + 0.01f};
    for (int a = 0; a < 3; ++a) {
        // A segment that does not move along this axis cannot be divided by it; it either lies
        // between the two faces throughout or misses.
        if (std::fabs(dv[a]) < 1e-9f) {
            if (s[a] < mn[a] || s[a] > mx[a]) return std::nullopt;
            continue;
        }
        // For start 0, movement 4 and faces at 1 and 2, widened to 0.99 and 2.01, the fractions
        // are 0.2475 and 0.5025. The swap below covers movement in the negative direction.
        float t0 = (mn[a] - s[a]) / dv[a], t1 = (mx[a] - s[a]) / dv[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave) return std::nullopt;
    return enter;
}

// Flown bullets go first and any added to the stored list meanwhile follow. Reversing this would
// make the bullet indices queued in glass_hits and bullet_world_hits point at the wrong bullets.
void put_back_bullets(std::vector<PlayerBullet>& stored, std::vector<PlayerBullet> flown) {
    flown.insert(flown.end(), std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()));
    stored = std::move(flown);
}

// Prepares, flies and puts back the bullets of one tick. The world and weapon table may be
// missing, but refs.world_access is dereferenced without a check and has to be set.
void run_bullets_phase(ShotState& d, const TickRefs& refs) {
    BulletServices& services = refs.bullet_services ? *refs.bullet_services : BulletServices::neutral();
    d.bullet_impacts.clear();
    d.bullet_segments.clear();
    // Nothing drains the class segments later in the tick, so they hold this
    // phase's bullets only, like the other segment lists; kept across ticks they
    // would grow by every bullet of the level.
    d.bullet_class_segments.clear();
    d.fired_weapon_ids.clear();
    d.bullet_damage_segments.clear();
    for (objects::EventObject& e : d.event_objects) {
        e.finished_a.fill(0);
        e.finished_b.fill(0);
    }
    // Damage is zeroed before the queues are added. hit_ids is replaced by the ids noted in the
    // last phase, so the queued character hits must be appended after that line or they would be
    // overwritten.
    for (script::ScriptObject& c : d.scripted_objects) c.damage_in = 0.0f;
    apply_queued(d.scripted_objects, d.character_damage_a);
    for (script::ScriptObject& c : d.scripted_objects) c.hit_ids = std::exchange(c.incoming_hit_ids, {});
    apply_queued(d.scripted_objects, d.character_damage_b);
    for (const CharacterHit& h : std::exchange(d.character_hits, {}))
        if (h.character < d.scripted_objects.size()) d.scripted_objects[h.character].hit_ids.push_back(h.weapon_id);
    d.player_damage = 0.0f;
    d.player_hits.clear();

    // The damageable characters are the ones a bullet's damage reaches; every
    // running character records the hit.
    const std::vector<script::ObjectSphere> damageable =
        script::script_object_spheres_damageable(d.scripted_objects, d.script_scene, *refs.world_access);
    const std::vector<script::ObjectSphere> running =
        script::script_object_spheres(d.scripted_objects, d.script_scene, *refs.world_access);
    Phase phase{d,
                refs,
                services,
                hit_spheres(damageable),
                hit_spheres(running),
                services.item_shapes(),
                copter_snapshots(d),
                {},
                {}};
    // The list is moved out so that the reference held during a flight stays valid even if
    // something adds to d.player_bullets; such additions fly from the next phase.
    std::vector<PlayerBullet> bullets = std::exchange(d.player_bullets, {});
    d.bullet_touch_flags.clear();
    if (refs.world) phase.tag2 = tag2_boxes(refs.world->object_boxes());
    // There is one flag per path mover, all starting at 0. Without tagged boxes the list stays
    // empty.
    if (!phase.tag2.empty() && d.bullet_touch_flags.size() < d.path_movers.movers.size())
        d.bullet_touch_flags.resize(d.path_movers.movers.size(), 0);

    for (std::size_t i = 0; i < bullets.size(); ++i) phase.fly(bullets[i], i);

    put_back_bullets(d.player_bullets, std::move(bullets));
}

// Applies one bullet to a guard: first the hit itself, then the blast for weapons that have one,
// then a particle at the point. An index past the guard list does nothing.
void drone_take_bullet(ShotState& d, const TickRefs& refs, std::uint64_t guard, const PlayerBullet& bullet,
                       std::uint16_t body_part, const Vec3& point, const Vec3& seg) {
    if (guard >= d.guards.size()) return;
    const WeaponTable& weapons = table_or_empty(refs.weapons);
    guard_take_hit(
        d, refs, guard,
        {seg, point, bullet.damage, body_part, bullet.weapon, guard_hit_message(bullet.weapon), std::nullopt});
    const std::uint32_t flags = weapons.word_70(bullet.weapon) & 0xFFFFFF;
    if (bullet.quiet == 0 && (flags & 0x300004) != 0) {
        const bool four = (flags & 4) != 0;
        const float radius = weapons.real_08(bullet.weapon);
        d.impact_effects.push_back({-1, point, radius, weapons.real_0c(bullet.weapon), four ? 0x6000052u : 0x60007C4u,
                                    four ? radius : 1.0f, bullet.weapon, 0});
    }
    const std::uint16_t w = bullet.weapon;
    // These weapons skip only the particle; the hit and any blast above have already happened.
    if (w == 43 || (w >= 52 && w <= 55)) return;
    objects::ParticleSpec spec;
    spec.position = point;
    spec.kind = 5;
    spec.start_colour = 0xFFFFFFFF;
    spec.life = 60.0f;
    if (w == 50 || w == 51) {
        spec.sprite = 0x200026E;
        spec.start_size = 1.0f;
        spec.end_size = 16.0f;
        objects::spawn_particle(d.particles, d.rng, spec, {});
    } else if (bullet.damage > 0.0f) {
        spec.sprite = 0x20008BC;
        spec.start_size = 3.0f;
        spec.end_size = 6.0f;
        // The spawn can give back a null pointer, so the flag is set only on a particle that
        // exists.
        if (objects::Particle* p = objects::spawn_particle(d.particles, d.rng, spec, {})) p->still_flag = 1;
    }
}

void bullets_phase(ShotState& d, const TickArgs& a) {
    // Stores the frame in which the bullets last flew, before they fly.
    d.bullets_frame = d.frame_counter;
    run_bullets_phase(d, a.refs);
}

}  // namespace gw::ai

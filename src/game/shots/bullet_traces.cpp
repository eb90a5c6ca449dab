/*
 * Carries the player's bullets through one tick of flight. trace_bullets takes the queued world
 * segments and guard hits, applies the guard hits up to a bullet before tracing that bullet's
 * segment, then advances the trails and finally removes finished bullets. The queues name bullets
 * by their index in d.player_bullets, so removal has to come last. Tracing marks a bullet done at
 * the start and revives it if it passes through or ricochets. Explosions are not applied here but
 * queued in d.impact_effects.
 */
#include "game/shots/bullet_traces.hpp"

#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/shots/bullets.hpp"
#include "game/shots/shot_state.hpp"
#include "game/shots/weapon_row.hpp"
#include "game/objects/impacts.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t SPARK_ONLY = 0x100;  // behaviour word: sparks and a puff, never a ricochet
constexpr std::uint32_t SWEEP_SOUND = 0x2;
constexpr std::uint32_t EXPLOSIVE = 0x300004;
constexpr std::uint32_t BIG_EXPLOSION = 0x4;
constexpr std::uint32_t EFFECT_SMALL_EXPLOSION = 0x60007C4;
constexpr std::uint64_t DOOR_TAG = 1;
// An object key holds a tag above bit 40 and an index below it: 0x10000000005 has tag 1 and index
// 5, which is door 5.
constexpr std::uint64_t LOW_40 = (std::uint64_t{1} << 40) - 1;
constexpr std::uint8_t RICOCHET_MASK = 8;
constexpr std::uint8_t MAX_RICOCHETS = 3;
constexpr float NEXT_START_STEP = 0.01f;
constexpr std::uint32_t PUFF_SPRITE = 0x2000039;

using world::add;
using world::dot;
using world::sub;

Vec3 mul(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 unit(Vec3 v, float min_length) {
    const float l = std::max(std::sqrt(dot(v, v)), min_length);
    // A zero vector with no minimum length would divide by zero, so it comes back as zero.
    if (!(l > 0.0f)) return {};  // no direction to spread along
    return {v.x / l, v.y / l, v.z / l};
}

// The puff a spark-only weapon leaves beside the hit, spread along the surface.
Vec3 puff_point(Rng& rng, Vec3 hit, Vec3 n) {
    // Separate statements fix the order of the three draws; as arguments of one call their order
    // would be unspecified, and the same seed could give another point.
    const float rx = rng.centered(0.1f);
    const float ry = rng.centered(0.1f);
    const float rz = rng.centered(0.1f);
    // Picks the axis pair that includes the larger of x and y, so that the tangent does not come
    // from a near-zero vector.
    const Vec3 t1 = std::fabs(n.y) < std::fabs(n.x) ? unit({n.z, 0.0f, -n.x}, 0.0f) : unit({0.0f, -n.z, n.y}, 0.0f);
    const Vec3 t2{n.y * t1.z - n.z * t1.y, n.z * t1.x - n.x * t1.z, n.x * t1.y - n.y * t1.x};
    return {hit.x + rx * (t1.x + t2.x), hit.y + ry * (t1.y + t2.y), hit.z + rz * (t1.z + t2.z)};
}

void spark_only_hit(ShotState& d, const TickRefs& refs, Vec3 p, Vec3 normal, std::uint8_t material) {
    if (refs.surfaces) {
        // The mask keeps the index within 0 to 63, and an effect of 0 means the surface gives no
        // spark.
        if (const std::uint32_t effect = (*refs.surfaces)[material & 0x3F].effect_b; effect != 0) {
            objects::ParticleSpec spec;
            spec.sprite = effect;
            spec.position = p;
            spec.start_size = 2.0f;
            spec.end_size = 3.0f;
            spec.kind = 5;
            spec.start_colour = 0xFF647F7F;
            spec.end_colour = 0;
            spec.life = 8.0f;
            objects::spawn_particle(d.particles, d.rng, spec, {});
        }
    }
    // The puff appears just on levels whose id is odd. Returning here also skips its three random
    // draws.
    if ((refs.level_id & 1) == 0) return;
    const Vec3 q = puff_point(d.rng, p, normal);
    objects::ParticleSpec spec;
    spec.sprite = PUFF_SPRITE;
    spec.position = q;
    spec.start_size = 0.05f;
    spec.end_size = 0.1f;
    spec.kind = 0;
    spec.start_colour = 0x7FC8C8C8;
    spec.end_colour = 0x20202006;
    spec.life = 21.0f;
    objects::spawn_particle(d.particles, d.rng, spec, d.rigid_bodies.volume_at(q));
    if (!d.particles.particles.empty()) d.particles.particles.back().velocity = {};
}

void apply_hit(ShotState& d, const TickRefs& refs, const QueuedShotHit& h) {
    if (h.bullet >= d.player_bullets.size()) return;
    // Copied, so the bullet handed on stays as it is now even if d.player_bullets changes during
    // the call.
    const PlayerBullet bullet = d.player_bullets[h.bullet];
    drone_take_bullet(d, refs, h.guard, bullet, h.body_part, h.point, h.seg);
}

}  // namespace

// voice_link is one more than the index of the voice, with 0 for none, so a link of 3 stops
// voices[2]. The voices must be stopped before the erase, which drops the links. The erase also
// shifts the later bullets, so an index taken earlier is no longer valid.
void compact_player_bullets(ShotState& d) {
    auto& voices = d.sound_events.voices;
    for (const PlayerBullet& b : d.player_bullets) {
        if (b.done == 0 || b.voice_link == 0) continue;
        const std::uint64_t n = b.voice_link - 1;
        if (n < voices.size() && voices[n]) voices[n]->phase = objects::VoicePhase::Stopping;
    }
    std::erase_if(d.player_bullets, [](const PlayerBullet& b) { return b.done != 0; });
}

void trace_bullet_segment(ShotState& d, const TickRefs& refs, std::uint64_t index, Vec3 start, Vec3 seg) {
    if (index >= d.player_bullets.size()) return;
    // Nothing below appends bullets, so the reference stays valid.
    PlayerBullet& b = d.player_bullets[index];
    // Done is the default outcome. A bullet whose segment meets nothing, or that has no world to
    // fly through, stays done; the end of the function clears it after a pass or a ricochet.
    b.done = 1;
    const WeaponTable& weapons = table_or_empty(refs.weapons);
    const std::uint32_t behaviour = weapons.behaviour_word(b.weapon);
    const std::uint32_t flags = weapons.word_70(b.weapon) & 0xFFFFFF;
    const Vec3 end = add(start, seg);
    std::uint8_t pass = 0;
    bool decal = true;
    std::optional<Vec3> ricochet;
    Vec3 ricochet_point;
    const std::span<const EffectInfo> info =
        refs.effect_info ? std::span<const EffectInfo>(*refs.effect_info) : std::span<const EffectInfo>{};
    const objects::BurstSink burst = [&d](std::uint32_t id, const Vec3& point, const Vec3& n) {
        d.world_fx.burst_at(id, point, n);
    };

    Vec3 from = start;
    // Each turn handles one surface and starts just behind the last one, and TRACE_PASSES bounds
    // how many a single segment can cross.
    for (std::uint32_t n = 0; n < TRACE_PASSES && refs.world; ++n) {
        const world::World& w = *refs.world;
        const std::optional<world::NearestHit> hit = w.nearest_hit_from_cell(w.cell_of_point(from), from, end);
        if (!hit) break;
        pass = objects::penetration_roll(d.rng, hit->material, b.weapon, hit->marked != 0, behaviour) ? 1 : 0;
        if (hit->owner.tag == world::RayOwner::Tag::Object && (hit->owner.record.key >> 40) == DOOR_TAG) {
            const std::uint64_t door = hit->owner.record.key & LOW_40;
            // A passable door lets the bullet through even when the penetration roll failed; it
            // never blocks one that the roll let pass.
            if (door < d.doors.doors.size())
                pass = static_cast<std::uint8_t>(pass | (d.doors.doors[door].passable ? 1 : 0));
        }
        // The fraction is relative to what is left of the segment. From 0 to 10, a fraction of 0.5
        // hits at 5; the next start is 5.01, and 0.5 from there hits at 7.505.
        const Vec3 p = add(from, mul(sub(end, from), hit->fraction));
        const bool stops = (pass & 1) == 0;
        // Runs at most once per segment: the first surface that stops the bullet gets the decal
        // and takes one off shots_fired.
        if (decal && stops) {
            d.decals.push_back({1, p});
            decal = false;
            if (d.stats_mode <= 1 && d.statistics.shots_fired > 0) --d.statistics.shots_fired;
        }
        if ((behaviour & SPARK_ONLY) != 0) {
            spark_only_hit(d, refs, p, hit->normal, hit->material);
        } else {
            if ((flags & SWEEP_SOUND) != 0 && refs.surfaces)
                if (const std::optional<world::SweepHit> s = w.segment_sweep_simple(from, end)) {
                    const std::uint16_t sound = (*refs.surfaces)[s->material & 0x3F].impact_sound;
                    // A sound of 0xFFFF means the material has none. The sweep finds its own
                    // surface, so the sound plays at the sweep's point and not at p.
                    if (sound != 0xFFFF) d.sound_events.play_at(sound, add(from, mul(sub(end, from), s->fraction)));
                }
            objects::ImpactShot shot;
            shot.point = p;
            shot.normal = hit->normal;
            shot.material = hit->material;
            shot.direction = b.dir;
            shot.flags = flags;
            shot.shot_class = b.ricochets;
            shot.always_particles = true;
            // A surface the bullet passes through offers no ricochet bits.
            shot.ricochet_mask = stops ? RICOCHET_MASK : 0;
            if (hit->owner.tag == world::RayOwner::Tag::Object)
                shot.attachment = objects::ParentAttachment{hit->owner.record.key, hit->owner.record.transform};
            shot.flow = d.rigid_bodies.volume_at(p);
            const objects::ImpactRefs impact{d.effects, d.rng, info, d.particles, burst};
            if (const std::optional<Vec3> dir = objects::bullet_impact(impact, shot)) {
                // Stored and applied after the loop, because b.dir is still the incoming direction
                // for this impact.
                ricochet = dir;
                ricochet_point = p;
            }
        }
        // Explosive bullets go off where they stop, and just before any ricochet. BIG_EXPLOSION is
        // one of the EXPLOSIVE bits: flags of 0x4 give the large effect scaled by the radius,
        // while 0x100000 gives the small one at scale 1.
        if (b.ricochets == 0 && (flags & EXPLOSIVE) != 0 && stops) {
            const bool big = (flags & BIG_EXPLOSION) != 0;
            const float r = weapons.real_08(b.weapon);
            d.impact_effects.push_back({-1, p, r, weapons.real_0c(b.weapon),
                                        big ? EFFECT_EXPLOSION : EFFECT_SMALL_EXPLOSION, big ? r : 1.0f, b.weapon,
                                        static_cast<std::uint16_t>(hit->material & 0x3F)});
        }
        if (stops || ricochet) break;
        const Vec3 along = sub(end, from);
        // Moves 0.01 past the surface so that the next query does not find it again. If that step
        // reaches or passes the end, the dot product is no longer positive and the trace stops.
        const Vec3 next = add(p, mul(unit(along, 1e-9f), NEXT_START_STEP));
        if (dot(sub(end, next), along) <= 0.0f) break;
        from = next;
    }

    // The last surface met decides. Passing through takes precedence over a ricochet and moves the
    // bullet by the whole segment.
    if ((pass & 1) != 0) {
        b.done = 0;
        b.pos = add(b.pos, seg);
        b.first_tick = 0;
    } else if (ricochet && b.ricochets < MAX_RICOCHETS) {
        b.done = 0;
        b.pos = ricochet_point;
        b.dir = *ricochet;
        b.ricochets = static_cast<std::uint8_t>(b.ricochets + 1);
        b.first_tick = 0;
    }
}

// Walks the list in place: a bullet appended meanwhile is kept, not dropped.
void step_bullet_trails(ShotState& d, const TickRefs& refs) {
    const std::uint32_t frame = d.frame_counter;
    std::vector<TrailEmitter>& emitters = d.trail_emitters;
    for (std::size_t i = 0; i < d.player_bullets.size(); ++i) {
        PlayerBullet& b = d.player_bullets[i];
        if (b.done != 0 || !refs.weapons || b.weapon >= refs.weapons->weapons.size()) continue;
        const WeaponTable& weapons = *refs.weapons;
        if ((weapons.byte_6d(b.weapon) & 0x2) != 0) {
            const float top = weapons.damage(b.weapon);  // the speed the bullet gathers toward
            // Adds 2% of the top speed per tick, so with a top of 100 a speed of 50 becomes 52.
            // The last step may overshoot, as 99 becomes 101, and then the growth ends.
            if (top > b.speed) b.speed = b.speed + top * 0.02f;
        }
        if (b.fired_tick == frame || b.trail_present != 1) continue;
        // At least 1, since the age is divided by it below.
        const std::uint32_t interval = std::max<std::uint32_t>(1, weapons.half_74(b.weapon));
        const std::uint32_t age = frame - b.fired_tick;
        TrailEmitter* current =
            b.trail_index < emitters.size() && emitters[b.trail_index].active != 0 ? &emitters[b.trail_index] : nullptr;
        // Between intervals the current piece just stretches to the bullet. With an interval of 4,
        // ages 1 to 3 move its head, and age 4 starts a new piece where that head was.
        if (age % interval != 0) {
            if (current) current->head = b.pos;
            continue;
        }
        const auto kind = static_cast<std::uint16_t>(weapons.tracer_length(b.weapon));
        const TrailEmitter piece{
            1, b.pos, current ? current->head : b.pos, TRAIL_EFFECT, kind, std::max<std::uint16_t>(1, kind), 1};
        // Reuses the first inactive slot before growing the list. When the list is full no piece
        // is added, and the bullet keeps its old trail index, which is stored in 16 bits.
        std::size_t slot = 0;
        while (slot < emitters.size() && emitters[slot].active != 0) ++slot;
        if (slot == emitters.size()) {
            if (emitters.size() >= MAX_TRAIL_EMITTERS) continue;
            emitters.push_back(piece);
        } else {
            emitters[slot] = piece;
        }
        b.trail_present = 1;
        b.trail_index = static_cast<std::uint16_t>(slot);
    }
}

void trace_bullets(ShotState& d, const TickRefs& refs) {
    const std::vector<BulletWorldHit> segments = std::exchange(d.bullet_world_hits, {});
    const std::vector<QueuedShotHit> hits = std::exchange(d.shot_hits, {});
    std::vector<std::uint8_t> applied(hits.size(), 0);
    std::size_t first_open = 0;  // hits before it are all applied
    for (const BulletWorldHit& s : segments) {
        // Applies the open hits of bullets up to this one before its segment is traced, since
        // tracing may change the bullet's position, direction and ricochet count. With segments
        // for bullets 2 and 5 and hits on 0, 2 and 7, the first two hits come before segment 2 and
        // the hit of 7 waits for the loop after the segments.
        for (std::size_t i = first_open; i < hits.size(); ++i) {
            if (applied[i] != 0 || hits[i].bullet > s.bullet) continue;
            applied[i] = 1;
            apply_hit(d, refs, hits[i]);
        }
        while (first_open < hits.size() && applied[first_open] != 0) ++first_open;
        trace_bullet_segment(d, refs, s.bullet, s.start, s.seg);
    }
    for (std::size_t i = first_open; i < hits.size(); ++i)
        if (applied[i] == 0) apply_hit(d, refs, hits[i]);
    // Trails follow the positions that tracing just set, and bullets that ended are skipped.
    step_bullet_trails(d, refs);
    compact_player_bullets(d);
}

void bullet_trace_pass(ShotState& d, const TickArgs& a) { trace_bullets(d, a.refs); }

}  // namespace gw::ai

/*
 * Steps the helicopters and ages what explosions throw out, all on the shared Drones state. For
 * each helicopter, copter_pass reads bound points and matrices through its script object, turns
 * them into part spheres and gun mounts, runs the step and writes a changed transform back to the
 * objects with the same placement. Blasts and shots are collected during that loop and applied
 * after it, the shots only once finished helicopters are erased. piece_sets_and_fragments then
 * deals with finished piece slots, which may free a script entity or hurt the player, and moves
 * the old fragments before burning explosions add new ones.
 */
#include "game/tick/copter_pass.hpp"

#include "game/shots/shots.hpp"

#include <algorithm>
#include <optional>

#include "game/tick/tick.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t SPECIAL_LEVEL_A = 0x700000B, SPECIAL_LEVEL_B = 0x7000012;
constexpr std::uint32_t CRASH_CHANNEL = 83;

// Decodes the slots byte by byte, lowest byte first, whatever the byte order of the machine: bytes
// 0 to 7 are the present word, 8 to 15 the entity, 16 to 19 the id. Entity bytes 34 12 followed by
// zeros (in hex) give 0x1234. A slot whose present word is 0 yields no request, just like an empty
// one.
script::EntityRequests requests_of(const objects::Copter& c) {
    script::EntityRequests r{};
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
        if (!c.slots[i]) continue;
        // The slot as the attach event writes it: a present word, the entity index, the id.
        const std::array<std::uint8_t, 24>& b = *c.slots[i];
        std::uint64_t present = 0, entity = 0;
        std::uint32_t id = 0;
        for (int k = 7; k >= 0; --k) present = present << 8 | b[static_cast<std::size_t>(k)];
        for (int k = 15; k >= 8; --k) entity = entity << 8 | b[static_cast<std::size_t>(k)];
        for (int k = 19; k >= 16; --k) id = id << 8 | b[static_cast<std::size_t>(k)];
        if (present != 0) r[i] = script::EntityRequest{entity, id};
    }
    return r;
}

// The helicopter's shots fly as the level's shots.
void launch_projectile(Drones& d, const TickArgs& a, Vec3 position, Vec3 direction, std::uint16_t weapon) {
    if (a.refs.weapons != nullptr) fire_shot(d, *a.refs.weapons, position, direction, weapon);
}

// The matrix goes to the object and to the player in its current slot, so the two agree. The mask
// keeps the slot number at 0 or 1.
void give_matrix(Drones& d, std::uint64_t placement, const Mat4& m) {
    for (script::ScriptObject& o : d.scripted_objects) {
        if (o.placement != placement) continue;
        o.base_matrix = m;
        if (std::optional<script::ScriptPlayer>& p = o.slots[o.current & 1]) p->base_matrix = m;
    }
}

}  // namespace

// An absent point overwrites its part with an empty one, so no sphere from an earlier tick
// lingers. The points array must be at least as long as the parts array.
void copter_parts(objects::Copter& c, const script::BoundPoints& points) {
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
        const std::optional<script::BoundPoint>& p = points.points[k];
        c.parts[k] = p ? objects::CopterPart{1, p->centre, p->radius} : objects::CopterPart{};
    }
    c.part_mask = points.mask;
}

float copter_factor(std::uint32_t difficulty) {
    switch (difficulty) {
        case 2: return 1.5f;
        case 3: return 2.0f;
        case 4: return 4.0f;
        default: return 1.0f;
    }
}

void copter_mounts(objects::CopterContext& cx, const script::BoundPoints& points, const script::BoundMatrices& m) {
    objects::CopterMount* mounts[] = {&cx.gun_a, &cx.gun_b, &cx.launcher};
    for (std::size_t i = 0; i < 3; ++i) {
        *mounts[i] = {};
        if (!points.points[i] || !m.matrices[i]) continue;
        const Mat4& x = *m.matrices[i];
        mounts[i]->present = true;
        mounts[i]->position = points.points[i]->centre;
        mounts[i]->direction = {x[2][0], x[2][1], x[2][2]};
        mounts[i]->speed = points.points[i]->radius;
    }
}

void copter_pass(Drones& d, const TickArgs& a) {
    if (d.copters.empty()) return;
    const std::vector<objects::EnvPath> paths = d.env_objects.paths;
    // Gathered once for all helicopters and read by their index, so d.copters must keep its order
    // and size until the loop ends; finished ones are erased only afterwards.
    const std::vector<std::vector<std::uint32_t>> actor_ids =
        collect_heli_part_ids(d.copters, d.scripted_objects, d.script_scene);
    const bool special = d.level_id == SPECIAL_LEVEL_A || d.level_id == SPECIAL_LEVEL_B;

    std::vector<objects::CopterShot> events;
    std::vector<Vec3> hits;
    for (std::size_t i = 0; i < d.copters.size(); ++i) {
        objects::Copter& c = d.copters[i];
        const script::EntityRequests req = requests_of(c);
        const script::BoundPoints points =
            script::script_object_points(d.scripted_objects, d.script_scene, c.placement, req, *a.refs.world_access);
        // Slots 0 to 2 feed the gun mounts; slot 3 gives both the smoke point and the aim point.
        if (points.points[3]) {
            c.smoke_point = points.points[3]->centre;
            c.aim_point = points.points[3]->centre;
            c.aim_set = 1;
        } else {
            c.smoke_point.reset();
            c.aim_set = 0;  // the aim point keeps its last value
        }
        copter_parts(c, points);
        c.part_ids = actor_ids[i];
        const script::BoundMatrices matrices =
            script::script_object_matrices(d.scripted_objects, d.script_scene, c.placement, req, *a.refs.world_access);
        objects::CopterContext cx;
        cx.skip_models = actor_ids[i];
        cx.world = a.refs.world;
        copter_mounts(cx, points, matrices);
        // The mode goes in here and is copied back after the step, so each helicopter starts from
        // the mode the one before it left in the same tick.
        cx.attack_mode = d.copter_attack_mode;
        cx.time_factor = copter_factor(a.refs.difficulty);
        cx.level_id = d.level_id;
        cx.attacks_allowed = true;  // the single-player level always has its player
        cx.target = a.view.body_pos;
        cx.eye = a.view.head;
        const objects::CopterStep r = c.step(paths, d.channels, d.particles, d.frame_counter, special, d.rng, cx);
        d.copter_attack_mode = cx.attack_mode;
        events.insert(events.end(), r.shots.begin(), r.shots.end());
        if (r.moved) give_matrix(d, c.placement, c.transform);
        if (r.destroyed) hits.push_back(r.position);
        // The placement is the only link to the script object, so the state is set while the
        // helicopter's record still exists.
        if (c.done != 0)
            for (script::ScriptObject& o : d.scripted_objects)
                if (o.placement == c.placement) o.state = 5;
    }
    for (const Vec3& p : hits)
        d.impact_effects.push_back({COPTER_BLAST_OWNER, p, COPTER_BLAST_RADIUS, COPTER_BLAST_STRENGTH,
                                    COPTER_BLAST_EFFECT, COPTER_BLAST_SCALE, 0, COPTER_BLAST_MATERIAL});
    std::erase_if(d.copters, [](const objects::Copter& c) { return c.done != 0; });
    // The events are copies with their own positions and directions, so a helicopter that finished
    // in this tick still gets its last shots fired after its record is gone.
    for (const objects::CopterShot& e : events) {
        switch (e.kind) {
            case objects::CopterShotKind::AttackMarker: d.alert_level = 1; break;
            case objects::CopterShotKind::Missile:
                d.sound_events.play_at(e.word, e.position);
                launch_projectile(d, a, e.position, e.direction, e.code);
                break;
            case objects::CopterShotKind::Gun: launch_projectile(d, a, e.position, e.direction, e.code); break;
        }
    }
}

void fragments_step(std::vector<objects::ExplosionDebris>& fragments) {
    // Removal comes before the count-down: a fragment with life 1 still moves this tick, drops to
    // 0 and goes in the next. Life is read as signed, so 0xFFFF counts as -1 and is removed.
    std::erase_if(fragments, [](const objects::ExplosionDebris& f) {
        return static_cast<std::int16_t>(f.life) < 1 || f.alpha < 2;
    });
    for (objects::ExplosionDebris& f : fragments) {
        --f.life;
        --f.alpha;
        f.position = {f.position.x + f.velocity.x, f.position.y + f.velocity.y, f.position.z + f.velocity.z};
        f.velocity.y = f.velocity.y + flip_sign(objects::DEBRIS_FALL);
    }
}

void piece_sets_and_fragments(Drones& d, const TickArgs& a) {
    for (std::size_t i = 0; i < d.event_objects.size(); ++i) {
        for (const objects::FinishedSlot& e :
             objects::collect_finished(d.event_objects[i], d.channels, d.frame_counter)) {
            if (e.kind == 0) {
                if (e.handle < d.script_scene.entities.size()) d.script_scene.entities[e.handle].free();
            } else if (e.kind == 1) {
                // The log stores the health really lost: a drop from 40 to 36 is logged as 4,
                // whatever damage was asked for.
                const float before = d.player_health.health;
                d.player_health.hit_timer = 12;
                // Only the sound depends on the result; the flash, the hit count and the log entry
                // follow in either case.
                if (d.player_health.damage(d.rng, PIECE_HURT_DAMAGE, d.difficulty, d.level_id & 0xFF, 1.0f))
                    d.sound_events.play_at(PIECE_HURT_SOUND, a.view.body_pos);
                d.hud_flash = 1.0f;
                ++d.player_hit_count;
                d.player_damage_log.push_back({-1, d.frame_counter, before - d.player_health.health});
            }
        }
    }
    // Voice numbers count from 1 here too, and the zero test must come before the subtraction.
    std::erase_if(d.sound_attachments, [&d](const SoundAttachment& s) {
        const std::vector<std::optional<objects::SoundVoice>>& v = d.sound_events.voices;
        return s.voice == 0 || s.voice > v.size() || !v[s.voice - 1] ||
               v[s.voice - 1]->phase == objects::VoicePhase::Stopping;
    });
    // The existing fragments move first, so those thrown further down stay at their starting point
    // until the next tick.
    fragments_step(d.explosion_pieces);
    const bool crash = d.channels.values.size() >= CRASH_CHANNEL + 1 && d.channels.is_set(CRASH_CHANNEL);
    std::vector<std::size_t> over;
    // Walking backwards puts the highest index first in `over`. With 4 and 1 finished, erasing 4
    // leaves entry 1 in place; the other order would shift 4 to 3. It also fixes the order in
    // which the explosions draw random numbers.
    for (std::size_t k = d.burning_explosions.size(); k-- > 0;) {
        BurningExplosion& b = d.burning_explosions[k];
        ++b.explosion.age;
        // The age has already been raised: with duration 3 and a start at 0, puffs come at ages 1
        // and 2, and at 3 as well when the end is inclusive.
        const bool burning =
            b.explosion.age < b.explosion.duration || (b.inclusive_end != 0 && b.explosion.age <= b.explosion.duration);
        if (!burning) {
            over.push_back(k);
            continue;
        }
        for (const objects::ExplosionPiece& p :
             objects::explosion_puffs(b.explosion, d.rng, d.frame_counter, d.level_id, crash))
            d.explosion_pieces.push_back(objects::explosion_debris(b.explosion.position, p));
    }
    for (const std::size_t k : over)
        d.burning_explosions.erase(d.burning_explosions.begin() + static_cast<std::ptrdiff_t>(k));
}

}  // namespace gw::ai

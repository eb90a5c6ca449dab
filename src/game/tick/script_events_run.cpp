/*
 * Carries out the events that scripts queue, changing the shared game state. A script object is
 * stepped first and fills the queue; the run then takes the whole queue and sends each event to
 * the carry_out overload for its type, in queue order. The handlers share the entity lookups at
 * the top, which give a position for actors and animated objects. Some events are passed on to the
 * player's own list as well as, or instead of, being applied here.
 */
#include "game/tick/script_events_run.hpp"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "core/host_libm.hpp"
#include "core/switches.hpp"
#include "game/ai/body/footsteps.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/ai/placement_services.hpp"
#include "game/world/body.hpp"
#include "game/script/script_queries.hpp"
#include "game/world/world.hpp"

namespace gw::script {

namespace {

using ai::Drones;
using ai::TickRefs;

// Row 3 of the matrix holds the translation.
Vec3 position_row(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }

// The matrix that places an entity: an actor's own, an animated object's
// first part; none for other kinds, out-of-range indices and partless objects.
std::optional<Mat4> entity_matrix(const Drones& d, const TickRefs& refs, const OptEntity& entity) {
    if (!entity || *entity >= d.script_scene.entities.size()) return std::nullopt;
    const ScriptEntity& e = d.script_scene.entities[*entity];
    if (const ActorEntity* a = e.get<ActorEntity>()) return a->matrix;
    if (const AnimEntity* a = e.get<AnimEntity>()) {
        // An animated object has to be posed for its current frames before a part's matrix can be
        // read, so refs.player must be set for such an entity.
        const auto parts = refs.player->set_dynamic_parts(refs, a->value, a->object_id, a->frames);
        if (parts.empty()) return std::nullopt;
        return parts.front().matrix;
    }
    return std::nullopt;
}

std::optional<Vec3> entity_position(const Drones& d, const TickRefs& refs, const OptEntity& entity) {
    if (auto m = entity_matrix(d, refs, entity)) return position_row(*m);
    return std::nullopt;
}

// The heading a matrix faces, with the platform library's arctangent as the
// game computed it here.
float matrix_yaw(const Mat4& m) { return host_atan2f(m[2][0], m[2][2]); }

void heard(Drones& d, const TickRefs& refs, std::uint32_t sound, Vec3 p) {
    // Without a sound table no noise is recorded, though the sound itself may still play.
    if (!refs.sounds) return;
    d.push_noise(p, *refs.sounds, sound);
}

// Plays at the entity when it has a position (and records the noise), else
// without one; the voice handle.
std::uint32_t play_for(Drones& d, const TickRefs& refs, const OptEntity& entity, std::uint32_t sound) {
    if (auto p = entity_position(d, refs, entity)) {
        const std::uint32_t voice = d.sound_events.play_at(sound, *p);
        heard(d, refs, sound, *p);
        return voice;
    }
    return d.sound_events.play(sound);
}

void drop_script_sounds(Drones& d, std::uint32_t script_id, std::uint8_t stream) {
    std::erase_if(d.script_sounds,
                  [&](const ai::ScriptSoundEntry& e) { return e.script_id == script_id && e.stream == stream; });
}

void carry_out(Drones& d, const TickRefs& refs, ev::FreePlayer& e) {
    d.player_held = 0;
    if (e.matrix && refs.world) {
        // Only where a body would stand counts; the body itself is not kept.
        const world::Body body = world::Body::spawn(*refs.world, position_row(*e.matrix), matrix_yaw(*e.matrix));
        // The spawned body serves only to find the position. The zone codes depend on that
        // position and are refreshed after it.
        d.player_position = body.position;
        ai::watch_zone_codes(d.guards, d.player_position);
    }
    // The event is moved away here, so this has to come after the last use of its matrix.
    d.player_events.push_back({std::move(e)});
}

void carry_out(Drones& d, const TickRefs& refs, ev::ScriptSound& e) {
    const std::uint32_t voice = play_for(d, refs, e.entity, e.sound_id);
    // A script has one entry per stream, so the old entry goes before the new one is added. This
    // removes only the record and does not stop the earlier voice.
    drop_script_sounds(d, e.script_id, e.stream);
    d.script_sounds.push_back({e.script_id, e.stream, voice, e.entity ? 1u : 0u, e.entity.value_or(0)});
}

void carry_out(Drones& d, const TickRefs& refs, ev::CueSound& e) {
    d.rng.step();  // drawn and not used, whatever follows
    play_for(d, refs, e.entity, e.sound_id);
}

void carry_out(Drones& d, const TickRefs& refs, ev::Footsteps& e) {
    // Code 0 changes feet, 4 sets foot 0 and any other code sets foot 1. From foot 0, the codes 0,
    // 0, 2 give 1, 0, 1. This runs before the entity tests, so the foot is kept up to date even
    // when no step can be heard or drawn.
    for (const std::uint8_t c : e.codes)
        d.stride_foot = c == 0 ? static_cast<std::uint8_t>(d.stride_foot == 0 ? 1 : 0) : c == 4 ? 0 : 1;
    e.codes = {};
    if (!e.entity || *e.entity >= d.script_scene.entities.size()) return;
    const AnimEntity* a = d.script_scene.entities[*e.entity].get<AnimEntity>();
    if (!a || !refs.surfaces || !refs.world) return;
    // The animated object's world matrix is the one its animation placed.
    const Vec3 q = position_row(a->second_matrix);
    const std::optional<ai::FootGround> ground = ai::foot_ground(*refs.world, q, 4.0f);
    if (!ground) return;
    const ai::SurfaceRow& row = (*refs.surfaces)[ground->code];
    // The sound plays at the ground's height below the object, and a surface without a sound may
    // still take a footprint.
    if (row.impact_sound != 0xFFFF) d.sound_events.play_at(row.impact_sound, {q.x, ground->height, q.z});
    const ai::FootPrint print = ai::foot_print(row, d.stride_foot != 0);
    if (print.effect == 0) return;
    const auto bone = refs.world_access->bone_matrix(a->value, a->object_id, a->frames, print.part);
    if (!bone) return;
    // The print goes to the position of the bone that belongs to the foot, not to the object's
    // origin.
    ai::place_footprint(d.effects, *ground, position_row(*bone), print.effect);
}

void carry_out(Drones& d, const TickRefs&, ev::SoundSpan& e) {
    objects::SoundCommand c;
    c.kind = objects::SoundCommand::Kind::Span;
    c.handle = e.first;
    c.sound = e.second;
    d.sound_events.commands.push_back(c);
}

void carry_out(Drones& d, const TickRefs&, ev::StopScriptSounds& e) {
    for (const ai::ScriptSoundEntry& s : d.script_sounds) {
        if (s.script_id != e.script_id || s.stream != e.stream || s.voice == 0) continue;
        // Voice handles are the index plus one, so handle 5 is voice 4, and 0 stands for no voice.
        const std::size_t v = s.voice - 1;
        if (v < d.sound_events.voices.size() && d.sound_events.voices[v])
            d.sound_events.voices[v]->phase = objects::VoicePhase::Stopping;
    }
    // Dropped after the loop, which needs the entries to find their voices.
    drop_script_sounds(d, e.script_id, e.stream);
}

void carry_out(Drones& d, const TickRefs&, ev::BeginSkip&) {
    d.line_requests.clear();
    d.skip_started = 1;
    const std::uint32_t f = d.frame;
    // A line being shown is cut to end now. At frame 100, one from 50 to 200 becomes 50 to 100.
    for (ai::TimedLine& l : d.timed_lines)
        if (l.start < f && f < l.end) l.end = f;
    // Lines that have not started, or start on this very frame, are removed. Each line that is
    // kept ends no later than now, so the next one queued can start at once.
    std::erase_if(d.timed_lines, [&](const ai::TimedLine& l) { return !(l.start < f && l.start < l.end); });
}

void carry_out(Drones& d, const TickRefs&, ev::Command& e) {
    // The event's first parameter names the script; with no parameters it is recorded as 0.
    if (e.command == 0x40) d.skip_script = e.params.empty() ? 0 : e.params.front();
    if (e.command == 0x41) d.scripts_started = 1;
    e.params = {};
}

void carry_out(Drones& d, const TickRefs&, ev::HoldPlayer& e) {
    // The prop pass hands this flag to the door spheres as the player's ignore byte until the
    // player is freed.
    d.player_held = 1;
    d.player_events.push_back({e});
}

void carry_out(Drones& d, const TickRefs&, ev::PlayerCommand& e) { d.player_events.push_back({e}); }

void carry_out(Drones& d, const TickRefs&, ev::LoadLevel& e) {
    // Read at every such event, as the switch may change between levels.
    if (switch_text("GW_EXIT_DBG") == "1") {
        std::string objects;
        for (const std::string& line : script_player_lines(d.scripted_objects)) {
            if (!objects.empty()) objects += " | ";
            objects += line;
        }
        // fmt's "{:#X}" would print "0X"; the log shows "0x" and upper-case digits.
        fmt::print(stderr, "[exit-dbg] script event 0x12 LoadLevel 0x{:X}; players: {}\n", e.level_id, objects);
    }
    // The first request wins: later ones are ignored for as long as this one is raised.
    if (d.level_change.raised == 0) {
        d.level_change = {1, e.level_id};
        d.exit_flag = 1;
    }
}

void carry_out(Drones& d, const TickRefs&, ev::ScriptCamera& e) {
    d.camera_flags = {e.on, e.on};
    // The ids of the last script to switch the camera on and off are kept apart, so one does not
    // overwrite the other.
    if (e.on == 1) d.camera_on_script = e.script_id;
    if (e.on == 0) d.camera_off_script = e.script_id;
}

void carry_out(Drones& d, const TickRefs&, ev::SetAiActive& e) {
    d.ai_active = e.on;
    if (e.on != 0) d.ai_on_frame = d.frame;
    for (ai::Drone& g : d.guards) {
        if (g.in_play == 0) continue;
        if (e.on == 0) {
            g.awake = 0;
        } else if (g.state != 1 && g.dead == 0) {
            g.awake = 1;
            g.active_ticks = 0;
        }
    }
}

// Looks for the player index among script objects, copters and turrets in turn. Each list stops at
// its first match, but a match in one does not prevent a search of the next.
void carry_out(Drones& d, const TickRefs&, ev::AttachEntity& e) {
    for (objects::ScriptObject& o : d.script_objects.objects) {
        if (o.placement != e.player) continue;
        if (e.slot <= 1) {
            auto& set = o.blocks[e.slot].slots;
            // An entity already in the set is not added twice, and when no slot is free the
            // request has no effect.
            const bool known = std::any_of(set.begin(), set.end(), [&](const auto& s) { return s && *s == e.entity; });
            if (!known)
                if (auto free = std::find(set.begin(), set.end(), std::nullopt); free != set.end()) *free = e.entity;
        }
        break;
    }
    for (objects::Copter& c : d.copters) {
        if (c.placement != e.player) continue;
        if (e.entity < d.script_scene.entities.size() && e.slot < 9) {
            const ScriptEntity& ent = d.script_scene.entities[e.entity];
            std::optional<std::uint32_t> id;
            if (const ActorEntity* a = ent.get<ActorEntity>()) id = a->id;
            if (const AnimEntity* a = ent.get<AnimEntity>()) id = a->object_id;
            if (id) {
                // {present u64 = 1, entity index u64, entity id u32}, little-endian.
                std::array<std::uint8_t, 24> rec{};
                // For entity 5 with id 0x102, byte 0 is 1, byte 8 is 5, bytes 16 and 17 are 0x02
                // and 0x01, and the rest are zero. The shifts give this order on any machine.
                const std::uint64_t words[2] = {1, e.entity};
                for (int w = 0; w < 2; ++w)
                    for (int k = 0; k < 8; ++k)
                        rec[static_cast<std::size_t>(w * 8 + k)] = static_cast<std::uint8_t>(words[w] >> (8 * k));
                for (int k = 0; k < 4; ++k)
                    rec[static_cast<std::size_t>(16 + k)] = static_cast<std::uint8_t>(*id >> (8 * k));
                c.slots[e.slot & 15] = rec;
            }
        }
        break;
    }
    for (ai::Turret& t : d.turrets) {
        if (t.owner != e.player) continue;
        // Turrets keep the index plus one, so entity 4 is stored as 5. The all-ones index is
        // refused, since adding one would wrap it to 0.
        if (e.slot < 3 && static_cast<std::uint32_t>(e.entity) != 0xFFFFFFFFu)
            t.entity_slots[e.slot] = static_cast<std::uint32_t>(e.entity + 1);
        break;
    }
}

void carry_out(Drones& d, const TickRefs&, ev::Fade& e) {
    const std::uint8_t dir = e.direction != 0 ? 1 : 0;
    // While a fade is held, only one in the opposite direction may replace it: a fade of direction
    // 1 leaves fade_dir at 0, so another of direction 1 is turned away.
    if (d.script_fade.active != 0 && d.script_fade.hold != 0 && d.fade_dir != dir) return;
    const float x = e.frames;
    float level = 0.0f, rate = 0.0f;
    // The sign of the frame count picks the course. With -30 the level starts at 1 and falls by
    // 1/30 per frame; with 30 it starts at 0 and rises by 1/30. Zero leaves both at 0 and avoids
    // the division.
    if (x < 0.0f) {
        level = 1.0f;
        rate = 1.0f / x;
    } else if (x > 0.0f) {
        rate = 1.0f / x;
    }
    d.script_fade = {1, level, rate, e.hold, 1};
    d.fade_dir = static_cast<std::uint8_t>(1 - dir);
}

void carry_out(Drones& d, const TickRefs&, ev::Line& e) {
    if (d.line_mode == 0) return;
    d.line_requests.push_back({e.line_id, e.frames});
    if (d.line_mode != 1) return;
    std::uint32_t s = d.frame;
    // Lines follow one another without overlap. At frame 100 with the last line ending at 130, a
    // line of 60 frames runs from 130 to 190.
    if (!d.timed_lines.empty()) s = std::max(s, d.timed_lines.back().end);
    d.timed_lines.push_back({e.line_id, s, s + e.frames});
}

void carry_out(Drones& d, const TickRefs& refs, ev::SpawnGuard& e) {
    const auto m = entity_matrix(d, refs, e.entity);
    if (!m) return;
    const ai::ScriptGuardRequest request{e.guard_type, e.ai_script, e.variant, position_row(*m), matrix_yaw(*m)};
    auto built = refs.setup->construct_guard(refs, d.rng, request);
    if (!built) return;
    ai::Drone& g = *built;
    // Taken before the guard is added, so it is the place the guard will have in the list. The id,
    // walk variant and script guard list all rely on that.
    const std::uint64_t index = d.guards.size();
    g.state = 4;
    g.in_play = 1;
    g.dying = 0;
    g.awake = 1;
    g.spawn_order = ++d.spawn_serial;
    g.spawn_tick = d.frame;
    g.id = index;
    g.walk_variant = static_cast<std::uint32_t>(index);
    // Only a guard built with a self index gets the new one; an empty value stays empty.
    if (g.self_index) g.self_index = index;
    d.guards.push_back(std::move(g));
    d.script_guards.push_back(index);
    if (d.stats_mode <= 1) ++d.statistics.guards_in_level;
}

// Breaks the first actor of type 32 less than one unit from the entity. First means list order,
// not nearest, and no more than one is broken per event.
void carry_out(Drones& d, const TickRefs& refs, ev::BreakNearby& e) {
    const auto p = entity_position(d, refs, e.entity);
    if (!p) return;
    for (ScriptEntity& ent : d.script_scene.entities) {
        const ActorEntity* a = ent.get<ActorEntity>();
        if (!a || a->type != 32) continue;
        const Vec3 c = position_row(a->matrix);
        const float dx = c.x - p->x, dy = c.y - p->y, dz = c.z - p->z;
        if (!(dx * dx + dy * dy + dz * dz < 1.0f)) continue;
        // Read, like the position above, before the entity is freed, because the actor pointer
        // must not be used after that.
        const bool glass = !a->part_ids.empty() && a->part_ids.front() == 2;
        ent.free();
        std::uint32_t sound = 46;
        if (!glass) {
            d.rng.step();
            // The low 16 bits decide between the two sounds: 26870 of 65536 values, about 41
            // percent, give the first. The generator is stepped only on this branch, so glass
            // draws no number.
            sound = (d.rng.b & 0xFFFF) < 26870 ? 1522 : 1523;
        }
        d.sound_events.play_at(sound, c);
        return;
    }
}

}  // namespace

void ScriptEvents::run(Drones& d, const TickRefs& refs) {
    // The queue is emptied before any event is handled. An event added by a handler therefore goes
    // into the new queue and waits for the next run.
    std::vector<ScriptEvent> queue = std::exchange(d.script_events, {});
    for (ScriptEvent& event : queue) {
        std::visit([&](auto& e) { carry_out(d, refs, e); }, event.v);
    }
}

void control_step_script_object(Drones& d, const TickRefs& refs, std::uint64_t index) {
    // With an index past the end nothing is stepped, but events already waiting are still carried
    // out below.
    if (index < d.scripted_objects.size()) {
        ContactInput contact;
        contact.spheres.reserve(d.player_contacts.size());
        for (const ai::ContactSphere& c : d.player_contacts)
            contact.spheres.push_back({c.position.x, c.position.y, c.position.z, c.radius});
        contact.player_mode = d.stats_mode;
        contact.alert_level = d.alert_level;
        contact.player_alive = d.player_health.health > 0.0f;
        // The step adds its events to the shared queue, and the run below handles them in the same
        // call, so their effects are in place before another object is stepped.
        d.scripted_objects[index].step(d.nis_scripts.scripts, d.script_scene, d.channels, *refs.world_access, d.frame,
                                       d.script_events, d.skip_request != 0, std::move(contact));
    }
    ScriptEvents::run(d, refs);
}

}  // namespace gw::script

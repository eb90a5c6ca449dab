/*
 * Runs the passes around the end of a tick: messages and speech, world effects, guard flags,
 * statistics, timers, movers and sounds. The passes mostly talk through queues in the shared guard
 * state, and a pass takes a queue by swapping in an empty one, so an entry is handled once and
 * entries added meanwhile wait. Dynamic collision parts are built into a list that set_dynamic
 * later hands to the world and clears. Step numbers at the passes give the order they are meant to
 * run in.
 */
#include "game/tick/tail.hpp"

#include "game/objects/sound_emitters.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

#include "formats/exe/weapon.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/objects/channel_movers.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr float ALARM_NOISE_INNER = 100.0f;
constexpr float ALARM_NOISE_OUTER = -1.0f;
constexpr std::uint32_t FIRST_BONUS_CHANNEL = 101;
constexpr float SHAKE_FADE = 0.9f;
constexpr float SHAKE_DROP = 0.05f;

bool counting(std::uint32_t mode) { return mode <= 1; }

constexpr std::uint32_t SUBTITLE_SHOWN_ALWAYS = 0x80000000u;
constexpr std::uint32_t END_OF_REQUESTS = 2;
constexpr std::uint8_t SUBTITLE_NEAR_ONLY = 0x01;  // second flag byte of a sound row
constexpr float SUBTITLE_SHARE = 0.92f;            // the line leaves before its sound ends
constexpr float TICKS_PER_SECOND = 60.0f;
constexpr std::uint16_t HELD_MODEL_FIRST = 7;
constexpr std::uint16_t HELD_MODEL_LAST = 11;
constexpr std::uint8_t OBJECT_ENTITY = 0;
constexpr std::uint8_t CHARACTER_ENTITY = 1;

constexpr std::uint32_t SECOND_KIND_LEVEL = 0x7000008;  // its kind-44 effects run as kind 4
constexpr std::uint32_t SECOND_KIND_SWAPPED = 44;
constexpr std::uint32_t SECOND_KIND_INSTEAD = 4;
constexpr float NO_PLACE_RADIUS = 0.3f;
// Key bases sit on separate high bits and the index is added below them, which keeps keys from
// different lists apart as long as the indices stay small.
constexpr std::uint64_t FIRST_MOVABLE_KEY = std::uint64_t{1} << 47;
constexpr std::uint64_t SECOND_MOVABLE_KEY = std::uint64_t{1} << 41;
constexpr std::uint64_t THIRD_MOVABLE_KEY = std::uint64_t{1} << 44;
constexpr std::uint64_t THIRD_MOVABLE_HIGH = std::uint64_t{1} << 45;
constexpr std::uint8_t THIRD_MOVABLE_HIGH_FLAG = 0x10;
// Tied to SECOND_MOVABLE_KEY: 1 << 41 shifted down by 40 is 2. Changing one without the other
// would stop mover_touches from finding the path movers.
constexpr std::uint64_t MOVER_OBJECT_TAG = 2;  // bits 40 to 47 of a world object's key
constexpr float PLAYER_BOX_HALF = 0.4f;
constexpr float PLAYER_BOX_BELOW = 1.15f;
constexpr float PLAYER_BOX_ABOVE = 0.95f;
constexpr std::uint8_t BULLET_TOUCHED = 0x02;

// Object types whose model never collides as a part of their own.
constexpr bool partless_type(std::uint8_t type) {
    return type == 0xEA || type == 0xEB || type == 0xF0 || type == 0xF2 || type == 0xF5;
}

}  // namespace

std::uint16_t subtitle_ticks(std::span<const float> lengths, std::uint32_t sound) {
    // The low 20 bits of a sound id index the length table, and higher bits are ignored. An index
    // past the table gives 0 ticks.
    const std::uint32_t index = sound & 0xFFFFFu;
    if (index >= lengths.size()) return 0;
    // A sound of 2 seconds gives 60 * 1.84 = 110.4, which is cut to 110 ticks.
    const float ticks = TICKS_PER_SECOND * (SUBTITLE_SHARE * lengths[index]);
    if (!(ticks >= 1.0f)) return 0;  // also a length that is not a number
    // Capped before the cast, because a float beyond the range of the 16-bit type has no defined
    // conversion.
    if (ticks >= 65535.0f) return 65535;
    return static_cast<std::uint16_t>(ticks);
}

// Turns sound requests into subtitles. A line that passes goes to two lists: a plain request with
// its duration, and a queue that gives it a start and an end frame.
void subtitle_step(Drones& d, std::span<const objects::SoundRequest> requests, const std::vector<SoundRow>* sounds) {
    for (const objects::SoundRequest& r : requests) {
        // The marker ends the batch, so entries after it are not looked at.
        if (r.positional == END_OF_REQUESTS) break;
        // Counts as near unless the sound is positional, range checks are on and its row has the
        // near-only flag. A missing table or row therefore leaves the subtitle shown.
        bool near = true;
        if (sounds != nullptr && (r.positional & 1) != 0 && d.subtitle_range_off == 0) {
            const std::uint32_t index = r.id & 0xFFFFFu;
            if (index < sounds->size() && ((*sounds)[index].flags1 & SUBTITLE_NEAR_ONLY) != 0) {
                const float dx = r.position.x - d.player_position.x, dy = r.position.y - d.player_position.y,
                            dz = r.position.z - d.player_position.z;
                // Half the outer range is the limit: an outer range of 20 shows the line at a
                // distance below 10.
                near = std::sqrt(dx * dx + dy * dy + dz * dz) < (*sounds)[index].outer * 0.5f;
            }
        }
        const std::uint16_t duration = subtitle_ticks(d.sound_lengths, r.id);
        const auto row = std::ranges::find(d.subtitle_sounds, r.id, &SubtitleSound::sound);
        if (row == d.subtitle_sounds.end()) continue;
        const std::uint32_t subtitle = static_cast<std::uint32_t>(row->subtitle);
        // The top bit overrides the player's subtitle setting but not the distance, so a line that
        // is too far is dropped either way.
        if (!near || ((subtitle & SUBTITLE_SHOWN_ALWAYS) == 0 && d.subtitles_on == 0)) continue;
        d.subtitle_requests.push_back({subtitle & ~SUBTITLE_SHOWN_ALWAYS, duration});
        // Lines follow one another without overlap. At frame 100 with the last line ending at 160,
        // a line of 110 ticks runs from 160 to 270. If the last end has passed, it starts now.
        const std::uint32_t start =
            d.subtitle_queue.empty() ? d.frame_counter : std::max(d.frame_counter, d.subtitle_queue.back().end);
        // The queue keeps the top bit in the subtitle value, while the request above has it
        // removed.
        d.subtitle_queue.push_back({subtitle, start, start + duration});
    }
}

void TailServices::start_batch(std::span<const StartedEffect> started, std::vector<WorldEffect>& /*effects*/,
                               std::map<EffectKey, std::uint64_t>& active, const TickRefs& /*refs*/) {
    // If the batch holds the same effect and sub id twice, the later entry overwrites the earlier
    // one.
    for (const StartedEffect& e : started) active[{e.effect, e.sub_id}] = e.index;
}

// One instance, built on first use and shared by its callers, so state added to the class would be
// shared as well.
TailServices& TailServices::neutral() {
    static TailServices services;
    return services;
}

// Collects what can be collided with, list after list, under keys that identify the source. The
// tail services must be present, and the player service too once a character entity exists,
// whereas the world may be null.
std::vector<world::WorldObject> build_dynamic_parts(Drones& d, const TickRefs& refs, const PlayerView& view) {
    std::vector<world::WorldObject> parts;
    const std::vector<script::ScriptEntity>& entities = d.script_scene.entities;
    // An effect bound in the current frame does not count as holding yet, so the object still
    // supplies its own part for that frame.
    const auto held_by_effect = [&](std::uint64_t e) {
        return std::ranges::any_of(d.tail.bound_effects, [&](const BoundEffect& b) {
            return b.present != 0 && b.entity == e && b.hold != 0 && b.tick != d.frame_counter;
        });
    };
    for (std::size_t e = 0; e < entities.size(); ++e) {
        if (entities[e].kind() == CHARACTER_ENTITY) {
            const script::AnimEntity& c = *entities[e].get<script::AnimEntity>();
            const std::vector<DynamicPart> posed = refs.player->set_dynamic_parts(refs, c.value, c.object_id, c.frames);
            // The cap keeps the part number that goes into the key below PARTS_PER_ENTITY.
            const std::size_t kept = std::min<std::size_t>(posed.size(), PARTS_PER_ENTITY);
            for (std::size_t k = 0; k < kept; ++k) parts.push_back({dynamic_part_key(e, k), c.value, posed[k].matrix});
        } else if (entities[e].kind() == OBJECT_ENTITY) {
            const script::ActorEntity& o = *entities[e].get<script::ActorEntity>();
            if (partless_type(o.type)) continue;
            // The effect holding the object is drawn and collides in its place.
            if (o.type == SCRIPT_BREAKABLE_OBJECT && held_by_effect(e)) continue;
            parts.push_back({dynamic_part_key(e, 0), o.id, o.matrix});
        }
    }
    const std::vector<objects::Door>& doors = d.doors.doors;
    // Doors without a model are skipped but still use up their index, so a door's key does not
    // change when others appear or vanish.
    for (std::size_t i = 0; i < doors.size(); ++i)
        if (doors[i].glist != 0) parts.push_back({DOOR_PART_KEY + i, doors[i].glist, doors[i].transform});
    const std::vector<MovableObject>& first = d.tail.movables_first;
    for (std::size_t i = 0; i < first.size(); ++i)
        parts.push_back({FIRST_MOVABLE_KEY + i, first[i].model, first[i].matrix});
    const std::vector<objects::PathObject>& second = d.path_movers.movers;
    // mover_touches decodes this key back to the mover's index, so the position in the vector must
    // be the number added here.
    for (std::size_t i = 0; i < second.size(); ++i)
        if (second[i].model_id != 0) parts.push_back({SECOND_MOVABLE_KEY + i, second[i].model_id, second[i].transform});
    TailServices& services = *refs.tail_services;
    std::vector<world::WorldObject> bound = services.bound_effect_parts(d.tail.bound_effects);
    parts.insert(parts.end(), bound.begin(), bound.end());
    d.rigid_bodies.world_objects(parts);
    // Without a world the solidity test below works on an empty shape table.
    const std::unordered_map<std::uint32_t, std::vector<world::Triangle>> no_shapes;
    const auto& shapes = refs.world != nullptr ? refs.world->model_triangles : no_shapes;
    for (const MovableObject& o : d.tail.movables_third) {
        if (!dynamic_part_solid({o.matrix, o.flags, o.model}, shapes, view.body_pos)) continue;
        // These keys use the object's own number, and the flag selects a second range. Number 3
        // gets 2^44 + 3 without the flag and 2^44 + 2^45 + 3 with it, so both can exist together.
        const std::uint64_t high = (o.flags & THIRD_MOVABLE_HIGH_FLAG) != 0 ? THIRD_MOVABLE_HIGH : 0;
        parts.push_back({THIRD_MOVABLE_KEY + o.number + high, o.model, o.matrix});
    }
    if (refs.world != nullptr) {
        std::vector<world::WorldObject> own = refs.world->copy_external_objects();
        parts.insert(parts.end(), own.begin(), own.end());
    }
    return parts;
}

// The guard index is used unchecked, so callers must test it first, as the two below do. Requests
// are tried in order, and one that fails a test is dropped, not kept for later.
void Drones::speak(const TickRefs& refs, std::uint64_t guard, std::vector<objects::SpeechRequest> requests,
                   std::uint32_t now) {
    if (refs.speech_lines == nullptr) return;
    const std::vector<SpeechLine>& lines = *refs.speech_lines;
    if (cue_last_played.size() < lines.size()) cue_last_played.resize(lines.size());
    if (now < FIRST_SPEECH_FRAME) return;
    Drone& g = guards[guard];
    for (const objects::SpeechRequest& r : requests) {
        if (r.line >= lines.size()) continue;
        const SpeechLine& line = lines[static_cast<std::size_t>(r.line)];
        // The memory belongs to the line and not to the guard: once one guard has said it, the
        // others are held to the same cooldown.
        CuePlayed& memory = cue_last_played[static_cast<std::size_t>(r.line)];
        // The cooldown's end wraps in 32 bits as the frame counter does.
        if (memory.played != 0 && now < memory.tick + line.cooldown) continue;
        if (line.sound == 0) continue;
        if (line.suppress_key != 0 && refs.muted_speech != nullptr && !refs.muted_speech->empty() &&
            refs.muted_speech->contains(line.suppress_key))
            continue;
        // A request without the flag gives way while the guard is speaking, and a flagged one cuts
        // in. As `speaking` is updated in this loop, a line started here also blocks the unflagged
        // requests after it.
        if (r.flag == 0 && g.speaking != 0) continue;
        // The line counts as played even when no voice was free for it.
        memory = {1, now};
        g.last_speech_frame = now;
        const std::uint32_t voice = sound_events.play_at(line.sound, g.pos);
        // The noise is raised whether or not a voice was found, so what guards can hear does not
        // depend on free voices.
        if (refs.sounds != nullptr)
            if (std::optional<Noise> n = noise_of(*refs.sounds, line.sound, g.pos)) noises.push_back(*n);
        if (voice != 0) {
            g.speaking = 1;
            g.speech_voice = voice;
            g.speech_sound = line.sound;
        } else {
            // Also reached when a flagged request cut in and got no voice, so the flag of the
            // earlier line is cleared then too.
            g.speaking = 0;
        }
    }
}

// Clears the speaking flag of the partner, not of the guard that ended the talk. The ended mark is
// consumed even when the guard has no partner.
void end_conversations(Drones& d) {
    std::vector<std::uint64_t> ended;
    for (Drone& g : d.guards)
        if (std::exchange(g.conversation_ended, 0) != 0 && g.pair.index) ended.push_back(*g.pair.index);
    for (const std::uint64_t i : ended)
        if (i < d.guards.size()) d.guards[i].speaking = 0;
}

// Gathers the messages of the whole guard list before delivering the first, so they arrive in
// guard order and, within a guard, in the order posted.
void deliver_direct_messages(Drones& d, const TickRefs& refs) {
    std::vector<objects::DirectMessage> messages;
    for (Drone& g : d.guards) {
        messages.insert(messages.end(), g.direct_messages.begin(), g.direct_messages.end());
        g.direct_messages.clear();  // keeps its storage for the guard's next messages
    }
    // Messages that these deliveries post wait in the guards' lists for the next tick.
    for (const objects::DirectMessage& m : messages) {
        if (m.target >= d.guards.size() || d.guards[m.target].in_play == 0) continue;
        dispatch_message(d.guards[m.target], refs, d.rng, d.frame, static_cast<DroneMsg>(m.message));
        // Taken right after the delivery, so the reply is spoken now and in message order.
        // Requests the target already held go out with it.
        std::vector<objects::SpeechRequest> requests = std::exchange(d.guards[m.target].speech_requests, {});
        if (!requests.empty()) d.speak(refs, m.target, std::move(requests), d.frame);
    }
}

void alarm_noises(Drones& d, const TickRefs& refs) {
    for (const Vec3& p : std::exchange(d.alarm_noise_points, {})) {
        // Only the audible sound depends on the sound table. The noise below is raised without it.
        if (refs.sounds != nullptr) d.sound_events.play_at(ALARM_NOISE_SOUND, p);
        // Heard with its own range whatever the sound table says.
        d.noises.push_back({ALARM_NOISE_SOUND, p, ALARM_NOISE_INNER, ALARM_NOISE_OUTER, 0.0f});
    }
}

// Moves the tick's marks from the guards into the level's totals. The guards' marks are cleared
// even when the mode does not count, so they cannot spill into the totals once counting is on.
void count_statistics(Drones& d, std::uint32_t frame) {
    TailStatistics& s = d.tail.statistics;
    std::array<std::uint32_t, 3> counts{};
    std::uint32_t total = 0;
    for (Drone& g : d.guards) {
        for (std::size_t k = 0; k < 3; ++k)
            if (std::exchange(g.stat_flags[k], 0) != 0) ++counts[k];
        total += std::exchange(g.stat_count, 0);
    }
    for (const objects::Copter& c : d.copters) total += c.statistics;

    const bool on = counting(d.stats_mode);
    if (on) {
        for (std::size_t k = 0; k < 3; ++k) s.counters[k] += counts[k];
        s.guard_total += total;
        s.spotted += d.spotting_count;
    }
    for (std::uint32_t k = 0; k < s.bonus_flags.size(); ++k) {
        const std::uint32_t channel = FIRST_BONUS_CHANNEL + k;
        // Bonus k watches channel 101 + k. The bounds test allows for a level with fewer channels
        // than bonuses.
        if (channel >= d.channels.values.size() || !d.channels.is_set(channel)) continue;
        // The flag makes a bonus count once, although its channel may stay set for many ticks.
        if (on && s.bonus_flags[k] == 0) {
            s.bonus_flags[k] = 1;
            ++s.bonus_counter;
        }
    }
    if (on) s.player_health = d.player_health.health;
    if (s.clock_stopped == 0 && s.clock_off == 0) {
        // Hundredths of a second at 60 frames: frame 90 gives 150. The product is formed in 64
        // bits, as 32 would overflow from frame 42949673 on.
        const std::uint32_t t = static_cast<std::uint32_t>(std::uint64_t{frame} * 100 / 60);
        // Differences of absolute times keep the rounding from piling up: frames 1, 2 and 3 give
        // 1, 3 and 5, not three steps of 1.
        s.clock_elapsed += t - s.clock_stamp;
        s.clock_stamp = t;
    }
    if (d.progress) d.progress->live_summary(static_cast<std::uint32_t>(d.missions.mission.mission), d.difficulty);
    d.tail.previous_alert_level = d.alert_level;
}

void apply_setting_commands(SettingRecord& record, std::span<const std::uint64_t> commands) {
    // Only an applied preset writes the record's active word; everything else
    // works on this copy, so a failed reset silences the batch's later commands.
    std::uint32_t a = record.current.active;
    const auto reset = [&] {
        // Defaults return only when the active word is exactly 1. With another value, such as 3,
        // it becomes 0, and actions 2 and 3 do nothing until a usable preset is applied.
        if (a == 1) {
            record.current.values[1] = 8;
            record.current.values[2] = std::bit_cast<std::uint32_t>(25.0f);
            record.current.values[3] = 2;
        } else {
            a = 0;
        }
    };
    for (const std::uint64_t c : commands) {
        switch (c & 0xFFFF) {
            case 0:
            case 1: {
                const SettingValues& preset = record.presets[c & 1];
                if ((preset.active & 1) != 0) {
                    record.current = preset;
                    a = preset.active;
                } else {
                    reset();
                }
                break;
            }
            case 2:
                if ((a & 1) != 0) {
                    record.current.values[2] = static_cast<std::uint32_t>(c >> 32);
                    // Reduces the word to exactly 1, so after an active word of 3 a later reset
                    // takes the branch that restores the defaults.
                    a = 1;
                } else {
                    a = 0;
                }
                break;
            case 3:
                if ((a & 1) != 0) {
                    std::uint32_t& v = record.current.values[3];
                    // The upper half of the value survives, since just its low 16 bits are
                    // replaced.
                    v = (v & 0xFFFF0000u) | static_cast<std::uint32_t>((c >> 16) & 0xFFFF);
                    a = 1;
                } else {
                    a = 0;
                }
                break;
            default: break;
        }
    }
}

// Starts the requested world effects, hands them to the tail services as one batch, then brings
// the breakables in line with the script's objects.
void world_effects_and_bound_objects(Drones& d, const TickArgs& a) {
    static const WeaponTable no_weapons;
    static const PickupModels no_models;
    const WeaponTable& table = a.refs.weapons != nullptr ? *a.refs.weapons : no_weapons;
    const PickupModels& models = a.refs.pickup_models != nullptr ? *a.refs.pickup_models : no_models;
    TailState& t = d.tail;
    t.started_effects.clear();
    t.started_table.clear();
    const auto start = [&](std::uint64_t index, const WorldFxRequest& r) {
        t.started_effects.push_back({index, r.value, r.effect, r.sub_id});
        // When one key starts twice in a tick, the table keeps the later index while the list
        // keeps both.
        t.started_table[{r.effect, r.sub_id}] = index;
    };
    for (const WorldFxRequest& r : std::exchange(d.world_fx_requests, {})) {
        const auto active = t.active_effects.find({r.effect, r.sub_id});
        // An effect is reused when it is marked restartable and in state 0. The index is checked
        // first because the map may outlast the entry it names. A reused effect keeps its
        // position, target and parameters and takes a new block.
        if (active != t.active_effects.end() && active->second < t.world_effects.size() &&
            t.world_effects[active->second].restartable == 1 && t.world_effects[active->second].state == 0) {
            WorldEffect& e = t.world_effects[active->second];
            e.timer = 0;
            e.restartable = 0;
            e.live = 1;
            e.progress = {};
            e.block = r.block;
            start(active->second, r);
            continue;
        }
        // A held weapon's model becomes a pick-up of its own; it never enters
        // the effect lists, so the effects' start never sees a pick-up index.
        if (r.kind >= HELD_MODEL_FIRST && r.kind <= HELD_MODEL_LAST) {
            if (std::optional<Pickup> p = Pickup::for_item_kind(r.position, {}, r.kind, table, models))
                d.pickups.push_back(*p);
            continue;
        }
        WorldEffect e;
        // Both 0 and 0xFFFF mean no target, though the raw value is stored either way.
        e.has_target = r.target != 0 && r.target != 0xFFFF ? 1 : 0;
        e.target = r.target;
        e.radius = NO_PLACE_RADIUS;
        // A known place replaces the default radius of 0.3 and supplies the point. An effect
        // without one keeps the default.
        if (a.refs.effect_places != nullptr)
            if (const auto place = a.refs.effect_places->find(r.effect); place != a.refs.effect_places->end()) {
                e.point = place->second.point;
                e.radius = place->second.radius;
            }
        e.block = r.block;
        e.position = r.position;
        e.start_position = r.position;
        e.params = r.params;
        e.kind = r.kind;
        e.second_kind = a.refs.level_id == SECOND_KIND_LEVEL && r.second_kind == SECOND_KIND_SWAPPED
                            ? SECOND_KIND_INSTEAD
                            : r.second_kind;
        e.kind_6 = r.kind == 6 ? 1 : 0;
        e.live = 1;
        t.world_effects.push_back(e);
        start(t.world_effects.size() - 1, r);
    }
    // Runs after the loop, so the lookups above see the active map as it was before this batch.
    // Two requests for a key that is not yet active therefore add two effects.
    if (!t.started_effects.empty())
        a.refs.tail_services->start_batch(t.started_effects, t.world_effects, t.active_effects, a.refs);

    // A breakable object of the script carries its breakable along: each keeps
    // one, linked to its entity, in step with the shape its model has in the
    // world; the breakable of an object that is gone goes with it.
    const std::vector<script::ScriptEntity>& entities = d.script_scene.entities;
    const std::vector<std::uint64_t> breakable_objects = collect_script_20_indices(entities);
    // Comes before the world test, so breakables of vanished objects go even when there is no
    // world to take shapes from.
    prune_object_breakables(d.breakables.items, breakable_objects);
    if (a.refs.world == nullptr) return;
    for (const std::uint64_t e : breakable_objects) {
        const script::ActorEntity& o = *entities[e].get<script::ActorEntity>();
        const auto shape = a.refs.world->model_triangles.find(o.id);
        if (shape == a.refs.world->model_triangles.end()) continue;
        d.breakables.attach_shape(e, o.part_ids, shape->second, o.matrix);
    }
}

void dynamic_part_list(Drones& d, const TickArgs& a) { d.tail.dynamic_parts = build_dynamic_parts(d, a.refs, a.view); }

// Step 1: the dynamic parts built after the loop reach the World.
void set_dynamic(Drones& d, const TickArgs& a) {
    if (a.refs.dynamic_world != nullptr) a.refs.dynamic_world->update_objects(d.tail.dynamic_parts);
    // Cleared whether or not a dynamic world took the parts, so a list is not handed over twice.
    d.tail.dynamic_parts.clear();
}

// Steps 2 to 6.
void tail_messages_and_speech(Drones& d, const TickArgs& a) {
    if (a.refs.world != nullptr) d.effects.step_nodes(*a.refs.world, d.breakables.items);
    // Ended talks free the partner's speaking flag before new lines are tried. Run later, speak
    // would refuse that partner's unflagged requests.
    end_conversations(d);
    deliver_direct_messages(d, a.refs);
    for (SpeechBatch& batch : std::exchange(d.control_loop.speech, {}))
        if (batch.guard < d.guards.size()) d.speak(a.refs, batch.guard, std::move(batch.requests), d.frame);
    for (const objects::DoorSound& s : std::exchange(d.control_loop.door_sounds, {}))
        play_noise(d.sound_events, a.refs.sounds, d.noises, s.id, s.position);
}

// Step 9, after the projectile pass.
void alarm_noise_pass(Drones& d, const TickArgs& a) { alarm_noises(d, a.refs); }

// Step 14: what was raised after each guard's own turn, and what it dropped.
void guard_flag_flush(Drones& d, const TickArgs&) {
    for (Drone& g : d.guards) {
        if (const std::optional<std::uint32_t> channel = std::exchange(g.channel_request, std::nullopt))
            d.channels.set(*channel, 1, d.frame);
        // The value 2 stands for no report and is put back after reading. With several reports in
        // one tick, the last guard in the vector wins.
        if (const std::uint8_t report = std::exchange(g.report_byte, 2); report != 2) d.last_report = report;
        if (const std::optional<objects::MissionSignal> m = std::exchange(g.pending_mission_event, std::nullopt)) {
            // The two halves of a signal are independent, and 0 means absent. The signal
            // {0x4000033, 99} from remove_guards posts the message and also sets channel 99.
            if (m->event != 0) {
                d.mission_value = m->event;
                script::MissionEvent e;
                e.kind = script::MissionEvent::MESSAGE;
                e.id = m->event;
                d.missions.mission_events.push_back(e);
            }
            if (m->channel != 0) d.channels.set(m->channel, 1, d.frame);
        }
        // What the guard dropped after its own turn (hit by a later pass) joins the
        // level's pick-ups too.
        for (Pickup& p : std::exchange(g.drops, {})) d.pickups.push_back(std::move(p));
    }
}

// Returns one byte per mover: bit 1 when its box meets the player's, bit 2 when a bullet touched
// it, so 3 means both.
std::vector<std::uint8_t> mover_touches(const Drones& d, std::span<const world::ObjectBox> objects) {
    const std::size_t count = d.path_movers.movers.size();
    std::vector<std::uint8_t> touch(count, 0);
    const Vec3 p = d.player_position;
    // The box reaches further down than up from the player's point: at y = 10 it spans 8.85 to
    // 10.95.
    const Vec3 lo{p.x - PLAYER_BOX_HALF, p.y - PLAYER_BOX_BELOW, p.z - PLAYER_BOX_HALF};
    const Vec3 hi{p.x + PLAYER_BOX_HALF, p.y + PLAYER_BOX_ABOVE, p.z + PLAYER_BOX_HALF};
    for (const world::ObjectBox& o : objects) {
        // The tag picks path movers out of the world's objects: key 2^41 + 5 has tag 2 and index
        // 5.
        if (((o.key >> 40) & 0xFF) != MOVER_OBJECT_TAG) continue;
        const std::uint64_t index = o.key & 0xFFFFFFFFFull;
        if (index >= count) continue;
        // Touching boxes count.
        if (o.min.x <= hi.x && o.max.x >= lo.x && o.min.y <= hi.y && o.max.y >= lo.y && o.min.z <= hi.z &&
            o.max.z >= lo.z)
            touch[index] |= 1;
    }
    // The bullet flags may be shorter or longer than the mover list, so just the common part is
    // read.
    const std::size_t flagged = std::min(count, d.bullet_touch_flags.size());
    for (std::size_t i = 0; i < flagged; ++i)
        if ((d.bullet_touch_flags[i] & BULLET_TOUCHED) != 0) touch[i] |= 2;
    return touch;
}

void world_objects_and_movers(Drones& d, const TickArgs& a) {
    // Without a world there are no boxes and so no player touches, but bullet touches still reach
    // the movers.
    const std::vector<world::ObjectBox> objects =
        a.refs.world != nullptr ? a.refs.world->object_boxes() : std::vector<world::ObjectBox>{};
    const std::vector<std::uint8_t> touch = mover_touches(d, objects);
    script::channel_movers_step(d.path_movers, d.channels, touch, d.frame);
}

// Steps 16 to 18.
void timers_and_mover_sounds(Drones& d, const TickArgs& a) {
    d.hud_flash = std::max(d.hud_flash - 1.0f, 0.0f);
    d.tail.second_flash = std::max(d.tail.second_flash - 1.0f, 0.0f);
    // The factor alone would only approach zero, and the fixed drop ends the shake: 1 becomes
    // 0.85, then 0.715, until the clamp holds it at 0.
    d.blast_shake = std::max(d.blast_shake * SHAKE_FADE - SHAKE_DROP, 0.0f);
    world_objects_and_movers(d, a);
    for (const MoverSound& s : std::exchange(d.tail.mover_sounds, {}))
        d.sound_events.play_at(static_cast<std::uint32_t>(static_cast<std::int32_t>(s.sound)), s.position);
}

// Step 19, inside "phase: sound batch".
void sound_batch(Drones& d, const TickArgs&) {
    std::vector<objects::SoundEmitter>& list = d.kind_f9.records;
    std::size_t kept = 0;
    // Compacts the list in place and in order. `kept` does not pass `i`, so a record is not
    // overwritten before it was tested, and resize then cuts off the leftovers.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (objects::emitter_keep(d.channels, d.kind_f9.emitter_slot, d.sound_events, list[i])) list[kept++] = list[i];
    list.resize(kept);
}

}  // namespace gw::ai

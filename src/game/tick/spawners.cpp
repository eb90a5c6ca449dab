/*
 * Carries a spawner from its decision to its effects: the setup service returns a result, the
 * result removes or spawns a guard, and the spawner's speech follows. Guards are addressed by
 * index and are not erased from the vector on removal, so the indices kept in rosters, templates
 * and spawners still point at the same guard. The first spawn of a guard stores a template, and
 * later spawns start from a clone of it. Spawning draws from the shared random generator, so the
 * order of the draws is part of the behaviour.
 */
#include "game/tick/spawners.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "formats/exe/weapon.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/ai/setup/guard_creation.hpp"
#include "game/objects/level_objects.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t IDLE_PHASES = 10000;
constexpr std::uint32_t PERCEPTION_PARAM = 14;
constexpr std::uint8_t GUARD_TYPE_TOUGH = 13;
constexpr std::uint16_t VARIANT_WEAPON_HEALTH = 24;

void forget(std::vector<std::uint64_t>& roster, std::uint64_t guard) { std::erase(roster, guard); }

// Takes guards out of play but leaves them in the vector. On the release level a guard may also
// leave a mission signal for a later pass or set a channel at once, depending on its release code.
void remove_guards(Drones& d, const TickRefs& refs, const std::vector<std::uint64_t>& removed) {
    for (const std::uint64_t i : removed) {
        if (i >= d.guards.size()) continue;
        Drone& g = d.guards[i];
        if (refs.level_id == RELEASE_LEVEL) {
            const std::uint8_t r = g.release_code;
            // A standing guard of the first team releases the first of the two events.
            if (r == 99)
                g.pending_mission_event =
                    g.team == 1 ? objects::MissionSignal{0x4000033, 99} : objects::MissionSignal{0x4000034, 96};
            else if (r != 0) {
                g.release_pending = 1;
                g.release_channel = r;
            }
            // Tested apart from the branch above, so a release that was already pending fires here
            // too, on the channel stored with it, even when the guard's code is 0 or 99.
            if (g.release_pending == 1) {
                g.release_pending = 0;
                d.channels.set(g.release_channel, 1, d.frame);
            }
        }
        g.in_play = 0;
        g.awake = 0;
        forget(d.spawned_guards, i);
    }
}

}  // namespace

// The idle phase is drawn first and for each spawn, with or without placement parameters. Moving
// or dropping a draw would shift what later users of the shared generator receive.
void spawn_init(Drones& d, const TickRefs& refs, std::uint64_t k) {
    Drone& g = d.guards[k];
    g.idle_phase = d.rng.below_int(IDLE_PHASES);
    if (g.placement_params) {
        const std::vector<PlacementParam>& params = *g.placement_params;
        // The guard reads its group from a copy of the level's groups, where
        // a group its own parameters define stands in for the level's.
        PlacementSlots groups = d.tail.guard_classes;
        const std::uint32_t row = PlacementSlots::decode(groups, params);
        // Rows 0 to 16 pick their own slot, and a larger row falls back to slot 0, so 17 reads
        // slot 0.
        apply_group(g, groups.slots[row <= 16 ? row : 0]);
        std::optional<std::uint32_t> p;
        if (const auto it = std::ranges::find(params, PERCEPTION_PARAM, &PlacementParam::tag); it != params.end())
            p = it->value;
        // The ranges' draws, one more whose value is not used, then the level's overrides.
        draw_ranges(g, p, refs.level_id, d.rng);
        d.rng.below_int(1);
        // Health is settled in layers, the later one winning: group and ranges, then this fixed
        // 100, then the placement bits, and last the weapon record's health for variant 24.
        if (g.drone_type == GUARD_TYPE_TOUGH) {
            g.health = g.max_health = 100.0f;
            g.class_params[0] = 0;
        }
        refs.setup->apply_placement_bits(g, refs);
        if (g.variant == VARIANT_WEAPON_HEALTH) g.health = g.max_health = weapon_record_health(refs, g.character_id);
    }
    g.in_play = 1;
    g.started = 0;
    g.awake = 1;
    d.spawn_counter += 1;
    g.spawn_order = d.spawn_counter;
    g.spawn_tick = d.frame;
    // The roster holds a guard once, in order of arrival. A guard respawned in place was forgotten
    // by the caller just before, so it moves to the end.
    if (std::ranges::find(d.spawned_guards, k) == d.spawned_guards.end()) d.spawned_guards.push_back(k);
    if (d.stats_mode <= 1) d.statistics.guards_in_level += 1;
}

void apply_spawn_result(Drones& d, const TickRefs& refs, Spawner& spawner, const SpawnResult& result) {
    if (result.kind == SpawnResult::Kind::Remove) {
        remove_guards(d, refs, result.removed);
        return;
    }
    if (result.kind != SpawnResult::Kind::Spawn) return;
    const std::uint64_t g = result.guard;
    // The spawner's logic should name only guards of the vector; one that does not is ignored.
    if (g >= d.guards.size()) return;
    std::uint64_t k = g;
    // A known guard that is still in play gets a second body: with 5 guards and guard 2 in play,
    // the clone becomes guard 5. One out of play is rebuilt in its own slot.
    if (const auto t = d.spawn_templates.find(g); t != d.spawn_templates.end()) {
        if (d.guards[g].in_play != 0) {
            const std::uint64_t n = d.guards.size();
            Drone fresh = clone(t->second);
            fresh.id = n;
            fresh.index_word = static_cast<std::uint32_t>(n);
            if (fresh.self_index) fresh.self_index = n;
            // Appending may move the vector's storage, so references to guards taken earlier no
            // longer hold. The index goes on to spawn_init instead.
            d.guards.push_back(std::move(fresh));
            d.new_guards.push_back(n);
            // Clones alone use up the quota. The first row for the character is charged, and its
            // count stops at 0.
            if (d.spawn_quota)
                for (auto& [character, count] : *d.spawn_quota)
                    if (character == d.guards[n].character_id) {
                        if (count > 0) --count;
                        break;
                    }
            spawner.guards.push_back(n);
            k = n;
        } else {
            d.guards[g] = clone(t->second);
            forget(d.spawned_guards, g);
        }
    } else {
        // The template must be stored before spawn_init runs, or later clones would begin with
        // this spawn's draws and flags.
        d.spawn_templates.emplace(g, clone(d.guards[g]));
    }
    spawn_init(d, refs, k);
}

void spawner_speech(Drones& d, const TickRefs& refs, Spawner& spawner) {
    // Both fields are cleared before the early returns, so a request that cannot play now is
    // dropped and not tried again.
    const bool asked = std::exchange(spawner.speech_flag, 0) != 0;
    const std::uint32_t line = std::exchange(spawner.speech_line, 0);
    if (!asked || refs.speech_lines == nullptr) return;
    const std::vector<SpeechLine>& lines = *refs.speech_lines;
    if (d.cue_last_played.size() < lines.size()) d.cue_last_played.resize(lines.size());
    if (line >= lines.size() || d.frame < FIRST_SPEECH_FRAME || lines[line].sound == 0) return;
    CuePlayed& memory = d.cue_last_played[line];
    // A line played at frame 100 with a cooldown of 50 is refused up to frame 149 and plays at
    // 150.
    if (memory.played != 0 && d.frame < memory.tick + lines[line].cooldown) return;
    memory = {1, d.frame};
    play_noise(d.sound_events, refs.sounds, d.noises, lines[line].sound, {0.0f, 0.0f, 0.0f});
}

void spawner_step(Drones& d, const TickArgs& a, std::uint64_t spawner) {
    if (d.ai_active != 1 || d.spawn_hold != 0 || spawner >= d.tail.spawners.size()) return;
    Spawner& s = d.tail.spawners[spawner];
    const SpawnerContext context{d.channels,
                                 d.frame,
                                 a.refs.level_id,
                                 d.guards,
                                 d.control_loop.drawn_before,
                                 &d.spawn_templates,
                                 {a.view.body_pos, a.view.eye, a.view.look},
                                 a.refs.world,
                                 d.spawn_quota ? &*d.spawn_quota : nullptr,
                                 d.rng};
    const SpawnResult result = a.refs.setup->spawner_tick(s, context);
    apply_spawn_result(d, a.refs, s, result);
    spawner_speech(d, a.refs, s);
}

void install_spawners(objects::LevelObjectConstructors& constructors, Drones& d) {
    constructors.spawner_from_placement = [&d](std::uint64_t index, const Placement& placement,
                                               std::vector<std::uint64_t> candidates) {
        // The roster is cleaned before the list is moved into the spawner, since the moved-from
        // vector can no longer be relied on to hold the candidates.
        for (const std::uint64_t g : candidates) forget(d.spawned_guards, g);
        d.tail.spawners.push_back(Spawner::from_placement(index, placement, std::move(candidates), d.channels));
    };
}

}  // namespace gw::ai

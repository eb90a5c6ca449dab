#include "game/tick/spawners.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "formats/exe/weapon.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t IDLE_PHASES = 10000;
constexpr std::uint32_t PERCEPTION_PARAM = 14;
constexpr std::uint32_t FIRST_SPEECH_FRAME = 30;
constexpr float HALF_VIEW = 1.5707964f;
constexpr float NO_ROW_HEALTH = 10.0f;
constexpr std::uint8_t GUARD_TYPE_TOUGH = 13;
constexpr std::uint16_t VARIANT_WEAPON_HEALTH = 24;
constexpr std::size_t HEALTH_WEAPON = 51;
constexpr std::size_t HEALTH_WEAPON_AT = 12;  // a raw f32 of the record, not its fire value
constexpr std::uint32_t TRIPLE_HEALTH_CHARACTER = 186;

struct Perception {
    float sight, base, spread, extra;
};

Perception perception(std::optional<std::uint32_t> p) {
    switch (p.value_or(0)) {
        case 1: return {12, 12, 3, 1};
        case 2: return {16, 12, 3, 1};
        case 3: return {40, 25, 6, 100};
        case 4: return {1000, 75, 8, 1000};
        case 5: return {0, 12, 4, 1};
        default: return {24, 12, 4, 1};
    }
}

// What a guard takes from its group: the second record's aim error, its three
// group values and its health (0: no group).
struct GuardClass {
    std::array<std::uint8_t, 4> params{};
    std::uint32_t health = 0;
};
GuardClass guard_class(const PlacementSlot& slot) {
    const std::array<std::uint32_t, 8>& r = slot.groups[1];
    return {{static_cast<std::uint8_t>(r[0]), static_cast<std::uint8_t>(r[1]), static_cast<std::uint8_t>(r[5]),
             static_cast<std::uint8_t>(r[6])},
            r[2]};
}

void forget(std::vector<std::uint64_t>& roster, std::uint64_t guard) { std::erase(roster, guard); }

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

void spawn_init(Drones& d, const TickRefs& refs, std::uint64_t k) {
    Drone& g = d.guards[k];
    g.idle_phase = d.rng.below_int(IDLE_PHASES);
    if (g.placement_params) {
        const std::vector<PlacementParam>& params = *g.placement_params;
        // The guard reads its group from a copy of the level's groups, where
        // a group its own parameters define stands in for the level's.
        PlacementSlots groups = d.tail.guard_classes;
        const GuardClass c = guard_class(groups.slots[PlacementSlots::decode(groups, params)]);
        if (c.health != 0) {
            g.class_params = c.params;
            g.health = g.max_health = static_cast<float>(c.health);
        } else {
            g.class_params = {5, 0, 0, 0};
            g.health = g.max_health = NO_ROW_HEALTH;
        }
        std::optional<std::uint32_t> p;
        if (const auto it = std::ranges::find(params, PERCEPTION_PARAM, &PlacementParam::tag); it != params.end())
            p = it->value;
        const Perception v = perception(p);
        g.near_range = v.base + d.rng.below(v.spread);
        if (p == 3u)
            g.far_range = v.extra + d.rng.below(6.0f);
        else if (p == 4u)
            g.far_range = 1000.0f;
        else
            g.far_range = (v.extra + g.near_range) + d.rng.below(v.spread);
        d.rng.below_int(1);  // drawn and not used
        g.sight_range = v.sight;
        g.view_half_angle = HALF_VIEW;
        if (refs.level_id == 0x7000011) {
            g.near_range = g.guard_class == 9 ? 5.0f : 6.0f;
            g.far_range = g.guard_class == 9 ? 8.0f : 9.0f;
        } else if (refs.level_id == 0x7000014) {
            if (g.guard_class == 9)
                g.near_range = 7.0f;
            else if (g.guard_class != 5)
                g.near_range = 10.0f;
        }
        if (g.drone_type == GUARD_TYPE_TOUGH) {
            g.health = g.max_health = 100.0f;
            g.class_params[0] = 0;
        }
        refs.setup->apply_placement_bits(g, refs);
        if (g.variant == VARIANT_WEAPON_HEALTH) {
            float h = 10.0f;
            if (refs.weapons != nullptr && refs.weapons->weapons.size() > HEALTH_WEAPON) {
                const auto& r = refs.weapons->weapons[HEALTH_WEAPON];
                h = std::bit_cast<float>(
                    std::uint32_t{r[HEALTH_WEAPON_AT]} | std::uint32_t{r[HEALTH_WEAPON_AT + 1]} << 8 |
                    std::uint32_t{r[HEALTH_WEAPON_AT + 2]} << 16 | std::uint32_t{r[HEALTH_WEAPON_AT + 3]} << 24);
            }
            h *= difficulty_factor(refs.difficulty);
            if ((g.character_id & 0xFFFF) == TRIPLE_HEALTH_CHARACTER) h *= 3.0f;
            g.health = g.max_health = h;
        }
    }
    g.in_play = 1;
    g.started = 0;
    g.awake = 1;
    d.spawn_counter += 1;
    g.spawn_order = d.spawn_counter;
    g.spawn_tick = d.frame;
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
    if (const auto t = d.spawn_templates.find(g); t != d.spawn_templates.end()) {
        if (d.guards[g].in_play != 0) {
            const std::uint64_t n = d.guards.size();
            Drone fresh = clone(t->second);
            fresh.id = n;
            fresh.index_word = static_cast<std::uint32_t>(n);
            if (fresh.self_index) fresh.self_index = n;
            d.guards.push_back(std::move(fresh));
            d.new_guards.push_back(n);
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
        d.spawn_templates.emplace(g, clone(d.guards[g]));
    }
    spawn_init(d, refs, k);
}

void spawner_speech(Drones& d, const TickRefs& refs, Spawner& spawner) {
    const bool asked = std::exchange(spawner.speech_flag, 0) != 0;
    const std::uint32_t line = std::exchange(spawner.speech_line, 0);
    if (!asked || refs.speech_lines == nullptr) return;
    const std::vector<SpeechLine>& lines = *refs.speech_lines;
    if (d.cue_last_played.size() < lines.size()) d.cue_last_played.resize(lines.size());
    if (line >= lines.size() || d.frame < FIRST_SPEECH_FRAME || lines[line].sound == 0) return;
    CuePlayed& memory = d.cue_last_played[line];
    if (memory.played != 0 && d.frame < memory.tick + lines[line].cooldown) return;
    memory = {1, d.frame};
    play_noise(d.sound_events, refs.sounds, d.noises, lines[line].sound, {0.0f, 0.0f, 0.0f});
}

void spawner_step(Drones& d, const TickRefs& refs, std::uint64_t spawner) {
    if (d.ai_active != 1 || d.spawn_hold != 0 || spawner >= d.tail.spawners.size()) return;
    Spawner& s = d.tail.spawners[spawner];
    const SpawnResult result = refs.setup->spawner_tick(s, d, refs);
    apply_spawn_result(d, refs, s, result);
    spawner_speech(d, refs, s);
}

}  // namespace gw::ai

/*
 * Builds the multiplayer match for a loaded arena and puts it into the simulation. set_up_arena
 * takes the requested setup, or one made from defaults and switches, then fills a local match
 * state step by step: level placements first, then humans, then bots. The order matters, because
 * spawn points must be registered before one is chosen, and the simulation's one random generator
 * is handed to several steps in turn. The finished state is moved into the simulation at the end.
 */
#include "app/load/arena_setup.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/load/load_services.hpp"
#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "game/mp/equipment.hpp"
#include "game/mp/mp_state.hpp"
#include "game/world/body.hpp"
#include "scene/build_textures.hpp"

namespace gw::app {
namespace {

constexpr std::uint32_t ARENA_SLOT_COUNT = mp::MpState::SLOT_COUNT;
constexpr std::uint8_t SPAWN_LAYOUT_KIND = 0x26;  // a scenario item's place
constexpr std::uint8_t SPAWN_POINT_KIND = 0x25;
constexpr std::uint32_t MATCH_SCRIPT = 0x0600003E;
constexpr std::uint32_t KILL_MESSAGE_CAP = 15;
constexpr float BOT_EYE_RAISE = 0.7f;

// Writes the text by its length, so a "%" in it has no special meaning and no terminating zero is
// needed.
template <class T>
void print(const T& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// An unset switch and one that is not a decimal number both give none, so a mistyped value acts as
// if the switch were absent.
std::optional<std::uint64_t> decimal_switch(const char* name) {
    const std::optional<std::string> text = switch_text(name);
    if (!text) return std::nullopt;
    const auto n = parse_u64_radix(*text, 10);
    return n ? std::optional(*n) : std::nullopt;
}

// At least 1, so slot 0, the local player, is always set up; at most the slot count, which also
// keeps the subtraction in default_arena_setup from wrapping below zero.
std::uint32_t human_slots(const mp::MatchStart& setup) {
    return std::clamp<std::uint32_t>(setup.humans, 1, ARENA_SLOT_COUNT);
}

// The properties of a scenario item as the match reads them: the value of
// tag k (0 when the placement has none) in place k.
std::array<std::uint32_t, 7> placement_properties(const Placement& p) {
    std::array<std::uint32_t, 7> out{};
    for (std::uint32_t k = 0; k < out.size(); ++k) out[k] = p.param(k);
    return out;
}

// The object volume of the entity a scenario item names by its id: the
// entity's box, lower corner first.
std::optional<mp::LevelVolume> object_volume(const Level& level, std::int32_t id) {
    const std::optional<EntityRef> ref = level.resolve(id);
    // The resolved reference is checked against both lists before it is used as an index; an id
    // that leads nowhere gives no volume.
    if (!ref || ref->part >= level.parts.size() || ref->entity >= level.parts[ref->part].entities.size())
        return std::nullopt;
    const LevelEntity& e = level.parts[ref->part].entities[ref->entity];
    return mp::LevelVolume{1, {e.box_min.x, e.box_min.y, e.box_min.z, e.box_max.x, e.box_max.y, e.box_max.z}};
}

// Scenario items and spawn points in placement order; the count of spawn
// placements that added a point.
std::size_t register_placements(const Level& level, mp::MpState& mp, const world::World& world) {
    // Only the primary part's placements count. A level without one registers nothing and reports
    // 0 spawn points.
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return 0;
    std::size_t registered = 0;
    for (const Placement& p : level.parts[*primary].placements) {
        if (p.kind() == SPAWN_LAYOUT_KIND) {
            std::optional<mp::LevelVolume> volume;
            if (level.entity_index.contains(p.entity_id)) volume = object_volume(level, p.entity_id);
            mp.add_placement(p.position, p.angles, p.param(0), placement_properties(p),
                             static_cast<std::uint32_t>(p.entity_id), volume);
        } else if (p.kind() == SPAWN_POINT_KIND) {
            // The change in spawn_total tells whether the point was taken, so a placement that
            // adds none is left out of the logged count.
            const std::uint32_t before = mp.spawn_total;
            // The side is the low 16 bits of the first property: 0x00020001 gives 1.
            mp.add_spawn_point(p.position, p.angles, static_cast<std::uint16_t>(p.param(0) & 0xFFFFu), world);
            if (mp.spawn_total != before) ++registered;
        }
    }
    return registered;
}

std::vector<MatchSlotEntry> bot_entries(const mp::MatchStart& setup) {
    std::vector<MatchSlotEntry> out;
    out.reserve(setup.bot_profiles.size());
    // A profile names no skin of its own: the character's stands.
    for (const mp::BotProfile& b : setup.bot_profiles)
        out.push_back({.character = b.character(), .skin = 0, .team = b.side(), .health = b.health()});
    return out;
}

}  // namespace

void add_arena_hud_textures(scene::Scene& scene, const Level& level) {
    for (const std::uint32_t id : ARENA_HUD_TEXTURES) {
        // Already loaded textures are skipped, so a repeated call adds no duplicates.
        if (std::ranges::any_of(scene.named_textures, [id](const auto& entry) { return entry.first == id; })) continue;
        const std::array<std::uint32_t, 1> wanted{id};
        auto found = scene::find_named_textures(wanted, level);
        if (found.empty()) {
            print(fmt::format("mp hud: texture {:#010x} not in the arena archive\n", id));
            continue;
        }
        scene.named_textures.push_back(std::move(found.front()));
    }
}

// Each switch is read on its own. A value that does not parse leaves its field unset, and
// default_arena_setup then keeps the base setup's value.
ArenaSwitches arena_switches() {
    ArenaSwitches s;
    s.bots = decimal_switch("GW_MP_BOTS");
    if (const std::optional<std::string> text = switch_text("GW_MP_SCENARIO"))
        if (const auto n = parse_hex_value(*text)) s.scenario = *n;
    if (const std::optional<std::string> text = switch_text("GW_MP_TIME"))
        if (const auto n = parse_i32(*text)) s.time = *n;
    s.kill_messages = decimal_switch("GW_MP_KILLMSG");
    return s;
}

mp::MatchStart default_arena_setup(std::uint32_t level_id, const ArenaSwitches& switches, mp::MatchStart base) {
    mp::MatchStart setup = std::move(base);
    setup.arena = level_id;
    if (switches.bots) {
        const std::uint32_t free_slots = ARENA_SLOT_COUNT - human_slots(setup);
        // Compared in 64 bits before narrowing: a switch of 4294967297 is cut to the free slots,
        // where an earlier cast would have turned it into 1.
        setup.bots = static_cast<std::uint32_t>(std::min<std::uint64_t>(*switches.bots, free_slots));
    }
    if (switches.scenario) setup.scenario = *switches.scenario;
    if (switches.time) setup.duration = *switches.time;
    return setup;
}

std::string mp_settings_line(const mp::MatchStart& s) {
    // The human count is capped at the array's size, so a setup that claims more cannot make the
    // span run past the slots.
    const std::span<const mp::MatchSlot> humans(s.slots.data(), std::min<std::size_t>(s.humans, s.slots.size()));
    // The option words under the labels the line has always used: radar is
    // the overlay of the other players, cap the tripled damage, grapple the
    // bonus weapon, expl the destructible objects.
    return fmt::format(
        "[mp-settings] level {:#x} scen {:#x} ws {} frag {} time {} ff {} radar {} cap(0x1BC) {} loc(0x1C8) {} "
        "spawn(0x1C0) {} guns(0x1B8) {} expl(0x1D4) {} grapple(0x1D0) {} vehicles(0x1CC) {} humans [{}] bots {} [{}] "
        "seed {:#x}\n",
        s.arena, s.scenario, s.weapon_set, s.score_limit, s.duration, s.friendly_fire, s.player_overlay,
        s.triple_damage, s.locational_damage, s.spawn_rule, s.gun_turrets, s.destructibles, s.bonus_weapon,
        s.vehicles, fmt::join(match_player_texts(humans), " "), s.bots,
        fmt::join(match_slot_texts(bot_entries(s)), " "), s.match_seed);
}

void set_up_arena(const Level& level, scene::Scene& scene, std::uint32_t level_id,
                  const std::optional<mp::MatchStart>& request_setup, const ArenaSwitches& switches) {
    // Without a simulation or its collision world there is nothing to place bodies in, and the
    // scene is left as it was.
    if (!scene.sim || !scene.sim->world) return;
    sim::Sim& sim = *scene.sim;
    const world::World& world = *sim.world;

    // 1-4: the setup, its line, the match state and the kill message.
    const mp::MatchStart setup = request_setup ? *request_setup : default_arena_setup(level_id, switches);
    print(mp_settings_line(setup));
    mp::MpState mp = mp::MpState::create(setup);
    if (!request_setup && switches.kill_messages)
        mp.kill_feed.push_back({.kind = 0, .first = std::min<std::uint64_t>(*switches.kill_messages, KILL_MESSAGE_CAP)});

    // 5-8: placements, vehicles, clock, objectives, the level's match word.
    const std::size_t registered = register_placements(level, mp, world);
    mp.vehicles = objects::Cars{};
    mp.vehicles.build(level, true, mp.setup.vehicles, mp.setup.arena, sim.drones.rng);
    mp.reset_clock();
    mp.init_objectives(sim.drones.rng);
    const auto script = sim.assets.scripts.find(MATCH_SCRIPT);
    // The word is 0 when the level has no such script.
    mp.level_script_word = script == sim.assets.scripts.end() ? 0 : script->second.value;

    // 9: the human slots, each at the spawn point chosen for its side.
    const std::uint32_t humans = human_slots(mp.setup);
    std::uint32_t player_spawn = 0;
    // choose_spawn draws on the points added by register_placements above, so this loop cannot
    // move ahead of it.
    for (std::uint32_t i = 0; i < humans; ++i) {
        const auto side = static_cast<std::uint16_t>(mp.setup.slots[i].team & 0xFFFFu);
        const std::uint32_t point = mp.choose_spawn(side, i, sim.drones.rng);
        const mp::SpawnPoint& spawn = mp.spawns.at(point);
        const world::Body body = world::Body::spawn(world, spawn.pos, spawn.angles.y);
        // The local player has a place of its own in the simulation; the other humans go to
        // sim.slots under their own index, so slots[0] is not filled here.
        if (i == 0) {
            sim.local_slot.place(body);
            player_spawn = point;
        } else {
            sim.slots[i].place(body);
        }
        mp.scores[i].present = 1;
        mp.scores[i].pos = body.position;
    }

    // 10-11: the starting weapon every bot is forced to, then the bots.
    const mp::WeaponSet set = mp::mp_weapon_set(mp.setup);
    // The table pointer is null when the simulation has no weapons, and the lookups below are
    // given that null.
    const WeaponTable* table = sim.weapons ? &*sim.weapons : nullptr;
    const std::uint16_t first = WeaponTable::id_hi(table, set[0]);
    // The second value is twice the weapon's word_92, so 30 there gives 60. It is set before
    // setup_slots, which creates the bots.
    mp.forced_weapon = mp::ForcedWeapon{static_cast<std::uint8_t>(first),
                                        static_cast<std::int16_t>(2 * WeaponTable::word_92(table, first))};
    mp.setup_slots(sim.drones.rng);

    // 12: every bot's body stands on the floor below its spawn point, its
    // eye 0.7 above the body.
    for (mp::MpBot& bot : mp.bots) {
        const world::Body body = world::Body::spawn(world, bot.position, bot.yaw);
        const Vec3 eye{body.position.x, body.position.y + BOT_EYE_RAISE, body.position.z};
        // All three positions start equal, so the body shows no movement between its previous
        // place and this one.
        bot.body.position = bot.body.spawn_position = bot.body.previous_position = body.position;
        // Overwrites the spawn point with the eye, so the body has to be worked out first. A body
        // at height 2.0 puts the eye at 2.7.
        bot.position = eye;
        // A bot outside the slot range has no score row to fill; its body has been placed all the
        // same.
        if (bot.slot >= ARENA_SLOT_COUNT) continue;
        mp.scores[bot.slot].present = 1;
        mp.scores[bot.slot].pos = eye;
    }
    print(fmt::format("mp: bots created: {}\n", mp.bots.size()));
    mp::assign_slot_variants(sim.drones.props.gun_cases, mp.setup.weapon_set, mp.setup.match_seed);

    // 13-14: the finishing step, then the state into the simulation.
    mp.start_target_rules(sim.drones.rng);
    // `mp` is moved from here, so the log line below uses only locals and the simulation.
    sim.mp = std::move(mp);

    // The body is there because the loop over humans always runs for slot 0.
    const world::Body& player = *sim.local_slot.body;
    print(fmt::format("mp: arena {:08x} — {} spawn points registered, {} human(s), player at spawn {} ({:.2}, {:.2}, "
                      "{:.2}) yaw {:.3}\n",
                      level_id, registered, humans, player_spawn, player.position.x, player.position.y,
                      player.position.z, player.heading));
}

void set_up_arena(LoadedLevel& loaded, const Level& level, std::uint32_t level_id,
                  const std::optional<mp::MatchStart>& request_setup) {
    set_up_arena(level, loaded.scene, level_id, request_setup, arena_switches());
}

}  // namespace gw::app

/*
 * Runs the text commands of the developer panel against the loaded level and keeps the records of
 * the guards they spawn. A query is parsed into parameters, `run_dev_command` picks the handler by
 * `do`, and the handler changes the simulation and answers with a reply. Spawned guards are tied
 * to pool entries through slots holding the guard's index, so spawning, despawning and the arena
 * command must keep slots and guard list in step. The spawn seed lives in the same records and
 * moves on with each spawn.
 */
#include "app/dev/dev_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/core.h>

#include "app/app.hpp"
#include "game/player/inventory_setup.hpp"
#include "game/ai/dev_guard.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/sim_tick_refs.hpp"
#include "game/world/world.hpp"

namespace gw::app {

namespace {

// Valid weapon ids run from 0 to 113.
constexpr std::uint32_t WEAPON_ID_LIMIT = 114;
constexpr float VIEW_RAY_LENGTH = 30.0f;
// Tried in this order, farthest first. The last one doubles as the fallback when no distance has
// fitting ground, so it should stay the shortest.
constexpr std::array<float, 4> SPAWN_DISTANCES{4.0f, 3.0f, 2.0f, 1.2f};

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The whole text must be a number: "12x" gives none, as do an empty text, a lone "+", a minus sign
// and a value beyond 32 bits. One leading plus is dropped here because `from_chars` does not
// accept it.
std::optional<std::uint32_t> digits(std::string_view s, int base) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The pointer refers into the app's scene, so it must not be kept past a change of level.
sim::Sim* level_sim(App& app) { return app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr; }

// Rounds per clip as the commands count them, at least one.
std::int16_t clip_rounds(const WeaponTable& table, std::size_t id) {
    // A word of 0, or one that is negative as a signed 16-bit number, counts as 1.
    return std::max<std::int16_t>(static_cast<std::int16_t>(table.word_92(id)), 1);
}
std::int16_t three_clips(const WeaponTable& table, std::size_t id) {
    return static_cast<std::int16_t>(3 * clip_rounds(table, id));
}

// The width of 4 includes the prefix, so 7 prints as 0x07.
std::string weapon_text(std::uint32_t id) { return fmt::format("{:#04x}", id); }

std::string weapon_name(const App& app, const WeaponTable& table, std::uint8_t id) {
    // Text ids 0 and 0xFFFFFFFF mean no name, and an id the text table lacks ends in the same
    // fallback.
    const std::uint32_t text = table.name_text_id(id);
    if (app.text_table && text != 0 && text != 0xFFFFFFFFu)
        if (const std::optional<std::string_view> name = app.text_table->get(text)) return std::string(*name);
    return "unnamed";
}

// A reply of words alone. The replies of `give_weapon` that name a weapon set the flag and the
// number instead.
DevReply text(std::string s) { return {std::move(s), false, 0}; }

DevReply give_weapon(App& app, sim::Sim& sim, const DevParams& params) {
    const std::optional<std::string_view> id_text = find_param(params, "id");
    const std::optional<std::uint32_t> id_value = id_text ? parse_number(*id_text) : std::nullopt;
    if (!id_value || *id_value >= WEAPON_ID_LIMIT || !sim.weapons) return text("bad weapon id");
    const auto id = static_cast<std::uint8_t>(*id_value);
    // A scratch copy: the gift reads the table and may not change the level's.
    const WeaponTable table = *sim.weapons;
    const std::optional<std::string_view> rounds_text = find_param(params, "rounds");
    const std::optional<std::uint32_t> rounds_value = rounds_text ? parse_number(*rounds_text) : std::nullopt;
    // A given count keeps its low 16 bits, so 65546 becomes 10. A missing or unreadable count
    // means one clip.
    const std::int16_t rounds =
        rounds_value ? static_cast<std::int16_t>(*rounds_value & 0xFFFFu) : clip_rounds(table, id);

    ai::Drones& d = sim.drones;
    const objects::PickupGift gift{0, id, rounds, 0};
    // The answer is packed: the low 16 bits are the outcome and bits 16 to 23 the weapon given.
    // 0x00120003 would be outcome 3 for weapon 0x12.
    const std::uint64_t word = d.inventory.give_pickup(table, gift, true, d.player_health.armour, d.weapon_variant);
    const auto code = static_cast<std::uint16_t>(word & 0xFFFF);
    const std::string name = weapon_name(app, table, id);
    // A refused gift still answers with the weapon to draw if the weapon has a model; without one
    // the reply is words only.
    if (code != objects::GIVE_WEAPON && code != objects::GIVE_AMMO) {
        if (table.model_id(id) != 0)
            return {fmt::format("weapon {} ({}): the take refused (the spare pool is at its cap) — already owned, "
                                "drawing it",
                                weapon_text(id), name),
                    true, id};
        return text(fmt::format("weapon {} ({}): refused — the record has no first-person model", weapon_text(id),
                                name));
    }
    // A weapon that loads a linked item gets that item's clip when it has none.
    const auto offset = static_cast<std::int8_t>(table.variant(id));
    // The offset is a signed byte: 0xFF is -1 and links weapon 10 to item 9. The sum is made in
    // `int` so that a negative result is caught before it becomes an index.
    if (offset != 0) {
        const int linked = int{id} + offset;
        if (linked >= 0 && static_cast<std::size_t>(linked) < d.inventory.loaded.size() &&
            d.inventory.loaded[static_cast<std::size_t>(linked)] == 0)
            d.inventory.loaded[static_cast<std::size_t>(linked)] = clip_rounds(table, static_cast<std::size_t>(linked));
    }
    (void)d.inventory.add_ammo(table, id, std::max(rounds, three_clips(table, id)));
    // Used for the message only; the gift above was made with the requested id.
    const std::uint16_t remapped = objects::pickup_item_id(id, 0, d.weapon_variant != 0);
    const std::string suffix =
        remapped != id ? fmt::format(" — a level pickup of {} remaps to {}; gave that record", weapon_text(id),
                                     weapon_text(remapped))
                       : std::string();
    // Taken from the gift's answer rather than from the request, since the two ids may differ.
    const auto given = static_cast<std::uint8_t>((word >> 16) & 0xFF);
    return {fmt::format("{} {} ({}){}", code == objects::GIVE_WEAPON ? "gave weapon"
                                                                      : "already owned — the take added rounds for",
                        weapon_text(id), name, suffix),
            true, given};
}

DevReply ammo_for(sim::Sim& sim, const DevParams& params) {
    const std::optional<std::string_view> id_text = find_param(params, "id");
    const std::optional<std::uint32_t> id = id_text ? parse_number(*id_text) : std::nullopt;
    if (!id || !sim.weapons) return text("bad weapon id");
    const std::uint16_t added = sim.drones.inventory.add_ammo(*sim.weapons, *id, three_clips(*sim.weapons, *id));
    return text(fmt::format("ammo for weapon {}: +{}", weapon_text(*id), static_cast<std::int16_t>(added)));
}

DevReply ammo_all(sim::Sim& sim) {
    std::uint32_t count = 0;
    if (sim.weapons) {
        objects::Inventory& inv = sim.drones.inventory;
        // Starts at 1, so weapon 0 is never topped up. The count is of held weapons, whether or
        // not their rounds were taken.
        for (std::size_t id = 1; id < WEAPON_ID_LIMIT; ++id) {
            if (id >= inv.held.size() || inv.held[id] == 0) continue;
            (void)inv.add_ammo(*sim.weapons, id, three_clips(*sim.weapons, id));
            ++count;
        }
    }
    return text(fmt::format("ammo for {} owned weapons", count));
}

DevReply level_kit(App& app, sim::Sim& sim) {
    if (!sim.weapons) return text("no game");
    ai::Drones& d = sim.drones;
    // Runs the inventory set-up for the current level id again on the live player; the weapon it
    // returns becomes the switch request.
    const std::uint8_t weapon = player::player_inventory_setup(app.level_id, nullptr, d.player_health, d.inventory,
                                                               d.channels, *sim.weapons, sim.weapon_availability);
    app.input.weapon_select_request = weapon;
    std::uint32_t owned = 0;
    for (const std::uint8_t h : d.inventory.held) owned += h;
    return text(fmt::format("level kit: {} owned weapons, switch request {}", owned, weapon));
}

DevReply arena(App& app, sim::Sim& sim) {
    ai::Drones& d = sim.drones;
    std::uint32_t removed = 0;
    // Guards are switched off but stay in the list, because other records refer to them by index.
    // Only those still in play are counted as removed.
    for (objects::Drone& g : d.guards) {
        if (g.in_play != 0) ++removed;
        g.in_play = 0;
        g.awake = 0;
    }
    for (ai::Pickup& p : d.pickups) p.gone = 1;
    for (script::Trigger& t : d.triggers) {
        // Type 10 is the exception: its `once` is cleared and its `done` is left as it was.
        if (t.type == 10)
            t.once = 0;
        else
            t.done = 1;
    }
    for (ai::Spawner& s : d.tail.spawners) {
        s.candidates.clear();
        s.used.clear();
        s.guards.clear();
    }
    // Frees every pool entry, so their skins can be spawned again.
    for (GuardSlot& s : app.dev_npcs.slots) s.occupied = 0;
    return text(fmt::format("arena: removed {} NPCs, all pickups and triggers", removed));
}

DevReply npc(App& app, const DevParams& params) {
    const std::optional<std::string_view> skin_text = find_param(params, "skin");
    const std::optional<std::uint32_t> skin = skin_text ? parse_skin(*skin_text) : std::nullopt;
    if (!skin) return text("bad skin");
    const std::optional<std::string_view> mode_text = find_param(params, "mode");
    // An unreadable mode is treated like a missing one, while an unreadable skin ends the command.
    const std::optional<std::uint32_t> mode = mode_text ? parse_number(*mode_text) : std::nullopt;
    const std::expected<std::uint64_t, std::string> index = spawn_npc(app, *skin, mode);
    if (!index) return text(index.error());
    return text(fmt::format("spawned NPC #{} (skin {:08x})", *index, *skin));
}

}  // namespace

// Builds a guard from a pool entry and appends it to the level's guards. The skin goes in first as
// parameter 0, followed by the entry's own parameters.
std::uint64_t spawn_dev_guard(sim::Sim& sim, const NpcPoolEntry& entry, Vec3 position, float heading,
                              std::array<std::uint32_t, 2> seed, std::optional<std::uint32_t> mode) {
    std::vector<PlacementParam> params;
    params.reserve(entry.params.size() + 1);
    params.push_back({0, entry.skin});
    for (const auto& [id, value] : entry.params) params.push_back({id, value});
    Rng rng{0, seed[0], seed[1]};
    const sim::SimTickRefs refs(sim);
    const std::optional<std::int32_t> override_value =
        mode ? std::optional<std::int32_t>(static_cast<std::int32_t>(*mode)) : std::nullopt;
    objects::Drone g = ai::build_dev_guard_opt(refs.refs(), position, heading, override_value, params, rng);
    // Taken before the append, so it equals the guard's place in the list. Slots store this
    // number, so guards must not be erased or reordered.
    const std::uint64_t index = sim.drones.guards.size();
    g.id = index;
    g.control_key = index;
    g.walk_variant = static_cast<std::uint32_t>(index);
    sim.drones.guards.push_back(std::move(g));
    return index;
}

bool pool_entry_free(const DevNpcRecords& r, const NpcPoolEntry& e) {
    // Slot numbers past the table do not count as taken, and an entry without slots is always
    // free.
    return std::ranges::all_of(e.slots, [&](std::uint16_t s) { return s >= r.slots.size() || r.slots[s].occupied == 0; });
}

std::optional<DevParams> parse_dev_command(std::string_view text) {
    if (text.size() > DEV_COMMAND_MAX_BYTES) return std::nullopt;
    // n separators make n + 1 pairs, so a count equal to the limit is already one pair too many.
    // Both limits are checked before any parsing.
    if (static_cast<std::size_t>(std::ranges::count(text, '&')) >= DEV_COMMAND_MAX_PAIRS) return std::nullopt;
    return parse_panel_query(text);
}

std::optional<std::string_view> find_param(const DevParams& params, std::string_view key) {
    return panel_value(params, key);
}

// Decimal unless prefixed: "31" and "0x1F" both give 31, while a bare "1F" gives none.
std::optional<std::uint32_t> parse_number(std::string_view text) {
    const std::string_view s = trimmed(text);
    if (s.starts_with("0x") || s.starts_with("0X")) return digits(s.substr(2), 16);
    return digits(s, 10);
}

// Skins are bare hex, so "10" means 16, and a 0x prefix is refused.
std::optional<std::uint32_t> parse_skin(std::string_view text) {
    // Trimmed like a number: the panel's "+" arrives as a blank.
    text = trimmed(text);
    if (text.starts_with("0x") || text.starts_with("0X")) return std::nullopt;
    return digits(text, 16);
}

DevNpcRecords fresh_dev_npcs(std::uint32_t level_id) {
    DevNpcRecords r;
    // Seeding from the level id makes the sequence of spawn seeds the same each time the records
    // start afresh for a level.
    r.seed = level_id;
    return r;
}

std::array<std::uint32_t, 2> npc_seed(std::uint32_t s) {
    // Unsigned arithmetic wraps at 32 bits. For s = 0xDEADBEEF the product is 0, giving 0x06595ADB
    // and 0x208A5DE8. The first word also serves as the next spawn's s.
    return {((s ^ 0xDEADBEEFu) * 0x9E3779B9u) ^ 0x06595ADBu, s ^ 0xFE27E307u};
}

std::optional<float> dev_view_ray(const world::World& world, Vec3 point, Vec3 direction) {
    // The direction is not normalised here: the ray reaches 30 units only for a unit vector, and
    // twice that for one of length 2.
    const Vec3 end{point.x + VIEW_RAY_LENGTH * direction.x, point.y + VIEW_RAY_LENGTH * direction.y,
                   point.z + VIEW_RAY_LENGTH * direction.z};
    return world.first_hit(point, end);
}

// Both refusals come before any change, so a failed spawn leaves the seed, the slots and the guard
// list as they were.
std::expected<std::uint64_t, std::string> spawn_npc(App& app, std::uint32_t skin, std::optional<std::uint32_t> mode) {
    sim::Sim* sim = level_sim(app);
    if (sim == nullptr) return std::unexpected(std::string("no game"));
    DevNpcRecords& r = app.dev_npcs;
    const auto entry =
        std::ranges::find_if(r.pool, [&](const NpcPoolEntry& e) { return e.skin == skin && pool_entry_free(r, e); });
    if (entry == r.pool.end())
        return std::unexpected(fmt::format("no free {:08x} NPC (pool of {} per type)", skin, NPC_POOL_PER_SKIN));

    const player::SlotPoints player = player::local_slot_points(sim->local_slot);
    // Heading 0 looks along +z and a quarter turn along +x; the `atan2` below takes x before z to
    // match.
    Vec3 dir{std::sin(player.heading), 0.0f, std::cos(player.heading)};
    const float length = std::max(std::hypot(dir.x, dir.z), 0.000001f);
    dir = {dir.x / length, 0.0f, dir.z / length};
    const Vec3 at = player.floor;
    const auto ahead = [&](float distance) { return Vec3{at.x + dir.x * distance, at.y, at.z + dir.z * distance}; };
    // Stays in force without a world or when every probe fails, at the player's own height.
    Vec3 position = ahead(SPAWN_DISTANCES.back());
    if (sim->world) {
        // The probe starts 1 above the player's eye, lowered by the crouch offset.
        const float probe_height = at.y + player.eye_height - player.crouch_offset + 1.0f;
        for (const float distance : SPAWN_DISTANCES) {
            const Vec3 p = ahead(distance);
            const std::optional<float> floor = sim->world->ground_below({p.x, probe_height, p.z}, 4.0f);
            // The player's point is taken to be 1 above the ground, and the guard is placed
            // likewise. With `at.y` 10 the expected ground is 9: ground at 8 is accepted and puts
            // the guard at 9, while ground at 7.5 is refused because the difference must stay
            // under 1.5.
            if (floor && std::abs(*floor - (at.y - 1.0f)) < 1.5f) {
                position = {p.x, *floor + 1.0f, p.z};
                break;
            }
        }
    }
    const float heading = std::atan2(at.x - position.x, at.z - position.z);
    const std::array<std::uint32_t, 2> seed = npc_seed(r.seed);
    const std::uint64_t index = spawn_dev_guard(*sim, *entry, position, heading, seed, mode);
    // The next spawn draws from another seed.
    r.seed = seed[0];
    r.spawned.push_back(index);
    // Every slot of the entry gets the same guard index, which marks the entry as taken and lets
    // `despawn_pool_guards` find the guard. The auxiliary record is reset so that nothing of the
    // slot's previous guard carries over.
    for (const std::uint16_t s : entry->slots) {
        if (s >= r.slots.size()) continue;
        r.slots[s] = {1, index};
        if (s < r.slot_aux.size()) r.slot_aux[s] = GuardSlotAux{};
    }
    return index;
}

// Counts pool entries, not slots: an entry with three occupied slots adds 1.
std::uint64_t despawn_pool_guards(App& app) {
    sim::Sim* sim = level_sim(app);
    if (sim == nullptr) return 0;
    DevNpcRecords& r = app.dev_npcs;
    std::uint64_t count = 0;
    for (const NpcPoolEntry& e : r.pool) {
        bool held = false;
        for (const std::uint16_t s : e.slots) {
            if (s >= r.slots.size() || r.slots[s].occupied == 0) continue;
            held = true;
            const std::uint64_t g = r.slots[s].guard;
            if (g < sim->drones.guards.size()) {
                sim->drones.guards[g].in_play = 0;
                sim->drones.guards[g].awake = 0;
            }
            // Slots of one entry can share a guard; for the later ones this finds nothing left to
            // erase.
            std::erase(r.spawned, g);
            r.slots[s].occupied = 0;
        }
        if (held) ++count;
    }
    return count;
}

DevReply run_dev_command(App& app, const DevParams& params) {
    const std::optional<std::string_view> what = find_param(params, "do");
    if (!what) return text("no command");
    sim::Sim* sim = level_sim(app);
    const std::string_view w = *what;
    // These handlers take the simulation by reference, so a new command that does the same must be
    // listed here. The other commands cope with a missing level themselves.
    const bool needs_level = w == "weapon" || w == "ammo_for" || w == "ammo_all" || w == "levelkit" || w == "arena";
    if (needs_level && sim == nullptr) return text("no game");
    if (w == "weapon") return give_weapon(app, *sim, params);
    if (w == "ammo_for") return ammo_for(*sim, params);
    if (w == "ammo_all") return ammo_all(*sim);
    if (w == "levelkit") return level_kit(app, *sim);
    if (w == "arena") return arena(app, *sim);
    if (w == "health") {
        // The reply is the same without a level, when nothing is set.
        if (sim != nullptr) sim->drones.player_health.health = 100.0f;
        return text("health 100");
    }
    if (w == "armour") {
        if (sim != nullptr) sim->drones.player_health.armour = 50.0f;
        return text("armour 50");
    }
    if (w == "clear_npcs") return text(fmt::format("removed {} spawned NPCs", despawn_pool_guards(app)));
    if (w == "npc") return npc(app, params);
    return text(fmt::format("unknown command {}", w));
}

}  // namespace gw::app

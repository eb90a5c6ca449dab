/*
 * Finishes a level load by taking over what the previous level left, spawning the player's body
 * and giving out weapons. All three stages write into one LoadedLevel; the last two also change
 * the simulation in its scene and dereference it unchecked, so the scene must hold one. A null
 * carry means a cold start: ids and word are cleared and the start is picked from fresh channels.
 * The start recorded by the scene build is read as the fallback and then replaced by the one
 * picked.
 */
#include "app/load/player_start.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include <fmt/core.h>

#include "game/mp/equipment.hpp"
#include "game/player/inventory_setup.hpp"
#include "game/sim/mp_equip.hpp"
#include "game/world/body.hpp"

namespace gw::app {
namespace {

constexpr std::uint8_t HOLSTERED_WEAPON = 71;
constexpr std::uint8_t FIRST_DRAW_DELAY = 60;
// Start kinds that change the spawned body.
constexpr std::uint32_t START_FLOATING = 2, START_PAIRED = 3;

std::string position_text(Vec3 p) { return fmt::format("[{}, {}, {}]", p.x, p.y, p.z); }

// Only values and set frames come from the carry; the history is reset, so none from the previous
// level reaches the start pick.
Channels carried_channels(const objects::LevelCarry* carry) {
    Channels channels;
    if (carry == nullptr) return channels;
    channels.values = carry->channel_values;
    channels.set_frames = carry->channel_sources;
    channels.history.reset();
    return channels;
}

void spawn_player(sim::Sim& sim, Vec3 position, float yaw) {
    sim.local_slot.body = world::Body::spawn(*sim.world, position, yaw);
}

}  // namespace

void apply_carried_state(LoadedLevel& loaded, const objects::LevelCarry* carry) {
    // Cleared before the carry is looked at, so a carry without extras also ends with no ids.
    loaded.carried_ids.reset();
    if (carry == nullptr) {
        loaded.carried_word = 0;
        return;
    }
    if (carry->extras) loaded.carried_ids = carry->extras->ids;
    loaded.carried_word = carry->word;
    if (carry->caller_block) {
        // The smaller size bounds the copy, so neither block is overrun; a shorter source leaves
        // the tail of the destination as it was.
        const std::size_t n = std::min(carry->caller_block->size(), loaded.carried_block.size());
        std::copy_n(carry->caller_block->begin(), n, loaded.carried_block.begin());
    }
    // The carry's mission record stands in its level block; the mission
    // state takes it whole (the split level's running time and fourteenth
    // byte with it). Without one the state stays as the scene build made it.
    if (carry->level_block) loaded.mission_state = *carry->level_block;
}

void place_player(LoadedLevel& loaded, const Level& level, const objects::LevelCarry* carry) {
    sim::Sim& sim = *loaded.scene.sim;
    const std::vector<objects::StartPoint> points = objects::collect_start_points(level);
    // The recorded start serves only a level that lists no start points, and only with its flag
    // set; otherwise no body is spawned here.
    if (points.empty()) {
        if (loaded.start.flag != 0) spawn_player(sim, loaded.start.position, loaded.start.yaw);
        return;
    }
    const Channels channels = carried_channels(carry);
    const objects::StartPick pick = objects::pick_start_point(points, channels);
    if (!pick.found) return;
    const objects::StartPoint& point = points[pick.index];
    // The point holds its yaw as the raw bits of a float, so they are reinterpreted, not
    // converted: 0x3F800000 becomes 1.0.
    const float yaw = std::bit_cast<float>(point.yaw);
    if (loaded.start.flag != 0)
        std::fputs(fmt::format("start: default {} → start {} gate {:#x} at {}\n", position_text(loaded.start.position),
                               pick.index, point.gate, position_text(point.position))
                       .c_str(),
                   stderr);
    spawn_player(sim, point.position, yaw);
    // Spawning replaces the whole body, so the mode, gravity and pair values must be set after it
    // or they would be lost.
    world::Body& body = *sim.local_slot.body;
    body.spawn_mode = 4;
    if (point.word == START_FLOATING) {
        body.gravity = 0.0f;
        body.spawn_class = 8;
    }
    if (point.word == START_PAIRED) {
        body.spawn_flag = 1;
        body.spawn_pair = {0.55f, 0.45f};
    }
    // Written last because the printed line above still needs the scene build's flag and position.
    loaded.start = {.flag = 1, .position = point.position, .yaw = yaw};
}

std::array<std::uint8_t, LOADOUT_ITEM_COUNT> loadout_items(const std::set<std::uint32_t>& placed_skins,
                                                           const WeaponTable* weapons) {
    std::array<std::uint8_t, LOADOUT_ITEM_COUNT> items{};
    if (weapons == nullptr) return items;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const std::uint32_t model = weapons->model_id(n);
        // Model id 0 never counts as placed, even if the set contained 0. Without a weapon table
        // every item stays 0.
        items[n] = model != 0 && placed_skins.contains(model) ? 1 : 0;
    }
    return items;
}

void give_loadout(LoadedLevel& loaded, std::uint32_t level_id, const objects::LevelCarry* carry,
                  const std::set<std::uint32_t>& placed_skins) {
    sim::Sim& sim = *loaded.scene.sim;
    // Stands in for a missing weapon table, so the set-up calls still get a valid reference; its
    // lifetime covers the whole function.
    const WeaponTable empty;
    const WeaponTable& table = sim.weapons ? *sim.weapons : empty;
    // Filled before either equipment path runs, since both are passed these items.
    loaded.items = loadout_items(placed_skins, sim.weapons ? &*sim.weapons : nullptr);
    // The match equipment reads the load's copy of the offered weapons.
    sim.weapon_availability.assign(loaded.items.begin(), loaded.items.end());
    std::uint8_t weapon = 0;
    if (!sim.mp) {
        weapon = player::player_inventory_setup(level_id, carry, sim.drones.player_health, sim.drones.inventory,
                                                sim.drones.channels, table, loaded.items);
    } else {
        weapon = sim::apply_mp_equip(sim);
        mp::mp_equip_at_load(sim.combat, mp::mp_equip_count(sim.mp->setup.humans), sim.mp->setup, table, loaded.items);
    }
    loaded.switch_request = weapon;
    sim.player.weapon.requested = weapon;
    // Single player starts with the holstered entry current and the chosen weapon requested: a
    // request of 5 leaves current at 71 and requested at 5. Requests of 0 and 71 leave the current
    // weapon and the pending draw untouched.
    if (!sim.mp && weapon != 0 && weapon != HOLSTERED_WEAPON) {
        sim.player.weapon.current = HOLSTERED_WEAPON;
        loaded.pending_draw.word = 0;
        // The size checks must come before the id_hi lookups, which index the table. A table of 71
        // entries ends at 70, so it fails the first check and the delay keeps its value.
        if (table.weapons.size() > HOLSTERED_WEAPON && weapon < table.weapons.size() &&
            table.id_hi(HOLSTERED_WEAPON) != table.id_hi(weapon))
            loaded.pending_draw.delay = FIRST_DRAW_DELAY;
    }
    std::size_t owned = 0;
    for (const std::uint8_t held : sim.drones.inventory.held) owned += held;
    std::fputs(fmt::format("loadout: level {:08x} switch request {} ({} owned weapons, health {:.0f}, armour {:.0f})\n",
                           level_id, weapon, owned, sim.drones.player_health.health, sim.drones.player_health.armour)
                   .c_str(),
               stderr);
}

}  // namespace gw::app

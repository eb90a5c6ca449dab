#include "game/sim/mp_respawn.hpp"

#include <algorithm>
#include <vector>

#include "game/mp/equipment.hpp"
#include "game/objects/sound_events.hpp"
#include "game/sim/mp_equip.hpp"

namespace gw::sim {
namespace {

constexpr std::uint32_t LOCAL_RESPAWN_DELAY = 300;  // ticks the local player stays dead
constexpr std::uint16_t KILLER_SLOTS = 8;           // attackers the local death credits
constexpr float JOIN_HEALTH = 100.0f;

world::Body body_at(const Sim& sim, std::uint32_t point) {
    const mp::SpawnPoint& spawn = sim.mp->spawns.at(point);
    return world::Body::spawn(*sim.world, spawn.pos, spawn.angles.y);
}

std::size_t human_slots(const mp::MpState& mp) { return std::min<std::size_t>(mp.setup.humans, SLOT_COUNT); }

bool slot_in_play(const Sim& sim, std::size_t slot) {
    return slot == sim.mp->local_slot || sim.slots[slot].body.has_value();
}

// A new round: every human slot still in the match is placed anew.
std::vector<std::uint64_t> restart_round(Sim& sim) {
    mp::MpState& mp = *sim.mp;
    mp.restarted = 0;
    std::vector<std::uint64_t> respawned;
    for (std::size_t s = 0; s < human_slots(mp); ++s) {
        if (!slot_in_play(sim, s) || mp.scores[s].present == 0) continue;
        const auto spawned = mp.spawn_slot(s, sim.drones.rng);
        if (!spawned) continue;
        const auto [point, health] = *spawned;
        const world::Body body = body_at(sim, point);
        if (s == mp.local_slot) {
            sim.local_slot.place(body);
            sim.drones.player_health.health = health;
            if (sim.slot_dead[s] != 0 || sim.drones.death.dying) clear_local_death(sim);
        } else {
            sim.slots[s].place(body);
        }
        mp.scores[s].present = 1;
        mp.scores[s].pos = body.position;
        sim.slot_health[s] = health;
        sim.slot_values[s] = 0.0f;
        sim.slot_dead[s] = 0;
        respawned.push_back(s);
    }
    for (mp::MpBot& bot : mp.bots) {
        bot.dead = 1;
        bot.respawn_tick = sim.drones.frame;
    }
    for (mp::ScoreRecord& record : mp.scores) {
        record.last_killer = -1;
        record.last_attacker = -1;
    }
    return respawned;
}

// Bots whose slot the rules marked dead since the last tick start waiting
// for their respawn and give up their pick-up claims.
void mark_dead_bots(Sim& sim) {
    mp::MpState& mp = *sim.mp;
    for (mp::MpBot& bot : mp.bots) {
        if (bot.slot >= SLOT_COUNT || mp.scores[bot.slot].dead != 1 || bot.dead != 0) continue;
        kill_bot(sim, bot);
    }
}

void mark_vitals(Sim& sim) {
    const mp::MpState& mp = *sim.mp;
    const bool network_play = per_slot_vitals(sim);
    if (network_play) {
        for (std::size_t s = 0; s < human_slots(mp); ++s) {
            if (!slot_in_play(sim, s) || mp.scores[s].dead != 1 || sim.slot_dead[s] != 0) continue;
            sim.slot_health[s] = 0.0f;
            sim.slot_dead[s] = 1;
        }
        return;
    }
    float& health = sim.drones.player_health.health;
    if (mp.scores[0].dead == 1 && !sim.drones.death.dying && health > 0.0f) health = 0.0f;
}

}  // namespace

void kill_bot(Sim& sim, mp::MpBot& bot) {
    bot.health = 0.0f;
    bot.dead = 1;
    bot.deaths += 1;
    bot.respawn_tick = sim.drones.frame + BOT_RESPAWN_DELAY;
    if (bot.list_position >= mp::BotPickupEntry::BOT_COLUMNS) return;
    for (mp::BotPickupEntry& entry : sim.bot_pickups) entry.per_bot[bot.list_position] = 0;
}

void clear_local_death(Sim& sim) {
    ai::DeathState& death = sim.drones.death;
    death.events.clear();
    death.ticks = 0;
    death.dying = false;
}

void reequip_slot_gun(Sim& sim, std::uint64_t slot) {
    if (slot >= sim.combat.guns.size()) return;
    // Without a weapon table every weapon reads as modelless, and nothing is given.
    static const WeaponTable NO_TABLE{};
    const WeaponTable& table = sim.weapons ? *sim.weapons : NO_TABLE;
    mp::mp_equip_gun(sim.combat.guns[slot], sim.mp->setup, slot, table, sim.weapon_availability);
}

void respawn_slots(Sim& sim) {
    // A simulation without its world has nowhere to place a body.
    if (!sim.mp || !sim.world) return;
    std::vector<std::uint64_t> respawned;
    if (sim.mp->restarted != 0) respawned = restart_round(sim);
    mark_dead_bots(sim);
    mark_vitals(sim);
    if (std::ranges::find(respawned, sim.mp->local_slot) != respawned.end()) apply_mp_equip(sim);
    for (const std::uint64_t s : respawned) reequip_slot_gun(sim, s);
}

void mp_local_death(Sim& sim, bool skip_registration) {
    if (!sim.mp || !sim.world) return;
    mp::MpState& mp = *sim.mp;
    // The local player is the match's local slot, which is not slot 0 on a
    // machine that joined someone else's match.
    const std::uint64_t local = mp.local_slot < SLOT_COUNT ? mp.local_slot : 0;
    const ai::DeathState& death = sim.drones.death;
    if (!skip_registration && death.dying && mp.scores[local].dead == 0) {
        // Only the first eight slots are credited with the local player's death.
        const auto killer = static_cast<std::uint16_t>(mp.scores[local].last_attacker);
        mp.register_kill(local, killer < KILLER_SLOTS, killer, false, false, sim.drones.rng);
    }
    if (!death.dying || death.ticks < LOCAL_RESPAWN_DELAY) return;
    const auto spawned = mp.spawn_slot(local, sim.drones.rng);
    if (!spawned) return;
    const world::Body body = body_at(sim, spawned->first);
    sim.local_slot.place(body);
    sim.drones.player_health.health = spawned->second;
    clear_local_death(sim);
    mp.scores[local].present = 1;
    mp.scores[local].pos = body.position;
    apply_mp_equip(sim);
    reequip_slot_gun(sim, local);
}

bool respawn_slot_at_join(Sim& sim, std::uint64_t slot) {
    if (!sim.mp || !sim.world || slot == 0 || slot >= SLOT_COUNT || sim.slots[slot].body) return false;
    mp::MpState& mp = *sim.mp;
    const std::uint32_t point =
        mp.choose_spawn(static_cast<std::uint16_t>(mp.setup.slots[slot].team), slot, sim.drones.rng);
    const world::Body body = body_at(sim, point);
    sim.slots[slot].place(body);
    mp.scores[slot].present = 1;
    mp.scores[slot].pos = body.position;
    sim.slot_health[slot] = JOIN_HEALTH;
    sim.slot_dead[slot] = 0;
    sim.slot_values[slot] = 0.0f;
    return true;
}

void drain_match_sounds(Sim& sim, objects::SoundEvents& sounds) {
    if (!sim.mp) return;
    // The sound events skip the ids that name no sound and keep to their
    // request and voice limits.
    for (const std::uint32_t id : sim.mp->sounds) sounds.play(id);
    sim.mp->sounds.clear();
}

}  // namespace gw::sim

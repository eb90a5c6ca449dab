#include "game/sim/mp_pickups.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/sim/mp_bots_step.hpp"
#include "game/sim/slot_record.hpp"
#include "game/tick/pickup_pass.hpp"

namespace gw::sim {
namespace {

constexpr std::uint8_t HIDDEN_UNTIL_RESPAWN = 2;  // a pick-up's state byte while it waits to come back
constexpr std::uint8_t NOTHING_TAKEN = 0xFF;
constexpr float FULL_ARMOUR = 50.0f;
// The bodies carry no world-volume words of their own: the take test's line
// looks through the whole world, as the local player's own pass does.
constexpr std::uint64_t BODY_VOLUME_MODE = 0, BODY_VOLUME_OBJECT = 0;


// Without per-slot vitals only the local player's health is known; the
// other humans always qualify.
bool human_alive(const Sim& sim, std::size_t s, bool vitals) {
    if (vitals) return sim.slot_dead[s] == 0 && sim.slot_health[s] > 0.0f;
    return s != sim.mp->local_slot || sim.drones.player_health.health > 0.0f;
}

std::optional<std::size_t> human_taker(const Sim& sim, const ai::Pickup& p, bool vitals) {
    const std::size_t humans = std::min<std::size_t>(sim.mp->setup.humans, SLOT_COUNT);
    for (std::size_t s = 0; s < humans; ++s) {
        const PlayerSlot& record = slot_record(sim, s, viewed_slot(sim));
        if (!record.body || !human_alive(sim, s, vitals)) continue;
        const world::Body& body = *record.body;
        if (ai::pickup_take_test(p, *sim.world, BODY_VOLUME_MODE, BODY_VOLUME_OBJECT, body.position, body.hand_point()))
            return s;
    }
    return std::nullopt;
}

// Bots take weapons, rounds and armour, the kinds their pick-up table lists;
// keys and the kinds from the labels on are the humans' alone.
bool bots_take(const ai::Pickup& p) {
    return p.kind == ai::PICKUP_WEAPON || p.kind == ai::PICKUP_ROUNDS || p.kind == ai::PICKUP_ARMOUR;
}

std::optional<std::size_t> bot_taker(const Sim& sim, const ai::Pickup& p) {
    if (!bots_take(p)) return std::nullopt;
    const std::vector<mp::MpBot>& bots = sim.mp->bots;
    for (std::size_t b = 0; b < bots.size(); ++b) {
        if (bots[b].dead != 0) continue;
        const Vec3 at = bots[b].body.position;
        if (ai::pickup_take_test(p, *sim.world, BODY_VOLUME_MODE, BODY_VOLUME_OBJECT, at, at)) return b;
    }
    return std::nullopt;
}

// The row of the bots' pick-up table that stands for pick-up `index`, one
// the bots take: the table lists those kinds of the level's list in order.
std::size_t bot_table_row(const std::vector<ai::Pickup>& pickups, std::size_t index) {
    const auto first = pickups.begin();
    return static_cast<std::size_t>(std::count_if(first, first + static_cast<std::ptrdiff_t>(index), bots_take));
}

// Played only on a level with a sound table, which gives the sound's ranges.
void play_take_sound(Sim& sim, const ai::TickRefs& refs, std::uint32_t sound, Vec3 at) {
    if (refs.sounds == nullptr) return;
    ai::play_noise(sim.drones.sound_events, refs.sounds, sim.drones.noises, sound, at);
}

void remove_taken(ai::Pickup& p) {
    if (p.respawn_units == ai::PICKUP_NO_RESPAWN) {
        p.gone = 1;
    } else if (p.respawn_units != ai::PICKUP_STAYS) {
        p.hidden = 1;
        p.pick_state = HIDDEN_UNTIL_RESPAWN;
        p.respawn_left = std::uint32_t{p.respawn_units} * ai::PICKUP_RESPAWN_UNIT + 1;
    }
}

void local_take(Sim& sim, const ai::TickRefs& refs, std::size_t index, std::size_t slot, bool vitals) {
    objects::Health& local = sim.drones.player_health;
    if (vitals) local.armour = sim.slot_values[slot];
    // With vitals every machine consumes the pick-up whatever the local
    // inventory makes of it; armour is left when it is refused.
    const bool consume = vitals && sim.drones.pickups[index].kind != ai::PICKUP_ARMOUR;
    ai::take_pickups(sim.drones, refs, index, sim.drones.frame, consume);
    if (vitals) sim.slot_values[slot] = local.armour;
}

void remote_take(Sim& sim, const ai::TickRefs& refs, ai::Pickup& p, std::size_t slot) {
    std::optional<std::uint32_t> sound;
    switch (p.kind) {
        case ai::PICKUP_WEAPON:
        case ai::PICKUP_ROUNDS: sound = ai::PICKUP_TAKE_SOUND; break;
        case ai::PICKUP_ARMOUR: sound = ai::PICKUP_ARMOUR_SOUND; break;
        case ai::PICKUP_BONUS: sound = ai::PICKUP_BONUS_SOUND; break;
        default:
            if (p.own_sound_on != 0) sound = p.own_sound;
    }
    if (p.kind == ai::PICKUP_ARMOUR) {
        if (sim.slot_values[slot] >= FULL_ARMOUR) return;
        sim.slot_values[slot] = FULL_ARMOUR;
    }
    if (sound) play_take_sound(sim, refs, *sound, p.position());
    remove_taken(p);
}

void bot_take(Sim& sim, const ai::TickRefs& refs, std::size_t index, std::size_t b) {
    if (!sim.bot_weapons) return;
    mp::MpState& mp = *sim.mp;
    mp::MpBot& bot = mp.bots[b];
    ai::Pickup& p = sim.drones.pickups[index];
    const std::uint32_t team = bot.slot < SLOT_COUNT ? mp.setup.slots[bot.slot].team : 0;
    if (bot.take_pickup(*sim.bot_weapons, p.kind, p.weapon, p.rounds, team, bot.health) == NOTHING_TAKEN) return;

    // The bots know a pick-up by its row of their table: their goals, their
    // claims and the claim their step writes back each tick all use it.
    const std::size_t row = bot_table_row(sim.drones.pickups, index);
    const float claim = bot.claim_pickup(row);
    if (row < sim.bot_pickups.size() && bot.list_position < mp::BotPickupEntry::BOT_COLUMNS)
        sim.bot_pickups[row].per_bot[bot.list_position] = std::bit_cast<std::uint32_t>(claim);
    if (bot_log_on()) diag_line(bot_take_line(sim.drones.frame, index, p, bot));
    if (p.own_sound_on != 0) play_take_sound(sim, refs, p.own_sound, p.position());
    remove_taken(p);
}

}  // namespace

std::string bot_take_line(std::uint32_t tick, std::size_t index, const ai::Pickup& p, const mp::MpBot& bot) {
    return fmt::format(
        "[botlog] f{} bot{} took pickup {} (kind {} weapon {:#x} rounds {}) → weapon {:#x} armour {} hp {:.0f}", tick,
        bot.list_position, index, p.kind, p.weapon, p.rounds, unsigned{bot.weapon}, unsigned{bot.inventory.armour},
        bot.health);
}

void mp_pickups(Sim& sim, const ai::TickRefs* refs) {
    if (!sim.mp) return;
    sim.drones.pickups_off = 1;
    if (!sim.world) return;
    std::optional<ai::TickRefs> own;
    if (refs == nullptr) {
        own.emplace();
        own->world = sim.world.get();
        own->weapons = sim.weapons ? &*sim.weapons : nullptr;
        refs = &*own;
    }
    const bool vitals = per_slot_vitals(sim);
    for (std::size_t i = 0; i < sim.drones.pickups.size(); ++i) {
        const ai::Pickup& p = sim.drones.pickups[i];
        if (p.gone != 0 || p.pick_state == HIDDEN_UNTIL_RESPAWN) continue;
        if (const std::optional<std::size_t> s = human_taker(sim, p, vitals)) {
            if (*s == sim.mp->local_slot)
                local_take(sim, *refs, i, *s, vitals);
            else
                remote_take(sim, *refs, sim.drones.pickups[i], *s);
        } else if (const std::optional<std::size_t> b = bot_taker(sim, p)) {
            bot_take(sim, *refs, i, *b);
        }
    }
}

}  // namespace gw::sim

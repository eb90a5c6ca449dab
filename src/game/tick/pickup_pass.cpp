#include "game/tick/pickup_pass.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/core.h>

#include "formats/exe/weapon.hpp"
#include "game/objects/pickup_log.hpp"
#include "game/tick/item_kind.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr std::uint16_t CARRIER_KIND = 0xF0;
constexpr std::uint16_t SWITCH_WEAPON = 82, SWITCH_FROM = 0x53;
constexpr float ARMOUR_FULL = 50.0f;

const WeaponTable& table_of(const TickRefs& refs) {
    static const WeaponTable empty;
    return refs.weapons ? *refs.weapons : empty;
}

// The use-up of a taken pick-up.
void use_up(Pickup& p, std::uint32_t respawn_extra) {
    if (p.respawn_units == PICKUP_NO_RESPAWN) {
        p.gone = 1;
    } else if (p.respawn_units != PICKUP_STAYS) {
        p.hidden = 1;
        p.pick_state = 2;
        p.respawn_left = std::uint32_t{p.respawn_units} * PICKUP_RESPAWN_UNIT + respawn_extra;
    }
}

void respawn_step(Pickup& p) {
    if (p.respawn_left != 0) --p.respawn_left;
    if (p.respawn_left == 0) {
        p.hidden = 0;
        p.pick_state = 1;
    }
}

void lifetime_step(Pickup& p) {
    if (p.life_left == 0) return;
    if (--p.life_left == 0) p.gone = 1;
}

void play_take_sound(Drones& d, const TickRefs& refs, std::uint32_t sound, Vec3 at) {
    if (refs.sounds) play_noise(d.sound_events, refs.sounds, d.noises, sound, at);
}

PickupTake take_record(std::uint32_t frame, std::uint64_t word) {
    return {frame, static_cast<std::uint8_t>(word & 0xFFFF), static_cast<std::uint16_t>(word >> 16),
            static_cast<std::uint32_t>(word >> 32)};
}

// The weapon a weapon pick-up switches to.
std::uint16_t switch_target(std::uint16_t weapon, std::uint32_t variant_offset) {
    if (weapon == 6) return 2;
    if (weapon == 10) return static_cast<std::uint16_t>(10 + variant_offset);
    return weapon;
}

}  // namespace

std::string give_word_text(std::uint64_t word) { return take_result_text(ItemKind::from_give_word(word)); }

namespace {

std::uint64_t take_pickup(Drones& d, const TickRefs& refs, std::uint64_t index, std::uint32_t frame,
                          bool consume_on_refusal, PickupLog& log) {
    if (index >= d.pickups.size()) return objects::GIVE_NONE;
    const WeaponTable& table = table_of(refs);
    Pickup& p = d.pickups[index];
    const bool loaded = refs.pickup_models && refs.pickup_models->contains(table.model_id(p.weapon));
    const std::uint64_t r = d.inventory.give_pickup(table, p.gift(), loaded, d.player_health.armour, d.weapon_variant);
    const auto code = static_cast<std::uint16_t>(r & 0xFFFF);
    if (log.on())
        std::fprintf(stderr, "%s\n",
                     fmt::format("[take] tick {} weapon {:#x} kind {} rounds {} loaded {} → {}", frame, p.weapon,
                                 p.kind, p.rounds, loaded, give_word_text(r))
                         .c_str());
    if (code == objects::GIVE_NONE) {
        if (consume_on_refusal) use_up(p, 1);
        return r;
    }
    // The single player's take waits one tick longer than a match's take.
    use_up(p, 1);
    d.hud_flash = 1.0f;
    if (code == objects::GIVE_WEAPON) {
        if (d.auto_switch != 0) {
            const std::uint16_t k = switch_target(p.weapon, 2 * std::uint32_t{d.weapon_variant});
            if (table.prefers(d.player_weapon, k)) d.weapon_switch_request = {1, k};
        }
        // Taken whatever the switch option says.
        if (p.weapon == SWITCH_WEAPON && d.player_weapon == SWITCH_FROM) d.weapon_switch_request = {1, SWITCH_WEAPON};
    } else if (code == objects::GIVE_BONUS && d.stats_mode <= 1) {
        ++d.code4_takes;
    }
    if (p.take_channel != 0) d.channels.set(p.take_channel, 1, frame);
    d.pickup_takes.push_back(take_record(frame, r));
    std::uint32_t sound = 0;
    switch (code) {
        case objects::GIVE_WEAPON:
        case objects::GIVE_AMMO: sound = PICKUP_TAKE_SOUND; break;
        case objects::GIVE_ARMOUR: sound = PICKUP_ARMOUR_SOUND; break;
        case objects::GIVE_BONUS: sound = PICKUP_BONUS_SOUND; break;
        default:
            if (p.own_sound_on == 0) return r;
            sound = p.own_sound;
    }
    play_take_sound(d, refs, sound, p.position());
    return r;
}

}  // namespace

std::uint64_t take_pickups(Drones& d, const TickRefs& refs, std::uint64_t index, std::uint32_t frame,
                           bool consume_on_refusal) {
    PickupLog log;
    return take_pickup(d, refs, index, frame, consume_on_refusal, log);
}

void follow_carriers(std::vector<CarryLink>& carried, std::vector<Pickup>& pickups,
                     std::span<const CarrierView> carriers) {
    std::erase_if(carried, [&](const CarryLink& link) {
        if (link.pickup >= pickups.size() || pickups[link.pickup].gone != 0) return true;
        if (link.object >= carriers.size()) return true;
        const CarrierView& c = carriers[link.object];
        if (c.state != 0 || c.kind != CARRIER_KIND || c.id != link.id || c.generation != link.generation) return true;
        pickups[link.pickup].matrix = c.matrix;
        return false;
    });
}

namespace {

// The single player is the only taker.
void single_player_pickups(Drones& d, const TickArgs& a) {
    PickupLog log;
    // What the loop reads of the level, the player and the view, taken once:
    // the calls it makes could change them as far as the compiler knows, so
    // it read them again for every pick-up. Only a take could change any of
    // them, and they are read again after one.
    const world::World* const world = a.refs.world;
    const auto may_take = [&] { return d.player_health.health > 0.0f && d.pickups_off == 0 && world; };
    bool taking = may_take();
    struct Taker {
        std::uint64_t mode, object;
        Vec3 body, eye;
    };
    const auto taker_now = [&] {
        return Taker{a.view.ignore_mode, a.view.ignore_object, a.view.body_pos, a.view.take_point};
    };
    Taker taker = taker_now();
    // Every pick-up's own steps first, then the take tests in list order. A
    // spin or fall reads and writes its own pick-up only (and the world,
    // which nothing here changes), while a take, a time-out or a respawn step
    // changes only its pick-up and the player's side: so each pick-up is
    // tested exactly as it was when each one's steps ran just before its
    // test, and a fall can never make a pick-up wait (state 2). Apart, the
    // turns run back to back and the tests read matrices stored long before,
    // rather than each test waiting on the turn just made.
    for (Pickup& p : d.pickups) {
        if (p.gone != 0 || p.pick_state == 2) continue;
        // Both steps do nothing unless these hold; the tests here save the
        // calls for the pick-ups that lie still.
        if (p.spinning == 1) p.spin();
        if (world && p.pick_state == 0) p.fall(*world);
    }
    for (std::size_t i = 0; i < d.pickups.size(); ++i) {
        Pickup& p = d.pickups[i];
        if (p.gone != 0) continue;
        if (p.pick_state == 2) {
            respawn_step(p);
            continue;
        }
        if (taking && pickup_take_test(p, *world, taker.mode, taker.object, taker.body, taker.eye, log)) {
            take_pickup(d, a.refs, i, d.frame, false, log);
            taking = may_take();
            taker = taker_now();
            continue;
        }
        lifetime_step(p);
    }
}

bool taker_reaches(const Pickup& p, const world::World& world, const PlayerPresence& t, Vec3 from, PickupLog& log) {
    return pickup_take_test(p, world, t.cel ? 1 : 0, t.cel.value_or(0), t.base, from, log);
}

const PlayerPresence* find_taker(const Pickup& p, const world::World& world, std::span<const PlayerPresence> takers,
                                 PickupLog& log) {
    for (const PlayerPresence& t : takers)
        if (t.is_bot == 0 && t.alive != 0 && taker_reaches(p, world, t, t.eye, log)) return &t;
    for (const PlayerPresence& t : takers)
        if (t.is_bot == 1 && t.alive != 0 && taker_reaches(p, world, t, t.base, log)) return &t;
    return nullptr;
}

// The local player's share of a match take: the inventory, the switch and
// the record. The consumption is every machine's, whatever this gives.
void local_take(Drones& d, const TickRefs& refs, const Pickup& p, const PlayerPresence& taker, PickupLog& log) {
    const WeaponTable& table = table_of(refs);
    const bool loaded = refs.pickup_models && refs.pickup_models->contains(table.model_id(p.weapon));
    float armour = taker.armour;
    const std::uint64_t r = d.inventory.give_pickup(table, p.gift(), loaded, armour, d.frame);
    if (log.on())
        std::fprintf(stderr, "%s\n",
                     fmt::format("[take-net] tick {} slot {} weapon {:#x} kind {} → {}", d.frame, taker.slot, p.weapon,
                                 p.kind, give_word_text(r))
                         .c_str());
    const auto code = static_cast<std::uint16_t>(r & 0xFFFF);
    if (code == objects::GIVE_WEAPON) {
        if (d.auto_switch != 0) {
            const std::uint16_t item = switch_target(p.weapon, d.frame != 0 ? 2 : 0);
            if (table.prefers(d.player_weapon, item)) d.weapon_switch_request = {1, item};
        }
        if (p.weapon == SWITCH_WEAPON && d.player_weapon == SWITCH_FROM) d.weapon_switch_request = {1, SWITCH_WEAPON};
    }
    if (code == objects::GIVE_BONUS && d.stats_mode <= 1) ++d.code4_takes;
    if (code != objects::GIVE_NONE) d.pickup_takes.push_back(take_record(d.frame, r));
}

void taker_pickups(Drones& d, const TickArgs& a) {
    d.net_takes.clear();
    const std::vector<PlayerPresence>& takers = *d.player_presence;
    PickupLog log;
    for (std::size_t i = 0; i < d.pickups.size(); ++i) {
        Pickup& p = d.pickups[i];
        if (p.gone != 0) continue;
        if (p.pick_state == 2) {
            respawn_step(p);
            continue;
        }
        p.spin();
        if (a.refs.world) p.fall(*a.refs.world);
        const PlayerPresence* taker = a.refs.world ? find_taker(p, *a.refs.world, takers, log) : nullptr;
        if (!taker) {
            lifetime_step(p);
            continue;
        }
        // The first taker found decides: full armour leaves the pick-up for this tick.
        if (p.kind == PICKUP_ARMOUR && taker->is_bot == 0 && taker->armour >= ARMOUR_FULL) continue;
        if (taker->is_local == 1) local_take(d, a.refs, p, *taker, log);
        if (p.take_channel != 0) d.channels.set(p.take_channel, 1, d.frame);
        use_up(p, 0);
        std::optional<std::uint32_t> sound;
        switch (p.kind) {
            case PICKUP_WEAPON:
            case PICKUP_ROUNDS: sound = PICKUP_TAKE_SOUND; break;
            case PICKUP_ARMOUR: sound = PICKUP_ARMOUR_SOUND; break;
            case PICKUP_BONUS: sound = PICKUP_BONUS_SOUND; break;
            default:
                if (p.own_sound_on == 1) sound = p.own_sound;
        }
        if (sound) play_take_sound(d, a.refs, *sound, p.position());
        d.net_takes.push_back({i, taker->slot, taker->is_bot});
    }
}

}  // namespace

void pickup_pass(Drones& d, const TickArgs& a) {
    if (d.player_presence) {
        taker_pickups(d, a);
        return;
    }
    if (d.pickups.empty()) return;
    single_player_pickups(d, a);
}

}  // namespace gw::ai

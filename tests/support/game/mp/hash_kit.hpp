// A match to hash: 16 slots (two of them empty, the local one played from
// the local body), bots, a combat state with something in flight, and level
// objects of every kind the world hash reads, each on a channel of its own.
// Inline, so the support library needs no simulation code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rng.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/mp/gun_state.hpp"
#include "game/sim/sim.hpp"

namespace gw::test::hash_kit {

// Builds one fully populated simulation from constants, loop indices and the seed 7, so two calls
// with equal counts assign the same values. make_sim fills the sixteen slots first, then copies
// slot LOCAL's body out as the local player's, then adds the match with its bots, the combat state
// and the level objects. The object loops share one channel counter, so their order decides which
// channel each object gets, and changing one count shifts the channels of the objects gathered
// later.
inline constexpr std::uint64_t LOCAL = 3;
// make_sim compares against the two entries by index, so a third one would be ignored. LOCAL must
// stay out of this list, because its slot's body is dereferenced without a check.
inline constexpr std::size_t EMPTY_SLOTS[] = {7, 12};

// A door takes two channels; a trigger, prop, pick-up, mover or hurt zone takes one; breakables
// and searchlights take none. The defaults therefore use channels 10 to 20.
struct Counts {
    std::size_t pickups = 2;
    std::size_t doors = 2;
    std::size_t triggers = 2;
    std::size_t props = 1;
    std::size_t breakables = 1;
    std::size_t movers = 1;
    std::size_t hurt_zones = 1;
    std::size_t searchlights = 1;
    std::size_t bots = 4;
};

inline float f(std::size_t k, float scale = 1.0f) { return static_cast<float>(k) * scale; }

inline sim::Sim make_sim(const Counts& n = {}) {
    sim::Sim s;
    s.drones.frame = 42;
    s.drones.rng = Rng::from_seed(7);
    for (int k = 0; k < 5; ++k) s.drones.rng.step();
    for (std::size_t m = 0; m < sim::SLOT_COUNT; ++m) {
        // The health, dead flag and value are written before the empty-slot test, so slots 7 and
        // 12 carry them too, without a body: slot 7 has health 79.
        s.slot_health[m] = 100.0f - f(m, 3.0f);
        s.slot_dead[m] = m % 5 == 0 ? 1 : 0;
        s.slot_values[m] = f(m, 0.5f);
        if (m == EMPTY_SLOTS[0] || m == EMPTY_SLOTS[1]) continue;
        world::Body body;
        // For slot 0 the negated z is -0.0f, which equals 0.0f but has different bits.
        body.position = {f(m), 1.7f, -f(m, 2.0f)};
        body.heading = f(m, 0.1f);
        body.pitch = -f(m, 0.01f);
        body.crouched = m % 3 == 0;
        body.mode = static_cast<std::uint8_t>(m % 2);
        s.slots[m].body = body;
    }
    // The local player's body differs from what slot LOCAL holds, which the
    // hashes must not read.
    world::Body local = *s.slots[LOCAL].body;
    // Slot 3 stands at x = 3, so the local body ends up at x = 103 and a hash that read the wrong
    // one would differ.
    local.position.x += 100.0f;
    s.local_slot.body = local;

    mp::MpState match;
    match.setup.humans = 12;
    match.setup.match_seed = 99;
    match.phase = 1;
    match.clock = 12.5f;
    match.time_limit = 600.0f;
    for (std::size_t k = 0; k < match.scores.size(); ++k) {
        match.scores[k].present = k % 4 == 0 ? 0 : 1;
        match.scores[k].pos = {f(k), 0.0f, 1.0f};
        match.scores[k].kills = static_cast<std::int32_t>(k);
        match.scores[k].score = f(k, 0.25f);
    }
    for (std::size_t b = 0; b < n.bots; ++b) {
        mp::MpBot bot;
        // The default four bots take slots 12 to 15; a larger count numbers bots past the sixteen
        // slots.
        bot.slot = 12 + b;
        bot.health = 50.0f + f(b);
        bot.dead = b == 1 ? 1 : 0;
        bot.yaw = f(b, 0.3f);
        bot.position = {f(b), 1.7f, 5.0f};
        bot.body.position = bot.position;
        match.bots.push_back(bot);
    }
    // The match is copied here, so a later change to the local variable would not reach the
    // simulation.
    s.mp = match;

    mp::Projectile p;
    p.owner = 1;
    p.position = {1, 2, 3};
    p.direction = {0, 0, 1};
    p.speed = 2.0f;
    p.weapon = 4;
    s.combat.projectiles = {p, p};
    s.combat.projectiles[1].owner = 2;
    mp::ThrownObject t;
    t.owner = 2;
    t.weapon = 43;
    t.life = 90.0f;
    s.combat.thrown = {t};
    s.combat.guns.assign(4, mp::GunState::create());
    s.combat.guided[2] = {1, 0};

    // Channels 10.. in gathering order: triggers, doors (two each), props,
    // pick-ups, movers, hurt zones; each set to its own value. Many objects
    // share channels once 245 are taken.
    std::uint16_t used = 0;
    const auto next_channel = [&] {
        // The remainder binds before the sum, which keeps channels in 10..254: the 245th call
        // gives 254 and the next gives 10 again. That range also lets triggers and props narrow
        // the channel to a byte without loss.
        const auto channel = static_cast<std::uint16_t>(10 + used++ % 245);
        // Values run from 1 to 7, so a channel in use never reads zero; channel 10 holds 4.
        s.drones.channels.values[channel] = static_cast<std::uint8_t>(channel % 7 + 1);
        return channel;
    };
    auto& d = s.drones;
    for (std::size_t k = 0; k < n.triggers; ++k) {
        script::Trigger tr;
        tr.done = k % 2;
        tr.channel = static_cast<std::uint8_t>(next_channel());
        d.triggers.push_back(tr);
    }
    for (std::size_t k = 0; k < n.doors; ++k) {
        objects::Door door;
        door.state = static_cast<std::uint16_t>(k % 4);
        door.pos01 = f(k % 10, 0.1f);
        door.cooldown = static_cast<std::uint16_t>(k);
        door.open_timer = static_cast<std::uint16_t>(2 * k);
        door.ch_open = next_channel();
        door.ch_lock = next_channel();
        d.doors.doors.push_back(door);
    }
    for (std::size_t k = 0; k < n.props; ++k) {
        objects::Prop prop;
        prop.health = 10.0f + f(k);
        prop.channel = static_cast<std::uint8_t>(next_channel());
        d.props.props.push_back(prop);
    }
    for (std::size_t k = 0; k < n.pickups; ++k) {
        ai::Pickup pickup;
        pickup.matrix[3] = {f(k), 0.5f, 2.0f, 1.0f};
        pickup.respawn_left = static_cast<std::uint32_t>(k);
        pickup.take_channel = next_channel();
        d.pickups.push_back(pickup);
    }
    for (std::size_t k = 0; k < n.movers; ++k) {
        objects::PathObject mover;
        mover.path_time = f(k, 0.5f);
        mover.channel = next_channel();
        d.path_movers.movers.push_back(mover);
    }
    for (std::size_t k = 0; k < n.hurt_zones; ++k) {
        objects::HurtZone zone;
        zone.channel = next_channel();
        s.placement_links.hurt_zones.push_back(zone);
    }
    for (std::size_t k = 0; k < n.breakables; ++k) {
        objects::Breakable b;
        b.health = 5.0f + f(k);
        d.breakables.items.push_back(b);
    }
    for (std::size_t k = 0; k < n.searchlights; ++k) {
        objects::Searchlight l;
        l.yaw = f(k, 0.2f);
        d.searchlights.lights.push_back(l);
    }
    return s;
}

}  // namespace gw::test::hash_kit

// One tick of a thrown or placed object: its fuse, a trip mine's arming, a
// timed bomb's display and beeps, and the flight with its bounces and sticks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "game/mp/combat_state.hpp"
#include "game/mp/placed_weapons.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::mp {

namespace {

constexpr std::uint16_t W_TIMED_BOMB = 59, W_STICKY = 69;
constexpr float NO_FUSE = 7777.0f;          // a fuse this long never runs out by age
constexpr float GRAVITY = 0.0027222226f;    // metres per tick, per tick
constexpr float STICKY_LIFETIME = 1500.0f;  // ticks a sticky object stays once stuck
constexpr float TRIP_MINE_ARMING = 120.0f;  // ticks from landing to a live beam
constexpr std::uint8_t BOUNCES_TO_STOP = 20;

using Kind = ThrownOutcome::Kind;

bool placed_kind(std::uint16_t weapon) { return weapon == W_CHARGE || weapon == W_TRIP_MINE || weapon == W_TIMED_BOMB; }

float restitution(std::uint8_t material) {
    switch (material & 0x3F) {
        case 13:
        case 14:
        case 22: return 0.0f;
        default: return 0.5f;
    }
}

ThrownOutcome at(Kind kind, const ThrownObject& o) {
    ThrownOutcome out;
    out.kind = kind;
    out.position = o.position;
    return out;
}

ThrownOutcome go_off(ThrownObject& o) {
    o.state = 2;
    ThrownOutcome out = at(Kind::WentOff, o);
    out.weapon = o.weapon;
    out.radius = o.radius;
    out.damage = o.strength;
    out.owner = o.owner;
    return out;
}

// Ticks the age; true when the fuse has run out and nothing holds it.
bool fuse_out(ThrownObject& o) {
    o.age += 1.0f;
    return o.age > o.life && o.held == 0;
}

// Whole seconds as the display shows them: never below 0, saturating.
std::int32_t whole_seconds(float remaining) {
    const float s = std::max(0.0f, remaining / 60.0f);
    if (!(s < 2147483648.0f)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(s);
}

std::int16_t quarter_count(float remaining) {
    const float q = remaining / 15.0f;
    if (!(q > -32768.0f)) return -32768;  // NaN counts as the bottom too
    if (q > 32767.0f) return 32767;
    return static_cast<std::int16_t>(q);
}

// A timed bomb's display and beeps; a held bomb draws a new fuse instead.
// Some outcome ends the step there (the bomb does not move this tick).
std::optional<ThrownOutcome> timed_bomb_timer(ThrownObject& o, Rng& rng) {
    const float remaining = o.life - o.age;
    const std::int32_t seconds = whole_seconds(remaining);
    if (o.attachment) {
        const auto shown = static_cast<std::uint8_t>(seconds & 0xFF);
        o.attachment->display_on = 1;
        o.attachment->tens = static_cast<std::uint8_t>(shown / 10);
        o.attachment->ones = static_cast<std::uint8_t>(shown % 10);
    }
    if (o.held != 0) {
        rng.step();
        const std::uint32_t spread = ((rng.b & 0xFFFFu) * 5400u) >> 16;
        o.life = o.age + 60.0f + static_cast<float>(spread);
        return ThrownOutcome{};
    }
    if (!o.attachment) return std::nullopt;
    const std::int16_t q = quarter_count(remaining);
    if (q == o.attachment->quarter_count) return std::nullopt;
    o.attachment->quarter_count = q;
    const bool beep = q % 4 == 0 || (q % 2 != 0 && seconds < 5) || (q % 2 == 0 && seconds < 10);
    if (beep) return at(Kind::Beep, o);
    return std::nullopt;
}

struct SweepContact {
    Vec3 point;
    Vec3 normal;
    std::uint8_t material = 0;
};

std::optional<SweepContact> sweep(const world::World& world, Vec3 from, Vec3 to) {
    const std::optional<world::SweepHit> hit = world.segment_sweep(from, to, false, false);
    if (!hit) return std::nullopt;
    return SweepContact{world::add(from, world::scale(world::sub(to, from), hit->fraction)), hit->normal,
                        hit->material};
}

ThrownOutcome stick_placed(ThrownObject& o, const SweepContact& c) {
    const float lift = o.weapon == W_TRIP_MINE ? 0.002f : 0.04f;
    o.position = world::add(c.point, world::scale(c.normal, lift));
    o.velocity = {};
    o.at_rest = 0;
    o.landed = 1;
    ai::ThrownAttachment fresh;
    fresh.beam = c.normal;
    fresh.arming_timer = o.weapon == W_TRIP_MINE ? TRIP_MINE_ARMING : 0.0f;
    fresh.back = world::scale(c.normal, -1.0f);
    if (o.attachment) {
        fresh.quarter_count = o.attachment->quarter_count;
        fresh.display_on = o.attachment->display_on;
        fresh.tens = o.attachment->tens;
        fresh.ones = o.attachment->ones;
    }
    o.attachment = fresh;
    return at(Kind::Landed, o);
}

ThrownOutcome bounce(ThrownObject& o, const SweepContact& c) {
    o.position = world::add(c.point, world::scale(c.normal, 0.04f));
    if (o.bounces < 255) ++o.bounces;
    if (o.bounces >= BOUNCES_TO_STOP) {
        o.velocity = {};
        o.at_rest = 1;
    } else {
        const float into = world::dot(o.velocity, c.normal);
        if (into <= 0.0f) {
            const Vec3 reflected = world::sub(o.velocity, world::scale(c.normal, 2.0f * into));
            o.velocity = world::scale(reflected, restitution(c.material));
            if (std::sqrt(world::dot(o.velocity, o.velocity)) < 0.01f) {
                o.velocity = {};
                o.at_rest = 1;
            }
        }
    }
    ThrownOutcome out = at(Kind::Bounced, o);
    out.material = static_cast<std::uint8_t>(c.material & 0x3F);
    return out;
}

ThrownOutcome flight_step(ThrownObject& o, const world::World& world, Rng& rng) {
    // The first step covers a random part of a tick, so objects thrown on the
    // same tick do not move in lockstep.
    const float e = o.state == 0 ? 0.5f + rng.below(0.5f) : 1.0f;
    o.state = 1;
    o.velocity.y -= GRAVITY;
    const float speed2 = world::dot(o.velocity, o.velocity);
    const Vec3 move = world::scale(o.velocity, e);
    std::optional<SweepContact> contact;
    if (placed_kind(o.weapon)) {
        const float speed = std::sqrt(speed2);
        const float reach = e * speed;
        if (reach < 0.125f) {
            // Too slow to sweep: touching anything within a quarter metre sticks it.
            const world::SphereContact touch = world.sphere_contact(o.position, 0.25f, false);
            if (touch.found != 0) contact = SweepContact{touch.point, touch.normal, touch.material};
        } else {
            const Vec3 along = world::scale(o.velocity, 1.0f / speed);
            contact = sweep(world, o.position, world::add(o.position, world::scale(along, std::max(reach, 1.0f))));
        }
    } else {
        contact = sweep(world, o.position, world::add(o.position, move));
    }
    if (!contact || !(speed2 > 1e-12f)) {
        o.position = world::add(o.position, move);
        return ThrownOutcome{};
    }
    if (placed_kind(o.weapon)) return stick_placed(o, *contact);
    if (o.weapon == W_STICKY) {
        o.position = contact->point;
        o.velocity = {};
        o.landed = 1;
        o.age = 0.0f;
        return at(Kind::Landed, o);
    }
    return bounce(o, *contact);
}

// The fuse while resting; nothing else happens.
ThrownOutcome rule_resting(ThrownObject& o) { return fuse_out(o) ? go_off(o) : ThrownOutcome{}; }

// The fuse, a timed bomb's timer, then the flight of an object not stuck.
ThrownOutcome rule_moving(ThrownObject& o, const world::World& world, Rng& rng) {
    if (fuse_out(o)) return go_off(o);
    if (o.weapon == W_TIMED_BOMB)
        if (std::optional<ThrownOutcome> ended = timed_bomb_timer(o, rng)) return *ended;
    if (o.landed != 0) return ThrownOutcome{};
    return flight_step(o, world, rng);
}

ThrownOutcome by_fuse(ThrownObject& o, const world::World& world, Rng& rng) {
    return o.at_rest != 0 ? rule_resting(o) : rule_moving(o, world, rng);
}

ThrownOutcome landed_step(ThrownObject& o, const world::World& world, Rng& rng) {
    switch (o.weapon) {
        case W_CHARGE:
            if (o.life >= NO_FUSE) return ThrownOutcome{};
            return by_fuse(o, world, rng);
        case W_TRIP_MINE:
            if (!o.attachment) return ThrownOutcome{};
            if (o.attachment->arming_timer > 0.0f) o.attachment->arming_timer -= 1.0f;
            if (o.attachment->arming_timer <= 0.0f && o.attachment->armed == 0) {
                o.attachment->armed = 1;
                return at(Kind::Armed, o);
            }
            return ThrownOutcome{};
        case W_TIMED_BOMB: return by_fuse(o, world, rng);
        case W_STICKY:
            o.age += 1.0f;
            if (o.age >= STICKY_LIFETIME) o.state = 2;
            return ThrownOutcome{};
        default: return ThrownOutcome{};
    }
}

}  // namespace

ThrownOutcome thrown_object_step(ThrownObject& object, const world::World& world, Rng& rng) {
    if (object.state >= 2) return {};
    if (object.landed != 0) return landed_step(object, world, rng);
    // A remote charge without a fuse only flies until it comes to rest.
    if (object.weapon == W_CHARGE && object.life >= NO_FUSE) {
        if (object.at_rest != 0) return ThrownOutcome{};
        return flight_step(object, world, rng);
    }
    return by_fuse(object, world, rng);
}

}  // namespace gw::mp

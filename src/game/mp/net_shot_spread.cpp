// How one shot of a networked match becomes records: the shot record, then a
// detonation of the slot's placed objects, one thrown object, or one
// projectile per pellet. The spread draws made here are part of the match
// state that the peers compare, so their number never depends on the spread.
#include "game/mp/combat_state.hpp"

#include <algorithm>
#include <cmath>

namespace gw::mp {

namespace {

constexpr std::uint32_t DETONATE = 0x20000;       // flag word 0x68
constexpr std::uint32_t NO_SPREAD = 0x400000;     // flag word 0x68
constexpr std::uint32_t GUIDED = 0x4;             // behaviour word 0x6C
constexpr std::uint32_t THROWN = 0x8;             // behaviour word 0x6C; also an arcing projectile
constexpr std::uint32_t ACCELERATING = 0x200;     // behaviour word 0x6C
constexpr std::uint32_t LAUNCHED = 0x184;         // flag word 0x70: with THROWN, a thrown object
constexpr std::uint32_t FIXED_FUSE = 0x200;       // flag word 0x70
constexpr std::uint32_t LONG_FUSE = 0x10000;      // flag word 0x70
constexpr std::uint32_t EXPLODES = 0x300004;      // flag word 0x70
constexpr std::uint32_t MAX_PELLETS = 16;
constexpr float DETONATION_LEAD = 10.0f;  // a detonated object's fuse lies this far behind its age
constexpr std::uint16_t TIMED_BOMB = 59;  // record kind with a seconds display
constexpr std::uint16_t TIMED_BOMB_COUNT = 100;

std::uint8_t bit(std::uint32_t word, unsigned n) { return static_cast<std::uint8_t>((word >> n) & 1u); }

float spread_of(const WeaponTable& weapons, std::size_t weapon, std::uint32_t f68) {
    return (f68 & NO_SPREAD) != 0 ? 0.0f : weapons.base_spread(weapon);
}

float fuse_of(const WeaponTable& weapons, std::size_t weapon, std::uint32_t f70, float speed) {
    float fuse;
    if ((f70 & FIXED_FUSE) != 0) {
        fuse = (f70 & LONG_FUSE) != 0 ? 300.0f : 210.0f;
    } else {
        const float q = weapons.real_1c(weapon) / speed;
        fuse = q > 1.0f ? q : 1.0f;  // a NaN quotient gives 1.0 as well
    }
    const std::uint16_t id_hi = weapons.id_hi(weapon), id_lo = weapons.id_lo(weapon);
    if (id_hi == 105) {
        fuse = 5.0f;
    } else if (id_hi == TIMED_BOMB) {
        // The record's low word picks the timer in whole seconds, wrapping like the 16-bit field.
        const std::uint32_t step = static_cast<std::uint16_t>(id_lo - 59u);
        fuse = id_lo == 108 ? 900.0f : static_cast<float>((step * 5u + 5u) * 60u);
    }
    if (id_lo == 55) fuse = 7777.0f;  // a remote charge: only its detonator sets it off
    return fuse;
}

// The attachment a trip mine or a timed bomb carries from the throw until it
// lands: an upright beam, no arming time, and the aim as its back direction.
ai::ThrownAttachment attachment_of(Vec3 d) {
    ai::ThrownAttachment a;
    a.beam = {0.0f, 1.0f, 0.0f};
    const float length = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
    a.back = length > 1e-9f ? Vec3{d.x / length, d.y / length, d.z / length} : Vec3{0.0f, 1.0f, 0.0f};
    return a;
}

}  // namespace

void net_shot_spread(CombatState& combat, const WeaponTable& weapons, std::uint64_t slot, std::uint8_t weapon,
                     Vec3 origin, Vec3 direction, Rng& rng, std::uint32_t frame) {
    if (weapon >= weapons.weapons.size()) return;
    const std::uint32_t f68 = weapons.word_68(weapon);
    const std::uint32_t f6c = weapons.behaviour_word(weapon);
    const std::uint32_t f70 = weapons.word_70(weapon);
    combat.shots.push_back({slot, origin, direction, weapon});

    if ((f68 & DETONATE) != 0) {
        const std::uint16_t kind = weapons.id_hi(weapon);
        for (ThrownObject& o : combat.thrown)
            if (o.state < 2 && static_cast<std::uint64_t>(o.owner) == slot && weapons.id_hi(o.weapon) == kind)
                o.life = o.age - DETONATION_LEAD;
        return;
    }

    if ((f6c & THROWN) != 0 && (f70 & LAUNCHED) != 0) {
        const Vec3 aimed = apply_random_spread(direction, spread_of(weapons, weapon, f68), rng);
        ThrownObject o;
        o.owner = static_cast<std::int64_t>(slot);
        o.speed = weapons.damage(weapon);
        o.life = fuse_of(weapons, weapon, f70, o.speed);
        if (weapon == 58 || weapon == 59) o.attachment = attachment_of(aimed);
        o.position = origin;
        o.velocity = {aimed.x * o.speed, aimed.y * o.speed, aimed.z * o.speed};
        o.strength = weapons.real_0c(weapon);
        o.radius = weapons.real_08(weapon);
        o.word_5c = weapons.word_5c(weapon);
        o.weapon = weapon;
        o.second = weapons.id_hi(weapon) == TIMED_BOMB ? TIMED_BOMB_COUNT : 0;
        o.tick_byte = static_cast<std::uint8_t>(frame & 0xFFu);
        o.state = 0;
        combat.thrown.push_back(std::move(o));
        return;
    }

    std::uint32_t pellets = weapons.pellet_count(weapon);
    pellets = pellets == 0 ? 1 : std::min(pellets, MAX_PELLETS);
    const float max_speed = weapons.damage(weapon);
    const std::uint8_t accelerating = (f6c & ACCELERATING) != 0 ? 1 : 0;
    Projectile p;
    p.owner = slot;
    p.position = origin;
    p.speed = accelerating != 0 ? max_speed * 0.25f : max_speed;
    p.max_speed = max_speed;
    p.range = weapons.real_1c(weapon);
    p.damage = weapons.real_0c(weapon);
    p.blast_radius = weapons.real_08(weapon);
    p.fired_frame = frame;
    p.weapon = weapon;
    p.accelerating = accelerating;
    p.first_step = 1;
    p.arcing = bit(f6c, 3);
    p.homing = bit(f6c, 17);
    p.guided = bit(f6c, 2);
    p.explodes = (f70 & EXPLODES) != 0 ? 1 : 0;
    for (std::uint32_t k = 0; k < pellets; ++k) {
        p.direction = apply_random_spread(direction, spread_of(weapons, weapon, f68), rng);
        combat.projectiles.push_back(p);
    }
    if (slot < COMBAT_SLOTS && (f6c & GUIDED) != 0) combat.guided[slot] = {1, 0};
}

}  // namespace gw::mp

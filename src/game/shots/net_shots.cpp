/*
 * Sorts each shot by the weapon's flag words into one of three outcomes and appends the matching
 * records. The fire event is pushed first for every valid weapon; after that detonation is tested
 * before projectile, and hitscan is what remains. Fuses are ages, so setting off a projectile
 * early means only lowering its fuse. The spread draws come from the caller's generator, so the
 * order of branches and pellets decides which values later users of it receive.
 */
#include "game/shots/net_shots.hpp"

#include <algorithm>
#include <cmath>

namespace gw::objects {

namespace {

constexpr std::uint32_t DETONATE = 0x20000;      // flag word 0x68
constexpr std::uint32_t NO_SPREAD = 0x400000;    // flag word 0x68
constexpr std::uint32_t BEAM = 0x4;              // behaviour word 0x6C
constexpr std::uint32_t PROJECTILE = 0x8;        // behaviour word 0x6C
constexpr std::uint32_t QUARTER_RANGE = 0x200;   // behaviour word 0x6C
constexpr std::uint32_t LAUNCHED = 0x184;        // flag word 0x70: any of these makes a projectile
constexpr std::uint32_t FIXED_FUSE = 0x200;      // flag word 0x70
constexpr std::uint32_t LONG_FUSE = 0x10000;     // flag word 0x70
constexpr std::uint32_t BULLET_MASK = 0x300004;  // flag word 0x70
constexpr std::uint32_t MAX_PELLETS = 16;
constexpr float DETONATION_LEAD = 10.0f;

std::uint8_t bit(std::uint32_t word, unsigned n) { return static_cast<std::uint8_t>((word >> n) & 1u); }

float spread_of(const WeaponTable& weapons, std::size_t weapon, std::uint32_t f68) {
    return (f68 & NO_SPREAD) != 0 ? 0.0f : weapons.base_spread(weapon);
}

// Works by overriding: flags or flight time give a first value, `id_hi` may replace it, and
// `id_lo` 55 wins over both. The order of these tests therefore matters.
float fuse_of(const WeaponTable& weapons, std::size_t weapon, std::uint32_t f70, float speed) {
    float fuse;
    if ((f70 & FIXED_FUSE) != 0) {
        fuse = (f70 & LONG_FUSE) != 0 ? 300.0f : 210.0f;
    } else {
        // Range over speed is the flight time: 600 at speed 20 gives a fuse of 30, while 10 at
        // speed 20 is raised to 1.
        const float q = weapons.real_1c(weapon) / speed;
        fuse = q > 1.0f ? q : 1.0f;  // a NaN quotient gives 1.0 as well
    }
    const std::uint16_t id_hi = weapons.id_hi(weapon), id_lo = weapons.id_lo(weapon);
    if (id_hi == 105) {
        fuse = 5.0f;
    } else if (id_hi == 59) {
        // The record's low word picks the timer in whole seconds, wrapping like the 16-bit field.
        const std::uint32_t step = static_cast<std::uint16_t>(id_lo - 59u);
        // An `id_lo` of 59 gives step 0 and a fuse of 300; 60 gives step 1 and 600.
        fuse = id_lo == 108 ? 900.0f : static_cast<float>((step * 5u + 5u) * 60u);
    }
    if (id_lo == 55) fuse = 7777.0f;
    return fuse;
}

NetProjectileAim aim_of(Vec3 d) {
    NetProjectileAim aim;
    const float length = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
    // A direction too short to normalise becomes the +y axis, which avoids a division by zero and
    // keeps the result at unit length.
    aim.direction = length > 1e-9f ? Vec3{d.x / length, d.y / length, d.z / length} : Vec3{0.0f, 1.0f, 0.0f};
    return aim;
}

}  // namespace

void NetShots::fire(const WeaponTable& weapons, std::uint64_t slot, std::uint8_t weapon, Vec3 origin, Vec3 direction,
                    Rng& rng, std::uint32_t frame) {
    if (weapon >= weapons.weapons.size()) return;
    const std::uint32_t f68 = weapons.word_68(weapon);
    const std::uint32_t f6c = weapons.behaviour_word(weapon);
    const std::uint32_t f70 = weapons.word_70(weapon);
    fire_events.push_back({slot, origin, direction, weapon});

    if ((f68 & DETONATE) != 0) {
        const std::uint16_t kind = weapons.id_hi(weapon);
        // The fuse lands behind the current age, so an age of 40 gets a fuse of 30 and counts as
        // overdue. Only this slot's projectiles with the same `id_hi` and a state of 0 or 1 are
        // changed.
        for (NetProjectile& p : projectiles)
            if (p.state <= 1 && p.owner == slot && weapons.id_hi(p.weapon) == kind) p.fuse = p.age - DETONATION_LEAD;
        return;
    }

    const std::array<float, 2> fire_pair{weapons.real_0c(weapon), weapons.real_08(weapon)};
    if ((f6c & PROJECTILE) != 0 && (f70 & LAUNCHED) != 0) {
        const Vec3 aimed = apply_random_spread(direction, spread_of(weapons, weapon, f68), rng);
        NetProjectile p;
        p.owner = slot;
        p.speed = weapons.damage(weapon);
        p.fuse = fuse_of(weapons, weapon, f70, p.speed);
        // This tests the weapon number itself, unlike the neighbouring tests on `id_hi`; other
        // weapons leave `aim` empty.
        if (weapon == 58 || weapon == 59) p.aim = aim_of(aimed);
        p.position = origin;
        p.velocity = {aimed.x * p.speed, aimed.y * p.speed, aimed.z * p.speed};
        p.fire_pair = fire_pair;
        p.word_5c = weapons.word_5c(weapon);
        p.weapon = weapon;
        p.counter = weapons.id_hi(weapon) == 59 ? 100 : 0;
        p.frame_byte = static_cast<std::uint8_t>(frame & 0xFFu);
        projectiles.push_back(p);
        return;
    }

    std::uint32_t pellets = weapons.pellet_count(weapon);
    pellets = pellets == 0 ? 1 : std::min(pellets, MAX_PELLETS);
    const float full_range = weapons.damage(weapon);
    const std::uint8_t quarter = (f6c & QUARTER_RANGE) != 0 ? 1 : 0;
    // One record serves as the template for all pellets; only the direction changes before each
    // copy is pushed.
    NetBullet b;
    b.owner = slot;
    b.origin = origin;
    b.range = quarter != 0 ? full_range * 0.25f : full_range;
    b.full_range = full_range;
    b.reach = weapons.real_1c(weapon);
    b.fire_pair = fire_pair;
    b.frame = frame;
    b.weapon = weapon;
    b.quarter_range = quarter;
    b.active = 1;
    b.flag_6c_3 = bit(f6c, 3);
    b.flag_6c_17 = bit(f6c, 17);
    b.beam = bit(f6c, 2);
    b.flag_70_mask = (f70 & BULLET_MASK) != 0 ? 1 : 0;
    for (std::uint32_t k = 0; k < pellets; ++k) {
        b.direction = apply_random_spread(direction, spread_of(weapons, weapon, f68), rng);
        bullets.push_back(b);
    }
    // A slot of 16 or more still gets its bullets but has no entry to mark.
    if (slot < SLOTS && (f6c & BEAM) != 0) beam_marks[slot] = 1;
}

// The pointer refers into `bullets`, so it must not be kept across a later `fire`, which may
// reallocate the vector.
const NetBullet* NetShots::find_marked_bullet(std::uint64_t slot) const {
    const auto it = std::ranges::find_if(
        bullets, [&](const NetBullet& b) { return b.owner == slot && b.beam == 1 && b.spent != 1; });
    return it == bullets.end() ? nullptr : &*it;
}

}  // namespace gw::objects

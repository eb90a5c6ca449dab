// The guards' former projectile maker, kept unchanged as the yardstick of the
// one guard-shot builder: the builder's test compares every field of its
// bullets with these, and the shots benchmark times both on the same inputs.
// It reads the weapon record by offset on purpose: it must not follow later
// changes of the table's accessors.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "core/buf.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/mechanisms.hpp"

namespace gw::test {

// One shot as the former maker took it.
struct FrozenShotOrder {
    Vec3 muzzle;
    Vec3 dir;  // need not be unit length
    float spread_factor = 1.0f;
    std::uint16_t weapon = 0;
    std::int64_t owner = -1;  // guard index
};

inline float frozen_f32_at(const WeaponRecord& w, std::size_t at) { return std::bit_cast<float>(le32(w.data() + at)); }

// One record with its direction already scattered; the weapon lies inside the table.
inline objects::Shot frozen_weapon_shot(const WeaponTable& weapons, Vec3 origin, Vec3 dir, std::uint16_t weapon) {
    const WeaponRecord& w = weapons.weapons[weapon];
    const std::uint32_t word_6c = le32(w.data() + 0x6C);
    const std::uint32_t word_70 = le32(w.data() + 0x70);
    objects::Shot s;
    s.dir = dir;
    s.speed = frozen_f32_at(w, 0x20);
    if ((word_6c & 0x200u) != 0) s.speed *= 0.25f;
    if (weapons.id_hi(weapon) == 59) {
        s.blast = objects::class_59_range(weapons.id_lo(weapon));
        s.homing = 1;
        s.homing_dir = s.dir;
        s.homing_delay = 100;
    } else {
        s.blast = (word_70 & 0x10000u) != 0 ? 300.0f : 210.0f;
    }
    s.owner = -1;
    s.pos = origin;
    s.range = frozen_f32_at(w, 0x1C);
    s.damage = frozen_f32_at(w, 0x0C);
    s.weapon = weapon;
    s.whizz = weapons.flag_6e_2(weapon) ? 1 : 0;
    s.slow_flag = (word_70 & 0x200u) != 0 ? 1 : 0;
    s.world_flag = weapons.lacks_flag_6d_3(weapon) ? 1 : 0;
    s.flight = 0;
    return s;
}

// One projectile per pellet (byte 24), each scattered by the spread at 0x24
// (times the order's factor except for weapons 99 to 102; 0 under bit 22 of
// the word at 0x68): three draws each. A weapon outside the table makes none.
inline std::vector<objects::Shot> frozen_make_shots(const WeaponTable& weapons, const FrozenShotOrder& order,
                                                    Rng& rng) {
    std::vector<objects::Shot> out;
    if (order.weapon >= weapons.weapons.size()) return out;
    const WeaponRecord& w = weapons.weapons[order.weapon];
    float spread = weapons.spread(order.weapon);
    if (order.weapon < 99 || order.weapon > 102) spread *= order.spread_factor;
    if ((le32(w.data() + 0x68) & 0x400000u) != 0) spread = 0.0f;
    const std::uint8_t pellets = w[24];
    out.reserve(pellets);
    for (std::uint8_t k = 0; k < pellets; ++k) {
        objects::Shot s =
            frozen_weapon_shot(weapons, order.muzzle, apply_random_spread(order.dir, spread, rng), order.weapon);
        s.owner = order.owner;
        out.push_back(s);
    }
    return out;
}

}  // namespace gw::test

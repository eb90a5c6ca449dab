// What a taker carries: rounds per ammunition kind, rounds in each weapon's
// clip, the weapons held, and the per-weapon marks and keys other code keeps.
// `Inventory::give` is the one way weapons and rounds come in (pick-ups, level
// start, multiplayer equipment, menus, developer commands).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/weapon.hpp"

namespace gw::objects {

// What a pick-up gives: its class (0 weapon, 1 rounds, 2 key, 3 armour,
// 4 label, 5 message, 6 bonus), its kind (weapon or key number), an amount
// and, for a label, its value.
struct PickupGift {
    std::uint16_t pickup_class = 0;
    std::uint16_t kind = 0;
    std::int16_t amount = 0;
    std::uint32_t value = 0;
};

// Give codes (the low 16 bits of a give word).
inline constexpr std::uint16_t GIVE_NONE = 0xFFFF;
inline constexpr std::uint16_t GIVE_WEAPON = 0;
inline constexpr std::uint16_t GIVE_AMMO = 1;
inline constexpr std::uint16_t GIVE_KEY = 2;
inline constexpr std::uint16_t GIVE_ARMOUR = 3;
inline constexpr std::uint16_t GIVE_BONUS = 4;
inline constexpr std::uint16_t GIVE_LABEL = 5;
inline constexpr std::uint16_t GIVE_MESSAGE = 6;
inline constexpr float ARMOUR_PICKUP = 50.0f;

struct Inventory {
    std::vector<std::int16_t> rounds;        // per ammunition kind: reserve rounds
    std::vector<std::int16_t> loaded;        // per weapon number (of its base weapon): rounds loaded
    std::vector<std::uint8_t> held;          // per weapon number: 1 = held
    std::vector<std::uint8_t> weapon_marks;  // per weapon number; kept for their owners
    std::vector<std::uint8_t> keys;          // 256 bytes: 1 = that key or flag item was taken

    bool operator==(const Inventory&) const = default;

    // Every count 0, nothing held.
    static Inventory empty(std::size_t weapon_count, std::size_t ammo_kind_count);
    // A fresh item table, as the guards share one and each match slot keeps one.
    static Inventory item_table();
    // The inventory a level or match starts with.
    static Inventory with_defaults(std::size_t weapon_count, std::size_t ammo_kind_count);

    // Gives weapon `weapon` with `rounds` rounds; true when anything changed or
    // was topped up. Sums are formed in 32 bits and held to [0, 32767] before the
    // maximum of the ammunition kind applies, so a large total cannot turn
    // negative as a 16-bit value and slip past that maximum, and a negative gift
    // cannot wrap.
    bool give(const WeaponTable& table, std::size_t weapon, std::int16_t rounds, bool allowed);

    // Adds `n` rounds of weapon `weapon`'s ammunition; the rounds taken (0: none).
    // A weapon that fills itself from its first rounds is filled first.
    std::uint16_t add_ammo(const WeaponTable& table, std::size_t weapon, std::int16_t n);
    // Applies a pick-up; the give word (code 0xFFFF in bits 0-15: not taken).
    std::uint64_t give_pickup(const WeaponTable& table, const PickupGift& gift, bool may_take, float& armour,
                              std::uint32_t upgrade);
};

inline constexpr std::size_t INVENTORY_KEY_COUNT = 256;
// The sizes of a fresh item table (the guards' shared one, a match slot's):
// weapon numbers and ammunition kinds.
inline constexpr std::size_t ITEM_TABLE_WEAPONS = 115;
inline constexpr std::size_t ITEM_TABLE_AMMO_KINDS = 34;

// The item a pick-up of this kind and variant gives (variants above 3 count as 3).
std::uint16_t pickup_item_id(std::uint16_t kind, std::uint32_t variant, bool flag);

// Coordinate i of the result is row rows[i] of `m` applied to `p` (a point
// times the transform's columns); a row of 4 or more gives 0 for that coordinate.
Vec3 pickup_point(const std::array<std::uint32_t, 3>& rows, Vec3 p, const Mat4& m);

}  // namespace gw::objects

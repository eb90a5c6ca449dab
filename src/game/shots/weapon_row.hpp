// What the passes share about the weapon table: whether a weapon is in it, a
// table to ask where none is loaded, and the firing flags of its words.
#pragma once

#include <cstdint>

#include "formats/exe/weapon.hpp"

namespace gw::ai {

inline bool weapon_in_table(const WeaponTable* table, std::uint16_t weapon) {
    return table != nullptr && weapon < table->weapons.size();
}

// Where no table is loaded every field answers its default, as it does for a
// weapon number past the table.
inline const WeaponTable& table_or_empty(const WeaponTable* table) {
    static const WeaponTable empty;
    return table != nullptr ? *table : empty;
}

// Firing flags of the record.
inline constexpr std::uint32_t NO_SPREAD = 0x400000;   // word at 0x68
inline constexpr std::uint32_t QUARTER_SPEED = 0x200;  // word at 0x6C

}  // namespace gw::ai

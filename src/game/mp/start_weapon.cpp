/*
 * Looks up the starting weapon and its rounds.
 */
#include "game/mp/start_weapon.hpp"

namespace gw::mp {

StartWeapon mp_start_weapon(std::uint16_t first_weapon, const WeaponTable* table) {
    const std::uint16_t id = WeaponTable::id_hi(table, first_weapon);
    // Indexed by the mapped id; 30 gives 60.
    return {id, 2u * WeaponTable::word_92(table, id)};
}

}  // namespace gw::mp

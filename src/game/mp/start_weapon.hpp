// The weapon a multiplayer start hands a slot for the first weapon of its set.
#pragma once

#include <cstdint>

#include "formats/exe/weapon.hpp"

namespace gw::mp {

struct StartWeapon {
    std::uint16_t weapon = 0;
    std::uint32_t rounds = 0;  // two clips
    bool operator==(const StartWeapon&) const = default;
};

// The weapon and rounds a multiplayer start gives for the first weapon of the
// slot's set; an absent table gives weapon 0 and no rounds.
StartWeapon mp_start_weapon(std::uint16_t first_weapon, const WeaponTable* table);

}  // namespace gw::mp

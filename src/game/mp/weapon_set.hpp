// The five weapons of a match: the first is what every player starts with,
// and together they tell the scene which weapon models the match needs.
#pragma once

#include <array>
#include <cstdint>

#include "game/mp/match_start.hpp"

namespace gw::mp {

using WeaponSet = std::array<std::uint16_t, 5>;

// A preset row for `weapon_set` below 10; otherwise five distinct weapons
// drawn from the match seed. Pure: the same settings always give the same set.
WeaponSet mp_weapon_set(const MatchStart& settings);

}  // namespace gw::mp

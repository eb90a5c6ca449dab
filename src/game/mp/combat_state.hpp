// The networked combat state of a match: what the combat step keeps between
// ticks (held guns, cooldowns, rounds).
#pragma once

#include <vector>

#include "game/mp/gun_state.hpp"

namespace gw::mp {

struct CombatState {
    std::vector<GunState> guns;  // one per player slot, by slot number
    bool operator==(const CombatState&) const = default;
};

}  // namespace gw::mp

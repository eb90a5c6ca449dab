// The networked combat state of a match: what the combat step keeps between
// ticks (held guns, cooldowns, rounds). Empty until the combat step is built.
#pragma once

namespace gw::mp {

struct CombatState {
    bool operator==(const CombatState&) const = default;
};

}  // namespace gw::mp

// The match's side of the guard tick: thrown objects there move by the
// match's rules.
#pragma once

#include "game/ai/tick_refs.hpp"

namespace gw::mp {

// The services a guard tick uses while a match runs. They keep no state, so
// one instance serves every simulation.
ai::MatchServices& match_services();

}  // namespace gw::mp

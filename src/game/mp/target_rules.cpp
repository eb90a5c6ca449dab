#include "game/mp/mp_state.hpp"

namespace gw::mp {

// Apart from the rest of the set-up: it is the one set-up step that needs the
// scoring rules (the target and hunter choice).
void MpState::start_target_rules(Rng& rng) {
    if (setup.enabled != 0 && setup.scenario == SCENARIO_TARGET) assign_target(false, rng);
}

}  // namespace gw::mp

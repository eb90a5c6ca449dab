// The script event runner: carries out, in queue order, what the script
// players and script objects asked of the world during the tick.
#pragma once

#include "game/tick/tick.hpp"

namespace gw::script {

struct ScriptEvents {
    // Takes the whole queue of `drones` and carries it out; events raised
    // meanwhile wait for the next call.
    static void run(ai::Drones& drones, const ai::TickRefs& refs);
};

// Control-list kind 5: one step of script object `index` (when there is one),
// then a run of the script events, also for an index past the list.
void control_step_script_object(ai::Drones& drones, const ai::TickRefs& refs, std::uint64_t index);

}  // namespace gw::script

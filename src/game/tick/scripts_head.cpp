// The scripts head of the guard tick: the per-tick start of the level's script record.
#include "game/tick/tick_passes.hpp"
#include "game/tick/nis_scripts.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {

void scripts_head(Drones& d, const TickArgs& a) {
    d.skip_request = objects::NisScripts::begin_tick(d, *a.refs.world_access, d.frame);
}

}  // namespace gw::ai

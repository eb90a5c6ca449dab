#include "game/player/sim_refs.hpp"

#include "game/ai/tick_refs.hpp"
#include "game/nav/graph.hpp"
#include "game/player/player_state.hpp"
#include "game/tick/tick.hpp"

namespace gw::player {

const ai::TickRefs& tick_refs(const PlayerSim& sim, ai::TickRefs& scratch) {
    if (sim.refs != nullptr) return *sim.refs;
    // Guards that walk a route read the graph; without one they find no route.
    static const ai::NavGraph no_navigation{};
    scratch.world = sim.world;
    scratch.weapons = sim.weapons;
    scratch.sounds = sim.sounds;
    scratch.nav = &no_navigation;
    scratch.level_id = sim.drones.level_id;
    scratch.difficulty = sim.drones.difficulty;
    if (sim.match_services != nullptr) scratch.match = sim.match_services;
    return scratch;
}

}  // namespace gw::player

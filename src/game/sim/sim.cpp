#include "game/sim/sim.hpp"

namespace gw::sim {

void refer_to_navigation(ai::TickRefs& refs, const Sim& sim) {
    refs.nav = &sim.navigation.graph;
    refs.cover_points = &sim.navigation.cover;
    refs.ai_points = &sim.navigation.points;
    refs.ai_volumes = &sim.navigation.volumes;
}

}  // namespace gw::sim

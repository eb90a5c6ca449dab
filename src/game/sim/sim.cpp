#include "game/sim/sim.hpp"

#include "game/mp/match_services.hpp"

namespace gw::sim {

void refer_to_navigation(ai::TickRefs& refs, const Sim& sim) {
    refs.nav = &sim.navigation.graph;
    refs.cover_points = &sim.navigation.cover;
    refs.ai_points = &sim.navigation.points;
    refs.ai_volumes = &sim.navigation.volumes;
}

player::PlayerSim player_sim(Sim& sim) {
    return {.player = sim.player,
            .drones = sim.drones,
            .slot = sim.local_slot,
            .world = sim.world.get(),
            .weapons = sim.weapons ? &*sim.weapons : nullptr,
            .gun_scripts = &sim.gun_scripts,
            .multiplayer = sim.mp.has_value(),
            .match_services = sim.mp ? &mp::match_services() : nullptr};
}

Sim::Sim() = default;
Sim::Sim(Sim&&) = default;
Sim& Sim::operator=(Sim&&) noexcept = default;
Sim::~Sim() = default;

Navigation::Navigation() = default;
Navigation::Navigation(const Navigation&) = default;
Navigation& Navigation::operator=(const Navigation&) = default;
Navigation::Navigation(Navigation&&) noexcept = default;
Navigation& Navigation::operator=(Navigation&&) noexcept = default;
Navigation::~Navigation() = default;

}  // namespace gw::sim

/*
 * Gives narrower views of a Sim, and holds the defaulted special members of Sim and Navigation.
 */
#include "game/sim/sim.hpp"

#include "game/mp/match_services.hpp"

namespace gw::sim {

// The span points into sim.level_tables, so it must not outlive those lines.
std::span<const ai::SpeechLine> speech_lines(const Sim& sim) {
    return sim.level_tables.speech_lines ? std::span<const ai::SpeechLine>(*sim.level_tables.speech_lines)
                                         : std::span<const ai::SpeechLine>{};
}

// Absent tables and a missing match become null pointers. The others point into `sim`, so the view
// is to be made again after the Sim moves.
player::PlayerSim player_sim(Sim& sim) {
    return {.player = sim.player,
            .drones = sim.drones,
            .slot = sim.local_slot,
            .world = sim.world.get(),
            .weapons = sim.weapons ? &*sim.weapons : nullptr,
            .gun_scripts = &sim.gun_scripts,
            .sounds = sim.level_tables.sounds ? &*sim.level_tables.sounds : nullptr,
            .multiplayer = sim.mp.has_value(),
            .match_services = sim.mp ? &mp::match_services() : nullptr};
}

Sim::Sim() = default;
// The world sits behind a unique_ptr, so its address survives this move.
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

/*
 * Builds script tables from plain maps, merges id sets, and defines the defaulted special members
 * of the drone and script containers out of line.
 */
#include "game/objects/drones.hpp"

namespace gw::objects {

ScriptTable ScriptTable::clone(const std::map<std::uint32_t, NisScript>& scripts) {
    ScriptTable table;
    // Each script is copied into its own shared const object, so later changes to the source map
    // do not reach the table.
    for (const auto& [id, script] : scripts) table.entries.emplace(id, std::make_shared<const NisScript>(script));
    return table;
}

void id_set_union(std::set<std::uint64_t>& set, std::span<const std::uint64_t> guards) {
    // Ids already present are ignored: {1, 2} with guards 2, 3 becomes {1, 2, 3}.
    set.insert(guards.begin(), guards.end());
}

Drone::Drone() = default;
Drone::Drone(const Drone&) = default;
Drone& Drone::operator=(const Drone&) = default;
Drone::Drone(Drone&&) noexcept = default;
Drone& Drone::operator=(Drone&&) noexcept = default;
Drone::~Drone() = default;

Drones::Drones() = default;
Drones::Drones(const Drones&) = default;
Drones& Drones::operator=(const Drones&) = default;
// Not noexcept, so a growing std::vector of these copies its elements instead of moving them.
Drones::Drones(Drones&&) = default;
Drones& Drones::operator=(Drones&&) noexcept = default;
Drones::~Drones() = default;

NisScripts::NisScripts() = default;
NisScripts::NisScripts(const NisScripts&) = default;
NisScripts& NisScripts::operator=(const NisScripts&) = default;
NisScripts::NisScripts(NisScripts&&) noexcept = default;
NisScripts& NisScripts::operator=(NisScripts&&) noexcept = default;
NisScripts::~NisScripts() = default;

}  // namespace gw::objects

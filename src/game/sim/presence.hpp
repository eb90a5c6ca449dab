// The presence list of a networked tick: every player and every bot of the
// match as the guards and the match's pick-ups meet them, built afresh
// before the player tick and dropped right after it.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "game/sim/sim.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::sim {

using ai::PlayerPresence;

// The players first, by slot (the viewed slot from the local player's own
// record, whatever its slot record holds; empty slots give nothing), then
// every bot of the match in match order, dead ones too. A record's cel is
// the zone cel of the smallest zone that holds its base point; none outside
// every zone or past the graph's zone cels. Changes nothing.
std::vector<PlayerPresence> player_presence(const Sim& sim, std::span<const world::CelZone> zones,
                                            const world::CelGraph& graph);

}  // namespace gw::sim

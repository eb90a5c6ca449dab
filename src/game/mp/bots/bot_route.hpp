// The pieces of a bot's route planning that stand on their own: the
// shortest-path search over one navigation area and the route it leads to.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/mp/bots/bot_brain.hpp"
#include "game/nav/graph.hpp"

namespace gw::mp {

// No predecessor: a start point, or a point the search never reached.
inline constexpr std::uint16_t NO_POINT = 0xFFFF;

// Per point of an area: the cheapest cost from any start and the point it was
// reached from. Points the search never reached keep +infinity and NO_POINT.
struct BotPathTree {
    std::vector<float> cost;
    std::vector<std::uint16_t> previous;
};

// The search from the start candidates (each point starts at its
// candidate's distance). Of equal costs the lower point index is settled
// first; an edge is taken only for a smaller cost. Edges naming a point
// outside the area are skipped.
BotPathTree bot_shortest_paths(const nav::NavPath& area, std::span<const NavCandidate> starts);

// The points from a start to the cheapest reachable end candidate (its
// distance plus its point's cost; the first wins ties), start first. Empty
// when no end is reachable.
std::vector<std::uint16_t> bot_route_points(const nav::NavPath& area, const BotPathTree& tree,
                                            std::span<const NavCandidate> ends);

}  // namespace gw::mp

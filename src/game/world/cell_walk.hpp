// The breadth-first walk over a world's cell graph through the portals that a
// filter accepts, and the static-mesh nodes of the cells it reaches: the
// start of every cell-aware segment query.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/world/world.hpp"

namespace gw::world {

// A flood stops at this many cells, the start cell included.
inline constexpr std::size_t MAX_REACHED_CELLS = 126;

// The cells reached from `start`, in the order reached, the start first;
// empty for a start outside the graph. `accept(portal)` decides each portal.
template <class Accept>
std::vector<std::uint64_t> reached_cells(const WorldCellGraph& graph, std::uint64_t start, Accept&& accept) {
    std::vector<std::uint64_t> reached;
    const std::size_t count = graph.cell_boxes.size();
    if (start >= count) return reached;
    std::vector<std::uint8_t> visited(count, 0);
    visited[start] = 1;
    reached.push_back(start);
    // `reached` doubles as the queue: cells are taken in the order appended.
    for (std::size_t front = 0; front < reached.size(); ++front) {
        if (reached.size() >= MAX_REACHED_CELLS) break;
        const std::uint64_t c = reached[front];
        // The portals that name c, in portal order: the ones a scan of every
        // portal would match, met in the same order.
        for (const std::uint32_t index : graph.cell_portals[c]) {
            const Portal& portal = graph.portals[index];
            std::uint64_t other = 0;
            if (portal.cell_a == c)
                other = portal.cell_b;
            else if (portal.cell_b == c)
                other = portal.cell_a;
            else
                continue;
            if (other >= count || visited[other] != 0 || !accept(portal)) continue;
            visited[other] = 1;
            reached.push_back(other);
            if (reached.size() >= MAX_REACHED_CELLS) break;
        }
    }
    return reached;
}

// The static-mesh nodes the reached cells list, then the always-listed ones,
// each once, in that order.
template <class Accept>
std::vector<std::uint32_t> reached_static_nodes(const WorldCellGraph& graph, std::size_t node_count,
                                                std::uint64_t start, Accept&& accept) {
    // One seen byte per node, kept per thread between calls and cleared
    // behind each call for exactly the nodes it marked, so a query costs what
    // it reaches rather than the size of the level.
    thread_local std::vector<std::uint8_t> seen;
    if (seen.size() < node_count) seen.resize(node_count, 0);
    std::vector<std::uint32_t> nodes;
    auto take = [&](const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t n : list) {
            // Lists are built from the static mesh; a node outside it is a broken world.
            if (n >= node_count) std::abort();
            if (seen[n] != 0) continue;
            seen[n] = 1;
            nodes.push_back(n);
        }
    };
    for (const std::uint64_t c : reached_cells(graph, start, accept))
        if (c < graph.cell_nodes.size()) take(graph.cell_nodes[c]);
    take(graph.always_nodes);
    for (const std::uint32_t n : nodes) seen[n] = 0;
    return nodes;
}

}  // namespace gw::world

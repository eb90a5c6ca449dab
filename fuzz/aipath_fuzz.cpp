// AI path blocks, the per-node link lists built from them, and the navigation
// graph the guards walk built from the same paths (over a world without
// geometry), with a few queries on it.
#include <cstddef>
#include <cstdint>

#include "formats/level/aipath.hpp"
#include "formats/level/level.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"

// Feeds the raw input to the path parser with no framing of its own; a block the parser refuses
// ends the run normally. Accepted paths must pass the structure checks before the graph is built
// from them, and a broken rule traps. The link and wall queries at the end have their results
// discarded, so they only exercise the code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto paths = gw::AiPath::parse_block(gw::Bytes(data, size));
    if (!paths) return 0;
    for (const gw::AiPath& path : *paths) {
        // Bit 0 alone decides: flags 3 means 2 values in each node, flags 2 means 10.
        const std::size_t values = (path.flags & 1) != 0 ? 2 : 10;
        for (const gw::AiPathNode& node : path.nodes)
            if (node.values.size() != values) __builtin_trap();
        const auto lists = gw::AiPath::node_links(path);
        if (lists.size() != path.nodes.size()) __builtin_trap();
        for (std::size_t n = 0; n < lists.size(); ++n)
            for (std::uint16_t link : lists[n]) {
                // Must come before the next test, which indexes the links with this value.
                if (link >= path.links.size()) __builtin_trap();
                // A link between nodes 2 and 5 may be listed under 2 or 5; under 3 it traps.
                if (path.links[link].first != n && path.links[link].second != n) __builtin_trap();
            }
    }

    // Built on the first accepted input and kept for later ones.
    static const auto world = gw::world::World::build(gw::Level{}, {}, std::nullopt);
    if (!world) __builtin_trap();
    const gw::nav::NavGraph graph = gw::nav::build_nav_graph(*paths, **world, 0x07000008);
    for (std::size_t p = 0; p < graph.paths.size(); ++p) {
        const gw::nav::NavPath& path = graph.paths[p];
        if (path.node_links.size() != path.nodes.size()) __builtin_trap();
        for (const auto& list : path.node_links)
            for (const std::uint16_t link : list)
                if (link >= path.links.size() || path.links[link].from >= path.nodes.size()) __builtin_trap();
        // front() and back() below are undefined on an empty list.
        if (path.nodes.empty()) continue;
        const gw::Vec3 first = path.nodes.front().position(), last = path.nodes.back().position();
        for (const std::uint16_t n : gw::nav::nav_nodes_near(graph.paths, p, first, 625.0f))
            if (n >= path.nodes.size()) __builtin_trap();
        (void)gw::nav::nav_link_ok(graph, **world, first, last, true, false);
        (void)gw::nav::nav_link_ok(graph, **world, last, first, false, true);
        (void)gw::nav::nav_push_out_of_walls(graph, first, 0.4f);
        (void)gw::nav::nav_clear_of_wall_ends(graph, 0.2f, first, last);
    }
    return 0;
}

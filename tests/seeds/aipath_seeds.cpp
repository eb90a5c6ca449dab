/*
 * Builds three seed payloads: no paths, one path of three nodes, and that path again behind a
 * shorter one with flags set.
 */
#include "seeds/seeds.hpp"
#include "support/level/level_records.hpp"

GW_SEEDS(aipath) {
    namespace t = gw::test;
    t::AiPathSpec long_nodes;
    long_nodes.name = "patrol";
    long_nodes.extra = {1, 2, 3};
    long_nodes.nodes = {{{1, 2, 3}, {0, 0, 0}}, {{4}, {1, 0, 2}}, {{}, {5, 5, 5}}};
    // The pair {2, 2} joins a node to itself, and 7 in {7, 0} is past the last of the three nodes.
    long_nodes.links = {{0, 1}, {1, 2}, {2, 2}, {7, 0}};
    t::AiPathSpec short_nodes;
    short_nodes.name = "short";
    short_nodes.flags = 1;
    short_nodes.nodes = {{{9, 8}, {1, 1, 1}}, {{7}, {2, 2, 2}}};
    short_nodes.links = {{1, 0}};
    return {
        {"empty", t::ai_paths_payload({})},
        {"long", t::ai_paths_payload({long_nodes})},
        {"both", t::ai_paths_payload({short_nodes, long_nodes})},
    };
}

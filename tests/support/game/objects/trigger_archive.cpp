// The trigger kit's parts that the fuzz seeds use too: they write level
// bytes only, so the seed program links them without the simulation.
#include "support/game/objects/trigger_kit.hpp"

#include "support/game/world/collision_kit.hpp"
#include "support/level/level_archive.hpp"

namespace gw::test {

Triangles unit_cube() { return box({0, 0, 0}, {1, 1, 1}, Facing::Outside); }

std::vector<std::uint8_t> trigger_archive() {
    EntitySpec cube;
    cube.flags = 0x645;
    cube.name = "cube";
    EntitySpec pane;
    pane.flags = 0x40;
    pane.name = "pane";
    LevelChainBuilder chain;
    chain.model(cube, {.collision = collision_builder(unit_cube(), true)});
    // The pane is a single quad in the plane y = 1, level with the top of the cube.
    chain.model(pane, {.collision = collision_builder(quad({0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}), true)});
    std::vector<objects::PathKey> keys;
    // The keys step 2 units along x with a default rotation each: x = 0, 2, 4 and 6.
    for (int i = 0; i < 4; ++i) keys.push_back({Quat{}, Vec3{2.0f * static_cast<float>(i), 0, 0}});
    chain.raw_block(key_block(keys));
    PlacementSpec moving = place_index(235, 0, {0, 0, 0}, {{0, 40}, {1, 8}});
    // The high half is the rate, 120, and the low half the key count, 4. The count has to agree
    // with the number of keys pushed above.
    moving.key_path_word = 120u << 16 | 4u;
    // Values recur across these entries: 40 and 41, held under tag 0 by the moving placement and
    // the first one, come back under tags 1 and 8 of the 236 and 237 entries. Check the others
    // before renumbering one.
    chain.placements({place_index(234, 0, {1, 0, 0}, {{0, 41}, {1, 24}, {2, 11}}), place_index(0xDB, 0), moving,
                      place_index(235, 1, {0, 0, 3}, {{0, 42}, {1, 8}}),
                      place_index(236, 0, {}, {{0, 43}, {8, 40}, {1, 41}}),
                      place_index(237, 0, {}, {{0, 44}, {8, 41}, {1, 40}}), place_index(238, 0, {}, {{0, 45}, {8, 46}}),
                      place_index(239, 0, {}, {{0, 47}, {8, 42}}),
                      place_index(232, 0, {}, {{0, 0x07000002}, {1, 53}, {2, 51}, {4, 48}, {3, 49}}),
                      place_index(244, 0, {}, {{0, 0x1234}, {1, 4}, {2, 45}}),
                      place_index(220, 1, {}, {{0, 2}, {1, 50}, {9, 8}}), place_index(234, 0, {}, {{0, 125}})});
    return LevelArchiveBuilder{}.chain("triggers", 1, chain).build().bytes;
}

}  // namespace gw::test

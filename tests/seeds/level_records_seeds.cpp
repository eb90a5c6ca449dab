/*
 * Fills a few record specs by hand and turns them into raw payloads, one seed per kind of record.
 * Some lists mix filled entries with default ones, so a reader meets both in one payload.
 */
#include "seeds/seeds.hpp"
#include "support/level/level_records.hpp"

GW_SEEDS(level_records) {
    namespace t = gw::test;
    t::PlacementSpec guard;
    guard.kind_word = 0x8003;
    guard.position = {1, 2, 3};
    // The first number 1 comes twice, with 10 and then 30, so a lookup by it has two candidates.
    guard.params = {{1, 10}, {2, 20}, {1, 30}};
    t::PlacementSpec door;
    door.entity_index = 4;
    door.entity_id = 17;
    t::PointSetSpec route;
    route.link1 = 0xFFFFFFFF;
    route.points = {{{2, 4, 6}, 1, 0.5f}, {{8, 10, 12}, 2, 1.5f}};
    t::PointSetSpec other;
    other.type_word = 5;
    return {
        {"placements", t::placements_payload({guard, door})},
        {"map-sounds", t::map_sounds_payload({{7, {1, 2, 3, 4, 5, 6}}, {8, {}}})},
        {"lights", t::lights_payload({{{1, 2, 3}, 4, {0.5f, 0.5f, 1}}, {}})},
        {"entity-refs", t::entity_refs_payload({3, -1, 7})},
        {"portals", t::portals_payload({{{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 1, 2, 3}})},
        {"point-sets", t::point_sets_payload({route, other})},
        {"skeleton", t::skeleton_entry({0x0207, {{0, 1, 0}, {0, 2, 0}, {1, 0, 0}}, 1, 0, 0})},
    };
}

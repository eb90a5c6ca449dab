/*
 * Makes placements and entities for props and monitors, then assembles them either into a Level in
 * memory or into archive bytes. mesh_entity builds on boxed_entity, and object_level accepts
 * entities and placements from any source.
 */
#include "support/game/objects/prop_kit.hpp"

#include <stdexcept>

#include "support/game/world/collision_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/level/level_archive.hpp"

namespace gw::test {

Placement object_placement(const PropSpec& spec) {
    Placement p;
    p.params = spec.tags;
    p.entity_id = spec.entity_id;
    p.kind_word = spec.kind_word;
    p.position = spec.position;
    p.angles = spec.angles;
    p.orientation = spec.orientation;
    p.scale = {1, 1, 1};
    p.entity_index = spec.entity_index;
    return p;
}

LevelEntity boxed_entity(Vec3 min, Vec3 max, float radius, std::int32_t id) {
    LevelEntity e;
    e.id = id;
    e.bounds_radius = radius;
    e.box_min = min;
    e.box_max = max;
    return e;
}

LevelEntity mesh_entity(Vec3 min, Vec3 max) {
    // One coordinate of 1e6 is enough to mean "no box", so only x carries it.
    LevelEntity e = boxed_entity({1e6f, 0, 0}, {1e6f, 0, 0});
    const Vec3 c[8] = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, max.y, min.z}, {min.x, max.y, min.z},
                       {min.x, min.y, max.z}, {max.x, min.y, max.z}, {max.x, max.y, max.z}, {min.x, max.y, max.z}};
    // Corners 0 to 3 lie at min.z and 4 to 7 at max.z. Each face lists its corners so that the
    // right-hand normal points outward: 0, 3, 2 gives -z.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    Triangles tris;
    for (const auto& f : faces) {
        // Both halves start at the face's first corner and keep its winding, giving twelve
        // triangles in all.
        tris.push_back({{c[f[0]], c[f[1]], c[f[2]]}});
        tris.push_back({{c[f[0]], c[f[2]], c[f[3]]}});
    }
    e.collision = collision_data(tris);
    return e;
}

Level object_level(std::vector<LevelEntity> entities, std::vector<Placement> placements, bool primary) {
    Level level;
    level.parts.resize(1);
    level.parts[0].kind = primary ? 1 : 0;
    level.parts[0].entities = std::move(entities);
    level.parts[0].placements = std::move(placements);
    // Reads the entities from the part, since the parameter has been moved from. On a repeated id,
    // try_emplace keeps the first entity.
    for (std::size_t i = 0; i < level.parts[0].entities.size(); ++i) {
        const std::int32_t id = level.parts[0].entities[i].id;
        if (id != -1) level.entity_index.try_emplace(id, EntityRef{0, i});
    }
    return level;
}

std::vector<std::uint8_t> props_archive() {
    EntitySpec crate;
    crate.id = 300;
    crate.bounds_radius = 0.8f;
    crate.name = "crate";
    EntitySpec loose = crate;
    loose.id = 301;
    // A z of 2e6 is over the 1e6 limit, so this model has no stored box; its radius of 0.8 is
    // still the crate's.
    loose.box_min = {-1, 0, 2e6f};
    loose.name = "loose";
    PlacementSpec bomb = place_index(0xE1, 0, {2, 0, 0}, {{0, 9}, {2, 1}, {3, 20}, {5, 100}, {6, 1}});
    bomb.angles = {0, 0.5f, 0};
    PlacementSpec watcher = place_index(0xE1, 1, {5, 0, 0}, {{1, 9}, {2, 3}, {4, 1}});
    PlacementSpec by_id = place_index(0xE1, 0, {8, 0, 0}, {{3, 5}});
    // The index names the crate and the id names the loose model, so the result shows which of the
    // two was followed.
    by_id.entity_id = 301;
    PlacementSpec gun = place_index(0x34, 0, {0, 0, 4});
    gun.entity_id = 300;
    LevelChainBuilder chain;
    chain.model(crate).model(loose, visual_only());
    chain.placements({bomb, watcher, by_id, place_index(0xFD, 0, {0, 3, 0}, {{0, 12}}), gun,
                      place_index(0x30, 0, {0, 1, -3}, {{0, 2}}), place_index(0x30, 1, {2, 1, -3}, {{0, 2}, {1, 1}})});
    return LevelArchiveBuilder{}.chain("props", 1, chain).build().bytes;
}

}  // namespace gw::test

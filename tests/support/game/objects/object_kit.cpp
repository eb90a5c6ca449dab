/*
 * Builds level objects from geometry and files them in a one-part level. A strip becomes the
 * graphics of an ObjectEntityParts, object_entity joins it with the mesh and box, and object_level
 * stores the entities and turns each DoorSpec into a placement.
 */
#include "support/game/objects/object_kit.hpp"

#include "support/game/world/collision_kit.hpp"

namespace gw::test {

Ps2Gfx strip_graphics(const std::vector<Vec3>& positions, const std::vector<std::int32_t>& marks, bool skinned) {
    GfxBatch batch;
    batch.skinned = skinned ? 1 : 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        GfxVertex v;
        v.position = {positions[i].x, positions[i].y, positions[i].z};
        v.uv = {positions[i].x, positions[i].y};
        // The index and its multiples wrap at 256: vertex 100 gets the colour (100, 200, 44, 255).
        const auto c = static_cast<std::uint8_t>(i);
        v.colour = {c, static_cast<std::uint8_t>(2 * c), static_cast<std::uint8_t>(3 * c), 255};
        v.flag = i < marks.size() ? marks[i] : 0;
        batch.vertices.push_back(v);
    }
    Ps2Gfx g;
    g.boxes.resize(1);
    g.packets.push_back({0, {batch}, {}, 0});
    return g;
}

Ps2Gfx pane_strip(Vec3 corner, float width, float height) {
    const float x0 = corner.x, x1 = corner.x + width, y0 = corner.y, y1 = corner.y + height, z = corner.z;
    // The corners zigzag, so the strip's triangles 0-1-2 and 1-2-3 share one diagonal and fill the
    // pane. Listed around the edge, they would overlap.
    return strip_graphics({{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}});
}

LevelEntity object_entity(const ObjectEntityParts& parts) {
    LevelEntity e;
    // has_mesh alone decides: an empty list still goes through collision_data, and triangles are
    // ignored when it is false.
    if (parts.has_mesh) e.collision = collision_data(parts.mesh);
    if (parts.box) {
        e.box_min = parts.box->first;
        e.box_max = parts.box->second;
    } else {
        e.box_min = {NO_STORED_BOX, NO_STORED_BOX, NO_STORED_BOX};
        e.box_max = {NO_STORED_BOX, NO_STORED_BOX, NO_STORED_BOX};
    }
    e.graphics = parts.graphics;
    e.flags = parts.flags;
    e.id = parts.id;
    return e;
}

Level object_level(const std::vector<LevelEntity>& entities, const std::vector<DoorSpec>& placements,
                   const std::vector<std::vector<std::uint8_t>>& key_blocks) {
    Level level;
    level.parts.resize(1);
    LevelPart& part = level.parts[0];
    part.kind = 1;
    part.entities = entities;
    for (const DoorSpec& p : placements) part.placements.push_back(door_placement(p));
    part.raw_blocks = key_blocks;
    for (std::size_t i = 0; i < entities.size(); ++i)
        if (entities[i].id != -1) level.entity_index.emplace(entities[i].id, EntityRef{0, i});
    return level;
}

}  // namespace gw::test

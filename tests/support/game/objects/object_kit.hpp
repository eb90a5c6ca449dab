// Level objects in memory: entities with collision meshes, stored boxes and
// strip graphics, placed by placements of any kind, in a level whose part 0 is
// the primary one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/level/level.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

// A box coordinate of this size or more means that no box is stored.
inline constexpr float NO_STORED_BOX = 1000000.0f;

// One strip of vertices at the given positions, colours (i, 2i, 3i, 255) and
// uv (x, y); `marks` gives each vertex's flag word (0 when the list is shorter).
Ps2Gfx strip_graphics(const std::vector<Vec3>& positions, const std::vector<std::int32_t>& marks = {},
                      bool skinned = false);

// An upright square pane strip in the plane z = corner.z: two triangles.
Ps2Gfx pane_strip(Vec3 corner, float width, float height);

// An entity with the triangles as its collision mesh (none when empty and
// `mesh` is false), no stored box unless `box` is given.
struct ObjectEntityParts {
    Triangles mesh;
    bool has_mesh = true;
    std::optional<std::pair<Vec3, Vec3>> box;
    Ps2Gfx graphics;
    std::uint32_t flags = 0;
    std::int32_t id = -1;
};
LevelEntity object_entity(const ObjectEntityParts& parts);

// Part 0 (primary) holds the entities, placements and key-path blocks. Entity
// ids other than -1 are filed in the level's id map.
Level object_level(const std::vector<LevelEntity>& entities, const std::vector<DoorSpec>& placements,
                   const std::vector<std::vector<std::uint8_t>>& key_blocks = {});

}  // namespace gw::test

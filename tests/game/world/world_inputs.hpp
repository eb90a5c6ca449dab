// The kit's plain inputs turned into the world's own types, and the world's
// meshes turned back into plain triangle lists for the reference scans.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "game/world/world.hpp"
#include "support/game/world/ray_scan.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

world::Triangle world_triangle(const KitTriangle& t);

// A mesh assembled the way the world assembles its static mesh: objects in
// order (each keeps its number, even without a triangle), marks from `pass`,
// then finished into nodes, blocks and grid.
world::CollisionMesh assembled_mesh(std::span<const Triangles> objects, std::span<const std::uint8_t> pass = {});

world::WorldCellInput world_cells(const CellInput& cells);
std::vector<world::WorldObject> world_objects(std::span<const MovingObject> objects);

// The world of a level; a failed build fails the calling test.
std::unique_ptr<world::World> built_world(const Level& level, std::span<const PlacedInstance> instances,
                                          const std::optional<CellInput>& cells = std::nullopt);
std::unique_ptr<world::World> built_world(const StandardScene& scene, bool with_cells = true);

// A level of loose objects for the query tests. Each object without flag 0x20
// (moving-only) and not marked model-only is placed once where it stands with `kind_word`, whose bit 15
// becomes its object mark; `cell` puts its static nodes in that cell's list,
// none in the always list. Moving-only objects are only models.
struct LooseObject {
    LooseObject(MapObject o, std::optional<std::uint32_t> c = std::nullopt, std::uint32_t kind = 0x8001)
        : object(std::move(o)), cell(c), kind_word(kind) {}
    // An object only moving objects use: in the level, never placed.
    static LooseObject model_only(MapObject o) {
        LooseObject loose(std::move(o));
        loose.placed = false;
        return loose;
    }
    MapObject object;
    std::optional<std::uint32_t> cell;
    std::uint32_t kind_word = 0x8001;
    bool placed = true;
};
std::unique_ptr<world::World> loose_world(std::span<const LooseObject> objects,
                                          const std::optional<CellInput>& cells = std::nullopt);
// Cells in a row along +x: cell k spans x in [8k, 8k + 8], y in [-1, 8] and z
// in [-8, 8]; the portal between cells k and k + 1 is the opening x = 8k + 8,
// y in [0, 4], z in [-2, 2].
CellInput row_of_cells(std::size_t count);

// The triangles a ray cast meets, in the order it meets them: the static mesh,
// the second mesh when asked, then every dynamic object that rays see.
std::vector<ScanTriangle> cast_order(const world::World& world, bool with_second_mesh);
// One mesh's triangles in index order.
std::vector<ScanTriangle> mesh_triangles(const world::CollisionMesh& mesh);

}  // namespace gw::test

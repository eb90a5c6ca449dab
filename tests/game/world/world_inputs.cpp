/*
 * Converts the kit's plain inputs into the world's types, builds worlds from them, and turns
 * finished meshes back into flat triangle lists for the reference scans. The conversions keep the
 * order of their input, because objects, cells and triangles are referred to by index. The
 * builders all end in one function that throws when the build fails, so a caller always receives a
 * world.
 */
#include "game/world/world_inputs.hpp"

#include <stdexcept>
#include <string>

namespace gw::test {

world::Triangle world_triangle(const KitTriangle& t) { return {t.corners[0], t.corners[1], t.corners[2]}; }

world::CollisionMesh assembled_mesh(std::span<const Triangles> objects, std::span<const std::uint8_t> pass) {
    world::CollisionMesh mesh;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        // The node covers the triangles from this index up to, but not including, the size after
        // the loop. An object without triangles gets an empty range and keeps the box it starts
        // with.
        const std::uint64_t first = mesh.triangles.size();
        Vec3 low = world::empty_box_min(), high = world::empty_box_max();
        // The mark is for a whole object: each of its triangles must have exactly the material
        // 0x40, so one of 0x4E clears it for all. An empty object starts as false.
        bool one_sided = !objects[o].empty();
        for (const KitTriangle& t : objects[o]) {
            mesh.triangles.push_back(world_triangle(t));
            mesh.materials.push_back(t.material);
            // Marks are given per object, not per triangle, and objects beyond the end of the span
            // get 0.
            mesh.pass_marks.push_back(o < pass.size() ? pass[o] : 0);
            for (const Vec3& p : t.corners) world::widen_box(low, high, p);
            one_sided = one_sided && t.material == 0x40;
        }
        mesh.one_sided_marks.insert(mesh.one_sided_marks.end(), objects[o].size(), one_sided ? 1 : 0);
        mesh.nodes.push_back({first, mesh.triangles.size(), low, high});
    }
    world::build_collision(mesh);
    return mesh;
}

world::WorldCellInput world_cells(const CellInput& cells) {
    world::WorldCellInput out;
    for (const CellBox& b : cells.cell_boxes) out.cell_boxes.push_back({b.min, b.max});
    for (const CellPortal& p : cells.portals) {
        world::Portal portal;
        for (std::size_t k = 0; k < 2; ++k)
            portal.triangles[k] = {p.triangles[k][0], p.triangles[k][1], p.triangles[k][2]};
        portal.cell_a = p.cell_a;
        portal.cell_b = p.cell_b;
        portal.centre = p.centre;
        out.portals.push_back(portal);
    }
    out.cell_locate = cells.cell_locate;
    return out;
}

std::vector<world::WorldObject> world_objects(std::span<const MovingObject> objects) {
    std::vector<world::WorldObject> out;
    out.reserve(objects.size());
    for (const MovingObject& o : objects) out.push_back({o.key, o.model, o.transform});
    return out;
}

std::unique_ptr<world::World> built_world(const Level& level, std::span<const PlacedInstance> instances,
                                          const std::optional<CellInput>& cells) {
    std::optional<world::WorldCellInput> input;
    // Without cells the world is built with no cell input at all, which differs from an input
    // holding an empty list.
    if (cells) input = world_cells(*cells);
    auto built = world::World::build(level, instances, std::move(input));
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value; an exception
    // ends the test and is reported as its failure.
    if (!built) throw std::runtime_error("the world did not build: " + built.error().message());
    return std::move(*built);
}

std::unique_ptr<world::World> built_world(const StandardScene& scene, bool with_cells) {
    return built_world(scene.level, scene.instances, with_cells ? std::optional(scene.cells) : std::nullopt);
}

std::unique_ptr<world::World> loose_world(std::span<const LooseObject> objects, const std::optional<CellInput>& cells) {
    LevelFixture f;
    f.add_part(1, "main");
    std::vector<world::CellMapping> mapping;
    for (const LooseObject& o : objects) {
        const EntityRef ref = f.add_object(0, o.object);
        // The object is already in the level at this point, so moving objects can still use it as
        // a model. It gets no instance and no mapping entry.
        if ((o.object.flags & object_flag::NOT_STATIC) != 0 || !o.placed) continue;
        // The mapping needs one entry per static object, in placing order. For a static object of
        // cell 1, one of the second mesh and a static one without a cell, it is {true, 1}, {false,
        // 0}; an entry for the middle one would give the third the wrong cell.
        f.add_placed(0, ref, o.kind_word, identity_transform());
        // Static objects are numbered over the instances that reach the static mesh.
        if ((o.object.flags & object_flag::SECOND_MESH) == 0 && o.object.collision)
            mapping.push_back({o.cell.has_value(), o.cell.value_or(0)});
    }
    std::unique_ptr<world::World> world = built_world(f.level(), f.instances(), cells);
    world->group_nodes_by_cell(mapping);
    return world;
}

CellInput row_of_cells(std::size_t count) {
    CellInput cells;
    for (std::size_t k = 0; k < count; ++k) {
        const float x = 8.0f * static_cast<float>(k);
        cells.cell_boxes.push_back({{x, -1, -8}, {x + 8, 8, 8}});
        cells.cell_locate.push_back(1);
        // The last cell has no neighbour to open to: three cells get two portals, at x = 8 and x =
        // 16.
        if (k + 1 < count)
            cells.portals.push_back(portal({x + 8, 0, -2}, {x + 8, 4, -2}, {x + 8, 4, 2}, {x + 8, 0, 2}, k, k + 1));
    }
    return cells;
}

std::vector<ScanTriangle> mesh_triangles(const world::CollisionMesh& mesh) {
    std::vector<ScanTriangle> out;
    out.reserve(mesh.triangles.size());
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        const world::Triangle& t = mesh.triangles[i];
        out.push_back({{t.a, t.b, t.c}, mesh.materials[i], mesh.pass_marks[i]});
    }
    return out;
}

std::vector<ScanTriangle> cast_order(const world::World& world, bool with_second_mesh) {
    std::vector<ScanTriangle> out = mesh_triangles(world.static_mesh);
    if (with_second_mesh) {
        const std::vector<ScanTriangle> second = mesh_triangles(world.second_mesh);
        out.insert(out.end(), second.begin(), second.end());
    }
    world.read_dynamic([&](const world::WorldDynamic& dynamic) {
        const std::vector<ScanTriangle> all = mesh_triangles(dynamic.mesh);
        for (std::size_t o = 0; o < dynamic.mesh.nodes.size(); ++o) {
            // An object is left out when its key has the bit that hides it from rays. A node
            // without an entry in the motions is kept.
            if (o < dynamic.motions.size() && (dynamic.motions[o].key & world::KEY_RAYS_IGNORE) != 0) continue;
            const world::Node& node = dynamic.mesh.nodes[o];
            out.insert(out.end(), all.begin() + static_cast<std::ptrdiff_t>(node.first),
                       all.begin() + static_cast<std::ptrdiff_t>(node.end));
        }
    });
    return out;
}

}  // namespace gw::test

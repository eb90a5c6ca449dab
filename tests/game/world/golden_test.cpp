// One frozen hash over the built world and many casts: any change of the
// arithmetic (an operation reordered, a fused multiply-add, a division turned
// into a multiplication) shows here, in every build type.
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

void add_mesh(test::StateHasher& h, const CollisionMesh& m) {
    h.add(static_cast<std::uint64_t>(m.triangles.size()));
    for (const Triangle& t : m.triangles) h.add(t.a).add(t.b).add(t.c);
    h.add(m.materials).add(m.pass_marks).add(m.one_sided_marks);
    h.add(static_cast<std::uint64_t>(m.nodes.size()));
    for (const Node& n : m.nodes) h.add(n.first).add(n.end).add(n.min).add(n.max);
    h.add(static_cast<std::uint64_t>(m.blocks.size()));
    for (const NodeBlock& b : m.blocks) h.add(b.first).add(b.end).add(b.min).add(b.max);
    h.add(m.node_owners);
    h.add(m.grid.has_value());
    if (!m.grid) return;
    const WorldGrid& g = *m.grid;
    h.add(g.cell_starts).add(g.items).add(g.overflow_nodes);
    h.add(g.cells_x).add(g.cells_y).add(g.cells_z).add(g.origin).add(g.cell_size);
}

void add_cast(test::StateHasher& h, const RayCast& cast) {
    h.add(cast.nearest);
    h.add(static_cast<std::uint64_t>(cast.hits.size()));
    for (const RayHit& hit : cast.hits) {
        h.add(static_cast<std::uint32_t>(hit.owner.tag)).add(hit.owner.cell).add(hit.owner.record.key);
        h.add(hit.owner.record.transform).add(hit.fraction).add(hit.normal).add(hit.material);
    }
}

TEST(WorldGolden, MeshesGridsAndCastsHashAsFrozen) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    world->update_objects(test::world_objects(test::standard_objects({.tick = 3, .bystanders = true})));
    test::StateHasher h;
    add_mesh(h, world->static_mesh);
    add_mesh(h, world->second_mesh);
    world->read_dynamic([&](const WorldDynamic& d) { add_mesh(h, d.mesh); });

    // Rays of every length up to 48 m, from anywhere around the room, with
    // coordinates that are not on any grid, so rounding matters.
    test::SplitMix64 rng(2024);
    auto coordinate = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(rng.next() >> 40) * 0x1p-24f;
    };
    for (int i = 0; i < 10000; ++i) {
        const float reach = (i % 5 == 0) ? 48.0f : 6.0f;
        const Vec3 from{coordinate(-18, 18), coordinate(-1, 9), coordinate(-18, 18)};
        const Vec3 to{from.x + coordinate(-reach, reach), from.y + coordinate(-reach, reach),
                      from.z + coordinate(-reach, reach)};
        add_cast(h, world->cast_ray(from, to, (i & 1) != 0, (i & 2) != 0, (i & 4) != 0));
    }
    EXPECT_EQ(h.value(), 0x1DA63EF2897B4306u);
}

}  // namespace
}  // namespace gw::world

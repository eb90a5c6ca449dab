// One frozen hash over the answers of a seeded batch of object queries and
// capsule pushes in the standard scene: any change of their arithmetic or of
// the order of their walks shows here, in every build type.
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

TEST(WorldGolden, QueriesAndPushesHashAsFrozen) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    // Spread the static objects over the four cells and the always list.
    std::vector<CellMapping> mapping;
    // Objects 0 to 3 go to cells 0 to 3 and object 4 gets false, which leaves it to the always
    // list; the pattern repeats every five objects.
    for (std::uint32_t o = 0; o < world->object_marks.size(); ++o) mapping.push_back({o % 5 != 4, o % 5});
    world->group_nodes_by_cell(mapping);
    // Two updates, ticks 1 and 2, give the moving objects two successive poses before ride_below
    // asks for their motion.
    world->update_objects(test::world_objects(test::standard_objects({.tick = 1})));
    world->update_objects(test::world_objects(test::standard_objects({.tick = 2})));

    test::StateHasher h;
    test::SplitMix64 rng(1832);
    // The top 24 bits of a draw times 2^-24 make an exact float in [0, 1): a draw of 2^63 gives
    // 0.5, so coordinate(-17, 17) returns 0.
    auto coordinate = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(rng.next() >> 40) * 0x1p-24f;
    };
    for (int i = 0; i < 3000; ++i) {
        // Braces evaluate their elements from left to right, so x, y and z take their draws in a
        // fixed order. As plain function arguments their order would be up to the compiler, and
        // the hash could differ between builds.
        const Vec3 bottom{coordinate(-17, 17), coordinate(-0.5f, 3), coordinate(-17, 17)};
        const Vec3 top{bottom.x, bottom.y + coordinate(0, 1.25f), bottom.z};
        const float r = (i % 3 == 0) ? 0.275f : 0.55f;
        const Vec3 ref{bottom.x + coordinate(-0.5f, 0.5f), bottom.y - coordinate(0, 0.75f), bottom.z};
        // Drawn even in the rounds that go on to use nullopt, so that choice does not shift the
        // later draws.
        const std::uint64_t cell = rng.below(6);  // 5: no such cell
        const std::optional<std::uint64_t> body_cell = (i % 4 == 0) ? std::nullopt : std::optional(cell);

        const CapsulePush out = world->capsule_push_out(body_cell, top, bottom, r, (i & 1) != 0, ref);
        h.add(out.push).add(out.supported);
        h.add(world->capsule_push_cell(cell, top, bottom, r, ref));
        h.add(world->capsule_floor_contact(body_cell, top, bottom, r, bottom.y - 0.25f, ref));
        const World::ObjectsPush feet = world->capsule_push_objects(top, bottom, r);
        h.add(feet.push).add(feet.touched);
        const Vec3 move{coordinate(-0.5f, 0.5f), coordinate(-0.5f, 0.5f), coordinate(-0.5f, 0.5f)};
        const CapsuleRetraction back = world->capsule_retract(top, bottom, r, (i & 2) != 0, move);
        h.add(back.displacement).add(back.supported);

        const SphereContact s = world->sphere_contact(top, 1.0f, (i & 1) != 0);
        h.add(s.found).add(s.point).add(s.normal).add(s.material).add(s.distance);
        const RideMotion ride = world->ride_below(top, {top.x, top.y - 1.6347f, top.z});
        h.add(ride.found).add(ride.delta).add(ride.turn).add(ride.position);
        const Vec3 to{top.x + coordinate(-8, 8), top.y + coordinate(-4, 4), top.z + coordinate(-8, 8)};
        h.add(world->line_of_sight(i % 3 == 0 ? 0 : 1, cell, top, to, (i & 4) != 0));
        const RayCast cast = world->cast_ray_from_cell(1, cell, top, to, (i & 8) != 0);
        // The count goes in before the hits, so a hit that moves from one ray to the next still
        // changes the hash.
        h.add(cast.nearest).add(static_cast<std::uint64_t>(cast.hits.size()));
        for (const RayHit& hit : cast.hits) h.add(hit.owner.cell).add(hit.fraction).add(hit.normal).add(hit.material);
    }
    h.add(world->take_touched());
    // Adding, removing or reordering a draw or an h.add changes this value too, even when the
    // world answers as before.
    EXPECT_EQ(h.value(), 0x3770AAD9F3351638u);
}

}  // namespace
}  // namespace gw::world

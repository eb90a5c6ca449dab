// One frozen hash over many segment tests, sweeps and distances on
// coordinates off any grid, so that a change of their arithmetic (an
// operation reordered, a fused multiply-add, a division turned into a
// multiplication) shows in every build type.
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/segment_geometry.hpp"
#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

// Results of the queries are folded into one hash in a fixed order, from one seeded generator.
// Adding, removing or reordering a draw shifts the inputs that follow it, so the frozen value
// changes even when the geometry code has not.
TEST(SegmentGolden, ClearsSweepsAndDistancesHashAsFrozen) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    world->update_objects(test::world_objects(test::standard_objects({.tick = 5, .bystanders = true})));
    // Spread the static objects over the cells, the last few left to the always list.
    std::vector<CellMapping> mapping;
    // The bound is written as o + 3 rather than size() - 3, which would wrap to a huge count with
    // fewer than three objects. With 10 objects, 0 to 6 are mapped, to cells 0, 1, 2, 3, 0, 1, 2.
    for (std::uint32_t o = 0; o + 3 < world->object_marks.size(); ++o) mapping.push_back({true, o % 4});
    world->group_nodes_by_cell(mapping);

    test::SplitMix64 rng(2026);
    auto coordinate = [&](float lo, float hi) {
        // The shift keeps the top 24 bits, which a float holds exactly, and the factor scales them
        // into [0, 1). A draw of 0x800000 gives 0.5, the middle of the range.
        return lo + (hi - lo) * static_cast<float>(rng.next() >> 40) * 0x1p-24f;
    };
    auto point = [&](float reach) {
        // Braces evaluate their elements left to right, so x, y and z take their draws in that
        // order; function arguments would leave the order to the compiler.
        return Vec3{coordinate(-reach, reach), coordinate(-1, 9), coordinate(-reach, reach)};
    };
    constexpr std::uint32_t FLAGS[] = {0x00C, 0x00D, 0x00E, 0x02E, 0x72F, 0xA27, 0x000, 0x800};
    const std::uint32_t skip[] = {test::standard::DOOR, test::standard::CRATE};
    test::StateHasher h;
    for (int i = 0; i < 6000; ++i) {
        const float reach = (i % 5 == 0) ? 40.0f : 6.0f;
        const Vec3 from = point(18);
        const Vec3 to{from.x + coordinate(-reach, reach), from.y + coordinate(-reach, reach),
                      from.z + coordinate(-reach, reach)};
        const std::uint32_t flags = FLAGS[i % 8];
        const std::uint64_t cell = rng.below(5);  // 4 is outside the graph
        // Bits 3 and 4 of i are independent of i % 8, so each flag word meets all four
        // combinations of skip list and last argument within 32 rounds.
        h.add(world->segment_clear(from, to, flags, (i & 8) != 0 ? std::span(skip) : std::span<const std::uint32_t>(),
                                   (i & 16) != 0));
        h.add(world->segment_clear_from_cell(cell, from, to, flags));
        h.add(world->first_hit_filtered(from, to, flags));
        h.add(world->portal_reachable(cell, from, to, rng.below(4)));
        const std::optional<SweepHit> sweep = world->segment_sweep(from, to, (i & 1) != 0, (i & 2) != 0);
        // Presence is hashed first, so a miss also leaves its mark.
        h.add(sweep.has_value());
        if (sweep) h.add(sweep->fraction).add(sweep->normal).add(sweep->material);
        for (const std::optional<SurfaceHit>& s :
             {world->segment_sweep_near(cell, from, to), world->segment_sweep_cell(cell, from, to)}) {
            h.add(s.has_value());
            if (s) h.add(s->fraction).add(s->normal);
        }
        h.add(world->surface_distance_in_cell(cell, from));

        // The pure geometry on the same points, against a triangle near them.
        const Vec3 a = point(18);
        const Triangle t{a, add(a, Vec3{coordinate(-2, 2), coordinate(-2, 2), coordinate(-2, 2)}),
                         add(a, Vec3{coordinate(-2, 2), coordinate(-2, 2), coordinate(-2, 2)})};
        const std::array<Triangle, 1> list{t};
        const Vec3 near_a = add(a, Vec3{coordinate(-3, 3), coordinate(-3, 3), coordinate(-3, 3)});
        const float radius = coordinate(0, 2);
        h.add(point_triangle_distance(near_a, t));
        h.add(segment_segment_distance(near_a, from, t.a, t.b));
        h.add(capsule_touches_triangles(near_a, from, radius, list));
        h.add(capsule_overlaps_triangles(near_a, from, radius, list));
        // The end is corner C up to rounding, which puts the crossing at the triangle's very
        // border.
        h.add(segment_hits_triangles(list, near_a, add(near_a, sub(t.c, near_a))));
        const Vec3 n = cross(sub(t.b, t.a), sub(t.c, t.a));
        const float length = std::sqrt(dot(n, n));
        const Vec3 unit{n.x / length, n.y / length, n.z / length};
        // The offset makes dot(unit, p) + offset zero at corner A, up to rounding.
        const PlaneCrossing c = segment_crossing_near_triangle(near_a, from, radius, t, unit, -dot(unit, t.a));
        h.add(c.near).add(c.point);
    }
    EXPECT_EQ(h.value(), 0x3127154608D9C823u);
}

}  // namespace
}  // namespace gw::world

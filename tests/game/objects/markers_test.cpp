/*
 * Builds small levels in memory, runs the marker builders over their placements and compares the
 * records that come out: script objects, locks, sphere markers and triangle objects. The triangle
 * objects are then tested on their own against line segments, first with hand-computed fractions
 * and then against an exact-arithmetic oracle on random triangles. The builders take the
 * placements, the level and a part index, because a placement can borrow its sphere or mesh from
 * an entity of the level. The last test runs the same builders on a parsed archive, so that
 * parsing and building are checked together.
 */
#include "game/objects/markers.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/mechanism_kit.hpp"
#include "support/game/objects/object_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/world/collision_kit.hpp"
#include "support/game/world/oracles.hpp"

namespace gw::objects {
namespace {

// The largest finite float. A box that has taken in no point runs from BIG down to -BIG, so its
// minimum lies above its maximum.
constexpr float BIG = 3.4028235e38f;

// An entity whose sphere is set by hand. An empty mesh also clears has_mesh, so the default
// argument gives an entity with bounds but no collision mesh.
LevelEntity sphere_entity(Vec3 centre, float radius, test::Triangles mesh = {}) {
    LevelEntity e = test::object_entity({.mesh = mesh, .has_mesh = !mesh.empty(), .box = {}, .graphics = {}});
    e.bounds_centre = centre;
    e.bounds_radius = radius;
    return e;
}

// The first placement misses the limit by one (0x5FFFFFF) and the second has no tag 0, so the two
// objects come from placements 2 and 3. Each object keeps its placement index, since list
// positions no longer match once some are left out.
TEST(ScriptObjects, NeedTag0OfAtLeast0x6000000AndTakeTheUnrotatedSphere) {
    const std::vector<Placement> placements{
        test::script_object_placement({1, 2, 3}, {{1, 0x10007}, {0, 0x5FFFFFF}}),
        test::script_object_placement({1, 2, 3}, {{1, 7}}),
        test::script_object_placement({1, 2, 3}, {{0, 0x6000000}, {1, 0x10007}, {4, 9}}),
        test::script_object_placement({1, 2, 3}, {{0, 0x6000001}}, 0),
    };
    const Level level = test::placed_level({sphere_entity({0.5f, 0, 0}, 0.25f)}, placements);
    const ScriptObjects s = build_script_objects(placements, level, 0);
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.objects[0].placement, 2u);
    EXPECT_EQ(s.objects[0].tag1, 7);
    EXPECT_EQ(s.objects[0].tag4, 9);
    EXPECT_EQ(s.objects[0].model_id, 0x6000000u);
    // Without an entity the centre is the placement's position. The next object uses entity 0,
    // whose sphere offset is added: 1 + 0.5 = 1.5 in x.
    EXPECT_EQ(s.objects[0].centre, (Vec3{1, 2, 3}));
    EXPECT_EQ(s.objects[1].centre, (Vec3{1.5f, 2, 3}));
    ASSERT_EQ(s.spheres.size(), 2u);
    EXPECT_EQ(s.spheres[1].radius, 1.0f);  // the entity's 0.25, raised to 1
}

// The first lock has no entity, so it falls back to its own position and radius 1. The second
// takes centre and radius from entity 0 and leaves nearly all tags absent, which shows the
// defaults.
TEST(Locks, TakeTheirTagsSphereAndFacing) {
    const Vec3 angles{0.3f, 1.1f, -0.4f};
    const std::vector<Placement> placements{
        test::lock_placement({4, 5, 6}, angles, {{0, 2}, {1, 0x20003}, {3, 0x10005}, {5, 0x1002A}, {6, 1}}),
        test::lock_placement({0, 0, 0}, {}, {{4, 0x33}}, 0),
    };
    const Level level = test::placed_level({sphere_entity({0, 1, 0}, 2.5f)}, placements);
    // Difficulty decides the starting state: the first lock begins unlocked and opened on 1 but
    // not on 2, while the second stays locked on both.
    for (const std::uint32_t difficulty : {1u, 2u}) {
        SCOPED_TRACE(difficulty);
        const Locks l = build_locks(placements, difficulty, level, 0);
        ASSERT_EQ(l.locks.size(), 2u);
        const Lock& a = l.locks[0];
        EXPECT_EQ(a.centre, (Vec3{4, 5, 6}));
        EXPECT_EQ(a.radius, 1.0f);
        // The pair packs tag 3 into the low half and tag 4 into the high half, 16 bits each, with
        // 0xFFFF for an absent tag. Tag 3 = 0x10005 keeps 0x0005 and gives 0xFFFF0005; the other
        // lock has only tag 4 = 0x33 and gives 0x0033FFFF.
        EXPECT_EQ(a.pair, 0xFFFF0005u);
        const Mat4 m = rotation_from_angles_b(angles, {});
        // Facing is row 2 of the rotation, built here with a zero translation because only the
        // direction matters.
        EXPECT_EQ(a.facing, (Vec3{m[2][0], m[2][1], m[2][2]}));
        EXPECT_EQ(a.channel, 0x2A);
        EXPECT_EQ(a.lock_kind, 2);
        EXPECT_EQ(a.key, 3);
        EXPECT_TRUE(a.flag6);
        EXPECT_EQ(a.unlocked, difficulty == 1);
        EXPECT_EQ(a.opened, difficulty == 1);
        EXPECT_EQ(a.marks, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
        const Lock& b = l.locks[1];
        EXPECT_EQ(b.centre, (Vec3{0, 1, 0}));
        EXPECT_EQ(b.radius, 2.5f);
        EXPECT_EQ(b.pair, 0x0033FFFFu);
        EXPECT_FALSE(b.unlocked);
    }
}

TEST(SphereMarkers, AreThePlacementSpheres) {
    const std::vector<Placement> placements{test::sphere_marker_placement({1, 1, 1}),
                                            test::sphere_marker_placement({1, 1, 1}, 0), test::of_kind(0x3B)};
    const Level level = test::placed_level({sphere_entity({0, 0, -2}, 3.0f)}, placements);
    const SphereMarkers s = build_sphere_markers(placements, level, 0);
    // The placement without an entity keeps its position with radius 1; the one with entity 0
    // moves by (0, 0, -2) to (1, 1, -1) and takes radius 3. The placement of kind 0x3B adds
    // nothing.
    EXPECT_EQ(s.markers, (std::vector<SphereMarker>{{{1, 1, 1}, 1.0f}, {{1, 1, -1}, 3.0f}}));
}

// A unit square facing +z (its front faces a segment that runs toward -z).
test::Triangles facing_square() { return test::quad({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}); }

TEST(TriangleObjects, MapTheMeshAndBoundItsPoints) {
    const Vec3 angles{0.2f, 0.7f, 0.1f}, position{3, 4, 5};
    const test::Triangles mesh = facing_square();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three cases: an entity with a mesh and large tag values, no entity at all, and a rotation
    // angle that is not a number.
    const std::vector<Placement> placements{
        test::triangle_object_placement(position, angles,
                                        {{0, 0xFFFFFFFE}, {1, 7}, {3, 10000}, {4, 0xFFFFFFF6}, {5, 0x80000000}}, 0),
        test::triangle_object_placement({1, 2, 3}, {}, {}),
        test::triangle_object_placement({1, 2, 3}, {nan, 0, 0}, {}, 0),
    };
    const Level level = test::placed_level({sphere_entity({0, 0, 0.5f}, 2.0f, mesh)}, placements);
    const TriangleObjects t = build_triangle_objects(placements, level, 0);
    ASSERT_EQ(t.objects.size(), 3u);
    const TriangleObject& a = t.objects[0];
    const Mat4 m = rotation_from_angles_b(angles, position);
    ASSERT_EQ(a.triangles.size(), mesh.size());
    // Starting from the inverted box lets the first point set both bounds without a special case.
    Vec3 lo{BIG, BIG, BIG}, hi{-BIG, -BIG, -BIG};
    for (std::size_t i = 0; i < mesh.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3 p = transform_point(m, mesh[i].corners[k]);
            using Bits = std::array<std::uint32_t, 3>;
            // Compared as bits because == treats 0 and -0 as equal. The builder therefore has to
            // give exactly the same float result as transform_point, not just a close one.
            EXPECT_EQ(std::bit_cast<Bits>(a.triangles[i][k]), std::bit_cast<Bits>(p));
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    EXPECT_EQ(a.box_min, lo);
    EXPECT_EQ(a.box_max, hi);
    // The sphere centre goes through the full matrix, so it turns with the placement instead of
    // only shifting.
    EXPECT_EQ(a.centre, transform_point(m, {0, 0, 0.5f}));
    EXPECT_EQ(a.radius, 2.0f);
    // Tags are read as signed 32-bit numbers before scaling: 0xFFFFFFFE is -2, 0xFFFFFFF6 is -10
    // and becomes about -1 after the factor 0.1, and 0x80000000 is the smallest int32.
    EXPECT_EQ(a.value0, -2.0f);
    EXPECT_EQ(a.value1, 7.0f);
    EXPECT_EQ(a.value3, 10000.0f * 0.0002f);
    EXPECT_EQ(a.value4, -10.0f * 0.1f);
    EXPECT_EQ(a.value5, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(a.height, 4.0f);

    // A placement without an entity still makes an object, which keeps the list in step with the
    // placements. It has no triangles, an inverted box and radius 0, so no segment hits it.
    const TriangleObject& b = t.objects[1];
    EXPECT_TRUE(b.triangles.empty());
    EXPECT_EQ(b.box_min, (Vec3{BIG, BIG, BIG}));
    EXPECT_EQ(b.box_max, (Vec3{-BIG, -BIG, -BIG}));
    EXPECT_EQ(b.centre, (Vec3{1, 2, 3}));
    EXPECT_EQ(b.radius, 0.0f);
    EXPECT_FALSE(segment_hits_triangle_object(b, {1, 2, 10}, {1, 2, -10}));

    // Not-a-number coordinates leave the running bounds as they were.
    const TriangleObject& c = t.objects[2];
    ASSERT_EQ(c.triangles.size(), mesh.size());
    EXPECT_TRUE(std::isnan(c.triangles[0][0].x));
    // Every comparison with a NaN is false, so no corner ever replaces a bound and the box stays
    // inverted.
    EXPECT_EQ(c.box_min, (Vec3{BIG, BIG, BIG}));
    EXPECT_EQ(c.box_max, (Vec3{-BIG, -BIG, -BIG}));
}

// The facing square as an object, with its corners already in world space. Only triangles and
// radius are set; the other fields keep their defaults.
TriangleObject square_object(float radius = 10.0f) {
    TriangleObject o;
    for (const test::KitTriangle& t : facing_square()) o.triangles.push_back(t.corners);
    o.radius = radius;
    return o;
}

TEST(SegmentHitsTriangleObject, CountsFrontFacesWithinTheSphere) {
    struct Row {
        const char* name;
        Vec3 a, b;
        std::optional<float> t;
    };
    // The result is the fraction of the way from a to b. From z = 2 to -2 the plane z = 0 is met
    // at 2/4 = 0.5, and a segment that ends on the face still counts, at 1. Crossing from behind
    // or running parallel to the face gives nothing.
    const Row rows[] = {
        {"through the front", {0.2f, 0.3f, 2}, {0.2f, 0.3f, -2}, 0.5f},
        {"from the back", {0.2f, 0.3f, -2}, {0.2f, 0.3f, 2}, std::nullopt},
        {"ends on the face", {0.2f, 0.3f, 2}, {0.2f, 0.3f, 0}, 1.0f},
        {"stops short", {0.2f, 0.3f, 2}, {0.2f, 0.3f, 0.5f}, std::nullopt},
        {"in the plane", {-2, 0.3f, 0}, {2, 0.3f, 0}, std::nullopt},
        {"parallel", {-2, 0.3f, 1}, {2, 0.3f, 1}, std::nullopt},
        {"beside it", {3, 0.3f, 2}, {3, 0.3f, -2}, std::nullopt},
    };
    const TriangleObject o = square_object();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(segment_hits_triangle_object(o, row.a, row.b), row.t);
    }
    TriangleObject off = o;
    off.state = 0x0100;  // only the low byte turns it off
    EXPECT_EQ(segment_hits_triangle_object(off, {0, 0, 2}, {0, 0, -2}), 0.5f);
    off.state = 0x0001;
    EXPECT_EQ(segment_hits_triangle_object(off, {0, 0, 2}, {0, 0, -2}), std::nullopt);
}

TEST(SegmentHitsTriangleObject, KeepsTheNearestHitAndNeedsTheSegmentInsideTheSphere) {
    TriangleObject o = square_object();
    // Adds a second square at z = 1, later in the list than the one at z = 0. From z = 3 to -1 it
    // is met at 2/4 = 0.5 and the first at 3/4 = 0.75, so the search can't stop at the first hit
    // it finds.
    for (const test::KitTriangle& t : facing_square()) {
        auto moved = t.corners;
        for (Vec3& p : moved) p.z = 1.0f;
        o.triangles.push_back(moved);
    }
    EXPECT_EQ(segment_hits_triangle_object(o, {0.2f, 0.3f, 3}, {0.2f, 0.3f, -1}), 0.5f);
    // The segment's closest point lies exactly `radius` from the centre: none.
    TriangleObject small = square_object(1.0f);
    small.centre = {0, 0, 0};
    EXPECT_EQ(segment_hits_triangle_object(small, {1, 0, 3}, {1, 0, -3}), std::nullopt);
    // At x = 0.9 the closest point is inside radius 1, so the triangles are tested and the face
    // lies halfway, at 3/6 = 0.5.
    EXPECT_EQ(segment_hits_triangle_object(small, {0.9f, 0, 3}, {0.9f, 0, -3}), 0.5f);
    // A zero-length segment tests its start point against the sphere.
    EXPECT_EQ(segment_hits_triangle_object(small, {5, 0, 0}, {5, 0, 0}), std::nullopt);
}

TEST(SegmentHitsTriangleObject, AnOverflowingTriangleIsNoHitRatherThanANaNFraction) {
    // Legs of 1e20: the determinant overflows to infinity, so 1/det is 0, and
    // e2 . r overflows too, leaving t = inf * 0; u and v stay finite times 0.
    TriangleObject o;
    // A float ends near 3.4e38, so the product of two such legs, 1e40, becomes infinity.
    o.triangles.push_back({Vec3{0, 0, 0}, Vec3{1e20f, 0, 0}, Vec3{0, 1e20f, 0}});
    o.centre = {1, 1, 0};
    o.radius = 10.0f;
    EXPECT_EQ(segment_hits_triangle_object(o, {1, 1, 3}, {1, 1, -3}), std::nullopt);
    // The same test still takes an ordinary hit after it in the list.
    for (const test::KitTriangle& t : facing_square()) o.triangles.push_back(t.corners);
    // Order matters here: a NaN kept as the nearest fraction would lose no later comparison, since
    // all of them are false, and could hide this hit.
    EXPECT_EQ(segment_hits_triangle_object(o, {0.2f, 0.3f, 2}, {0.2f, 0.3f, -2}), 0.5f);
}

TEST(SegmentHitsTriangleObject, AgreesWithExactArithmeticAwayFromEdges) {
    std::mt19937 gen(25);
    std::uniform_real_distribution<float> coord(-4.0f, 4.0f);
    // Braces evaluate their elements from left to right, so the fixed seed gives the coordinates
    // in a set order. Parentheses would leave that order open.
    auto point = [&] { return Vec3{coord(gen), coord(gen), coord(gen)}; };
    int compared = 0, hits = 0;
    for (int n = 0; n < 4000; ++n) {
        const test::KitTriangle tri{{point(), point(), point()}};
        const Vec3 a = point(), b = point();
        const auto exact = test::exact_crossing(a, b, tri);
        // GTEST_SKIP returns from the whole test, so one failure of the oracle ends all remaining
        // rounds, not just this one.
        if (!exact) GTEST_SKIP() << exact.error().reason;
        // Near an edge or an end point, float rounding may settle the answer either way, so only
        // clear cases are compared.
        if (exact->clearance < 1e-3) continue;
        TriangleObject o;
        o.triangles.push_back(tri.corners);
        // Points drawn from -4 to 4 lie within about 7 of the origin, so a radius of 100 keeps the
        // sphere check out of the comparison.
        o.radius = 100.0f;
        const bool hit = segment_hits_triangle_object(o, a, b).has_value();
        EXPECT_EQ(hit, exact->intersects && exact->front_facing) << n;
        ++compared;
        hits += hit ? 1 : 0;
    }
    // Lower limits keep the test from passing emptily, when nearly every round was skipped or no
    // segment ever hit.
    EXPECT_GT(compared, 2000);
    EXPECT_GT(hits, 50);
}

TEST(MarkerLists, ReadTheKindsFromALevelArchive) {
    const auto level = Level::parse(test::mechanism_archive());
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const auto primary = level->primary_part();
    ASSERT_TRUE(primary.has_value());
    const LevelPart& part = level->parts[*primary];
    // Difficulty 1 is what makes the archive's lock start opened below.
    const Locks locks = build_locks(part.placements, 1, *level, *primary);
    ASSERT_EQ(locks.locks.size(), 1u);
    EXPECT_EQ(locks.locks[0].pair, 0xFFFF0005u);
    EXPECT_TRUE(locks.locks[0].opened);
    const ScriptObjects scripts = build_script_objects(part.placements, *level, *primary);
    ASSERT_EQ(scripts.objects.size(), 1u);
    EXPECT_EQ(scripts.objects[0].centre, (Vec3{5, 0, 4}));
    const SphereMarkers spheres = build_sphere_markers(part.placements, *level, *primary);
    EXPECT_EQ(spheres.markers, (std::vector<SphereMarker>{{{5, 0, 5}, 1.0f}}));
    const TriangleObjects triangles = build_triangle_objects(part.placements, *level, *primary);
    ASSERT_EQ(triangles.objects.size(), 2u);
    EXPECT_FALSE(triangles.objects[0].triangles.empty());
    EXPECT_EQ(triangles.objects[0].value0, 7.0f);
    EXPECT_TRUE(triangles.objects[1].triangles.empty());  // the bare model has no collision mesh
}

}  // namespace
}  // namespace gw::objects

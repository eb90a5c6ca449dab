/*
 * Checks what a segment cast through a world reports: the fraction of the nearest blocking
 * surface, and the pass-through surfaces in front of it with their owners. The RayCasts fixture
 * uses the standard scene with its moving objects at tick 1, while the plain RayCast tests build
 * small worlds of a few quads where each fraction can be worked out by hand. Two tests then run
 * seeded rays against independent answers, a brute-force scan that must match bit for bit and
 * Embree, which must agree within a tolerance. The scan names its hits by triangle index, so the
 * owner list built here has to follow the same triangle order as the scan's input.
 */
#include "game/world/ray_cast.hpp"

#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/placed_objects.hpp"
#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/float_bits.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/oracles.hpp"
#include "support/game/world/ray_scan.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;
namespace standard = test::standard;
namespace key = test::object_key;

using test::bits;

// Comparing bit patterns tells 0 from -0 and lets equal NaNs match, which float comparison does
// not. A miss stays nullopt, so it cannot be confused with any fraction.
std::optional<std::uint32_t> bits(const std::optional<float>& f) {
    if (!f) return std::nullopt;
    return bits(*f);
}

class RayCasts : public ::testing::Test {
protected:
    // The objects are set after both members exist; a test that needs other objects calls
    // update_objects again with its own list.
    RayCasts() { world_->update_objects(test::world_objects(test::standard_objects({.tick = 1}))); }

    // Must stay declared before world_: members are initialised in declaration order, and world_
    // is built from this scene.
    test::StandardScene scene_ = test::standard_scene();
    std::unique_ptr<World> world_ = test::built_world(scene_);
};

TEST_F(RayCasts, StopAtAFloorSeenFromAbove) {
    // Results are fractions of the segment, not distances: from y = 2 to y = -2 the floor at 0
    // lies 2/4 along.
    EXPECT_EQ(world_->first_hit({1, 2, 1}, {1, -2, 1}), 0.5f);  // the floor at 0, from above
    EXPECT_EQ(world_->first_hit({1, -0.25f, 1}, {1, 0.75f, 1}), std::nullopt);  // and from below
    EXPECT_EQ(world_->first_hit({1, 1, 1}, {1, 1, 1}), std::nullopt);  // a point blocks nothing
}

TEST_F(RayCasts, ReportPassThroughSurfacesBeforeTheNearestBlock) {
    // The glass pane (object 8, bytes 0x40, flag 0x40) at z = -6 in front of the
    // room's wall at z = -16; put the glass in cell 2 to see its cell.
    std::vector<CellMapping> mapping(9, CellMapping{});
    // Only object 8 is given a cell. The other eight entries keep the default mapping, which is
    // why the net's owner has no cell further down.
    mapping[8] = {true, 2};
    world_->group_nodes_by_cell(mapping);
    // The segment is 32 long in z, so the pane is met at 6/32 = 0.1875 and the wall at 16/32 =
    // 0.5.
    const Vec3 from{-10.25f, 1.25f, 0}, to{-10.25f, 1.25f, -32};

    // The three flags are, in order: include the second mesh, let marked surfaces such as the
    // glass pass, and let surface class 16 pass.
    const RayCast through = world_->cast_ray(from, to, true, true, false);
    EXPECT_EQ(through.nearest, 0.5f);
    ASSERT_EQ(through.hits.size(), 1u);  // the pane's back side faces away
    const RayHit& pane = through.hits[0];
    EXPECT_EQ(pane.fraction, 0.1875f);
    EXPECT_EQ(pane.normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(pane.material, 0x40);
    EXPECT_EQ(pane.owner.tag, RayOwner::Tag::World);
    EXPECT_EQ(pane.owner.cell, 2u);
    EXPECT_EQ(world_->first_hit_through(from, to), 0.5f);

    // With the second flag off, the same pane blocks at its own fraction and is no longer listed
    // as a hit; first_hit gives the same answer.
    const RayCast solid = world_->cast_ray(from, to, true, false, false);
    EXPECT_EQ(solid.nearest, 0.1875f);
    EXPECT_TRUE(solid.hits.empty());
    EXPECT_EQ(world_->first_hit(from, to), 0.1875f);

    // Surface class 16: the net at z = -4 passes only with pass_class16.
    const Vec3 net_from{0.25f, 1.25f, 0}, net_to{0.25f, 1.25f, -32};
    // The net is 4 of 32 along the ray, so it blocks at 0.125 until the last flag lets it pass.
    EXPECT_EQ(world_->cast_ray(net_from, net_to, true, false, false).nearest, 0.125f);
    const RayCast net = world_->cast_ray(net_from, net_to, true, false, true);
    EXPECT_EQ(net.nearest, 0.5f);
    ASSERT_EQ(net.hits.size(), 1u);
    EXPECT_EQ(net.hits[0].material, 0x10);
    EXPECT_EQ(net.hits[0].owner.cell, std::nullopt);  // the net's object 5 is in no cell now
}

TEST_F(RayCasts, NameTheObjectsTheyPassThrough) {
    // The kind-0xE8 glass at (0, 1, 8): a pass-through dynamic object.
    const RayCast cast = world_->cast_ray({0.25f, 1.5f, 11}, {0.25f, 1.5f, 5}, true, true, false);
    // Nothing solid stands between z = 11 and z = 5, so there is no nearest block, yet the glass
    // at z = 8 is still reported, at 3/6.
    EXPECT_EQ(cast.nearest, std::nullopt);
    ASSERT_EQ(cast.hits.size(), 1u);
    EXPECT_EQ(cast.hits[0].fraction, 0.5f);
    EXPECT_EQ(cast.hits[0].owner.tag, RayOwner::Tag::Object);
    EXPECT_EQ(cast.hits[0].owner.record.key, key::kind_e8(3));
    // Row 3 of the transform holds the translation, so this is the glass's z.
    EXPECT_EQ(cast.hits[0].owner.record.transform[3][2], 8.0f);
}

TEST_F(RayCasts, NeverSeeObjectsIgnoredByRays) {
    // The breakable (bit 42) at (-12, 0.5, 12), a unit box; the floor lies under it.
    EXPECT_EQ(world_->first_hit({-12, 2, 12}, {-12, -2, 12}), 0.5f);
    // This ray ends inside the box, above the floor. An ignored object is left out of the hit list
    // as well, even with all three flags on.
    EXPECT_TRUE(world_->cast_ray({-12, 2, 12}, {-12, 0.25f, 12}, true, true, true).hits.empty());
    // Without bit 42 the same box blocks.
    std::vector<test::MovingObject> objects = test::standard_objects({.tick = 1});
    // The new key lacks the ignore bit, so the ray now stops at the box's top, y = 1, which is (2
    // - 1)/4 = 0.25 along.
    objects[2].key = key::listed(30);
    world_->update_objects(test::world_objects(objects));
    EXPECT_EQ(world_->first_hit({-12, 2, 12}, {-12, -2, 12}), 0.25f);
}

// The first ray has x = 13 throughout, exactly the face of the lift's box, so both the box test
// and the triangle test must count their borders as inside. With a strict comparison it would fall
// through to the floor at 1.125/2 = 0.5625, as the second ray does.
TEST_F(RayCasts, TestObjectsWhoseBoxTheyOnlyGraze) {
    // The lift's floor at (12, 0.125, -12) spans x 11..13: a ray down its very edge hits it.
    EXPECT_EQ(world_->first_hit({13, 1.125f, -12.5f}, {13, -0.875f, -12.5f}), 0.5f);
    // Just past the edge it misses the lift and meets the floor below.
    EXPECT_EQ(world_->first_hit({13.0005f, 1.125f, -12.5f}, {13.0005f, -0.875f, -12.5f}), 0.5625f);
}

TEST(RayCast, DropsPassThroughSurfacesAtOrBehindTheNearestBlock) {
    // Quads facing +z, toward the ray's start.
    const Triangles wall = test::quad({-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0});
    const Triangles pane = test::quad({-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}, 0x40);
    const Triangles far_pane = test::quad({-1, 0, -1}, {1, 0, -1}, {1, 2, -1}, {-1, 2, -1}, 0x40);
    // The cast skips back faces, so the quads must face the ray's start at z = 2; otherwise none
    // of them would be met at all.
    ASSERT_GT(test::front_normal(wall[0])[2], 0.0);
    // The pane comes before the wall in the list, so it can be found before any block is known.
    // Its fraction, 0.5, equals the wall's and must still be dropped; the far pane would be at
    // 3/4.
    const std::unique_ptr<World> world =
        world_of({{"pane", 1, 0, pane}, {"wall", 2, 0, wall}, {"far pane", 3, 0, far_pane}});
    const RayCast cast = world->cast_ray({0.25f, 0.5f, 2}, {0.25f, 0.5f, -2}, false, true, false);
    EXPECT_EQ(cast.nearest, 0.5f);
    EXPECT_TRUE(cast.hits.empty());  // one at the block's fraction, one behind it
    // Without pass-through the pane and the wall both block at 0.5, and the tie must not change
    // the fraction.
    const RayCast ties = world->cast_ray({0.25f, 0.5f, 2}, {0.25f, 0.5f, -2}, false, false, false);
    EXPECT_EQ(ties.nearest, 0.5f);
}

TEST(RayCast, SortsHitsByFractionKeepingTheOrderFound) {
    // Two coincident panes: the hit of the earlier object comes first.
    const Triangles first = test::quad({-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}, 0x41);
    const Triangles second = test::quad({-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}, 0x42);
    // Listed last but met first, at (2 - 1)/4 = 0.25 against 0.5 for the other two, so the order
    // found is not enough: hits need a sort by fraction that is stable for ties.
    const Triangles nearer = test::quad({-1, 0, 1}, {1, 0, 1}, {1, 2, 1}, {-1, 2, 1}, 0x43);
    const std::unique_ptr<World> world =
        world_of({{"first", 1, 0, first}, {"second", 2, 0, second}, {"nearer", 3, 0, nearer}});
    const RayCast cast = world->cast_ray({0.25f, 0.5f, 2}, {0.25f, 0.5f, -2}, false, true, false);
    ASSERT_EQ(cast.hits.size(), 3u);
    EXPECT_EQ(cast.hits[0].material, 0x43);
    EXPECT_EQ(cast.hits[1].material, 0x41);
    EXPECT_EQ(cast.hits[2].material, 0x42);
}

// The search starts a little above the given point: a floor 0.4 above the point is still found,
// one 0.6 above is not. From y = 12 the floor is 10 below, out of reach of the depth 9.
TEST(RayCast, FindsTheGroundBelowAPoint) {
    const std::unique_ptr<World> world = world_of({{"floor", 1, 0, test::floor_grid({-4, 2, -4}, 4, 4, 2)}});
    struct Row { const char* name; float y; std::optional<float> ground; };
    const Row rows[] = {
        {"0.4 above", 2.4f, 2.0f},
        {"0.4 below", 1.6f, 2.0f},
        {"0.6 below", 1.4f, std::nullopt},
        {"too high for the depth", 12, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<float> ground = world->ground_below({1, row.y, 1}, 9);
        ASSERT_EQ(ground.has_value(), row.ground.has_value());
        if (ground) {
            EXPECT_NEAR(*ground, *row.ground, 1e-6);
        }
    }
}

// Segments: most short enough for the grid, some long enough for block scans,
// from inside and around the standard room; one in four passes close to one
// of the see-through surfaces (the glass, the screen, the net, the moving glass).
std::vector<std::pair<Vec3, Vec3>> seeded_rays(std::uint64_t seed, std::size_t count) {
    constexpr Vec3 TARGETS[] = {{-10, 1, -6}, {-4, 1, -6}, {0, 1, -4}, {0, 2, 8}};
    test::SplitMix64 rng(seed);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (std::size_t i = 0; i < count; ++i) {
        if (rng.one_in(4)) {
            const Vec3 target = TARGETS[rng.below(std::size(TARGETS))];
            const Vec3 offset{rng.grid(-4, 4, 1.0f / 64), rng.grid(-1, 1, 1.0f / 64), rng.grid(-4, 4, 1.0f / 64)};
            // The segment runs from target + offset to target - offset/2, so it crosses the target
            // two thirds of the way. For the target (0, 1, -4) and offset (3, 0, 3) it goes from
            // (3, 1, -1) to (-1.5, 1, -5.5).
            out.emplace_back(add(target, offset), sub(target, scale(offset, 0.5f)));
            continue;
        }
        const float reach = rng.one_in(5) ? 40.0f : 6.0f;
        const Vec3 from{rng.grid(-18, 18, 1.0f / 64), rng.grid(-1, 9, 1.0f / 64), rng.grid(-18, 18, 1.0f / 64)};
        const Vec3 d{rng.grid(-reach, reach, 1.0f / 64), rng.grid(-reach, reach, 1.0f / 64),
                     rng.grid(-reach, reach, 1.0f / 64)};
        out.emplace_back(from, add(from, d));
    }
    return out;
}

// The owner of each triangle in cast order.
std::vector<RayOwner> owners_in_cast_order(const World& world, bool with_second_mesh) {
    std::vector<RayOwner> out;
    // Each static node covers the triangles from first up to but not including end, and they all
    // share the node's cell.
    const CollisionMesh& s = world.static_mesh;
    for (std::uint32_t n = 0; n < s.nodes.size(); ++n)
        out.insert(out.end(), s.nodes[n].end - s.nodes[n].first, RayOwner::in_world(world.cell_of_node(n)));
    if (with_second_mesh) out.insert(out.end(), world.second_mesh.triangles.size(), RayOwner::in_world());
    world.read_dynamic([&](const WorldDynamic& d) {
        for (std::size_t o = 0; o < d.mesh.nodes.size(); ++o) {
            // Ignored objects have to be skipped here just as in the scan's triangle list; one
            // entry too many would shift the owner of every later triangle.
            if ((d.motions[o].key & KEY_RAYS_IGNORE) != 0) continue;
            out.insert(out.end(), d.mesh.nodes[o].end - d.mesh.nodes[o].first,
                       RayOwner::of_object({d.motions[o].key, d.motions[o].transform}));
        }
    });
    return out;
}

TEST_F(RayCasts, EqualTheBruteForceScan) {
    std::size_t blocked = 0, passed = 0;
    for (int options = 0; options < 8; ++options) {
        // The eight rounds run through each combination of the three flags, each with its own seed
        // and so its own 1250 rays.
        const bool second = (options & 1) != 0, marked = (options & 2) != 0, class16 = (options & 4) != 0;
        const std::vector<test::ScanTriangle> triangles = test::cast_order(*world_, second);
        const std::vector<RayOwner> owners = owners_in_cast_order(*world_, second);
        // owners is indexed by the scan's triangle numbers below, so lists of different length
        // would compare wrong entries or read past the end.
        ASSERT_EQ(owners.size(), triangles.size());
        for (const auto& [from, to] : seeded_rays(100 + static_cast<std::uint64_t>(options), 1250)) {
            const RayCast cast = world_->cast_ray(from, to, second, marked, class16);
            const test::ScanResult scan = test::scan_ray(triangles, from, to, {marked, class16});
            ASSERT_EQ(bits(cast.nearest), bits(scan.nearest));
            ASSERT_EQ(cast.hits.size(), scan.hits.size());
            for (std::size_t i = 0; i < cast.hits.size(); ++i) {
                const RayHit& got = cast.hits[i];
                const test::ScanHit& want = scan.hits[i];
                ASSERT_EQ(bits(got.fraction), bits(want.fraction));
                ASSERT_EQ(got.normal, want.normal);
                ASSERT_EQ(got.material, want.material);
                const RayOwner& owner = owners[want.triangle];
                ASSERT_EQ(got.owner.tag, owner.tag);
                ASSERT_EQ(got.owner.cell, owner.cell);
                ASSERT_EQ(got.owner.record.key, owner.record.key);
            }
            blocked += cast.nearest ? 1 : 0;
            passed += cast.hits.size();
        }
    }
    // These minimums keep the test from passing on rays that hit nothing, which would agree
    // trivially.
    EXPECT_GT(blocked, 4000u);
    EXPECT_GT(passed, 500u);
}

TEST_F(RayCasts, AgreeWithEmbreeOnTheNearestHit) {
    std::vector<KitTriangle> triangles;
    for (const test::ScanTriangle& t : test::cast_order(*world_, true)) triangles.push_back({t.corners, t.material});
    const auto traced = test::TracedScene::build(triangles);
    // Without a usable Embree scene there is nothing to compare with, so the test is skipped
    // rather than failed.
    if (!traced) GTEST_SKIP() << traced.error().reason;
    std::size_t compared = 0, disagreed = 0;
    for (const auto& [from, to] : seeded_rays(7, 10000)) {
        const std::optional<float> ours = world_->first_hit(from, to);
        const std::optional<test::TracedHit> theirs = traced->nearest(from, to);
        if (ours.has_value() != theirs.has_value()) {
            // Only a ray that grazes an outer edge may be decided either way.
            ++disagreed;
            continue;
        }
        if (!ours) continue;
        ++compared;
        // Embree computes its fraction with different arithmetic, so this comparison needs a
        // tolerance where the brute-force scan does not.
        ASSERT_NEAR(*ours, theirs->fraction, 1e-5) << from.x << " " << from.y << " " << from.z;
    }
    EXPECT_GT(compared, 4000u);
    // Up to 10 of the 10000 rays may differ on hit or miss, so single edge cases pass while a
    // systematic gap still fails.
    EXPECT_LE(disagreed, 10u);
}

}  // namespace
}  // namespace gw::world

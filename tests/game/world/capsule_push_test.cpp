#include "game/world/capsule_push.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/capsule_kit.hpp"
#include "game/world/placed_objects.hpp"
#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/oracles.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::LooseObject;
using test::Triangles;
namespace key = test::object_key;

std::unique_ptr<World> loose_world_of(const Triangles& triangles) {
    return test::loose_world(std::vector<LooseObject>{{object(1, triangles)}});
}

// One floor of two triangles, 8 x 8 m at y = 0, facing up; the capsules below
// stand far from its diagonal.
Triangles eight_metre_floor_at(float y, std::uint8_t material = 0) {
    return test::floor_grid({-4, y, -4}, 1, 1, 8, material);
}

struct Pushed {
    Vec3 push;
    bool supported = false, floor_touch = false;
};
Pushed push_one(const World& world, Vec3 top, Vec3 bottom, float radius) {
    CapsuleState capsule = capsule_at(top, bottom, radius);
    for (std::size_t i = 0; i < world.static_mesh.triangles.size(); ++i)
        capsule_push_triangle(world.static_mesh.triangles[i], capsule_material(world.static_mesh, i), capsule, false,
                              FAR_AWAY);
    return {capsule.push, capsule.supported, capsule.floor_touch};
}

TEST(CapsulePush, LiftsACapsuleOutOfTheFloorOnlyWhenItSinksIn) {
    const std::unique_ptr<World> world = loose_world_of(eight_metre_floor_at(0));
    // Resting exactly one radius above: no push and no flag.
    Pushed p = push_one(*world, {1, 1.5f, -2}, {1, 0.5f, -2}, 0.5f);
    EXPECT_EQ(p.push, (Vec3{0, 0, 0}));
    EXPECT_FALSE(p.floor_touch);
    EXPECT_FALSE(p.supported);
    // Sunk by 0.01: pushed back up by 0.01, standing on the floor.
    p = push_one(*world, {1, 1.49f, -2}, {1, 0.49f, -2}, 0.5f);
    EXPECT_EQ(p.push.x, 0.0f);
    EXPECT_NEAR(p.push.y, 0.01f, 1e-6f);
    EXPECT_EQ(p.push.z, 0.0f);
    EXPECT_TRUE(p.floor_touch);
    EXPECT_TRUE(p.supported);
    // The grid walk gives the same.
    const CapsulePush grid = world->capsule_push_out_grid({1, 1.49f, -2}, {1, 0.49f, -2}, 0.5f, false, FAR_AWAY);
    EXPECT_EQ(grid.push, p.push);
    EXPECT_TRUE(grid.supported);
}

TEST(CapsulePush, LeavesAlonePlanesThatTheRulesExclude) {
    struct Row {
        const char* name;
        Triangles triangles;
        Vec3 top, bottom;
        Vec3 push;
    };
    const Vec3 none{0, 0, 0};
    // A wall facing -z at z = 0, every byte 0x40: its object is one-sided.
    const Triangles glass = test::pane({-4, 0, 0}, 8, 4, 0x40, false);
    const Triangles solid = test::pane({-4, 0, 0}, 8, 4, 0x01, false);
    const Row rows[] = {
        // A floor above the top centre faces away from it; a ceiling there pushes down.
        {"floor above", eight_metre_floor_at(2), {1, 1.75f, -2}, {1, 0.75f, -2}, none},
        {"ceiling above", test::flipped(eight_metre_floor_at(2)), {1, 1.75f, -2}, {1, 0.75f, -2}, {0, -0.25f, 0}},
        // Surface class 14 never pushes, whatever the other bits.
        {"class 14", eight_metre_floor_at(0, 0x0E), {1, 1.25f, -2}, {1, 0.25f, -2}, none},
        {"class 14 with 0x40", eight_metre_floor_at(0, 0x4E), {1, 1.25f, -2}, {1, 0.25f, -2}, none},
        // A one-sided wall pushes from its front only; a plain one from either side.
        {"one-sided, front", glass, {1, 1.5f, -0.25f}, {1, 0.5f, -0.25f}, {0, 0, -0.25f}},
        {"one-sided, behind", glass, {1, 1.5f, 0.25f}, {1, 0.5f, 0.25f}, none},
        {"plain, behind", solid, {1, 1.5f, 0.25f}, {1, 0.5f, 0.25f}, {0, 0, 0.25f}},
        // Centred on the plane (d = 0): along the normal toward the top centre's side.
        {"centred, top in front", solid, {1, 1.5f, -0.5f}, {1, 0.5f, 0.5f}, {0, 0, -0.5f}},
        {"centred, top behind", solid, {1, 1.5f, 0.5f}, {1, 0.5f, -0.5f}, {0, 0, 0.5f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<World> world = loose_world_of(row.triangles);
        // Closest points inside a wall's face come from its barycentric
        // coordinates, a few units in the last place off the plane's own axes.
        const Vec3 push = world->capsule_push_out_grid(row.top, row.bottom, 0.5f, false, FAR_AWAY).push;
        EXPECT_NEAR(push.x, row.push.x, 1e-6f);
        EXPECT_NEAR(push.y, row.push.y, 1e-6f);
        EXPECT_EQ(push.z, row.push.z);
    }
}

TEST(CapsulePush, PushesAContactNearTheReferencePointAlongTheLineFromIt) {
    const std::unique_ptr<World> world = loose_world_of(eight_metre_floor_at(0));
    // Sunk by 0.25; the reference point below the floor and 0.25 aside.
    const Vec3 top{1, 1.25f, -2}, bottom{1, 0.25f, -2};
    const CapsulePush p = world->capsule_push_out_grid(top, bottom, 0.5f, false, {1.25f, -0.25f, -2});
    const float e = std::sqrt(0.125f);
    EXPECT_NEAR(p.push.x, -(0.5f - e) * (0.25f / e), 1e-6f);
    EXPECT_NEAR(p.push.y, (0.5f - e) * (0.25f / e), 1e-6f);
    EXPECT_EQ(p.push.z, 0.0f);
    // A reference point on the front side of the plane, or beyond the radius, changes nothing.
    EXPECT_EQ(world->capsule_push_out_grid(top, bottom, 0.5f, false, {1.25f, 0.25f, -2}).push, (Vec3{0, 0.25f, 0}));
    EXPECT_EQ(world->capsule_push_out_grid(top, bottom, 0.5f, false, {1.5f, -0.5f, -2}).push, (Vec3{0, 0.25f, 0}));
}

TEST(CapsulePush, WithWallSkipIgnoresWallsTouchingOnlyAboveTheTopCentre) {
    // A wall facing -z whose lower edge is just above the top centre.
    const Triangles wall = test::quad({-4, 1.625f, 0}, {-4, 4, 0}, {4, 4, 0}, {4, 1.625f, 0});
    const std::unique_ptr<World> world = loose_world_of(wall);
    const Vec3 top{1, 1.5f, -0.25f}, bottom{1, 0.5f, -0.25f};
    EXPECT_EQ(world->capsule_push_out_grid(top, bottom, 0.5f, true, FAR_AWAY).push, (Vec3{0, 0, 0}));
    EXPECT_NE(world->capsule_push_out_grid(top, bottom, 0.5f, false, FAR_AWAY).push, (Vec3{0, 0, 0}));
}

// Two cells side by side: a floor in cell 0, a wall in cell 1 beside the
// doorway, a lift (keyed-path object) and a door moving over cell 0.
class CellPushes : public ::testing::Test {
protected:
    static Triangles block() { return test::box({-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}, test::Facing::Outside); }
    static constexpr std::uint32_t LIFT = 12, DOOR = 13, BREAKABLE = 14, BREAKABLE_20 = 15;
    CellPushes() {
        place(1.0f);
        place(1.0625f);  // moved between updates
    }
    void place(float lift_y) {
        world_->update_objects(std::vector<WorldObject>{
            {key::path_object(0), LIFT, test::scale_translate(1, {2, lift_y, -2})},
            {key::door(0), DOOR, test::scale_translate(1, {5, 0, -2})},
            {key::breakable(3), BREAKABLE, test::scale_translate(1, {2, 0, 4})},
            {key::breakable(4), BREAKABLE_20, test::scale_translate(1, {5, 0, 4})},
            {key::rigid_body(2), BREAKABLE, test::scale_translate(1, {2, 0, 6})},
        });
    }
    std::unique_ptr<World> world_ = test::loose_world(
        std::vector<LooseObject>{
            {object(1, test::floor_grid({0, 0, -8}, 1, 1, 8)), 0},
            {object(2, test::quad({8.5f, 0, -8}, {8.5f, 0, 8}, {8.5f, 8, 8}, {8.5f, 8, -8})), 1},  // facing -x
            {object(LIFT, test::floor_grid({-1, 0, -1}, 2, 2, 1), 0x20)},
            // Blocks 1 m wide standing on the floor.
            LooseObject::model_only(object(DOOR, block())),
            LooseObject::model_only(object(BREAKABLE, block())),
            {object(BREAKABLE_20, block(), 0x20)},
        },
        test::row_of_cells(2));
};

TEST_F(CellPushes, RecordStaticOwnersAndKeyedPathObjectsThatPushed) {
    (void)world_->take_touched();
    // Sunk 1/16 into the lift, which rose between the updates.
    CapsulePush p = world_->capsule_push_out(0, {2.75f, 2.5f, -2.75f}, {2.75f, 1.5f, -2.75f}, 0.5f, false, FAR_AWAY);
    EXPECT_EQ(p.push, (Vec3{0, 0.0625f, 0}));
    EXPECT_TRUE(p.supported);
    EXPECT_EQ(world_->take_touched(), std::vector<std::uint64_t>{key::path_object(0)});
    // Against the door, which is not a keyed-path object: pushed, not recorded.
    p = world_->capsule_push_out(0, {4.125f, 1.5f, -2}, {4.125f, 0.75f, -2}, 0.5f, false, FAR_AWAY);
    EXPECT_EQ(p.push, (Vec3{-0.125f, 0, 0}));
    EXPECT_EQ(world_->take_touched(), std::vector<std::uint64_t>{});
    // Sunk into the floor: its static object number.
    p = world_->capsule_push_out(0, {1, 1.25f, -6}, {1, 0.25f, -6}, 0.5f, false, FAR_AWAY);
    EXPECT_EQ(p.push, (Vec3{0, 0.25f, 0}));
    EXPECT_EQ(world_->take_touched(), std::vector<std::uint64_t>{0});

    // The grid form pushes alike and records nothing.
    EXPECT_EQ(world_->capsule_push_out(std::nullopt, {1, 1.25f, -6}, {1, 0.25f, -6}, 0.5f, false, FAR_AWAY).push,
              p.push);
    EXPECT_EQ(world_->take_touched(), std::vector<std::uint64_t>{});
}

TEST_F(CellPushes, ReachTheWallOfTheNextCellOnlyNearTheDoorway) {
    // 0.25 into the wall at x = 8.5, in the doorway's reach and far from it.
    const Vec3 near_top{8.25f, 1.5f, 0}, near_bottom{8.25f, 0.5f, 0};
    const Vec3 far_top{8.25f, 1.5f, -7.5f}, far_bottom{8.25f, 0.5f, -7.5f};
    EXPECT_EQ(world_->capsule_push_cell(0, near_top, near_bottom, 0.5f, FAR_AWAY), (Vec3{-0.25f, 0, 0}));
    EXPECT_EQ(world_->capsule_push_cell(0, far_top, far_bottom, 0.5f, FAR_AWAY), (Vec3{0, 0, 0}));
    EXPECT_EQ(world_->capsule_push_cell(1, far_top, far_bottom, 0.5f, FAR_AWAY), (Vec3{-0.25f, 0, 0}));
}

TEST_F(CellPushes, TouchAFloorOnlyFromAboveTheGivenHeight) {
    for (const std::optional<std::uint64_t> cell : {std::optional<std::uint64_t>(0), std::optional<std::uint64_t>()}) {
        SCOPED_TRACE(cell.has_value());
        const Vec3 top{1, 1.25f, -6}, bottom{1, 0.25f, -6};
        EXPECT_TRUE(world_->capsule_floor_contact(cell, top, bottom, 0.5f, 0.125f, FAR_AWAY));
        EXPECT_FALSE(world_->capsule_floor_contact(cell, top, bottom, 0.5f, 0.25f, FAR_AWAY));
        EXPECT_FALSE(world_->capsule_floor_contact(cell, {1, 2.25f, -6}, {1, 1.25f, -6}, 0.5f, 0, FAR_AWAY));
        // The lift is a floor too.
        EXPECT_TRUE(world_->capsule_floor_contact(cell, {2.75f, 2, -2.75f}, {2.75f, 1.25f, -2.75f}, 0.5f, 0, FAR_AWAY));
    }
}

TEST_F(CellPushes, PushFeetOnlyOutOfObjectsThatRaysIgnore) {
    // Kept as the game has it: only bit-42 objects push here, and not those
    // whose model flags hold 0x20.
    struct Row {
        const char* name;
        float x, z;
        std::optional<std::uint64_t> touched;
    };
    const Row rows[] = {
        {"breakable", 2, 4, key::breakable(3) & ~key::BREAKABLE},
        {"breakable with flag 0x20", 5, 4, std::nullopt},
        {"rigid body", 2, 6, std::nullopt},
        {"door", 5, -2, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 1/8 into the block's -x face.
        const World::ObjectsPush p =
            world_->capsule_push_objects({row.x - 0.875f, 1.5f, row.z}, {row.x - 0.875f, 0.75f, row.z}, 0.5f);
        EXPECT_EQ(p.touched, row.touched);
        EXPECT_EQ(p.push, (row.touched ? Vec3{-0.125f, 0, 0} : Vec3{0, 0, 0}));
    }
}

// Lowest clearance between a capsule's axis and the triangles, exact where CGAL is there.
test::Oracle<double> clearance(const World& world, const Vec3& a, const Vec3& b) {
    double least = 1e30;
    for (const Triangle& t : world.static_mesh.triangles) {
        const test::Oracle<test::ExactCrossing> c = test::exact_crossing(a, b, test::KitTriangle{{t.a, t.b, t.c}});
        if (!c) return std::unexpected(c.error());
        least = std::min(least, c->intersects ? 0.0 : c->clearance);
    }
    return least;
}

// A closed room 8 x 4 x 8 seen from inside, with a crate on its floor.
Triangles furnished_room() {
    Triangles room = test::box({-4, 0, -4}, {4, 4, 4}, test::Facing::Inside);
    test::append(room, test::box({1, 0, 1}, {2.5f, 1, 2.5f}, test::Facing::Outside));
    return room;
}

Vec3 plus(Vec3 p, Vec3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }

TEST(CapsulePushProperties, ThreePushesLeaveNoPenetrationInAClosedRoom) {
    const std::unique_ptr<World> world = loose_world_of(test::box({-4, 0, -4}, {4, 4, 4}, test::Facing::Inside));
    test::SplitMix64 rng(18);
    constexpr float R = 0.55f;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        Vec3 bottom{rng.grid(-3.9f, 3.9f, 1.0f / 1024), rng.grid(0.1f, 2.5f, 1.0f / 1024),
                    rng.grid(-3.9f, 3.9f, 1.0f / 1024)};
        Vec3 top{bottom.x, bottom.y + 1, bottom.z};
        for (int k = 0; k < 3; ++k) {
            const Vec3 push = world->capsule_push_out_grid(top, bottom, R, false, FAR_AWAY).push;
            top = plus(top, push);
            bottom = plus(bottom, push);
        }
        const test::Oracle<double> left = clearance(*world, top, bottom);
        if (!left) GTEST_SKIP() << left.error().reason;
        EXPECT_GE(*left, R - 1e-4);
    }
}

TEST(CapsulePushProperties, MirrorAndShiftWithTheLevel) {
    const Triangles room = furnished_room();
    Triangles mirrored;
    for (const test::KitTriangle& t : room) {
        const auto m = [](Vec3 p) { return Vec3{-p.x, p.y, p.z}; };
        // Mirroring turns the winding; swapping two corners turns it back.
        mirrored.push_back({{m(t.corners[0]), m(t.corners[2]), m(t.corners[1])}, t.material});
    }
    const Vec3 shift{64, 32, -128};
    const std::unique_ptr<World> world = loose_world_of(room);
    const std::unique_ptr<World> mirror = loose_world_of(mirrored);
    const std::unique_ptr<World> shifted = loose_world_of(test::transformed(room, test::scale_translate(1, shift)));
    test::SplitMix64 rng(7);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const Vec3 bottom{rng.grid(-4, 4, 1.0f / 64), rng.grid(0, 2.5f, 1.0f / 64), rng.grid(-4, 4, 1.0f / 64)};
        const Vec3 top{bottom.x, bottom.y + 1, bottom.z};
        const Vec3 ref{bottom.x + 0.125f, -0.25f, bottom.z};
        const CapsulePush p = world->capsule_push_out_grid(top, bottom, 0.55f, false, ref);
        const CapsulePush m = mirror->capsule_push_out_grid({-top.x, top.y, top.z}, {-bottom.x, bottom.y, bottom.z},
                                                            0.55f, false, {-ref.x, ref.y, ref.z});
        EXPECT_NEAR(m.push.x, -p.push.x, 1e-5f);
        EXPECT_NEAR(m.push.y, p.push.y, 1e-5f);
        EXPECT_NEAR(m.push.z, p.push.z, 1e-5f);
        EXPECT_EQ(m.supported, p.supported);
        const CapsulePush s =
            shifted->capsule_push_out_grid(plus(top, shift), plus(bottom, shift), 0.55f, false, plus(ref, shift));
        EXPECT_NEAR(s.push.x, p.push.x, 1e-4f);
        EXPECT_NEAR(s.push.y, p.push.y, 1e-4f);
        EXPECT_NEAR(s.push.z, p.push.z, 1e-4f);
    }
}

TEST(CapsulePushLog, WritesTheLineWithThreeAndFourDecimals) {
    EXPECT_EQ(capsule_push_log_line({1, 2, 3}, {0.5f, -0.25f, 0}, {1.0f / 3, 2, -0.0f}, 0.123456f, {0, 0.01f, -1},
                                    {0, 1, 0}, true, {1, 1.5f, -2}, {1, 0.5f, -2}),
              "[cap] PUSH cent=(1.000,2.000,3.000) q=(0.500,-0.250,0.000) p=(0.333,2.000,-0.000) d=0.1235 "
              "push=(0.0000,0.0100,-1.0000) n=(0.000,1.000,0.000) edge=true a=(1.000,1.500,-2.000) "
              "b=(1.000,0.500,-2.000)");
}

}  // namespace
}  // namespace gw::world

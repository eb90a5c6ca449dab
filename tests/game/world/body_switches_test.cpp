// The push step's switches GW_WALK_GHOST and GW_WALK_CLIP. They are read once
// per process, so CTest runs this suite once more per switch, with the variable
// set (GW_TEST_SWITCHES_ON then names it) and with a value that is not UTF-8
// (which counts as unset); every other run expects both off.
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "game/world/body.hpp"
#include "game/world/body_kit.hpp"
#include "game/world/switch_runs.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::world {
namespace {

// A body walking 80 ticks at full speed into a wall 2.5 ahead (z = 3 to 3.25).
Body walked_into_wall() {
    test::Triangles shapes = test::flat_floor();
    test::append(shapes, test::box({-4, 0, 3}, {4, 3, 3.25f}, test::Facing::Outside));
    const auto w = test::world_of(shapes);
    WalkContext c;
    Body b = Body::spawn(*w, {0.5f, 0, 0.5f}, 0);
    for (int t = 0; t < 80; ++t) b.walk(*w, c, test::forward_input());
    return b;
}

TEST(BodySwitches, GhostWalksThroughWallsOnTheGround) {
    const Body b = walked_into_wall();
    EXPECT_TRUE(b.grounded);
    if (expected_on("GW_WALK_GHOST")) {
        EXPECT_GT(b.position.z, 4.0f);
    } else {
        EXPECT_LT(b.position.z, 3.0f);
    }
}

TEST(BodySwitches, ClipRetractsWithoutMovingTheAnchor) {
    const Body b = walked_into_wall();
    if (expected_on("GW_WALK_GHOST")) GTEST_SKIP() << "the ghost walk pushes nothing";
    if (expected_on("GW_WALK_CLIP")) {
        EXPECT_EQ(b.anchor, (Vec3{}));
        // Pulled back along its move instead, which stops it short of the face
        // but not a radius away from it.
        EXPECT_LT(b.position.z, 3.0f);
    } else {
        EXPECT_LT(b.anchor.z, -1.0f);  // every tick's push out of the wall, summed
        EXPECT_LT(b.position.z, 3.0f - 0.5f);
    }
}

}  // namespace
}  // namespace gw::world

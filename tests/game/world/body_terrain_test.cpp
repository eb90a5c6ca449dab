// The body against level shapes: stairs, ramps, and thin walls it must never
// pass through.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "game/world/body.hpp"
#include "game/world/body_kit.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::world {
namespace {

TEST(BodyTerrain, ClimbsStairsOfEveryRiseTheCapsuleCanRideOver) {
    // Six steps 1 deep from z = 3; higher steps hold the body back longer.
    float previous_ticks = 0;
    for (const float rise : {0.2f, 0.3f, 0.5f}) {
        SCOPED_TRACE(rise);
        const float stored = test::stored_length(rise);
        test::Triangles shapes = test::flat_floor();
        test::append(shapes, test::stairs({-4, 0, 3}, 6, 8, 1, stored));
        const auto w = test::world_of(shapes);
        WalkContext c;
        Body b = Body::spawn(*w, {0.5f, 0, 0.5f}, 0);
        int ticks = 0;
        while (b.position.z < 8.5f && ticks < 600) {
            b.walk(*w, c, test::forward_input());
            ++ticks;
        }
        ASSERT_LT(ticks, 600);
        for (int t = 0; t < 10; ++t) b.walk(*w, c, test::no_input());
        EXPECT_TRUE(b.grounded);
        // On the top step, 1.1 above it give or take the push-out's rest.
        EXPECT_NEAR(b.position.y, 6 * stored + 1.1f, 0.1f);
        EXPECT_GE(static_cast<float>(ticks), previous_ticks);
        previous_ticks = static_cast<float>(ticks);
    }
}

TEST(BodyTerrain, HoldsOnRampsUpTo45DegreesAndSlidesOff50) {
    struct Row {
        float degrees;
        bool holds;
    };
    for (const Row row : {Row{40, true}, Row{45, true}, Row{50, false}}) {
        SCOPED_TRACE(row.degrees);
        const auto w = test::world_of(test::ramp_at(row.degrees));
        WalkContext c;
        const float rise = 8 * std::tan(row.degrees * 3.14159265f / 180);
        Body b = Body::spawn(*w, {0.5f, rise * 0.5f, 6.0f}, 0);
        for (int t = 0; t < 60; ++t) b.walk(*w, c, test::no_input());  // settles out of the slope
        const Vec3 settled = b.position;
        for (int t = 0; t < 120; ++t) b.walk(*w, c, test::no_input());
        if (row.holds) {
            EXPECT_EQ(b.position, settled);
            EXPECT_TRUE(b.grounded);
            for (int t = 0; t < 60; ++t) b.walk(*w, c, test::forward_input());
            EXPECT_GT(b.position.y, settled.y + 2.0f);  // walks up it
        } else {
            EXPECT_LT(b.position.y, settled.y - 5.0f);
        }
    }
}

TEST(BodyTerrain, NeverPassesAThinWallAtFullSpeed) {
    // A room 6 wide of walls 0.2 thick (the stored 0.203125).
    const float th = test::stored_length(0.2f);
    test::Triangles shapes = test::flat_floor();
    test::append(shapes, test::box({-3, 0, -3}, {3, 3, -3 + th}, test::Facing::Outside));
    test::append(shapes, test::box({-3, 0, 3 - th}, {3, 3, 3}, test::Facing::Outside));
    test::append(shapes, test::box({-3, 0, -3}, {-3 + th, 3, 3}, test::Facing::Outside));
    test::append(shapes, test::box({3 - th, 0, -3}, {3, 3, 3}, test::Facing::Outside));
    const auto w = test::world_of(shapes);
    WalkContext c;
    test::SplitMix64 rng(19);
    float worst = 10;
    for (int i = 0; i < 1000; ++i) {
        const float heading = static_cast<float>(rng.next() >> 40) * 0x1p-24f * 6.2831853f;
        Body b = Body::spawn(*w, {0, 0, 0}, heading);
        // 2.8 to the nearest wall face at most: reached within 35 ticks, then pressed against it.
        for (int t = 0; t < 60; ++t) {
            b.walk(*w, c, test::forward_input());
            worst = std::min({worst, 3 - th - std::fabs(b.position.x), 3 - th - std::fabs(b.position.z)});
        }
    }
    // The capsule (radius 0.55) stays out of the walls but for a sliver of push-out rest.
    EXPECT_GT(worst, 0.5f);
}

}  // namespace
}  // namespace gw::world

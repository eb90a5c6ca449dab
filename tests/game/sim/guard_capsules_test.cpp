// Downed guards near the player as capsules of its walk.
#include "game/sim/guard_capsules.hpp"

#include <gtest/gtest.h>

#include "game/ai/body/posed_skeleton.hpp"
#include "support/game/ai/body/pose_kit.hpp"

namespace gw::sim {
namespace {

TEST(GuardCapsules, DownedGuardsWithinTwoBecomeCapsulesInGuardOrder) {
    const test::PoseKit k;
    const Vec3 player{0, 0, 0};
    const auto at = [&k](Vec3 p, std::uint8_t bones, bool down) {
        objects::Drone g = k.guard(test::PoseKit::skin_id(bones), test::PoseKit::script_id(bones, 0.9f), 0.0f, p);
        g.in_play = 1;
        g.awake = 1;
        g.dead = down ? 1 : 0;
        return g;
    };
    // 3.99 and 4.0 away squared, on one axis and over all three in order.
    const float near = std::sqrt(3.99f), edge = 2.0f;
    std::vector<objects::Drone> guards{
        at({0, 0, near}, 56, true),        // taken
        at({0, 0, edge}, 56, true),        // exactly 2.0: not taken
        at({0.5f, 0, 0.5f}, 56, false),    // standing
        at({1, 0, 1}, 55, true),           // too few bones for a capsule
        at({-1, 0.5f, -1}, 56, true),      // taken
    };
    int posed = 0;
    const auto assets = [&k, &posed] {
        ++posed;
        return k.assets;
    };
    const std::vector<world::ObstacleCapsule> got = guard_capsules_near(guards, assets, player);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(posed, 1);
    for (const auto& [capsule, guard] : {std::pair{got[0], &guards[0]}, std::pair{got[1], &guards[4]}}) {
        const std::optional<ai::Capsule> c = ai::corpse_capsule(*guard, k.assets);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(capsule.a, c->first);
        EXPECT_EQ(capsule.b, c->second);
        EXPECT_EQ(capsule.radius, c->radius);
    }
    // Out of play, or nobody near: nothing is posed.
    guards[0].awake = 0;
    guards[3].in_play = 0;
    guards[4].in_play = 0;
    posed = 0;
    EXPECT_TRUE(guard_capsules_near(guards, assets, player).empty());
    EXPECT_EQ(posed, 0);
}

}  // namespace
}  // namespace gw::sim

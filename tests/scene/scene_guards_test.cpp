// The guards of a built level as the scene's tick runs them: a guard walks
// its patrol over the level's navigation graph, and every guard has a posed
// body that the body queries and the bullets' hit test see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "game/ai/body/posed_skeleton.hpp"
#include "game/sim/sim_tick_refs.hpp"
#include "scene/scene.hpp"
#include "support/scene/regression_kit.hpp"

namespace gw::scene::guards_on_level {
namespace {

using test::regression::PATROL_GUARD;
using test::regression::PATROL_NODES;

// The level built and run by the scene's tick alone, with no input.
struct PatrolLevel {
    test::RegressionLevel level = test::patrol_mission_level();
    Scene scene = test::build_regression(level);

    void step() {
        sim::TickInput input;
        scene.step(input, 0, 0, 0);
    }
    const objects::Drone& guard(std::size_t k) const { return scene.sim->drones.guards.at(k); }
};

// Horizontal distance from `p` to the patrol loop's sides.
float distance_to_loop(Vec3 p) {
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < PATROL_NODES.size(); ++k) {
        const auto& a = PATROL_NODES[k];
        const auto& b = PATROL_NODES[(k + 1) % PATROL_NODES.size()];
        const float dx = b[0] - a[0], dz = b[2] - a[2];
        const float t = std::clamp(((p.x - a[0]) * dx + (p.z - a[2]) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
        best = std::min(best, std::hypot(p.x - (a[0] + t * dx), p.z - (a[2] + t * dz)));
    }
    return best;
}

TEST(SceneGuards, APatrollingGuardWalksItsLoopOnTheLevelsGraph) {
    PatrolLevel run;
    ASSERT_TRUE(run.scene.sim.has_value());
    // The loop's centre: the guard goes once around it in some 155 ticks.
    const float cx = 3.0f, cz = 4.0f;
    float swept = 0.0f;
    Vec3 at = run.guard(PATROL_GUARD).pos;
    float last = std::atan2(at.z - cz, at.x - cx);
    float farthest = 0.0f;
    for (int t = 0; t < 170; ++t) {
        run.step();
        at = run.guard(PATROL_GUARD).pos;
        farthest = std::max(farthest, distance_to_loop(at));
        const float a = std::atan2(at.z - cz, at.x - cx);
        float d = a - last;
        if (d > std::numbers::pi_v<float>) d -= 2 * std::numbers::pi_v<float>;
        if (d < -std::numbers::pi_v<float>) d += 2 * std::numbers::pi_v<float>;
        swept += d;
        last = a;
    }
    // A full lap in the route's direction, cutting the corners only as far as
    // its steering looks ahead.
    EXPECT_GE(swept, 2 * std::numbers::pi_v<float>);
    EXPECT_LT(farthest, 0.9f);
    // It joined the level's path at its own node and took the link straight
    // ahead of it first.
    const objects::Drone& g = run.guard(PATROL_GUARD);
    ASSERT_TRUE(g.patrol_route.has_value());
    EXPECT_EQ(g.patrol_route->path_index, 0u);
    EXPECT_EQ(g.patrol_route->nodes, (std::vector<std::uint16_t>{0, 3, 2, 1}));
}

TEST(SceneGuards, EveryGuardIsPosedWithAHeadAndATorsoBox) {
    PatrolLevel run;
    ASSERT_TRUE(run.scene.sim.has_value());
    run.step();
    const sim::SimTickRefs refs(*run.scene.sim);
    ASSERT_NE(refs.refs().pose_assets, nullptr);
    // The services the tick hands the guards answer the body queries.
    ai::GuardSetup& setup = *refs.refs().setup;
    ASSERT_FALSE(run.scene.sim->drones.guards.empty());
    for (const objects::Drone& g : run.scene.sim->drones.guards) {
        SCOPED_TRACE(g.control_key);
        EXPECT_EQ(setup.body_boxes(g, refs.refs()).size(), 2u);
        const std::optional<std::vector<Mat4>> bones = setup.resolve_parts(g, refs.refs());
        ASSERT_TRUE(bones.has_value());
        EXPECT_EQ(bones->size(), 6u);
    }
}

TEST(SceneGuards, AShotMeetsTheGuardsHeadOrTorsoWhereItIsAimed) {
    PatrolLevel run;
    ASSERT_TRUE(run.scene.sim.has_value());
    for (int t = 0; t < 5; ++t) run.step();
    const sim::SimTickRefs refs(*run.scene.sim);
    ASSERT_NE(refs.refs().pose_assets, nullptr);
    const objects::Drone& g = run.guard(3);  // stands watch
    Vec3 head, torso;
    for (const anim::HitVolume& v : ai::hit_volumes(g, *refs.refs().pose_assets)) {
        const Vec3 centre{v.matrix[3][0], v.matrix[3][1], v.matrix[3][2]};
        if (v.bone == test::regression::HEAD_BONE) head = centre;
        if (v.bone == test::regression::TORSO_BONE) torso = centre;
    }
    ASSERT_GT(head.y, torso.y);
    const Vec3 ahead{std::sin(g.facing), 0.0f, std::cos(g.facing)};
    ai::BulletServices& bullets = *refs.refs().bullet_services;  // the tick's own
    struct Row {
        const char* name;
        Vec3 target;
        bool hit;
        std::uint16_t part;
    };
    const Row rows[] = {
        {"the head", head, true, test::regression::HEAD_BONE},
        {"the torso", torso, true, test::regression::TORSO_BONE},
        {"above the head", {head.x, head.y + 0.5f, head.z}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // From three units in front of the guard, level, through the target.
        const Vec3 from{row.target.x + 3 * ahead.x, row.target.y, row.target.z + 3 * ahead.z};
        const Vec3 to{row.target.x - ahead.x, row.target.y, row.target.z - ahead.z};
        const ai::GuardClearance c = bullets.segment_clearance(g, from, to);
        EXPECT_EQ(c.hit, row.hit);
        if (row.hit) {
            EXPECT_EQ(c.part, row.part);
        }
    }
}

}  // namespace
}  // namespace gw::scene::guards_on_level

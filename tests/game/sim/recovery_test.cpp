// The local player's recovery: a body that left every cel comes back into
// the cel it was in, near its anchor; jumps move the anchor.
#include "game/sim/recovery.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/switches.hpp"
#include "game/sim/sim.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace gw::sim {
namespace {

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

TEST(Recovery, TargetsKeepAMarginInsideTheCel) {
    struct Row {
        float x, lo, hi, target;
    };
    const Row rows[] = {
        {-5.0f, 0.0f, 10.0f, 1.0576f},  {12.0f, 0.0f, 10.0f, 10.0f - 1.0576f}, {4.0f, 0.0f, 10.0f, 4.0f},
        {0.5f, 0.0f, 2.0f, 1.0576f},    // a narrow cel: below the lower margin
        {1.5f, 0.0f, 2.0f, 2.0f - 1.0576f},  // any other coordinate: the upper one
        {50.0f, 0.0f, NAN_F, 50.0f},    // no ceiling
    };
    for (const Row& row : rows) EXPECT_EQ(recovery_coordinate(row.x, row.lo, row.hi), row.target) << row.x;
}

Sim player_in_first_cel() {
    Sim sim = test::slot_bodies::bodies_sim();
    sim.local_slot.body = world::Body::spawn(*sim.world, {5, 1, 5}, 0.0f);
    sim.local_slot.body->cell = 0;
    return sim;
}

TEST(Recovery, ABodyInsideACelIsLeftAlone) {
    Sim sim = player_in_first_cel();
    const Vec3 at = sim.local_slot.body->position;
    EXPECT_EQ(recovery_check(sim), std::optional<std::uint64_t>(0));
    sim.local_slot.body->position.x = at.x + 2.9f;
    EXPECT_EQ(recovery_check(sim), std::optional<std::uint64_t>(0));
    EXPECT_EQ(sim.recoveries, 0u);
    EXPECT_FALSE(sim.local_slot.anchor.has_value());
}

TEST(Recovery, JumpsMoveTheAnchorAndLostBodiesComeBack) {
    // Exactly 3.0 is no jump; 3.0001 is.
    {
        Sim sim = player_in_first_cel();
        world::Body& body = *sim.local_slot.body;
        const Vec3 start = body.spawn_position;
        body.position = {start.x + 3.0f, start.y, start.z};
        (void)recovery_check(sim);
        EXPECT_FALSE(sim.local_slot.anchor.has_value());
        body.position = {start.x + 3.0004f, start.y, start.z};
        EXPECT_EQ(recovery_check(sim), std::optional<std::uint64_t>(0));
        EXPECT_EQ(sim.local_slot.anchor, std::optional<Vec3>(body.position));
        EXPECT_EQ(sim.recoveries, 0u);
    }
    // A fall out of the world: back into cel 0 near the anchor, twice.
    {
        Sim sim = player_in_first_cel();
        world::Body& body = *sim.local_slot.body;
        const Vec3 anchor = body.spawn_position;
        body.position = {anchor.x, -2.5f, anchor.z};  // below every cel: a jump, and lost
        sim.drones.frame = 40;
        EXPECT_EQ(recovery_check(sim), std::optional<std::uint64_t>(0));
        EXPECT_EQ(sim.recoveries, 1u);
        EXPECT_EQ(body.position, anchor);  // the anchor lies well inside the cel's shrunk bounds
        EXPECT_EQ(sim.local_slot.anchor, std::optional<Vec3>(Vec3{anchor.x, -2.5f, anchor.z}));
        EXPECT_EQ(sim.last_recovery, (RecoveryRecord{40, anchor, anchor, 0}));

        body.position = {-1.5f, anchor.y, anchor.z};  // out through the side
        sim.drones.frame = 41;
        (void)recovery_check(sim);
        EXPECT_EQ(sim.recoveries, 2u);
        EXPECT_EQ(sim.last_recovery.tick, 41u);
    }
    // No current cel: the body stays lost.
    {
        Sim sim = player_in_first_cel();
        world::Body& body = *sim.local_slot.body;
        body.cell.reset();
        body.position = {body.spawn_position.x, -20.0f, body.spawn_position.z};
        EXPECT_EQ(recovery_check(sim), std::nullopt);
        EXPECT_EQ(body.position.y, -20.0f);
        EXPECT_EQ(sim.recoveries, 0u);
    }
}

TEST(RecoveryLog, TheLineNamesTickTargetAnchorAndCel) {
    ASSERT_EQ(::setenv("GW_RECOVERY_LOG", "", 1), 0);  // an empty value switches it on
    // The switch is read once a process: a test before this one in the same
    // process may have read it unset (CTest runs this suite on its own).
    if (!recovery_log_on()) GTEST_SKIP() << "the recovery log switch was read before this test set it";
    Sim sim = player_in_first_cel();
    sim.local_slot.body->position = {1.0f, 2.5f, -3.25f};
    sim.drones.frame = 7;
    ::testing::internal::CaptureStderr();
    recover_player(sim, 12, {1.0f, 2.5f, -3.25f}, {0.1f, 1e-5f, 20.0f});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[recovery] tick 7 pos [1.0, 2.5, -3.25] prev [0.1, 1e-5, 20.0] cel Some(12)\n");
}

}  // namespace
}  // namespace gw::sim

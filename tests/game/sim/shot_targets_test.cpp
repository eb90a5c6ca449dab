#include "game/sim/shot_targets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/game/mp/combat_damage_kit.hpp"

namespace gw::sim {
namespace {

world::Body posed_body(Vec3 position, float heading, float eye_height, float crouch) {
    world::Body b;
    b.position = position;
    b.heading = heading;
    b.eye_height = eye_height;
    b.crouch_blend = crouch;
    return b;
}

TEST(ShotTargets, ListsTheSlotsBodiesThenTheBotsLowered) {
    Sim sim = test::damage_sim(1);
    sim.local_slot.body = posed_body({1.0f, 2.0f, 3.0f}, 0.5f, 1.0f, 0.25f);
    sim.slots[0].body = posed_body({9.0f, 9.0f, 9.0f}, 0.0f, 1.0f, 0.0f);  // the local slot is 2: not this one
    sim.slots[2].body = posed_body({8.0f, 8.0f, 8.0f}, 0.0f, 1.0f, 0.0f);  // replaced by the local body
    sim.slots[5].body = posed_body({4.0f, 5.0f, 6.0f}, -1.0f, 1.5f, 0.0f);
    sim.slots[7].body = posed_body({0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0f);
    sim.slot_dead[5] = 3;
    sim.slot_health[7] = 0.0f;
    mp::MpBot live = test::damage_bot(9, 0, {10.0f, 3.0f, 1.0f});
    live.yaw = 2.0f;
    mp::MpBot dead = test::damage_bot(10, 1, {0.0f, 0.7f, 0.0f});
    dead.dead = 1;
    sim.mp->bots = {live, dead};

    const std::vector<mp::ShotTarget> targets = shot_targets(sim, 2);
    const std::vector<mp::ShotTarget> expected = {
        {0, {9.0f, 9.0f, 9.0f}, 9.0f, 0.0f, 1},          // a slot's head is at its eyes: its position
        {2, {1.0f, 2.0f, 3.0f}, 2.0f - 0.25f, 0.5f, 1},  // lowered by the crouch
        {5, {4.0f, 5.0f, 6.0f}, 5.0f, -1.0f, 0},         // dead counter running
        {7, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0},          // no health
        {9, {10.0f, 3.0f - 0.7f, 1.0f}, 3.0f, 2.0f, 1},
        {10, {0.0f, 0.7f - 0.7f, 0.0f}, 0.7f, 0.0f, 0},
    };
    EXPECT_EQ(targets, expected);
}

TEST(ShotTargets, WithoutAMatchOnlyTheSlotsCount) {
    Sim sim = test::damage_sim(2);
    sim.mp.reset();
    const std::vector<mp::ShotTarget> targets = shot_targets(sim, 0);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].id, 0u);
    EXPECT_EQ(targets[1].id, 1u);
}

// The local player takes over slot n's body: the old local body goes to slot
// 0 (whose own is dropped), slot n is left empty; an empty slot n changes
// only the local number; 0 and 16 change nothing.
TEST(SwapLocalSlot, TheLocalPlayerTakesOverAnotherSlotsBody) {
    const auto x_of = [](const std::optional<world::Body>& b) { return b ? b->position.x : -1.0f; };
    struct Row {
        std::uint64_t n;
        std::uint64_t local_after;
        float local_x, slot0_x, slot_n_x;
    };
    // Bodies stand at x = 0 (local), 7 (slot 0), 1, 2 (slots 1, 2); slot 3 is empty.
    const Row rows[] = {
        {2, 2, 2.0f, 0.0f, -1.0f},
        {3, 3, 0.0f, 7.0f, -1.0f},
        {0, 0, 0.0f, 7.0f, 7.0f},
        {16, 0, 0.0f, 7.0f, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        Sim sim = test::damage_sim(3);
        sim.slots[0].body = posed_body({7.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0f);
        swap_local_slot(sim, row.n);
        EXPECT_EQ(sim.mp->local_slot, row.local_after);
        EXPECT_EQ(x_of(sim.local_slot.body), row.local_x);
        EXPECT_EQ(x_of(sim.slots[0].body), row.slot0_x);
        if (row.n < SLOT_COUNT) {
            EXPECT_EQ(x_of(sim.slots[row.n].body), row.slot_n_x);
        }
    }
}

}  // namespace
}  // namespace gw::sim

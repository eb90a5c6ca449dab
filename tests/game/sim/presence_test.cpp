#include "game/sim/presence.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/game/mp/combat_damage_kit.hpp"

namespace gw::sim {
namespace {

world::CelZone zone(Vec3 lo, Vec3 hi) {
    world::CelZone z;
    z.box_min = lo;
    z.box_max = hi;
    return z;
}

TEST(PlayerPresence, PlayersBySlotThenEveryBotInMatchOrder) {
    Sim sim = test::damage_sim(3);  // humans on slots 0 to 2, slot 0 the viewed one
    sim.slots[2].body.reset();      // an empty slot gives nothing
    sim.slots[0] = {};              // the viewed slot comes from the local player's own record
    sim.local_slot.body->position = {0.0f, 1.1f, 0.0f};
    sim.local_slot.body->crouch_blend = 0.45f;
    sim.slot_values[0] = 25.0f;
    sim.slot_health[1] = 40.0f;
    sim.slot_dead[1] = 1;  // dead whatever its health
    sim.slots[1].body->mode = world::body_mode::LEDGE;
    sim.mp->bots.push_back(test::damage_bot(5, 0, {10.0f, 2.0f, 0.0f}));
    sim.mp->bots.push_back(test::damage_bot(4, 1, {50.0f, 2.0f, 0.0f}));
    sim.mp->bots[0].yaw = 0.5f;
    sim.mp->bots[1].dead = 1;

    // The local player stands on the boundary of the first zone; the second,
    // smaller zone holds the first bot's base; nothing holds slot 1 or bot 4.
    const std::vector<world::CelZone> zones{zone({-1, 0, -1}, {0, 2, 1}), zone({9, 0, -1}, {11, 1.5f, 1})};
    world::CelGraph graph;
    graph.zone_cells = {7, 9};

    const std::vector<PlayerPresence> list = player_presence(sim, zones, graph);
    ASSERT_EQ(list.size(), 4u);
    const PlayerPresence& local = list[0];
    EXPECT_EQ(local.slot, 0u);
    EXPECT_EQ(local.cel, 7u);
    EXPECT_EQ(local.base, (Vec3{0.0f, 1.1f, 0.0f}));
    EXPECT_EQ(local.eye, (Vec3{0.0f, 1.1f - 0.45f, 0.0f}));
    EXPECT_EQ(local.held_item, sim.local_slot.body->hand_point());
    EXPECT_EQ(local.armour, 25.0f);
    EXPECT_EQ(local.is_local, 1);
    EXPECT_EQ(local.alive, 1);
    EXPECT_EQ(local.is_bot, 0);

    EXPECT_EQ(list[1].slot, 1u);
    EXPECT_EQ(list[1].cel, std::nullopt);
    EXPECT_EQ(list[1].alive, 0);
    EXPECT_EQ(list[1].is_local, 0);
    EXPECT_EQ(list[1].stance_flag, 1);

    const PlayerPresence& bot = list[2];
    EXPECT_EQ(bot.slot, 5u);
    EXPECT_EQ(bot.base, (Vec3{10.0f, 2.0f - 0.7f, 0.0f}));
    EXPECT_EQ(bot.eye, (Vec3{10.0f, 2.0f, 0.0f}));
    EXPECT_EQ(bot.held_item, world::hand_point_at(bot.base, 0.5f));
    EXPECT_EQ(bot.cel, 9u);
    EXPECT_EQ(bot.armour, 0.0f);
    EXPECT_EQ(bot.is_bot, 1);
    EXPECT_EQ(bot.alive, 1);
    EXPECT_EQ(bot.stance_flag, 0);
    EXPECT_EQ(list[3].slot, 4u);
    EXPECT_EQ(list[3].alive, 0) << "a dead bot is listed too";
}

TEST(PlayerPresence, WithoutAMatchOnlyTheLocalPlayer) {
    Sim sim;
    world::Body body;
    body.position = {3.0f, 1.0f, 3.0f};
    sim.local_slot.body = body;
    sim.slot_values[0] = 12.0f;
    // A zone cel index past the graph's entries gives no cel.
    const std::vector<world::CelZone> zones{zone({0, 0, 0}, {5, 5, 5})};
    const std::vector<PlayerPresence> list = player_presence(sim, zones, world::CelGraph{});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].is_local, 1);
    EXPECT_EQ(list[0].armour, 12.0f);
    EXPECT_EQ(list[0].cel, std::nullopt);
}

}  // namespace
}  // namespace gw::sim

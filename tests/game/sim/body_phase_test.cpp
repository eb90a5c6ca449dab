// The local player's body before the player tick: carried, recovered, kept
// off downed guards and walked, unless held, on a gun or dead.
#include "game/sim/body_phase.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/shots/mounted_guns.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/step_tick.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace gw::sim {
namespace {

namespace kit = test::slot_bodies;

Sim player_at(Vec3 feet) {
    Sim sim = kit::bodies_sim();
    sim.local_slot.body = world::Body::spawn(*sim.world, feet, 0.0f);
    sim.local_slot.body->cell = 0;
    return sim;
}

TEST(BodyPhase, TheRoutedInputWalksTheBodyUnlessItIsHeldOrOnAGun) {
    ControllerRecord forward;
    forward.forward = 1.0f;
    struct Row {
        const char* name;
        void (*setup)(Sim&);
        bool networked;
        bool moves;
    };
    const Row rows[] = {
        {"free", [](Sim&) {}, false, true},
        {"cut-scene", [](Sim& s) { s.player.scripted_hold = 1; }, false, false},
        {"control mode 7", [](Sim& s) { s.routing.control_mode = 7; }, false, false},
        {"on a gun", [](Sim& s) { s.drones.mounted_guns.emplace_back().in_use = 1; }, false, false},
        {"on a gun in a networked tick", [](Sim& s) { s.slot_mounted[0] = 1; }, true, false},
        {"another slot's gun in a networked tick", [](Sim& s) { s.slot_mounted[3] = 1; }, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = player_at({5, 1, 5});
        row.setup(sim);
        const Vec3 start = sim.local_slot.body->position;
        for (int t = 0; t < 10; ++t) player_body_phase(sim, forward, row.networked);
        const world::Body& body = *sim.local_slot.body;
        EXPECT_EQ(body.position != start, row.moves);
        if (!row.moves) {
            EXPECT_EQ(body.grab_permit, 0xFF);
        }
        EXPECT_EQ(body.cell, std::optional<std::uint64_t>(0));
    }
}

TEST(BodyPhase, TheMovingObjectCarriesOnlyALivingPlayer) {
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "dead" : "alive");
        Sim sim = player_at({5, 1.5f, 8});
        sim.player.player_dead = dead ? 1 : 0;
        const Vec3 start = sim.local_slot.body->position;
        kit::move_platform(*sim.world, kit::PLATFORM_PIVOT, 0, world::add(kit::PLATFORM_PIVOT, {0.25f, 0, 0}), 0);
        carry_player(sim);
        EXPECT_NEAR(sim.local_slot.body->position.x, start.x + (dead ? 0.0f : 0.25f), 1e-3f);
        EXPECT_EQ(sim.player.on_object, dead ? 0 : 1);
    }
}

std::vector<std::uint32_t> played(const Sim& sim) {
    std::vector<std::uint32_t> ids;
    for (const auto& v : sim.drones.sound_events.voices)
        if (v) ids.push_back(v->id);
    return ids;
}

// The restricted walk follows its channel tick by tick, only in its level,
// and only where the body walks.
TEST(BodyPhase, TheRestrictedMoveFlagFollowsItsChannelBeforeEachWalk) {
    constexpr std::uint32_t RESTRICTED_LEVEL = 0x7000007;
    struct Row {
        const char* name;
        std::uint32_t level;
        bool short_table;  // the channel table ends before channel 0x48
        bool held;
        std::vector<std::uint8_t> channel;  // channel 0x48 per tick
        std::vector<bool> restricted;       // the flag after each tick
    };
    const Row rows[] = {
        {"its level", RESTRICTED_LEVEL, false, false, {0, 1, 1, 0}, {true, false, false, true}},
        {"its level without the channel", RESTRICTED_LEVEL, true, false, {0, 0}, {true, true}},
        {"another level", 0x7000012, false, false, {0, 1, 0}, {false, false, false}},
        {"held: the flag stays as it was", RESTRICTED_LEVEL, false, true, {1, 0}, {true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = player_at({5, 1, 5});
        sim.drones.level_id = row.level;
        if (row.short_table) sim.drones.channels.values.resize(0x48);
        if (row.held) sim.player.scripted_hold = 1;
        sim.local_slot.body->restricted_move = true;
        for (std::size_t t = 0; t < row.channel.size(); ++t) {
            if (!row.short_table) sim.drones.channels.values[0x48] = row.channel[t];
            player_body_phase(sim, {}, false);
            EXPECT_EQ(sim.local_slot.body->restricted_move, row.restricted[t]) << "tick " << t;
        }
    }
}

TEST(BodyPhase, TheBodysRequestSetsItsLevelsChannelAndItsClickPlays) {
    constexpr std::uint32_t REQUEST_LEVEL = 0x7000012;
    struct Row {
        const char* name;
        std::uint32_t level;
        bool request, click, held;
        std::uint8_t channel;  // channel 0x7C afterwards
        bool request_left;
        std::vector<std::uint32_t> sounds;
    };
    const Row rows[] = {
        {"request in its level", REQUEST_LEVEL, true, false, false, 1, false, {}},
        {"request elsewhere waits", 0x7000007, true, false, false, 0, true, {}},
        {"click in any level", 0x7000007, false, true, false, 0, false, {0x1DB}},
        {"both in its level", REQUEST_LEVEL, true, true, false, 1, false, {0x1DB}},
        {"both while held", REQUEST_LEVEL, true, true, true, 1, false, {0x1DB}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = player_at({5, 1, 5});
        sim.drones.level_id = row.level;
        if (row.held) sim.player.scripted_hold = 1;
        world::Body& body = *sim.local_slot.body;
        body.channel_request = row.request;
        body.click_sound = row.click;
        player_body_phase(sim, {}, false);
        EXPECT_EQ(sim.drones.channels.value(0x7C), row.channel);
        EXPECT_EQ(body.channel_request, row.request_left);
        EXPECT_FALSE(body.click_sound);
        EXPECT_EQ(played(sim), row.sounds);
    }
}

// Through the tick: a fall out of the world comes back and the next ticks walk on.
TEST(BodyPhase, ALostBodyIsRecoveredBeforeItWalks) {
    Sim sim = player_at({5, 1, 5});
    sim.local_slot.body->position.y = -30.0f;
    TickInput still;
    step_tick(sim, {}, still, 0, 0, 0);
    EXPECT_EQ(sim.recoveries, 1u);
    EXPECT_GT(sim.local_slot.body->position.y, -1.0f);
}

}  // namespace
}  // namespace gw::sim

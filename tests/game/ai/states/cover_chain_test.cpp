// The cover and retreat families as the guard lives them: every message goes
// through the dispatch, the changes the handlers request are carried out by
// it, and a finished animation requests its completion state as the animation
// step does. Each step counts its draws.
#include <gtest/gtest.h>

#include "game/ai/states/cover_states.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using M = DroneMsg;

// A row of nav nodes along x at z = 0, one ordinary cover point at (6, 0, 0)
// facing +z whose near side the guard may crouch behind (posture family 0),
// and a guard of voice 1 at the row's start with the properties that allow
// the crouch (10, 15) and cover at all (48).
struct ChainLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs(0x7000001, 2);
    test::CalmLevel calm;
    TickRefs& refs = level->refs;
    Rng rng = Rng::for_level(5);
    Drone g = test::guard_at({2.0f, 0.6f, 0.0f});
    std::uint32_t now = 1000;

    ChainLevel() {
        calm.nav = test::row_graph(10);
        calm.tables = test::anim_tables_with({0x0A, 0x10, 0x11, 0x13, 0x1E, 0x52});
        calm.cover = {test::cover_at({6.0f, 0.0f, 0.0f}, 0x44, std::vector<std::uint8_t>(10, 1))};
        for (std::uint32_t i = 0; i < 320; ++i) calm.lines.push_back(test::speech_line(1000 + i));
        test::set_burst(calm.weapons, 1, 3, 20);
        calm.wire(refs);
        g.voice = 1;
        g.held_weapon = 1;
        g.weapon_class = 0x13;  // aiming from cover goes straight to firing
        g.clip_size = 12;
        g.clip = 12;
        g.dist_to_player = 10.0f;
        g.target_point = {40.0f, 0.0f, 40.0f};
        g.cover_table = {objects::CoverClaim{0, 0, 0x72}};
        for (const std::uint32_t k : {10u, 15u, 48u}) test::set_property(g, k);
    }

    // One dispatched message; the draws it took.
    std::uint64_t send(M m) {
        const std::uint64_t before = rng.draws;
        dispatch_message(g, refs, rng, now, m);
        return rng.draws - before;
    }
    // The guard's requested animation finishes: the animation step requests
    // its completion state, which the next update carries out.
    std::uint64_t finish_anim() {
        EXPECT_TRUE(g.anim_request.has_value());
        if (!g.anim_request) return 0;
        const objects::AnimRequest a = *g.anim_request;
        g.anim_request.reset();
        g.anim_state = a.state;
        request_state(g, a.then_state);
        return send(M::Update);
    }
    // The body mover puts the guard on its goal.
    void arrive() {
        ASSERT_TRUE(g.goal.has_value());
        g.pos = {g.goal->x, g.pos.y, g.goal->z};
    }
};

TEST(CoverChain, RunsToCoverCrouchesFiresReloadsDucksAndLeaves) {
    ChainLevel c;
    Drone& g = c.g;
    ASSERT_TRUE(claim_cover(g, c.refs, true));
    ASSERT_EQ(g.cover_claim, std::optional<std::uint64_t>{0});
    g.state = 0x8C;
    EXPECT_EQ(c.send(M::Enter), 0u);
    // Running: the goal is 3.3 away, the guard keeps running.
    EXPECT_EQ(c.send(M::Update), 0u);
    EXPECT_EQ(g.state, 0x8C);
    EXPECT_EQ(g.point_run, 1);

    // Arrival takes the posture: the only family allowed is drawn among one.
    c.arrive();
    Rng expect = c.rng;
    expect.below_int(1);
    EXPECT_EQ(c.send(M::Update), 1u);
    EXPECT_EQ(g.state, 0x93);
    EXPECT_EQ(c.rng, expect);
    EXPECT_EQ(g.posture, 0);
    EXPECT_EQ(g.cover_claim, std::optional<std::uint64_t>{0});  // kept into the posture

    // The posture animation done: crouch, waiting below(150) ticks.
    expect = c.rng;
    const auto wait = static_cast<std::uint32_t>(expect.below(150.0f));
    EXPECT_EQ(c.finish_anim(), 1u);
    EXPECT_EQ(g.state, 0x94);
    EXPECT_EQ(g.state_timer, std::optional<std::uint32_t>{c.now + wait});
    EXPECT_EQ(c.send(M::Update), 0u);  // settled on the point
    EXPECT_EQ(g.state, 0x94);

    // The crouch timer: below_int(5), then the point still serves: lean out.
    c.now += wait;
    EXPECT_EQ(c.send(M::StateTimer), 1u);
    EXPECT_EQ(g.state, 0x95);
    ASSERT_TRUE(g.anim_request.has_value());
    EXPECT_EQ(g.anim_request->then_state, 0x96);

    // Leaning out done: this weapon class aims by firing at once; the fire
    // state's bark draws twice for voice 1.
    EXPECT_EQ(c.finish_anim(), 2u);
    EXPECT_EQ(g.state, 0x97);
    EXPECT_EQ(g.state_log[g.state_log.size() - 2].state, 0x96);
    EXPECT_EQ(g.state_timer, std::optional<std::uint32_t>{c.now + 60});
    EXPECT_EQ(g.second_timer, std::optional<std::uint32_t>{c.now + 360});

    // An empty clip reloads before anything else, under fire too, and comes back.
    g.clip = 0;
    g.aimed_at = 1;
    g.dist_to_player = 2.0f;
    EXPECT_EQ(c.send(M::Update), 0u);
    EXPECT_EQ(g.state, 0x98);
    EXPECT_EQ(g.clip, 12);
    EXPECT_EQ(c.finish_anim(), 2u);
    EXPECT_EQ(g.state, 0x97);
    g.aimed_at = 0;
    g.dist_to_player = 10.0f;

    // Its timer sets up the burst (one draw for this weapon).
    c.now += 60;
    EXPECT_EQ(c.send(M::StateTimer), 1u);
    EXPECT_EQ(g.aim_ready, 1);

    // The player faces the guard: each update draws below_int(3); a 0 ducks.
    int updates = 0;
    for (;;) {
        expect = c.rng;
        const bool duck = expect.below_int(3) == 0;
        EXPECT_EQ(c.send(M::Update), 1u);
        EXPECT_EQ(c.rng, expect);
        ++updates;
        if (duck) break;
        EXPECT_EQ(g.state, 0x97);
        ASSERT_LT(updates, 50);
    }
    EXPECT_EQ(g.state, 0x99);
    ASSERT_TRUE(g.anim_request.has_value());
    EXPECT_EQ(g.anim_request->then_state, 0x9A);

    // Ducked: a new posture is one step, plus the family draw when its bit 15
    // is clear; with one family the posture stays, so it crouches again.
    expect = c.rng;
    expect.step();
    if ((expect.b & 0x8000u) == 0) expect.below_int(1);
    const auto wait2 = static_cast<std::uint32_t>(expect.below(150.0f));
    const std::uint64_t want = expect.draws - c.rng.draws;
    EXPECT_EQ(c.finish_anim(), want);
    EXPECT_EQ(c.rng, expect);
    EXPECT_EQ(g.state, 0x94);
    EXPECT_EQ(g.state_log[g.state_log.size() - 2].state, 0x9A);
    EXPECT_EQ(g.state_timer, std::optional<std::uint32_t>{c.now + wait2});

    // Pushed 3 off its goal (still 2.6 off once it eased back), the guard
    // leaves cover and fights on.
    g.pos.x -= 3.0f;
    EXPECT_EQ(c.send(M::Update), 0u);
    EXPECT_EQ(g.state, 0x9C);
    EXPECT_FALSE(g.cover_claim.has_value());
    EXPECT_EQ(g.cover_table[0].claimed, 0u);
    EXPECT_EQ(g.cover_flags & 0x08, 0x08);
    c.finish_anim();  // the fight state takes over with its own draws

    std::vector<std::uint8_t> states;
    for (const auto& e : g.state_log) states.push_back(e.state);
    const std::vector<std::uint8_t> chain = {0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x97, 0x99, 0x9A, 0x94, 0x9C, 0x56};
    ASSERT_GE(states.size(), chain.size());
    EXPECT_EQ(std::vector<std::uint8_t>(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(chain.size())),
              chain);
}

TEST(RetreatChain, BacksAwayCowersUntilTheDeadlineAndFightsOn) {
    ChainLevel c;
    Drone& g = c.g;
    g.retreat_from = {0.0f, 0.0f, 0.0f};
    g.retreat_dist = 5.0f;
    g.retreat_timer = c.now + 200;
    g.retreat_next_state = 0x87;
    g.state = 0x86;
    EXPECT_EQ(c.send(M::Enter), 0u);
    ASSERT_FALSE(g.speech_requests.empty());
    EXPECT_EQ(g.speech_requests.back().line, 4u);
    EXPECT_EQ(c.send(M::Update), 0u);
    EXPECT_EQ(g.state, 0x86);

    c.arrive();
    EXPECT_EQ(c.send(M::Update), 0u);
    EXPECT_EQ(g.state, 0x87);
    EXPECT_EQ(g.retreat_cover, 1);
    ASSERT_TRUE(g.anim_request.has_value());
    EXPECT_EQ(g.anim_request->state, 0x11);

    c.now += 199;
    EXPECT_EQ(c.send(M::Update), 0u);
    EXPECT_EQ(g.state, 0x87);
    c.now += 1;
    c.send(M::Update);
    EXPECT_EQ(g.retreat_cover, 0);
    std::vector<std::uint8_t> states;
    for (const auto& e : g.state_log) states.push_back(e.state);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(states.begin(), states.begin() + 3),
              (std::vector<std::uint8_t>{0x87, 0x88, 0x56}));
}

}  // namespace
}  // namespace gw::ai

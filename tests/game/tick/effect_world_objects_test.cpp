// Effect ageing (sprites, scorch marks, debris, casings at their guard's gun)
// and the world objects' phase (use hints, floating mines).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "game/tick/effect_ageing.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/tick/world_objects.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

TEST(EffectAgeing, TimedSpritesDieAtZeroAndDriftOnlyWhileTheyLive) {
    struct Row {
        std::int16_t remaining;
        std::uint8_t drift;
        std::uint32_t state_after;
        float first_after;
    };
    const Row rows[] = {
        {1, 1, 0, 1.0f},           // dies without drifting
        {2, 1, 1, 1.0f + 0.001f},  // drifts once, lives on
        {2, 0, 1, 1.0f},
        {0, 1, 0, 1.0f},  // already spent: negative, dead at once
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.remaining * 10 + r.drift);
        std::vector<TimedSprite> s{{1, {1.0f, 2.0f}, {3.0f, 4.0f}, r.remaining, r.drift}};
        age_timed_sprites(s);
        ASSERT_EQ(s.size(), 1u);  // dead records stay
        EXPECT_EQ(s[0].state, r.state_after);
        EXPECT_EQ(s[0].first[0], r.first_after);
        EXPECT_EQ(s[0].second[1], r.drift && r.state_after ? 4.0f + 0.001f : 4.0f);
        EXPECT_EQ(s[0].remaining, r.remaining - 1);
    }
    std::vector<TimedSprite> dead{{0, {}, {}, 5, 1}};
    age_timed_sprites(dead);
    EXPECT_EQ(dead[0].remaining, 5);
}

TEST(EffectAgeing, ScorchMarksLeaveBelowOneKeepingTheOrder) {
    std::vector<ScorchMark> m{{{1, 0, 0}, 3}, {{2, 0, 0}, 1}, {{3, 0, 0}, 2}, {{4, 0, 0}, 0}};
    age_scorch_marks(m);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (ScorchMark{{1, 0, 0}, 2}));
    EXPECT_EQ(m[1], (ScorchMark{{3, 0, 0}, 1}));
}

TEST(EffectAgeing, DebrisFallsWithTheTableGravityAfterItsMove) {
    std::vector<objects::Debris> d(1);
    d[0].life = 100;
    d[0].position = {0.0f, 10.0f, 0.0f};
    d[0].velocity = {0.5f, 0.0f, 0.0f};
    d[0].alpha = 2;
    const float g = std::bit_cast<float>(0xBB326751u);
    float vy = 0.0f, y = 10.0f;
    for (int n = 1; n <= 30; ++n) {
        age_debris(d);
        y = y + vy;  // the velocity before this tick's fall
        vy = vy + g;
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].position.y, y);
        EXPECT_EQ(d[0].velocity.y, vy);
    }
    EXPECT_EQ(d[0].position.x, 15.0f);
    EXPECT_EQ(d[0].alpha, 0);  // the delay byte stops at 0
    EXPECT_EQ(d[0].life, 70);
    EXPECT_NEAR(vy, -0.0027222226 * 30, 1e-6);
}

TEST(EffectAgeing, DebrisLifeCountsSignedSoLifeZeroAndOneGoInOneTick) {
    std::vector<objects::Debris> d(4);
    d[0].life = 1;
    d[1].life = 0;       // -1 as a signed count
    d[2].life = 0x8001;  // negative too
    d[3].life = 2;
    d[3].velocity = {0.0f, 1.0f, 0.0f};
    age_debris(d);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].life, 1);
    EXPECT_EQ(d[0].position.y, 1.0f);
}

// Answers a gun frame for the guards it names and counts the questions.
class GunSetup : public GuardSetup {
public:
    std::vector<std::uint64_t> asked;
    std::optional<Mat4> gun_matrix(const Drone& guard, const TickRefs& /*refs*/) override {
        asked.push_back(guard.id);
        if (guard.id == 2) return std::nullopt;  // holds no ejecting gun
        Mat4 m = test::identity_transform();
        m[3] = {static_cast<float>(guard.id), 1.0f, 0.0f, 1.0f};
        return m;
    }
};

TEST(EffectAgeing, OneGunFrameRequestPerGuardAndNoneBeyondTheGuards) {
    auto level = test::empty_level_refs();
    GunSetup setup;
    level->refs.setup = &setup;
    Drones d;
    for (std::uint64_t i = 0; i < 3; ++i) {
        d.guards.push_back(test::guard_at({0.0f, 2.0f + static_cast<float>(i), 0.0f}));
        d.guards.back().id = i;
    }
    const std::optional<std::uint64_t> holders[] = {1, 1, 9, 2, std::nullopt, 0};
    for (std::size_t k = 0; k < std::size(holders); ++k) {
        d.casings.items[k].attach = holders[k];
        d.casings.items[k].state = objects::CASING_WAITING;
    }
    const std::vector<objects::GuardEject> guns = guard_eject_frames(d, level->refs);
    EXPECT_EQ(setup.asked, (std::vector<std::uint64_t>{1, 2, 0}));
    ASSERT_EQ(guns.size(), 2u);
    EXPECT_EQ(guns[0].owner, 1u);
    EXPECT_EQ(guns[0].ground, 3.0f);
    EXPECT_EQ(guns[0].frame[3][0], 1.0f);
    EXPECT_EQ(guns[1].owner, 0u);
}

// A mine whose mesh is one large triangle in the plane x + z = 0, standing
// from y = -1 to y = 3; its bounds span x and z from -2 to 2.
objects::TriangleObject diagonal_mine() {
    objects::TriangleObject m;
    m.triangles = {{Vec3{-2.0f, -1.0f, 2.0f}, Vec3{2.0f, -1.0f, -2.0f}, Vec3{0.0f, 3.0f, 0.0f}}};
    m.box_min = {-2.0f, -1.0f, -2.0f};
    m.box_max = {2.0f, 3.0f, 2.0f};
    m.position = {0.0f, 1.0f, 0.0f};
    m.value0 = 50.0f;  // strength
    m.value1 = 3.0f;   // radius
    return m;
}

// A mine whose mesh is a wall in the plane x = 0 from z = -1 to 1.
objects::TriangleObject wall_mine() {
    objects::TriangleObject m;
    m.triangles = {{Vec3{0.0f, -1.0f, -1.0f}, Vec3{0.0f, 3.0f, -1.0f}, Vec3{0.0f, 1.0f, 1.0f}}};
    m.box_min = {0.0f, -1.0f, -1.0f};
    m.box_max = {0.0f, 3.0f, 1.0f};
    m.position = {0.0f, 1.0f, 0.0f};
    return m;
}

struct MineLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    Drones d;
    MineLevel() {
        level->view.body_pos = {50.0f, 0.0f, 50.0f};  // far from every mine
        d.frame_counter = 7;
    }
    TickArgs args() const { return {level->refs, level->view, nullptr}; }
    objects::TriangleObject& mine() { return d.triangle_objects.objects.at(0); }
};

TEST(FloatingMines, ThePlayerTouchesWithItsCapsuleOrAPlain18HighSegment) {
    struct Row {
        const char* name;
        float offset;   // along (1, 0, 1): the distance to the plane is offset × √2
        float capsule;  // 0: no capsule
        std::uint8_t code;
    };
    const Row rows[] = {
        {"no capsule, 0.573 away, radius 0.58", 0.405f, 0.0f, MINE_BY_PLAYER},
        {"no capsule, 0.608 away", 0.43f, 0.0f, 0},
        {"capsule 0.3, 0.32 away", 0.226f, 0.3f, MINE_BY_PLAYER},
        {"capsule 0.3, 0.573 away", 0.405f, 0.3f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MineLevel p;
        p.d.triangle_objects.objects.push_back(diagonal_mine());
        p.level->view.body_pos = {r.offset, 0.0f, r.offset};
        if (r.capsule > 0.0f) {
            p.level->view.capsule_radius = r.capsule;
            p.level->view.capsule_bottom = {r.offset, 0.2f, r.offset};
            p.level->view.capsule_top = {r.offset, 1.6f, r.offset};
        }
        world_objects_phase(p.d, p.args());
        EXPECT_EQ(p.mine().state & 0xFF, r.code != 0 ? 1 : 0);
        EXPECT_EQ(p.mine().flag, r.code);
    }
}

TEST(FloatingMines, GuardsAreRejectedBeyondPoint4AndTestedWithRadiusPoint43) {
    struct Row {
        float outside;
        bool in_play;
        std::uint8_t code;
    };
    // 0.42 is within the test radius, but the bounds test has already let the guard go.
    const Row rows[] = {{0.3f, true, MINE_BY_GUARD}, {0.42f, true, 0}, {0.5f, true, 0}, {0.3f, false, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.outside);
        MineLevel p;
        p.d.triangle_objects.objects.push_back(wall_mine());
        p.d.guards.push_back(test::guard_at({r.outside, 1.0f, 0.0f}));
        p.d.guards.back().in_play = r.in_play ? 1 : 0;
        world_objects_phase(p.d, p.args());
        EXPECT_EQ(p.mine().flag, r.code);
    }
    EXPECT_TRUE(mine_touched(wall_mine(), {0.42f, 0.0f, 0.0f}, {0.42f, 1.8f, 0.0f}, 0.5f, 0.43f));
}

TEST(FloatingMines, AnyGuardOfTheListSetsTheMineOffWhereverItStands) {
    // Lists of up to 70 guards in and around the mine's bounds, none touching
    // but at most one, at any place in the list; the answer is that guard's own test.
    std::mt19937 gen(51);
    std::uniform_real_distribution<float> across(-3.0f, 3.0f), up(-2.5f, 4.5f);
    const objects::TriangleObject mine = diagonal_mine();
    const auto touches = [&](Vec3 g) {
        return mine_touched(mine, {g.x, g.y - 1.0f, g.z}, {g.x, g.y + 0.8f, g.z}, 0.4f, 0.43f);
    };
    MineLevel p;
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t n = 1 + gen() % 70;
        const std::size_t toucher = gen() % (n + 1);  // n: none
        p.d.triangle_objects.objects = {mine};
        p.d.guards.clear();
        for (std::size_t k = 0; k < n; ++k) {
            Vec3 at;
            do at = {across(gen), up(gen), across(gen)};
            while (touches(at) != (k == toucher));
            p.d.guards.push_back(test::guard_at(at));
        }
        SCOPED_TRACE(testing::Message() << n << " guards, toucher " << toucher);
        world_objects_phase(p.d, p.args());
        EXPECT_EQ(p.mine().flag, toucher < n ? MINE_BY_GUARD : 0);
    }
}

TEST(FloatingMines, BobAndTheTriggersABlastLeftForThem) {
    MineLevel p;
    objects::TriangleObject still = wall_mine();
    still.position = {30.0f, 1.25f, 0.0f};
    still.value4 = 0.5f;  // amplitude, frequency 0
    objects::TriangleObject bobbing = still;
    bobbing.value3 = 0.1f;
    objects::TriangleObject marked = still;
    marked.state = 0x0300;  // pending code 3, no touch possible
    marked.triangles.clear();
    objects::TriangleObject gone = still;
    gone.state = 0x0301;  // already off: its pending code is still taken
    p.d.triangle_objects.objects = {still, bobbing, marked, gone};
    world_objects_phase(p.d, p.args());
    const auto& m = p.d.triangle_objects.objects;
    EXPECT_EQ(m[0].height, 1.25f);
    EXPECT_EQ(m[1].height, 0.5f * std::sin(7.0f * 0.1f) + 1.25f);
    EXPECT_EQ(m[2].state, 1);
    EXPECT_EQ(m[2].flag, 3);
    EXPECT_EQ(m[3].state, 1);
    EXPECT_EQ(m[3].height, 0.0f);  // skipped
    EXPECT_EQ(m[1].state, 0);
}

TEST(WorldObjectsPhase, HintEventsShowTheirSlotsTextFor180Ticks) {
    MineLevel p;
    p.d.hints[3] = {0x1234, 0};
    p.d.use_objects.events = {3, 54};
    world_objects_phase(p.d, p.args());
    ASSERT_EQ(p.d.hud_messages.size(), 2u);
    for (const HudMessageRequest& h : p.d.hud_messages) {
        EXPECT_EQ(h.message, 0x1234u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(h.time), 0x43340000u);
    }
    EXPECT_EQ(p.d.hints[3].shown, 1);
    EXPECT_TRUE(p.d.use_objects.events.empty());
}

// Counts the route steps asked for and answers a hint naming the area and
// the goal's z, with node 7 as the fallback.
class RouteHintSetup : public GuardSetup {
public:
    std::size_t calls = 0;
    NavHint nav_route_step(const NavGraph&, std::uint64_t area, Vec3 goal, bool, std::uint64_t) override {
        ++calls;
        return {static_cast<std::uint16_t>(100 + area + static_cast<std::uint64_t>(goal.z)), std::uint16_t{7}};
    }
};

// The hints toward the player across a few ticks: made on the first, kept
// while the player stays within 2 m, made again at 2 m, and every guard
// holding an older copy takes the newest.
TEST(PlayerRouteHints, MadeOnceAndAgainAfterTwoMetresEachGuardCopyingTheNewest) {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    level->nav.paths.resize(3);
    level->nav.paths[1].flags = 0x04;  // no hint, no step
    RouteHintSetup setup;
    level->refs.setup = &setup;
    Drones d;
    d.guards = {test::guard_at({0, 0, 0}), test::guard_at({5, 0, 0})};
    const auto tick = [&](std::uint32_t frame, Vec3 body) {
        d.frame = frame;
        level->view.body_pos = body;
        world_objects_phase(d, {level->refs, level->view, nullptr});
    };
    // Four 16-bit fields, low first: present, node, present, node.
    const auto word = [](std::uint64_t node) {
        return 1 | node << 16 | std::uint64_t{1} << 32 | std::uint64_t{7} << 48;
    };
    const std::vector<std::uint64_t> first{word(100), 0, word(102)};

    d.ai_active = 0;  // the guards are not updated
    tick(3, {1, 0, 0});
    EXPECT_EQ(setup.calls, 0u) << "off";
    EXPECT_TRUE(d.player_area_hints.empty());
    EXPECT_TRUE(d.guards[0].area_hints.empty());
    d.ai_active = 2;  // only 1 switches them on
    tick(4, {1, 0, 0});
    EXPECT_EQ(setup.calls, 0u);

    d.ai_active = 1;
    tick(5, {1, 0, 0});
    EXPECT_EQ(setup.calls, 2u) << "the first making: every area the guards use";
    EXPECT_EQ(d.player_area_hints, first);
    EXPECT_EQ(d.area_hints_frame, 5u);
    EXPECT_EQ(d.area_hints_point, (Vec3{1, 0, 0}));
    for (const Drone& g : d.guards) EXPECT_EQ(g.area_hints, first);

    d.guards.push_back(test::guard_at({9, 0, 0}));  // a newcomer takes them at once
    tick(6, {1.0f, 1.99f, 0.0f});
    EXPECT_EQ(setup.calls, 2u) << "within 2 m the hints are kept";
    EXPECT_EQ(d.area_hints_frame, 5u);
    EXPECT_EQ(d.area_hints_point, (Vec3{1, 0, 0}));
    for (const Drone& g : d.guards) EXPECT_EQ(g.area_hints, first);

    tick(7, {1, 0, 2});
    EXPECT_EQ(setup.calls, 4u) << "exactly 2 m away they are made again";
    EXPECT_EQ(d.area_hints_frame, 7u);
    EXPECT_EQ(d.area_hints_point, (Vec3{1, 0, 2}));
    const std::vector<std::uint64_t> second{word(102), 0, word(104)};
    EXPECT_EQ(d.player_area_hints, second);
    for (const Drone& g : d.guards) EXPECT_EQ(g.area_hints, second);
}

}  // namespace
}  // namespace gw::ai

/*
 * Checks how a guard picks a point to dash to and how drone_state_dash answers single messages. A
 * pick draws from the seeded generator, searches the volumes and leaves its outcome on the guard
 * as dash_target, next_dash_pick and state_request. The tests read those fields back and also
 * compare the generator before and after, because the number of draws is part of the expected
 * behaviour. No state change is carried out here: a request is only recorded, and each call names
 * the state it is meant for.
 */
#include "game/ai/states/dash_states.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "support/game/ai/hit_kit.hpp"
#include "support/game/nav/volume_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// A cube volume of half extent h around c, axes scaled by `scale`.
nav::AiVolume cube(Vec3 c, float h, std::uint16_t kind = 3, float scale = 1.0f) {
    return test::box_volume(c, {h, h, h}, kind, 0.0f, scale);
}

// refs.ai_volumes points at this object's own vector, so volumes pushed after construction are
// still found, and a Dash has to stay where it was built.
struct Dash {
    test::HitLevel lv;
    Rng rng;
    Drone g = test::hit_guard(0xC1);
    std::vector<nav::AiVolume> volumes;
    std::uint32_t now = 500;
    explicit Dash(std::uint32_t seed = 7) : rng(Rng::for_level(seed)) {
        lv.anims = test::anim_tables(119, {0x6F, 0x70, 0x71, 0x72, 0x73, 0x74});
        lv.refs.ai_volumes = &volumes;
        g.pos = {0.0f, 1.0f, 5.0f};
        // One unit behind pos along z, which makes the last move +z; the landing test depends on
        // it.
        g.prev_pos = {0.0f, 1.0f, 4.0f};
    }
    // Answers 1 for a message taken, 0 for one the state does not take and 2 for a state that
    // belongs to another handler.
    std::uint8_t send(DroneState s, std::uint8_t m) {
        return drone_state_dash(g, lv.refs, rng, now, s, static_cast<DroneMsg>(m));
    }
};

TEST(DashPoint, DirectionComponentIsTheRoundedProductLessOne) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(dash_axis(0.29994208f)), std::bit_cast<std::uint32_t>(-0.40011585f));
    EXPECT_EQ(dash_axis(0.0f), -1.0f);
    EXPECT_EQ(dash_axis(0.5f), 0.0f);
    // The largest float below 1 gives about 0.9999999, so 1 itself is not reached.
    EXPECT_LT(dash_axis(0.99999994f), 1.0f);
}

// An offset along an axis is divided by the axis length before it meets the half extent: with axes
// of length 10, 1.9 projects to 19 and comes back to 1.9, within 2. A zero axis projects to 0, and
// the floor keeps that from becoming 0 / 0. Comparisons with NaN are false, so the check has to
// ask whether the point is inside, not whether it is outside.
TEST(DashPoint, VolumeTestScalesByTheAxisLengthAndRejectsNaN) {
    struct Row {
        const char* name;
        nav::AiVolume v;
        Vec3 p;
        bool in;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"on the face", cube({0, 0, 0}, 2.0f), {2.0f, 0.0f, 0.0f}, true},
        {"just past", cube({0, 0, 0}, 2.0f), {2.001f, 0.0f, 0.0f}, false},
        {"long axes are normalised", cube({0, 0, 0}, 2.0f, 3, 10.0f), {1.9f, -1.9f, 1.9f}, true},
        {"zero axis divides by the floor", cube({0, 0, 0}, 0.0f, 3, 0.0f), {5.0f, 5.0f, 5.0f}, true},
        {"NaN point", cube({0, 0, 0}, 2.0f), {nan, 0.0f, 0.0f}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(nav::volume_contains(r.v, r.p), r.in);
    }
}

TEST(DashPoint, FailedPickDrawsFourAndASuccessfulOneFive) {
    int taken = 0, missed = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Dash d(seed);
        // Half the space around the home point: about half the picks land inside.
        d.volumes.push_back(cube({0.0f, 0.0f, 0.0f}, 20.0f, 7));  // wrong kind: never searched
        // Picks up to 20 long all fit in the first cube, so if its kind were ignored none would
        // miss and the missed count would stay 0.
        d.volumes.push_back(cube({10.0f, 0.0f, 0.0f}, 10.0f));
        const std::uint64_t before = d.rng.draws;
        pick_dash_point(d.g, d.volumes, d.rng, d.now);
        if (d.g.dash_target) {
            ++taken;
            EXPECT_EQ(d.rng.draws - before, 5u);
            EXPECT_TRUE(nav::volume_contains(d.volumes[1], *d.g.dash_target));
            EXPECT_GE(d.g.next_dash_pick, d.now + 60);
            EXPECT_LT(d.g.next_dash_pick, d.now + 210);
            EXPECT_EQ(d.g.state_request, std::optional<std::uint8_t>{0xC1});
            const Vec3 t = *d.g.dash_target;
            const float len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
            EXPECT_GE(len, 9.99f);
            EXPECT_LT(len, 20.01f);
        } else {
            ++missed;
            EXPECT_EQ(d.rng.draws - before, 4u);
            EXPECT_FALSE(d.g.state_request.has_value());
        }
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(missed, 0);
}

TEST(DashPoint, BeforeTheNextPickOnlyArrivalCounts) {
    // A distance of exactly 3 is an arrival, 3.01 is not, and neither case draws while the next
    // pick is one tick away.
    for (const float gap : {3.0f, 3.01f}) {
        Dash d;
        d.g.next_dash_pick = d.now + 1;
        d.g.dash_target = Vec3{d.g.pos.x, d.g.pos.y, d.g.pos.z + gap};
        const Rng before = d.rng;
        pick_dash_point(d.g, d.volumes, d.rng, d.now);
        EXPECT_EQ(d.rng, before);
        EXPECT_EQ(d.g.state_request.has_value(), gap <= 3.0f) << gap;
    }
    Dash dead;
    dead.g.health = 0.0f;
    dead.g.player_los = 1;
    pick_dash_point(dead.g, dead.volumes, dead.rng, dead.now);
    EXPECT_EQ(dead.g.aim_ready, 0);
}

TEST(DashStates, TurnAnimationByTheBearingToTheTarget) {
    struct Row {
        float facing;
        std::uint16_t anim;
    };
    // The target lies along +z from the guard: bearing 0.
    const Row rows[] = {{0.0f, 0x72}, {0.78f, 0x72}, {0.79f, 0x74}, {-1.0f, 0x73}, {2.36f, 0x71}, {-2.36f, 0x71}};
    for (const Row& r : rows) {
        Dash d;
        d.g.facing = r.facing;
        d.g.dash_target = Vec3{0.0f, 1.0f, 15.0f};
        dash_turn_anim(d.g, d.lv.refs);
        ASSERT_TRUE(d.g.anim_request.has_value()) << r.facing;
        EXPECT_EQ(d.g.anim_request->state, r.anim) << r.facing;
    }
}

TEST(DashStates, LandingPushesAgainstTheMoveAndUnwrittenStartGoesToRest) {
    Dash d;
    d.g.velocity = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(d.send(0xBE, 1), 1);
    EXPECT_EQ(d.g.velocity.z, 5.0f);  // moved +z this tick: pushed on along it
    EXPECT_EQ(d.g.state_timer, 515u);
    Dash still;
    still.g.prev_pos = still.g.pos;
    still.send(0xBE, 1);
    EXPECT_EQ(still.g.velocity.z, 0.0f);
    Dash fresh;
    // An all-zero prev_pos stands for one not yet written, so no direction is taken from it.
    fresh.g.prev_pos = {0.0f, 0.0f, 0.0f};
    const Rng before = fresh.rng;
    EXPECT_EQ(fresh.send(0xC1, 3), 1);
    EXPECT_EQ(fresh.g.state_request, std::optional<std::uint8_t>{0xC0});
    EXPECT_EQ(fresh.rng, before);
    // Messages the states do not name are not taken; other states are not the handler's.
    EXPECT_EQ(fresh.send(0xC0, 12), 0);
    EXPECT_EQ(fresh.send(0xBC, 1), 2);
    Dash dying;
    dying.g.death_channel = 9;
    dying.send(0xBF, 1);
    EXPECT_EQ(dying.g.dead, 1);
    EXPECT_EQ(dying.g.pending_channel, std::optional<std::uint8_t>{9});
    EXPECT_EQ(dying.g.state_timer, 1100u);
    dying.g.fast_fade = 1;
    dying.send(0xBF, 3);
    EXPECT_EQ(dying.g.state_request, std::optional<std::uint8_t>{0x49});
}

}  // namespace
}  // namespace gw::ai

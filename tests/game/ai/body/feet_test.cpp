// The guard's feet step, its moves with the clearance test and the slide,
// against a scripted world that counts its queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/ai/body/feet.hpp"
#include "game/tick/tick.hpp"
#include "support/game/nav/plain_graph.hpp"
#include "support/game/ai/ground_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using test::GroundFake;
using test::XWall;

// A walking guard whose origin stands 1.0 above its feet, feet on the floor at y = 0.
Drone walker() {
    // The fields set here are what the ground step needs to run; most tests start from this guard
    // and change one condition.
    Drone g;
    g.in_play = 1;
    g.feet_on = 1;
    g.foot_height = 1.0f;
    g.pos = {0.0f, 1.0f, 0.0f};
    return g;
}

// The height is captured by value, since the fake keeps the function after this call has returned.
GroundFake floor_at(float y) {
    GroundFake w;
    w.floor = [y](float, float) { return std::optional<float>{y}; };
    return w;
}

// The speed after one tick of gravity from rest, at 60 ticks a second: about -0.163. Position then
// moves by a sixtieth of that, so a first falling tick lowers the guard by about 0.0027.
constexpr float FALL_VY = -9.8f / 60.0f;

TEST(Feet, GroundBelowTheFeet) {
    struct Row {
        float floor;
        bool ground;
        float y;  // after the step
    };
    // The ground counts within 0.2 below the feet; higher than 0.5 below the origin it snaps.
    const Row rows[] = {
        {-0.1f, true, 0.9f},
        {-0.19f, true, 0.81f},
        {-0.21f, false, 1.0f + FALL_VY / 60.0f},
        {-0.3f, false, 1.0f + FALL_VY / 60.0f},
        {0.7f, true, 1.0f + 0.125f * 0.7f},  // less than 0.5 below the origin: eases up by an eighth
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.floor);
        GroundFake w = floor_at(r.floor);
        Drone g = walker();
        // A sideways speed tells the two outcomes apart: standing on ground clears it, while
        // falling carries the guard on by a sixtieth of it.
        g.velocity = {1.0f, 0.0f, 0.0f};
        feet_and_ground(g, w);
        EXPECT_EQ(g.on_ground, r.ground ? 1 : 0);
        EXPECT_EQ(g.falling, r.ground ? 0 : 1);
        EXPECT_NEAR(g.pos.y, r.y, 1e-5f);
        if (r.ground) {
            EXPECT_EQ(g.velocity, (Vec3{0.0f, 0.0f, 0.0f}));
            // The query for an object underfoot belongs to the grounded case; a falling guard does
            // not make it.
            EXPECT_EQ(w.calls.objects, 1);
        } else {
            EXPECT_FLOAT_EQ(g.velocity.y, FALL_VY);
            EXPECT_FLOAT_EQ(g.pos.x, 1.0f / 60.0f);
            EXPECT_EQ(w.calls.objects, 0);
        }
        // The walk query runs once in either case, so a falling guard is still pushed out of
        // walls.
        EXPECT_EQ(w.calls.walk, 1);
    }
}

TEST(Feet, WalkStepHeights) {
    struct Row {
        const char* name;
        std::uint8_t low_step;
        std::uint16_t voice;
        float step, start_y, end_y;
    };
    // The walk line runs from the step height above the origin down to the step height above the
    // feet: 1.4 to 0.4 for a step of 0.4. The low step takes precedence over voice 12 and puts
    // both ends at 0.3.
    const Row rows[] = {
        {"plain", 0, 0, 0.4f, 1.4f, 0.4f},
        {"voice 12", 0, 12, 0.55f, 1.55f, 0.55f},
        {"low step: no vertical length", 1, 12, 0.3f, 0.3f, 0.3f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GroundFake w = floor_at(0.0f);
        // A made-up push and contact, so the checks below can follow each value into the guard:
        // the push moves x and z, and its length of about 0.2236 is kept as push_distance.
        w.push = {0.1f, -0.2f, {1.0f, 2.0f, 3.0f, 4.0f}};
        Drone g = walker();
        g.low_step = r.low_step;
        g.voice = r.voice;
        feet_and_ground(g, w);
        ASSERT_EQ(w.walk_args.size(), 1u);
        EXPECT_FLOAT_EQ(w.walk_steps[0], r.step);
        EXPECT_FLOAT_EQ(w.walk_args[0].first.y, r.start_y);
        EXPECT_FLOAT_EQ(w.walk_args[0].second.y, r.end_y);
        EXPECT_FLOAT_EQ(g.pos.x, 0.1f);
        EXPECT_FLOAT_EQ(g.pos.z, -0.2f);
        EXPECT_FLOAT_EQ(g.push_distance, std::sqrt(0.1f * 0.1f + 0.2f * 0.2f));
        EXPECT_EQ(g.feet_contact, (std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f}));
    }
}

TEST(Feet, ModesThatSkipTheGround) {
    struct Row {
        const char* name;
        void (*set)(Drone&);
        int rays;  // feet rays cast
        Vec3 pos;
        Vec3 velocity;
        std::uint8_t falling, on_ground;
    };
    const float v = 0.6f;
    // At 60 ticks a second a speed of 0.6 moves the guard by 0.01. A player at exactly 2.0 still
    // counts as away and one at 1.9 does not; while away, the vertical speed is cleared but x
    // stays and is not applied. The damped throw moves by the full 0.01 first, and its speed is
    // multiplied by 0.98 afterwards.
    const Row rows[] = {
        {"no-physics animation, players away",
         [](Drone& g) {
             g.anim_flags = 0x2;
             g.velocity = {0.6f, 0.6f, 0.0f};
             g.player_distances = {2.0f, 100000.0f, 100000.0f, 100000.0f};
         },
         0,
         {0.0f, 1.0f, 0.0f},
         {v, 0.0f, 0.0f},
         0,
         0},
        {"no-physics animation, a player at 1.9: the step runs",
         [](Drone& g) {
             g.anim_flags = 0x2;
             g.player_distances = {100000.0f, 1.9f, 100000.0f, 100000.0f};
         },
         1,
         {0.0f, 1.0f, 0.0f},
         {},
         0,
         1},
        {"no-physics animation with feet forced",
         [](Drone& g) {
             g.anim_flags = 0x2;
             g.feet_forced = 1;
         },
         1,
         {0.0f, 1.0f, 0.0f},
         {},
         0,
         1},
        {"no-physics animation, voice 19 ignores it",
         [](Drone& g) {
             g.anim_flags = 0x2;
             g.voice = 19;
         },
         1,
         {0.0f, 1.0f, 0.0f},
         {},
         0,
         1},
        {"thrown: ray, velocity, no gravity",
         [](Drone& g) {
             g.thrown = 1;
             g.velocity = {0.6f, 0.6f, 0.0f};
         },
         1,
         {0.01f, 1.01f, 0.0f},
         {v, v, 0.0f},
         0,
         1},
        {"thrown and damped",
         [](Drone& g) {
             g.thrown = 1;
             g.fall_damped = 1;
             g.velocity = {0.6f, 0.6f, 0.0f};
         },
         1,
         {0.01f, 1.01f, 0.0f},
         {v * 0.98f, v * 0.98f, 0.0f},
         0,
         1},
        {"type 29: velocity only, no ray",
         [](Drone& g) {
             g.drone_type = 29;
             g.velocity = {0.6f, 0.6f, 0.0f};
         },
         0,
         {0.01f, 1.01f, 0.0f},
         {v, v, 0.0f},
         0,
         0},
        {"body still",
         [](Drone& g) {
             g.body_still = 1;
             g.velocity = {0.6f, 0.6f, 0.0f};
         },
         0,
         {0.0f, 1.0f, 0.0f},
         {v, v, 0.0f},
         0,
         0},
        {"feet off: stays",
         [](Drone& g) {
             g.feet_on = 0;
             g.velocity = {0.6f, 0.6f, 0.0f};
         },
         0,
         {0.0f, 1.0f, 0.0f},
         {v, v, 0.0f},
         0,
         0},
        {"feet off, falls when off: gravity first",
         [](Drone& g) {
             g.feet_on = 0;
             g.falls_when_off = 1;
         },
         0,
         {0.0f, 1.0f + FALL_VY / 60.0f, 0.0f},
         {0.0f, FALL_VY, 0.0f},
         1,
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GroundFake w = floor_at(0.0f);
        Drone g = walker();
        // Set beforehand so the last check proves that the flag is cleared in each mode, including
        // those that return without casting a ray.
        g.feet_step_flag = 1;
        // Runs after the common setup, so a row can override what walker() set, such as feet_on.
        r.set(g);
        feet_and_ground(g, w);
        EXPECT_EQ(w.calls.rays, r.rays);
        EXPECT_NEAR(g.pos.x, r.pos.x, 1e-6f);
        EXPECT_NEAR(g.pos.y, r.pos.y, 1e-6f);
        EXPECT_NEAR(g.velocity.x, r.velocity.x, 1e-6f);
        EXPECT_NEAR(g.velocity.y, r.velocity.y, 1e-6f);
        EXPECT_EQ(g.falling, r.falling);
        EXPECT_EQ(g.on_ground, r.on_ground);
        EXPECT_EQ(g.feet_step_flag, 0);
    }
}

TEST(Feet, ProbesAfterACentreMissKeepTheNearestHit) {
    // A 0.03 gap under the centre: the +x probe finds the floor at 0.1 below the feet,
    // the -z probe a higher one at 0.05 below; the nearer wins.
    GroundFake w;
    // Exact comparison with zero works because the guard stands at the origin and the centre ray
    // uses its position unchanged.
    w.floor = [](float x, float z) -> std::optional<float> {
        if (x == 0.0f && z == 0.0f) return std::nullopt;
        if (x > 0.0f) return -0.1f;
        if (z < 0.0f) return -0.05f;
        return std::nullopt;
    };
    const Drone g = walker();
    const FeetRay r = feet_ray(g, w);
    // One centre ray and four probes around it. The search does not stop at the first hit, or the
    // lower floor at -0.1 could win.
    EXPECT_EQ(w.calls.rays, 5);
    EXPECT_TRUE(r.on_ground);
    EXPECT_NEAR(r.height, -0.05f, 1e-6f);

    GroundFake gap;
    gap.floor = [](float, float) { return std::optional<float>{}; };
    const FeetRay none = feet_ray(g, gap);
    EXPECT_EQ(gap.calls.rays, 5);
    EXPECT_FALSE(none.on_ground);
    // With no hit the height is the point 1.6 below the origin, a number that says nothing about
    // ground; on_ground has to be read first.
    EXPECT_FLOAT_EQ(none.height, 1.0f - 1.6f);
}

TEST(Feet, RidesATurningLift) {
    GroundFake w = floor_at(0.0f);
    // A shift of 0.5 in x and 0.25 in y, a turn of 0.1, and a pivot at x 2, z 0.
    w.lift = GroundMotion{{0.5f, 0.25f, 0.0f}, 0.1f, 2.0f, 0.0f};
    Drone g = walker();
    g.pos = {1.0f, 1.0f, 0.0f};
    g.facing = 1.0f;
    g.facing_goal = -1.0f;
    feet_and_ground(g, w);
    // The shift comes before the turn, so the guard is 0.5 to the left of the pivot when it is
    // rotated. That puts it near x 1.5025 and z 0.0499; turning first would give another place.
    const float X = 1.0f + 0.5f - 2.0f;
    EXPECT_FLOAT_EQ(g.pos.x, std::cos(0.1f) * X + 2.0f);
    EXPECT_FLOAT_EQ(g.pos.z, -std::sin(0.1f) * X);
    // Lifted by the object, then the ground 1.25 below the origin: snapped back onto it.
    EXPECT_FLOAT_EQ(g.pos.y, 1.0f);
    // Facing and its goal turn by the same 0.1, so riding the lift does not change how far the
    // guard still has to turn.
    EXPECT_FLOAT_EQ(g.facing, 1.1f);
    EXPECT_FLOAT_EQ(g.facing_goal, -0.9f);
}

TEST(Feet, AnHourOfFallingStaysFinite) {
    GroundFake w;
    w.floor = [](float, float) { return std::optional<float>{}; };
    Drone g = walker();
    // 216,000 ticks of fall with no limit on speed. Half of 9.8 times 3600 squared is about
    // 6.35e7, and the bounds leave room for the rounding that builds up in floats.
    for (int t = 0; t < 3600 * 60; ++t) feet_and_ground(g, w);
    EXPECT_TRUE(std::isfinite(g.pos.y));
    EXPECT_LT(g.pos.y, -6.0e7f);
    EXPECT_GT(g.pos.y, -7.0e7f);
    EXPECT_EQ(g.falling, 1);
}

TEST(Step, ClearanceAtTwoHeights) {
    NavGraph nav;
    struct Row {
        const char* name;
        float dx, dz;
        std::vector<XWall> walls, own;
        std::uint8_t feet_on;
        bool with_nav, own_object;
        bool clear;
        int segments, query_g, body_lines;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first check is made at the height of the origin, 1.0, and the second 0.5 higher, so a
    // wall from 1.3 to 2.0 lets the first pass and stops the second. The reach is the move plus
    // the lead, 0.7 for a move of 0.3. One segment in a blocked row means that the second check
    // was skipped.
    const Row rows[] = {
        {"open", 0.3f, 0.0f, {}, {}, 0, false, false, true, 2, 0, 0},
        // The lead of 0.4 reaches a wall 0.6 ahead of a 0.3 move.
        {"lead reaches the wall", 0.3f, 0.0f, {{0.6f}}, {}, 0, false, false, false, 1, 0, 0},
        {"moving away from the wall", -0.3f, 0.0f, {{0.6f}}, {}, 0, false, false, true, 2, 0, 0},
        {"blocked only 0.5 up", 0.3f, 0.0f, {{0.6f, 1.3f, 2.0f}}, {}, 0, false, false, false, 2, 0, 0},
        {"walking on a nav graph: body lines", 0.3f, 0.0f, {}, {}, 1, true, false, true, 0, 0, 2},
        {"own object blocks: the guard query decides", 0.3f, 0.0f, {}, {{0.6f}}, 0, false, true, true, 2, 2, 0},
        {"own object without one", 0.3f, 0.0f, {}, {{0.6f}}, 0, false, false, false, 1, 0, 0},
        {"NaN: never clear, nothing asked", nan, 0.0f, {}, {}, 0, false, false, false, 0, 0, 0},
        {"infinite", 0.0f, std::numeric_limits<float>::infinity(), {}, {}, 0, false, false, false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GroundFake w;
        w.walls = r.walls;
        w.own_walls = r.own;
        Drone g = walker();
        g.feet_on = r.feet_on;
        // With an object of its own, the guard asks a second query about each blocked line, and a
        // wall known only as that object then no longer stops it.
        if (r.own_object) g.own_object = 7;
        // A null graph stands for a level without navigation, where even a walking guard is
        // checked with segments.
        const StepContext ctx{w, r.with_nav ? &nav : nullptr, 0x7000001};
        EXPECT_EQ(step_clear(g, ctx, r.dx, r.dz), r.clear);
        EXPECT_EQ(w.calls.segments, r.segments);
        EXPECT_EQ(w.calls.query_g, r.query_g);
        EXPECT_EQ(w.calls.body_lines, r.body_lines);
    }
}

TEST(Step, SupportedNeedsTheNavLink) {
    NavGraph nav;
    nav.has_walls = true;
    // The wall crosses the path at x 0.2, level with z from -5 to 5, so a move to 0.3 passes
    // through it and one to -0.3 goes the other way.
    nav.walls.push_back(test::plain_wall({0.2f, -0.6f, -5.0f}, {0.2f, -0.6f, 5.0f}, 0.0f, 3.0f));
    GroundFake w;
    Drone g = walker();
    const StepContext ctx{w, &nav, 0x7000001};
    EXPECT_FALSE(step_supported(g, ctx, 0.3f, 0.0f));  // across the nav wall
    EXPECT_TRUE(step_supported(g, ctx, -0.3f, 0.0f));
    g.feet_on = 0;  // not walking: the nav graph is not asked
    EXPECT_TRUE(step_supported(g, ctx, 0.3f, 0.0f));
    // The clearance test still applies without the graph: the collision wall at 0.6 is within the
    // reach of 0.7.
    w.walls = {{0.6f}};
    EXPECT_FALSE(step_supported(g, ctx, 0.3f, 0.0f));
}

TEST(Step, MoveSlidesOnlyOnTwoLevels) {
    // The normal points back at the guard. Removing the part of the move that runs into it leaves
    // (0, 0.3) of (0.3, 0.3).
    const LineSurface wall{1, 1, {-1.0f, 0.0f, 0.0f}};
    // The first two levels slide along the wall. The third leaves the guard in place and stores
    // the length of the refused move, about 0.424.
    for (const std::uint32_t level : {0x7000014u, 0x7000007u, 0x7000001u}) {
        SCOPED_TRACE(level);
        GroundFake w;
        w.walls = {{0.5f}};
        w.line_e = {wall, wall};
        Drone g = walker();
        move_with_slide(g, {w, nullptr, level}, 0.3f, 0.3f);
        if (level == 0x7000001u) {
            EXPECT_EQ(g.pos, (Vec3{0.0f, 1.0f, 0.0f}));
            EXPECT_FLOAT_EQ(g.blocked_distance, std::sqrt(0.18f));
            EXPECT_EQ(w.calls.lines_e, 0);
        } else {
            EXPECT_FLOAT_EQ(g.pos.x, 0.0f);
            EXPECT_FLOAT_EQ(g.pos.z, 0.3f);
            EXPECT_EQ(g.blocked_distance, 0.0f);
            // The surface is looked up at both heights, and it takes the two answers together to
            // permit a slide.
            EXPECT_EQ(w.calls.lines_e, 2);
        }
    }
}

TEST(Step, SlideSurfaceRules) {
    struct Row {
        const char* name;
        LineSurface first, second;
        bool slides;
    };
    const LineSurface wall{1, 1, {-1.0f, 0.0f, 0.0f}};
    const LineSurface other{1, 0, {-1.0f, 0.0f, 0.0f}};
    const LineSurface unusable{2, 0, {}};
    const LineSurface nothing{};
    // A slide needs a class 1 wall from at least one height, and the other height must give class
    // 1 or an unusable surface. Finding nothing, or class 0, at either height stops the guard.
    const Row rows[] = {
        {"class 1 twice", wall, wall, true},
        {"class 0 first", other, wall, false},
        {"nothing first", nothing, wall, false},
        {"nothing above", wall, nothing, false},
        {"unusable above keeps the first wall", wall, unusable, true},
        {"unusable below takes the wall above", unusable, wall, true},
        {"unusable twice", unusable, unusable, false},
        {"class 0 above", wall, other, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GroundFake w;
        w.walls = {{0.5f}};
        w.line_e = {r.first, r.second};
        Drone g = walker();
        move_with_slide(g, {w, nullptr, 0x7000014}, 0.3f, 0.3f);
        // Movement along z and a blocked distance of zero must agree, so a guard that slides is
        // not also counted as blocked.
        EXPECT_EQ(g.pos.z != 0.0f, r.slides);
        EXPECT_EQ(g.blocked_distance == 0.0f, r.slides);
    }
    // A clear move moves and asks no line query.
    GroundFake open;
    Drone g = walker();
    move_with_slide(g, {open, nullptr, 0x7000014}, 0.3f, -0.2f);
    EXPECT_FLOAT_EQ(g.pos.x, 0.3f);
    EXPECT_FLOAT_EQ(g.pos.z, -0.2f);
    EXPECT_EQ(open.calls.lines_e, 0);
}

TEST(Step, EaseToApproachesThenSnaps) {
    Drone g = walker();
    g.pos = {0.0f, 0.0f, 0.0f};
    // Each axis covers a twentieth of what is left: 1 gives 0.05 and 2 gives 0.1.
    ease_to(g, {1.0f, 2.0f, -1.0f});
    EXPECT_EQ(g.pos, (Vec3{0.05f, 0.1f, -0.05f}));
    g.pos = {0.005f, 0.0f, 0.0f};
    // Close to the goal the position is set to it exactly; easing alone would keep shrinking the
    // gap without closing it.
    ease_to(g, {0.0f, 0.005f, 0.0f});
    EXPECT_EQ(g.pos, (Vec3{0.0f, 0.005f, 0.0f}));
}

TEST(Feet, StandsOnTheCollisionWorldsFloor) {
    const auto world = test::flat_world();
    const CollisionGuardWorld w(*world);
    Drone g = walker();
    // A foot height other than 1.0, so the expected 0.6 can come only from the floor plus this
    // value.
    g.foot_height = 0.6f;
    g.pos = {1.0f, 0.7f, 2.0f};  // feet 0.1 above the floor
    feet_and_ground(g, w);
    EXPECT_EQ(g.on_ground, 1);
    EXPECT_FLOAT_EQ(g.pos.y, 0.6f);
    EXPECT_FLOAT_EQ(g.push_distance, 0.0f);
    g.pos = {1.0f, 1.5f, 2.0f};  // 0.9 above: falls
    feet_and_ground(g, w);
    EXPECT_EQ(g.falling, 1);
    // The grounded step before it cleared the velocity, so exactly one tick of the world's own
    // gravity is left here.
    EXPECT_FLOAT_EQ(g.velocity.y, world->gravity / 60.0f);
    // Lines through the floor are blocked, lines above it clear.
    EXPECT_TRUE(w.ray_query_d({0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, true, true));
    EXPECT_FALSE(w.ray_query_d({0.0f, 1.0f, 0.0f}, {5.0f, 1.0f, 0.0f}, true, true));
    EXPECT_FALSE(w.segment_clear({0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 12));
    EXPECT_TRUE(step_clear(g, {w, nullptr, 0x7000001}, 0.5f, 0.5f));
}

}  // namespace
}  // namespace gw::ai

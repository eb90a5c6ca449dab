/*
 * Drives a Body tick by tick through small worlds built from triangle grids and checks the state
 * it leaves in its public fields. A typical case builds a fixture, adjusts the WalkContext or the
 * body's fields, calls walk with a MoveInput, then reads position, mode, counters and queued
 * sounds. World and context are handed to each call, while everything that lasts between ticks
 * lives in the Body, so the order of walks within a case matters. Fields are often set by hand to
 * enter a state directly, and some cases call a single operation such as grab_ledge or push_step
 * without a full walk. Exact comparisons pin the float results bit for bit, and tolerances are
 * used where a position comes from a ray or a sum of many steps.
 */
#include "game/world/body.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/body_kit.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::world {
namespace {

using test::ScriptRow;

// Walks `ticks` ticks of one input.
void walk_for(Body& b, World& w, const WalkContext& c, const MoveInput& in, int ticks) {
    // The same input goes in on each tick, so a button set in it stays held for the whole run; a
    // single press needs one direct call to walk. The result of walk is dropped here.
    for (int t = 0; t < ticks; ++t) b.walk(w, c, in);
}

// Members are initialised in declaration order, and spawning the body reads the world, so world
// has to stay above body.
struct FloorWorld {
    std::unique_ptr<World> world = test::world_of(test::flat_floor());
    WalkContext context;
    Body body = Body::spawn(*world, {0.5f, 0, 0.5f}, 0);
};

// ---- Spawn and the small operations ----

TEST(BodySpawn, StandsOnTheGroundOrKeepsItsHeight) {
    FloorWorld f;
    EXPECT_NEAR(f.body.position.y, 1.1f, 1e-6f);
    EXPECT_EQ(f.body.position, f.body.spawn_position);
    EXPECT_EQ(f.body.position, f.body.previous_position);
    EXPECT_TRUE(f.body.grounded);
    // The ground test of spawning counts as one hit in the history; the ground check case below
    // continues from this 8.
    EXPECT_EQ(f.body.ground_history, 8);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.body.eye_height), 0x3F8471A6u);
    EXPECT_EQ(f.body.grab_permit, 0xFF);

    // The ray reaches 9 below the given point (10.5 below its start 1.5 above).
    const auto deep = test::world_of(test::floor_grid({-8, -9.5f, -8}, 4, 4, 4));
    // A floor at -9.5 is out of the ray's reach, so the given point is kept as it is, without the
    // lift of 1.1. The floor at -8.5 is found and gives -8.5 + 1.1 = -7.4.
    EXPECT_EQ(Body::spawn(*deep, {0, 0, 0}, 0.5f).position, (Vec3{0, 0, 0}));
    const auto reachable = test::world_of(test::floor_grid({-8, -8.5f, -8}, 4, 4, 4));
    EXPECT_NEAR(Body::spawn(*reachable, {0, 0, 0}, 0).position.y, -7.4f, 1e-5f);
}

// Spawning has to leave the body grounded and free to act, so that the very first walk already
// starts the jump and queues its positioned sound.
TEST(BodySpawn, CanJumpAtOnce) {
    FloorWorld f;
    MoveInput jump;
    jump.jump = true;
    f.body.walk(*f.world, f.context, jump);
    EXPECT_EQ(f.body.jump_state, 1);
    ASSERT_EQ(f.body.sounds_at.size(), 1u);
    EXPECT_EQ(f.body.sounds_at[0].id, 0xA3u);
}

TEST(Body, SetModeQueuesTheModeSoundsForSpecialModesOnly) {
    for (unsigned m = 0; m <= 17; ++m) {
        SCOPED_TRACE(m);
        // Sounds accumulate in the body, so each mode starts from a fresh one.
        Body b;
        b.set_mode(static_cast<std::uint8_t>(m));
        EXPECT_EQ(b.mode, m);
        // Modes 0 and 4 are silent, and 16 is the last mode with sounds. The loop runs to 17 to
        // cover the first value past that limit, which is still stored as the mode.
        const bool sounds = m != 0 && m != 4 && m <= 16;
        const std::vector<std::uint32_t> expected =
            sounds ? std::vector<std::uint32_t>{18, 61, 240} : std::vector<std::uint32_t>{};
        EXPECT_EQ(b.sounds, expected);
    }
}

TEST(Body, ViewDirAndHandPointUseTheConsoleTrig) {
    Body b;
    // Pitch is a fraction of a quarter turn, not radians: 1 looks straight up and 0.5 means 45
    // degrees.
    b.pitch = 1;
    const Vec3 up = b.view_dir();
    EXPECT_NEAR(up.x, 0, 1e-6f);
    EXPECT_NEAR(up.z, 0, 1e-6f);
    EXPECT_NEAR(up.y, 1, 1e-6f);
    b.pitch = 0;
    // cos 0 is the console's 1.0000001, times cos 0 again (a console product).
    EXPECT_EQ(b.view_dir(), (Vec3{0, 0, rtz_mul(console_cos(0), console_cos(0))}));
    // While flying, the view direction is the third flight axis and pitch is ignored. The axis
    // used here is not of unit length, which shows that it is returned as stored, without
    // normalising.
    b.flying = true;
    b.fly_axes[2] = {0.25f, 0.5f, 0.75f};
    EXPECT_EQ(b.view_dir(), (Vec3{0.25f, 0.5f, 0.75f}));

    const Vec3 hand = hand_point_at({1, 2, 3}, 0);
    const float c = console_cos(0);
    // At heading 0 the sine is 0 and the cosine is c, so the hand lies 0.1347 toward -x, 0.1267
    // down and 0.2402 toward +z, near (0.8653, 1.8733, 3.2402). The zero products keep the sine
    // terms of the formula visible.
    EXPECT_EQ(hand, (Vec3{1.0f + 0.2402f * 0.0f - 0.1347f * c, 2.0f - 0.1267f, 3.0f + 0.2402f * c + 0.1347f * 0.0f}));
}

TEST(Body, AttachGuideSnapsOntoTheLineUnlessCoolingDown) {
    FloorWorld f;
    f.context.guides = {test::guide_at({0, 0, 3}, 0, 2)};  // along x from -2 to 2 at z = 3
    // A single remaining cooldown tick is enough to refuse the line, and the refusal must leave
    // mode and position untouched.
    f.body.mode_cooldown = 1;
    const Body before = f.body;
    f.body.attach_guide(0, *f.world, f.context);
    EXPECT_EQ(f.body.mode, 0);
    EXPECT_EQ(f.body.position, before.position);

    f.body.mode_cooldown = 0;
    f.body.attach_guide(1, *f.world, f.context);  // no such line
    EXPECT_EQ(f.body.mode, 0);
    // The line runs along x, so snapping keeps the body's x of 0.5 and moves z to 3. The height
    // comes from a new ground ray and is 1 above the floor, lower than the 1.1 of a standing body.
    f.body.attach_guide(0, *f.world, f.context);
    EXPECT_EQ(f.body.mode, body_mode::GUIDE_LINE);
    EXPECT_EQ(f.body.guide, 0u);
    EXPECT_EQ(f.body.action, 11);
    EXPECT_NEAR(f.body.position.x, 0.5f, 1e-6f);
    EXPECT_NEAR(f.body.position.z, 3.0f, 1e-6f);
    EXPECT_NEAR(f.body.position.y, 1.0f, 1e-5f);  // 1 above the floor the ray found
    EXPECT_EQ(f.body.heading, SIN_PI);
    EXPECT_EQ(f.body.sounds, (std::vector<std::uint32_t>{18, 61, 240}));
}

TEST(Body, GroundCheckFindsTheFloorAndStopsTheBody) {
    FloorWorld f;
    f.body.velocity = {1, -2, 3};
    f.body.grab_permit = 3;
    f.body.fall_damage = 5.0f;
    // A hit clears the whole velocity, the horizontal part included, restores the grab permit to
    // 0xFF and drops the damage left from an earlier tick.
    EXPECT_TRUE(f.body.ground_check(*f.world));
    EXPECT_EQ(f.body.velocity, (Vec3{}));
    EXPECT_EQ(f.body.grab_permit, 0xFF);
    EXPECT_FALSE(f.body.fall_damage);
    EXPECT_EQ(f.body.ground_history, 12);

    // Far above the floor: airborne, and the air time counts while falling.
    f.body.position.y = 20;
    // The ground hit above zeroed the velocity, so a downward speed has to be set again for air
    // time to count.
    f.body.velocity = {0, -1, 0};
    for (int t = 0; t < 4; ++t) EXPECT_FALSE(f.body.ground_check(*f.world));
    // The values read as a four-tick record with the newest tick in the high bit: spawning leaves
    // 8, one hit makes 12, and four misses give 6, 3, 1 and 0. Air time starts with the tick that
    // empties the record, so air_ticks is 1 here and not 4.
    EXPECT_EQ(f.body.ground_history, 0);
    EXPECT_EQ(f.body.air_ticks, 1u);
    EXPECT_EQ(f.body.velocity.y, -1.0f);
}

// ---- Kinematics ----

struct Measure {
    const char* name;
    std::vector<ScriptRow> before;  // sets the body up
    MoveInput input;
    // Ticks walked to let the speed settle; the step itself is measured on one further tick.
    int ticks;
    float step;  // per tick along the heading (forward) or the side axis
    bool sideways;
};

TEST(BodyKinematics, StepsSettleAtTheirLimits) {
    MoveInput crouch;
    crouch.crouch = true;
    MoveInput back = test::forward_input(-1), strafe;
    strafe.strafe = 1;
    // The crouched row presses crouch for one tick and then idles for 60, so the 20-tick blend is
    // over before the speed is measured. It ends at the same 0.075 as strafing while standing.
    const Measure rows[] = {
        {"forward", {}, test::forward_input(1), 60, 0.1f, false},
        {"backward", {}, back, 60, -0.08f, false},
        {"strafe", {}, strafe, 60, 0.075f, true},
        {"crouched", {{1, crouch}, {60, test::no_input()}}, test::forward_input(1), 60, 0.075f, false},
    };
    for (const Measure& row : rows) {
        SCOPED_TRACE(row.name);
        FloorWorld f;
        test::run_script(f.body, *f.world, f.context, std::span(row.before), [](const Body&) {});
        walk_for(f.body, *f.world, f.context, row.input, row.ticks);
        const Vec3 p = f.body.position;
        f.body.walk(*f.world, f.context, row.input);
        // At heading 0 forward is +z and the side axis is +x, so each row reads just the
        // coordinate it moves along.
        const float moved = row.sideways ? f.body.position.x - p.x : f.body.position.z - p.z;
        // The console's cos 0 (1.0000001) scales the step.
        EXPECT_NEAR(moved, row.step, 2e-6f);
        EXPECT_EQ(f.body.position.y, p.y);
        EXPECT_TRUE(f.body.grounded);
    }
}

// Position is compared exactly after 120 ticks, so even a tiny drift from repeated ground snapping
// would fail.
TEST(BodyKinematics, StandingStillStaysStill) {
    FloorWorld f;
    const Vec3 start = f.body.position;
    walk_for(f.body, *f.world, f.context, test::no_input(), 120);
    EXPECT_EQ(f.body.position, start);
    EXPECT_EQ(f.body.velocity, (Vec3{}));
    EXPECT_TRUE(f.body.grounded);
}

TEST(BodyKinematics, AJumpRisesFor24TicksAndLands) {
    FloorWorld f;
    MoveInput jump;
    jump.jump = true;
    const float start = f.body.position.y;
    f.body.walk(*f.world, f.context, jump);
    // Gravity already acts on the tick of the jump: 3.92 less one sixtieth of 9.8 leaves about
    // 3.757.
    EXPECT_EQ(f.body.velocity.y, 3.92f - 9.8f / 60.0f);
    // The upward speed lasts 24 ticks, the jump's own tick included.
    int rising = 1;
    // Each tick takes 9.8 / 60 off the speed, and 3.92 / (9.8 / 60) is 24, which is where the
    // expected count comes from. The limit of 100 just keeps a wrong result from looping forever.
    while (f.body.velocity.y > 0.0f && rising < 100) {
        f.body.walk(*f.world, f.context, test::no_input());
        ++rising;
    }
    EXPECT_EQ(rising, 24);
    // The closed formula v² / 2g gives 0.784. Adding up whole ticks does not match it exactly,
    // hence the tolerance of 0.04.
    EXPECT_NEAR(f.body.position.y - start, 3.92f * 3.92f / (2 * 9.8f), 0.04f);
    for (int t = 0; t < 100 && f.body.jump_state != 0; ++t) f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_EQ(f.body.jump_state, 0);
    EXPECT_TRUE(f.body.landed);
    EXPECT_EQ(f.body.land_ticks, 8);
    // Sounds are kept in the order they were queued: index 0 is the jump and index 1 the landing,
    // both with the same id.
    ASSERT_EQ(f.body.sounds_at.size(), 2u);
    EXPECT_EQ(f.body.sounds_at[1].id, 0xA3u);
    EXPECT_NEAR(f.body.position.y, start, 0.05f);
}

TEST(BodyKinematics, FallDamageCountsAirTicksBeyond60) {
    struct Row {
        std::uint32_t air;
        std::optional<float> damage;
    };
    // Damage is the air time minus 60 but starts at 70 ticks: 70 gives 10 and 120 gives 60, while
    // 61 and 69 give none rather than 1 and 9.
    const Row rows[] = {{70, 10.0f}, {120, 60.0f}, {69, std::nullopt}, {61, std::nullopt}, {0, std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.air);
        FloorWorld f;
        f.body.air_ticks = row.air;
        // The body stays at its spawn height. With an empty ground history, no grounded flag and a
        // downward speed, the next walk finds the floor and treats it as a landing.
        f.body.ground_history = 0;
        f.body.grounded = false;
        f.body.velocity = {0, -1, 0};
        f.body.walk(*f.world, f.context, test::no_input());
        EXPECT_EQ(f.body.fall_damage, row.damage);
        EXPECT_EQ(f.body.air_ticks, 0u);
        // Cleared again by the next walk.
        f.body.walk(*f.world, f.context, test::no_input());
        EXPECT_FALSE(f.body.fall_damage);
    }
}

TEST(BodyKinematics, ALongFallEndsWithDamageAndFellOutBelowMinus10) {
    // A floor at -40 is beyond the reach of the spawn ray, so the body starts in the air at height
    // 0 and falls the whole way.
    const auto w = test::world_of(test::floor_grid({-8, -40, -8}, 4, 4, 4));
    WalkContext c;
    Body b = Body::spawn(*w, {0, 0, 0}, 0);
    bool fell_out = false;
    std::optional<float> damage;
    for (int t = 0; t < 400 && !damage; ++t) {
        b.walk(*w, c, test::no_input());
        // The flag describes a single tick and is false again on the landing tick, so it has to be
        // collected along the way.
        fell_out = fell_out || b.fell_out;
        damage = b.fall_damage;
    }
    EXPECT_TRUE(fell_out);
    ASSERT_TRUE(damage);
    // Falling about 39 at 9.8 takes roughly 2.8 seconds, or 169 ticks, and 169 - 60 is just above
    // 100.
    EXPECT_GT(*damage, 100.0f);
    EXPECT_FALSE(b.fell_out);
}

TEST(BodyKinematics, CrouchBlendsOver20TicksAndTheCooldownHoldsIt) {
    FloorWorld f;
    MoveInput crouch;
    crouch.crouch = true;
    f.body.walk(*f.world, f.context, crouch);
    EXPECT_TRUE(f.body.crouched);
    // The eye height drops on the first tick, while crouch_blend needs 20 ticks to reach 0.45:
    // this one, the 18 below and one more.
    EXPECT_EQ(f.body.eye_height, 0.55f);
    EXPECT_EQ(f.body.crouch_cooldown, 60u);
    walk_for(f.body, *f.world, f.context, test::no_input(), 18);
    EXPECT_LT(f.body.crouch_blend, 0.45f);
    f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_EQ(f.body.crouch_blend, 0.45f);
    // Pressing again stands only once the cooldown is below 2: 41 left after
    // these 20 ticks, counted down before each step's check.
    EXPECT_EQ(f.body.crouch_cooldown, 41u);
    // 39 held ticks bring the cooldown from 41 to 2, which still blocks standing up. The next tick
    // counts it down to 1 before the check, and the body stands.
    walk_for(f.body, *f.world, f.context, crouch, 39);
    EXPECT_TRUE(f.body.crouched);
    f.body.walk(*f.world, f.context, crouch);
    EXPECT_FALSE(f.body.crouched);
    EXPECT_EQ(f.body.eye_height, STANDING_EYE_HEIGHT);
}

TEST(BodyKinematics, ALowCeilingKeepsTheBodyCrouched) {
    test::Triangles shapes = test::flat_floor();
    const test::Triangles ceiling = test::floor_grid({-4, 1.5f, 4}, 2, 2, 4);
    test::append(shapes, ceiling);
    // A floor grid faces up. The flipped copy gives the ceiling a face toward the body below it as
    // well.
    test::append(shapes, test::flipped(ceiling));
    const auto w = test::world_of(shapes);
    WalkContext c;
    Body b = Body::spawn(*w, {0.5f, 0, 0.5f}, 0);
    MoveInput crouch;
    crouch.crouch = true;
    b.walk(*w, c, crouch);
    // The 100 ticks also outlast the 60-tick crouch cooldown, so the ceiling and not the cooldown
    // is what refuses the presses that follow.
    walk_for(b, *w, c, test::forward_input(), 100);  // 7.5 forward, under the ceiling
    ASSERT_GT(b.position.z, 5.0f);
    ASSERT_LT(b.position.z, 12.0f);
    walk_for(b, *w, c, crouch, 10);
    EXPECT_TRUE(b.crouched);
    MoveInput back_out = test::forward_input(-1);
    walk_for(b, *w, c, back_out, 120);
    // The ceiling starts at z = 4. The body has to be clear of that edge by more than 0.6 before
    // standing up is tried again.
    ASSERT_LT(b.position.z, 4.0f - 0.6f);
    b.walk(*w, c, crouch);
    EXPECT_FALSE(b.crouched);
}

// A slow body reports the refused jump through a flag and stays on the ground. Its forward limit
// is 0.09 per tick in place of 0.1.
TEST(BodyKinematics, ASlowBodyRefusesToJump) {
    FloorWorld f;
    f.body.slow = true;
    MoveInput jump;
    jump.jump = true;
    f.body.walk(*f.world, f.context, jump);
    EXPECT_TRUE(f.body.jump_refused);
    EXPECT_EQ(f.body.jump_state, 0);
    walk_for(f.body, *f.world, f.context, test::forward_input(), 60);
    const float z = f.body.position.z;
    f.body.walk(*f.world, f.context, test::forward_input());
    EXPECT_NEAR(f.body.position.z - z, 0.09f, 2e-6f);
}

// ---- Water ----

TEST(BodyWater, BreathRunsOutIn1200TicksThenDrowningHurtsEvery30) {
    FloorWorld f;
    f.context.water_level = 10.0f;
    f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_EQ(f.body.mode, body_mode::WATER);
    EXPECT_EQ(f.body.sounds, (std::vector<std::uint32_t>{18, 61, 240}));
    EXPECT_EQ(f.body.mode_cooldown, 5);
    // The tick that entered the water was the first under it.
    int damage_ticks = 0, first_damage = -1, out_of_breath = -1;
    for (int t = 2; t <= 1300; ++t) {
        const bool under = f.body.walk(*f.world, f.context, test::no_input());
        ASSERT_TRUE(under);
        if (f.body.breath == 0.0f && out_of_breath < 0) out_of_breath = t;
        if (f.body.drown_damage) {
            EXPECT_EQ(*f.body.drown_damage, 2.0f);
            if (first_damage < 0) first_damage = t;
            ++damage_ticks;
        }
    }
    EXPECT_EQ(f.body.mode, body_mode::WATER);
    EXPECT_EQ(f.body.sounds.size(), 3u);  // queued once
    EXPECT_EQ(out_of_breath, 1200);
    EXPECT_GT(first_damage, 1100);
    // Damage falls on the first tick and on each 30th after it, so the count is a floor division
    // plus one. If the first came at tick 1200, the hits up to 1300 would be at 1200, 1230, 1260
    // and 1290: 100 / 30 + 1 = 4.
    EXPECT_EQ(damage_ticks, (1300 - first_damage) / 30 + 1);
    EXPECT_NEAR(f.body.underwater_blend, 1.0f, 1e-5f);

    // Out of the water the body walks again and breathes.
    f.context.water_level.reset();
    f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_EQ(f.body.mode, body_mode::WALK);
    f.body.walk(*f.world, f.context, test::no_input());
    // The walk that leaves the water already refills one step, so two walks from empty give two
    // steps.
    EXPECT_NEAR(f.body.breath, 2 * 0.33333334f, 1e-6f);
}

TEST(BodyWater, LeavesTheWaterOntoGround) {
    FloorWorld f;
    f.context.water_level = 1.0f;  // above y - 0.3 = 0.8: enters
    f.body.walk(*f.world, f.context, test::no_input());
    ASSERT_EQ(f.body.mode, body_mode::WATER);
    f.context.water_level = 0.5f;  // at or below y - 0.3 and grounded: leaves
    // Entering the water set a mode cooldown, but it does not hold the body there: two walks are
    // enough to leave.
    walk_for(f.body, *f.world, f.context, test::no_input(), 2);
    EXPECT_EQ(f.body.mode, body_mode::WALK);
}

// ---- Ladders ----

struct LadderWorld {
    // The ladder comes first because the constructor takes both the triangles for the world and
    // the record for the context from it. The body is default-made and replaced once the world
    // exists.
    test::KitLadder ladder = test::ladder_at({0, 0, 3}, 4);
    std::unique_ptr<World> world;
    WalkContext context;
    Body body;
    explicit LadderWorld(float heading = 0) {
        test::Triangles shapes = test::flat_floor();
        test::append(shapes, ladder.triangles);
        world = test::world_of(shapes);
        context.ladders = {ladder.record};
        body = Body::spawn(*world, {0, 0, 1}, heading);
    }
};

TEST(BodyLadder, IsGrabbedOnlyWhileFacingIt) {
    for (const float heading : {0.0f, SIN_PI}) {
        SCOPED_TRACE(heading);
        LadderWorld f(heading);
        // With the heading turned by half a circle the input is reversed too, so in both rows the
        // body moves toward the ladder at z = 3. Only the facing differs.
        walk_for(f.body, *f.world, f.context, test::forward_input(heading == 0 ? 1.0f : -1.0f), 40);
        EXPECT_EQ(f.body.mode, heading == 0 ? body_mode::LADDER : body_mode::WALK);
    }
}

TEST(BodyLadder, ClimbsAt1Point2PerSecondAndLeavesAtTheTop) {
    LadderWorld f;
    walk_for(f.body, *f.world, f.context, test::forward_input(), 40);
    ASSERT_EQ(f.body.mode, body_mode::LADDER);
    EXPECT_EQ(f.body.ladder, 0u);
    // The body is held 0.5 in front of the ladder's z of 3 while it climbs.
    EXPECT_NEAR(f.body.position.z, 2.5f, 1e-5f);
    const float y = f.body.position.y;
    f.body.walk(*f.world, f.context, test::forward_input());
    // 1.2 per second at 60 ticks per second is 0.02 per tick.
    EXPECT_NEAR(f.body.position.y - y, 0.02f, 1e-5f);
    int ticks = 0;
    while (f.body.mode == body_mode::LADDER && ticks < 600) {
        f.body.walk(*f.world, f.context, test::forward_input());
        ++ticks;
    }
    EXPECT_EQ(f.body.mode, body_mode::WALK);
    EXPECT_EQ(f.body.exit_code, 1);
    EXPECT_EQ(f.body.mode_cooldown, 60);
    EXPECT_FALSE(f.body.ladder);
    EXPECT_GT(f.body.position.y, f.body.ladder_top);
}

TEST(BodyLadder, DisabledOrUnlistedLaddersAreNotGrabbed) {
    struct Row {
        std::vector<std::uint64_t> ids;
        std::uint8_t enabled;
        bool grabbed;
    };
    // An empty id list puts no limit on ladders, and even enabled = 0 is ignored. Once the list
    // has entries, the ladder must be named in it and be enabled as well.
    const Row rows[] = {{{}, 0, true}, {{1}, 1, true}, {{1}, 0, false}, {{2}, 1, false}};
    for (const Row& row : rows) {
        LadderWorld f;
        f.context.ladder_ids = row.ids;
        f.context.ladders[0].enabled = row.enabled;
        walk_for(f.body, *f.world, f.context, test::forward_input(), 40);
        EXPECT_EQ(f.body.mode == body_mode::LADDER, row.grabbed);
    }
}

TEST(BodyLadder, ABlockedHeadStopsTheClimbAndJumpLeavesBackward) {
    LadderWorld f;
    walk_for(f.body, *f.world, f.context, test::forward_input(), 40);
    ASSERT_EQ(f.body.mode, body_mode::LADDER);
    // Set by hand, as this world has no ceiling that could block the head.
    f.body.head_blocked = true;
    const float y = f.body.position.y;
    MoveInput up = test::forward_input();
    // One tick without progress: the climb waits while the head is blocked.
    f.body.walk(*f.world, f.context, up);
    EXPECT_EQ(f.body.velocity.y, 0.0f);
    EXPECT_NEAR(f.body.position.y, y, 1e-4f);
    MoveInput jump;
    jump.jump = true;
    f.body.walk(*f.world, f.context, jump);
    EXPECT_EQ(f.body.mode, body_mode::WALK);
    // Letting go sets a small backward move both as the raw input and as a boost, which carries
    // the body away from the ladder.
    EXPECT_EQ(f.body.move_raw.forward, -0.05f);
    EXPECT_EQ(f.body.forward_boost, -0.05f);
}

// ---- Guide lines ----

TEST(BodyGuide, IsLeftNearTheEndTheInputMovesTowardWithA120TickCooldown) {
    FloorWorld f;
    f.context.guides = {test::guide_at({0, 0, 3}, 0, 2)};
    f.body.attach_guide(0, *f.world, f.context);
    ASSERT_EQ(f.body.mode, body_mode::GUIDE_LINE);
    const SegmentEnds ends = heading_segment(f.context.guides[0]);
    // Forward runs toward P0.
    int ticks = 0;
    while (f.body.mode == body_mode::GUIDE_LINE && ticks < 400) {
        f.body.walk(*f.world, f.context, test::forward_input());
        ++ticks;
    }
    EXPECT_EQ(f.body.mode, body_mode::WALK);
    EXPECT_EQ(f.body.exit_code, 7);
    EXPECT_EQ(f.body.mode_cooldown, 120);
    const float dx = f.body.position.x - ends.first.x;
    // 0.02 per tick from x = 0.5 until within 1 of P0 (the body keeps 0.275 in front of the line).
    EXPECT_LT(dx * dx + 0.275f * 0.275f, 1.0f);
    EXPECT_GT(dx * dx + 0.275f * 0.275f, 0.97f);
    // 27 steps of 0.02 take x from 0.5 to 1.04, which is 0.96 short of P0 at x = 2: 0.96² + 0.275²
    // = 0.997, within 1. A 28th step would give 0.959, under the lower bound of 0.97, so one of
    // the 28 ticks does not advance.
    EXPECT_EQ(ticks, 28);

    // The cooldown keeps the next grab off.
    f.body.attach_guide(0, *f.world, f.context);
    EXPECT_EQ(f.body.mode, body_mode::WALK);
}

TEST(BodyGuide, SmallInputsDoNotMoveAlongTheLine) {
    FloorWorld f;
    f.context.guides = {test::guide_at({0, 0, 3}, 0, 2)};
    f.body.attach_guide(0, *f.world, f.context);
    // Attaching puts the body on the line itself at z = 3, and the first walk moves it to its
    // place 0.275 in front. The comparison therefore starts after that walk, and 0.49 then has to
    // leave the position exactly as it was.
    f.body.walk(*f.world, f.context, test::forward_input(0.25f));
    const Vec3 p = f.body.position;
    f.body.walk(*f.world, f.context, test::forward_input(0.49f));
    EXPECT_EQ(f.body.position, p);
    EXPECT_EQ(f.body.substate, 0);
    // 0.275 in front of the line, facing it.
    EXPECT_NEAR(p.z, 3.0f - 0.275f, 1e-5f);
}

// ---- Ledges ----

struct LedgeWorld {
    std::unique_ptr<World> world = test::world_of(test::flat_floor());
    WalkContext context;
    // The context refers to root motion by pointer, so the fixture owns the tracks and keeps them
    // alive as long as the context. Cases that leave the pointer unset run without animation
    // motion.
    std::map<std::uint32_t, MotionTrack> tracks;
    Body body = Body::spawn(*world, {0, 0, 0}, 0);
    explicit LedgeWorld(std::uint16_t kind) {
        // A ledge 2.5 up, running along x (its ends lie toward yaw + π/2).
        context.ledges = {test::ledge_at({0, 2.5f, 0.5f}, 4, 0, kind)};
        body.grab_permit = 3;
    }
};

TEST(BodyLedge, JumpingGrabsANearbyLedgeExceptKind1) {
    for (const std::uint16_t kind : {std::uint16_t{0}, LEDGE_NEVER, std::uint16_t{7}}) {
        SCOPED_TRACE(kind);
        LedgeWorld f(kind);
        MoveInput jump;
        jump.jump = true;
        f.body.walk(*f.world, f.context, jump);
        if (kind == LEDGE_NEVER) {
            EXPECT_EQ(f.body.mode, body_mode::WALK);
            EXPECT_EQ(f.body.jump_state, 0);  // the step ended at the grab, which did nothing
            continue;
        }
        EXPECT_EQ(f.body.mode, body_mode::LEDGE);
        EXPECT_EQ(f.body.ledge, 0u);
        EXPECT_EQ(f.body.substate, 12);
        EXPECT_EQ(f.body.anim_id, 0x60005E5u);
        EXPECT_EQ(f.body.action, 11);
        EXPECT_EQ(f.body.jump_state, 0);
        // The body hangs 1.0207 below the edge, at 1.4793. Without a motion track it is placed
        // there at once.
        EXPECT_NEAR(f.body.position.y, 2.5f - 1.0207f, 1e-5f);
        EXPECT_NEAR(f.body.position.z, 0.5f, 1e-5f);
    }
}

TEST(BodyLedge, HangsUntilJumpOrTimeout) {
    LedgeWorld f(0);
    MoveInput jump;
    jump.jump = true;
    f.body.walk(*f.world, f.context, jump);
    ASSERT_EQ(f.body.mode, body_mode::LEDGE);
    walk_for(f.body, *f.world, f.context, test::no_input(), 30);
    EXPECT_EQ(f.body.mode, body_mode::LEDGE);
    EXPECT_NEAR(f.body.position.y, 2.5f - 1.0207f, 1e-4f);
    // Leaving by jump and leaving by timeout share exit code 6.
    f.body.walk(*f.world, f.context, jump);
    EXPECT_EQ(f.body.mode, body_mode::WALK);
    EXPECT_EQ(f.body.exit_code, 6);
    EXPECT_EQ(f.body.mode_cooldown, 30);
    EXPECT_FALSE(f.body.ledge);

    // Held without input, the hang ends once the time passes 100 (1/18 per
    // tick outside the grab itself).
    LedgeWorld g(0);
    g.body.walk(*g.world, g.context, jump);
    int ticks = 0;
    while (g.body.mode == body_mode::LEDGE && ticks < 3000) {
        g.body.walk(*g.world, g.context, test::no_input());
        ++ticks;
    }
    EXPECT_EQ(g.body.exit_code, 6);
    EXPECT_EQ(g.body.ledge_time, 0.0f);
    // 100 divided by 1/18 is 1800 ticks. The window of a few ticks around it leaves room for the
    // grab and for rounding in the sum.
    EXPECT_GT(ticks, 1795);
    EXPECT_LT(ticks, 1805);
}

TEST(BodyLedge, TheGrabAnimationsMotionEndsOnTheLedge) {
    LedgeWorld f(0);
    f.tracks.emplace(0x60005E5, test::linear_track(11, {0.01f, 0.1f, 0.05f}));
    f.context.root_motion = &f.tracks;
    // Called directly rather than through walk, so that the placement can be read before the
    // animation has moved the body.
    f.body.grab_ledge(0, f.context);
    ASSERT_EQ(f.body.mode, body_mode::LEDGE);
    const Vec3 placed = f.body.position;
    // The track has 11 keys and so 10 steps of 0.1, a total rise of 1. The body is placed lower by
    // that amount, at 0.4793, so that the animation ends exactly at the hanging height.
    EXPECT_NEAR(placed.y, 2.5f - 1.0207f - 1.0f, 1e-5f);
    // Playing the grab carries the body back up by the track's rise.
    int ticks = 0;
    while (!f.body.play_root_motion(f.context) && ticks < 20) ++ticks;
    // The loop counts the calls that returned false. The tenth call plays the last step and
    // returns true, so 9 is right for 10 steps.
    EXPECT_EQ(ticks, 9);
    EXPECT_NEAR(f.body.position.y, 2.5f - 1.0207f, 1e-5f);
}

TEST(BodyLedge, SidlesAlongWithRootMotionAndStopsAtTheEnds) {
    LedgeWorld f(0);
    // The sidling animations carry the body 0.05 per key along its heading's z.
    for (const std::uint32_t id : {0x60005ECu, 0x60005EDu, 0x60005EAu, 0x60005EEu})
        f.tracks.emplace(id, test::linear_track(5, {0, 0, 0}));
    // Only these two tracks carry the body; the ones above hold it in place, so the distance
    // covered comes from sidling alone.
    for (const std::uint32_t id : {0x60000B4u, 0x60000B5u}) f.tracks.emplace(id, test::linear_track(5, {0, 0, 0.05f}));
    f.context.root_motion = &f.tracks;
    f.body.grab_ledge(0, f.context);
    ASSERT_EQ(f.body.mode, body_mode::LEDGE);
    MoveInput right;
    right.strafe = 1;
    std::vector<std::uint8_t> substates{f.body.substate};
    for (int t = 0; t < 400; ++t) {
        f.body.walk(*f.world, f.context, right);
        // Records changes only, so the list shows the order of states and not how long each one
        // lasted.
        if (substates.back() != f.body.substate) substates.push_back(f.body.substate);
    }
    EXPECT_EQ(f.body.mode, body_mode::LEDGE);
    // Grab, sidle right, then the idle hang at the end.
    EXPECT_EQ(substates, (std::vector<std::uint8_t>{12, 7, 6}));
    // The body turns to three quarters of a circle, where forward points to -x. The forward root
    // motion thus carries it toward the negative end of the ledge.
    EXPECT_EQ(f.body.heading, 0.0f + 4.712389f);
    // Stopped within √0.5 of the end 3.5 along (the hang keeps 0.5 from each end).
    EXPECT_LT(f.body.position.x, -3.5f + 0.71f);
    EXPECT_GT(f.body.position.x, -3.5f);
    EXPECT_NEAR(f.body.position.y, 2.5f - 1.0207f, 1e-5f);
}

TEST(BodyLedge, SlopingLedgeClimbsOutAtItsLowerEnd) {
    LedgeWorld f(LEDGE_SLOPING);
    // Tilted: one end 1 lower than the other.
    f.context.ledges[0].tilt = 0.15f;
    f.context.ledges[0].half_length = 6;
    const LedgeEnds ends = ledge_end_points(f.context.ledges[0]);
    // The ends are sorted by height, so the case does not depend on which of them the tilt lowers.
    const Vec3 low = ends.first.y < ends.second.y ? ends.first : ends.second;
    const Vec3 high = ends.first.y < ends.second.y ? ends.second : ends.first;
    // Starts at the high end, already at the hanging distance of 1.17363 below it, so the body has
    // nearly the whole ledge to slide down. No input is needed for that.
    f.body.position = {high.x, high.y - 1.17363f, high.z};
    f.body.grab_ledge(0, f.context);
    ASSERT_EQ(f.body.mode, body_mode::SLOPING_LEDGE);
    EXPECT_EQ(f.body.anim_id, 0x6000095u);
    f.tracks.emplace(0x6000096, test::linear_track(3, {0, 0, 0.1f}));  // the hang slides along
    f.tracks.emplace(0x6000094, test::linear_track(3, {0, 0, 0}));
    f.context.root_motion = &f.tracks;
    int ticks = 0;
    while (f.body.mode == body_mode::SLOPING_LEDGE && ticks < 2000) {
        f.body.walk(*f.world, f.context, test::no_input());
        ++ticks;
    }
    EXPECT_EQ(f.body.mode, body_mode::WALK);
    EXPECT_EQ(f.body.exit_code, 15);
    EXPECT_EQ(f.body.mode_cooldown, 60);
    // Adding the hanging distance back compares a point on the ledge with its low end. The limit
    // of 1.5 is a squared distance, about 1.22 in length.
    const Vec3 d = sub(Vec3{f.body.position.x, f.body.position.y + 1.17363f, f.body.position.z}, low);
    EXPECT_LT(dot(d, d), 1.5f);
}

TEST(BodyLedge, OutOfRangeIndexesFallBackToWalking) {
    for (const std::uint8_t m :
         {body_mode::LADDER, body_mode::LEDGE, body_mode::GUIDE_LINE, body_mode::SLOPING_LEDGE}) {
        SCOPED_TRACE(int{m});
        FloorWorld f;
        f.body.mode = m;
        // Picks the index that belongs to the mode; both kinds of ledge share one. The reference
        // lets the same lines set it and check that it was cleared.
        std::optional<std::uint64_t>& index = m == body_mode::LADDER       ? f.body.ladder
                                              : m == body_mode::GUIDE_LINE ? f.body.guide
                                                                           : f.body.ledge;
        index = 3;
        // The context lists no ladders, guides or ledges, so index 3 is out of range in each mode.
        // The walk has to notice this before it looks the entry up.
        f.body.walk(*f.world, f.context, test::no_input());
        EXPECT_EQ(f.body.mode, body_mode::WALK);
        EXPECT_FALSE(index);
    }
}

TEST(Body, NearestLedgeTakesTheFirstOfEqualDistancesWithin1000) {
    const std::vector<Ledge> ledges = {test::ledge_at({2000, 0, 0}, 1, 0, 0), test::ledge_at({0, 0, 3}, 1, 0, 0),
                                       test::ledge_at({0, 0, -3}, 1, 0, 0)};
    // Entries 1 and 2 are both 3 away, and the earlier one wins. From z = -1 the distances are 4
    // and 2, so entry 2 is chosen. Entry 0 lies 2000 away, past the limit, and alone gives no
    // result.
    EXPECT_EQ(nearest_ledge(ledges, {0, 0, 0}), 1u);
    EXPECT_EQ(nearest_ledge(ledges, {0, 0, -1}), 2u);
    EXPECT_FALSE(nearest_ledge(std::span(ledges).first(1), {0, 0, 0}));
}

// ---- The guided approach ----

TEST(BodyGuided, ApproachesThenHoldsThenReleases) {
    FloorWorld f;
    // 10 ahead of the spawn point at the same height, so the approach is a straight run along z.
    f.body.guided = Vec3{0.5f, 1.1f, 10.5f};
    f.body.guided_phase = 1;
    f.body.mode = body_mode::GUIDED;
    MoveInput hold;
    hold.hold = true;
    int ticks = 0;
    while (f.body.guided_phase == 1 && ticks < 100) {
        f.body.walk(*f.world, f.context, hold);
        ++ticks;
    }
    EXPECT_EQ(f.body.guided_phase, 2);
    // 0.05, 0.1, ... per tick: 18 ticks to come within 2 of a target 10 away, then the arrival.
    EXPECT_EQ(ticks, 19);
    // After 17 ticks the body has covered 0.05 × 153 = 7.65, and after 18 it is 8.55, which leaves
    // 1.45, within 2. The speed still grows on the arrival tick: 19 × 0.05 = 0.95.
    EXPECT_NEAR(f.body.guided_speed, 0.95f, 1e-6f);
    // In phase 2 the held button is what keeps the body there. The first walk without it ends the
    // mode and clears the target.
    f.body.walk(*f.world, f.context, hold);
    EXPECT_EQ(f.body.mode, body_mode::GUIDED);
    f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_EQ(f.body.mode, body_mode::WALK);
    EXPECT_FALSE(f.body.guided);
}

// ---- Flight ----

TEST(BodyFlight, FliesAlongItsAxesAndLevelsOut) {
    FloorWorld f;
    f.body.set_mode(body_mode::FLY);
    MoveInput up;
    up.forward = 1;
    up.look = 0.02f;  // nose up a little every tick
    walk_for(f.body, *f.world, f.context, up, 60);
    EXPECT_TRUE(f.body.flying);
    EXPECT_GT(f.body.position.y, 2.0f);
    EXPECT_GT(f.body.fly_axes[2].y, 0.5f);
    MoveInput level;
    level.level_out = true;
    // One press starts the whole levelling: this walk leaves 89 ticks on the counter, and the 89
    // idle ones below finish it.
    f.body.walk(*f.world, f.context, level);
    EXPECT_EQ(f.body.level_out_ticks, 89);
    walk_for(f.body, *f.world, f.context, test::no_input(), 89);
    EXPECT_EQ(f.body.level_out_ticks, 0);
    EXPECT_LT(std::fabs(f.body.fly_axes[2].y), 0.05f);
    for (const Vec3& axis : f.body.fly_axes) EXPECT_NEAR(dot(axis, axis), 1.0f, 1e-5f);
    // Rotating the axes a little on each tick would let rounding build up, so they must still be
    // of unit length and at right angles after 150 walks.
    EXPECT_NEAR(dot(f.body.fly_axes[0], f.body.fly_axes[2]), 0.0f, 1e-5f);
    // Leaving the flight mode clears the flag.
    f.body.mode = body_mode::WALK;
    // The mode was assigned directly, without set_mode, so it is the walk that has to clear the
    // flag.
    f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_FALSE(f.body.flying);
}

// ---- Other characters ----

TEST(BodyObstacles, PushApartUnlessGroundedAndNotListedForTheGround) {
    struct Row {
        std::size_t grounded_count;
        bool pushed;
    };
    // The list holds one capsule in both rows. On the ground, only the first grounded_obstacles
    // entries count, so 0 leaves the body alone although the capsule overlaps it.
    for (const Row row : {Row{0, false}, Row{1, true}}) {
        FloorWorld f;
        const Vec3 p = f.body.position;
        f.context.obstacles = {{{p.x + 0.8f, p.y + 0.3f, p.z}, {p.x + 0.8f, p.y - 0.5f, p.z}, 0.5f}};
        f.context.grounded_obstacles = row.grounded_count;
        f.body.walk(*f.world, f.context, test::no_input());
        EXPECT_EQ(f.body.touched_obstacles.size(), row.pushed ? 1u : 0u);
        if (row.pushed) {
            EXPECT_NEAR(f.body.position.x, p.x - 0.25f, 1e-5f);
        } else {
            EXPECT_EQ(f.body.position.x, p.x);
        }
        EXPECT_EQ(f.body.position.z, p.z);
    }
}

TEST(BodyObstacles, CoincidentAxesDoNotPush) {
    FloorWorld f;
    // The obstacle gets the body's own push axis, so there is no direction to separate them in.
    // The contact is still reported, while the position must stay exactly the same instead of
    // turning into NaN through a division by zero.
    const Vec3 a = f.body.push_top(), b = f.body.push_bottom();
    f.context.obstacles = {{a, b, 0.5f}};
    f.context.grounded_obstacles = 1;
    const Vec3 p = f.body.position;
    f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_EQ(f.body.touched_obstacles, std::vector<std::uint64_t>{0});
    EXPECT_EQ(f.body.position, p);
}

TEST(BodyObstacles, AWallLimitsTheSidewaysPush) {
    test::Triangles shapes = test::flat_floor();
    test::append(shapes, test::thin_wall({-4, 0, -1}, 8, 3, 0.1875f));  // z from -1 to -0.8125
    const auto w = test::world_of(shapes);
    WalkContext c;
    Body b = Body::spawn(*w, {0, 0, 0}, 0);
    const Vec3 p = b.position;
    // An obstacle in front pushes the body back toward the wall 0.8 behind it.
    c.obstacles = {{{p.x, p.y + 0.3f, p.z + 0.2f}, {p.x, p.y - 0.5f, p.z + 0.2f}, 1.5f}};
    c.grounded_obstacles = 1;
    for (int t = 0; t < 10; ++t) b.walk(*w, c, test::no_input());
    // Ten ticks of pushing must not bring the body closer than 0.5 to the near face of the wall,
    // so z stays at or above -0.3125.
    EXPECT_GE(b.position.z, -0.8125f + 0.5f);
}

// ---- The mode mask, the landing sound, the swimming cosine, the flight heading, the debug line ----

TEST(BodyWalk, AirTimeIsClearedInEveryModeOfTheMaskEvenWhereItWalks) {
    // Modes 4, 5, 10 to 14 have no work of their own and walk; of them only
    // 5, 13 and 14 are in the mask 0xE3EE.
    for (const int mode : {4, 5, 10, 11, 12, 13, 14, 16, 200}) {
        const auto m = static_cast<std::uint8_t>(mode);
        SCOPED_TRACE(int{m});
        // The floor is out of reach and stays far below during the one walk, so nothing but the
        // mode can clear the air time.
        const auto w = test::world_of(test::floor_grid({-8, -30, -8}, 4, 4, 4));
        WalkContext c;
        Body b = Body::spawn(*w, {0, 0, 0}, 0);
        b.mode = m;
        b.ground_history = 0;
        b.grounded = false;
        b.air_ticks = 5;
        b.velocity = {0, -1, 0};
        b.walk(*w, c, test::no_input());
        // The mask has bits 1-3, 5-9 and 13-15 set: mode 5 clears the count, while mode 10 lets it
        // go from 5 to 6. The test m < 16 comes first because shifting a 32-bit value by 200 is
        // undefined.
        const bool cleared = m < 16 && ((0xE3EEu >> m) & 1u) != 0;
        EXPECT_EQ(b.air_ticks, cleared ? 0u : 6u);
        EXPECT_EQ(b.mode, m);
    }
}

TEST(BodyKinematics, TheLandingSoundNeedsAWholeMaterialByteOf13) {
    struct Row {
        std::uint8_t material;
        bool underwater;
        std::uint32_t sound;
    };
    // 0x4D has the same low six bits as 0x0D but gets the ordinary sound, so the material must not
    // be masked before comparing. Being under water also brings the ordinary sound, even on 0x0D.
    const Row rows[] = {{0x0D, false, 0x5FB}, {0x4D, false, 0xA3}, {0x00, false, 0xA3}, {0x0D, true, 0xA3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.material});
        const auto w = test::world_of(test::floor_grid({-8, 0, -8}, 4, 4, 4, row.material));
        WalkContext c;
        Body b = Body::spawn(*w, {0.5f, 0, 0.5f}, 0);
        MoveInput jump;
        jump.jump = true;
        b.walk(*w, c, jump);
        for (int t = 0; t < 100 && b.jump_state != 0; ++t) {
            // Under water by the flag the last walk left, without the water mode.
            b.underwater = row.underwater;
            // Calls the step directly, as a full walk would work out the water state itself and
            // replace the flag set above.
            b.push_step(*w, c, test::no_input(), false, false);
        }
        ASSERT_EQ(b.sounds_at.size(), 2u);
        EXPECT_EQ(b.sounds_at[1].id, row.sound);
    }
}

TEST(BodyWater, TheSwimmingStepUsesTheConsoleCosineOfThePitch) {
    FloorWorld f;
    f.context.water_level = 10.0f;
    f.body.walk(*f.world, f.context, test::no_input());
    ASSERT_EQ(f.body.mode, body_mode::WATER);
    f.body.pitch = 0.5f;
    // Computed before the walk, because it starts from the smoothed value that the walk
    // overwrites.
    const float fwd = smooth_step(f.body.move_smooth.forward, 0.1f * 1.0f + 0.005f);
    f.body.walk(*f.world, f.context, test::forward_input());
    const float c = console_cos(rtz_mul(0.5f, HALF_PI));
    EXPECT_EQ(f.body.move_raw.forward, c * fwd);
    // The smoothed value is stored with the cosine already applied, so the next tick's smoothing
    // starts from the scaled speed.
    EXPECT_EQ(f.body.move_smooth.forward, c * fwd);
}

TEST(BodyFlight, TheHeadingIsTheConsoleArcTangentOfTheForwardAxis) {
    FloorWorld f;
    f.body.set_mode(body_mode::FLY);
    MoveInput turn;
    turn.turn = 0.3f;
    turn.forward = 1;
    for (int t = 0; t < 7; ++t) {
        f.body.walk(*f.world, f.context, turn);
        const Vec3 fwd = f.body.fly_axes[2];
        // The x component comes first because heading 0 points along +z. Comparing bits rules out
        // even a last-place difference from another arc tangent.
        EXPECT_EQ(float_bits(f.body.heading), float_bits(gw::atan2(fwd.x, fwd.z)));
    }
    // Seven ticks of 0.3 turn the body by 2.1. Wrapping the difference makes headings that are a
    // full turn apart count as equal.
    EXPECT_NEAR(wrap_angle(f.body.heading - 2.1f), 0.0f, 1e-4f);
}

TEST(BodyObstacles, PushDebugWritesOneLinePerStepWhileTheSwitchIsSet) {
    FloorWorld f;
    const Vec3 p = f.body.position;
    // Two units away the capsule does not touch the body, so the line is expected even when no
    // push happens.
    f.context.obstacles = {{{p.x + 2, p.y, p.z}, {p.x + 2, p.y - 1, p.z}, 0.5f}};
    f.context.grounded_obstacles = 1;
    ::setenv("GW_PUSH_DEBUG", "", 1);
    testing::internal::CaptureStderr();
    f.body.walk(*f.world, f.context, test::no_input());
    const std::string line = testing::internal::GetCapturedStderr();
    ::unsetenv("GW_PUSH_DEBUG");
    // The text pins the digits as well as the layout: the spawn height prints as 1.0999999, so a
    // change in rounding or in number formatting shows up here.
    EXPECT_EQ(
        line,
        "[pushdbg] n=1 ja=Vec3 { x: 0.5, y: 1.3749999, z: 0.5 } jb=Vec3 { x: 0.5, y: 0.6152816, z: 0.5 } "
        "bots=[ObstacleCapsule { a: Vec3 { x: 2.5, y: 1.0999999, z: 0.5 }, b: Vec3 { x: 2.5, y: 0.099999905, z: 0.5 }, "
        "radius: 0.5 }]\n");
    testing::internal::CaptureStderr();
    // With the variable removed, the next walk must print nothing, so the switch cannot be read
    // once and remembered.
    f.body.walk(*f.world, f.context, test::no_input());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace gw::world

// Whole runs of a body through a small course: a scripted 600-tick walk with
// checkpoints, and a long pseudo-random run whose state hash is frozen.
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/body.hpp"
#include "game/world/body_kit.hpp"
#include "game/world/world.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::world {
namespace {

// The course along +z: a 0.3 step (z 4 to 8), a ladder at z = 12 up a 4 m
// block (z 12.0625 to 18) with a ledge along its far edge, and open floor
// beyond for the swim.
struct Course {
    test::KitLadder ladder = test::ladder_at({0, 0, 12}, 4);
    std::unique_ptr<World> world;
    WalkContext context;
    std::map<std::uint32_t, MotionTrack> tracks;
    Course() {
        test::Triangles shapes = test::flat_floor();
        test::append(shapes, test::box({-2, 0, 4}, {2, test::stored_length(0.3f), 8}, test::Facing::Outside));
        test::append(shapes, ladder.triangles);
        test::append(shapes, test::box({-2, 0, 12.0625f}, {2, 4, 18}, test::Facing::Outside));
        world = test::world_of(shapes);
        context.ladders = {ladder.record};
        context.ledges = {test::ledge_at({0, 4, 18}, 2, 0, 0)};
        tracks.emplace(0x60005E5, test::linear_track(9, {0, 0.0625f, 0}));
        context.root_motion = &tracks;
    }
};

// One row of the script: an input for some ticks, with what the scene sets.
struct CourseRow {
    const char* what;
    int ticks;
    world::MoveInput input;
    std::uint8_t grab_permit = 0xFF;
    std::optional<float> water;
};

world::MoveInput in(float forward, bool jump = false, float look = 0) {
    world::MoveInput i;
    i.forward = forward;
    i.jump = jump;
    i.look = look;
    return i;
}

void add_body(test::StateHasher& h, const Body& b) {
    h.add(b.ladder).add(b.guide).add(b.cell).add(b.ledge).add(b.touched_obstacles);
    h.add(static_cast<std::uint64_t>(b.sounds_at.size()));
    for (const SoundAt& s : b.sounds_at) h.add(s.id).add(s.at);
    h.add(b.sounds).add(b.fall_damage).add(b.drown_damage).add(b.guided).add(b.guided_speed).add(b.guided_phase);
    for (const SideForward& v : {b.move_smooth, b.guided_smooth, b.move_raw}) h.add(v.side).add(v.forward);
    h.add(b.position).add(b.spawn_position).add(b.heading).add(b.pitch).add(b.velocity).add(b.ground_ny);
    h.add(b.crouch_cooldown).add(b.eye_height).add(b.crouch_blend).add(b.water_ease).add(b.air_ticks);
    h.add(b.ladder_top).add(b.ladder_bottom).add(b.breath).add(b.underwater_blend).add(b.drown_ticks);
    h.add(b.forward_boost).add(b.ledge_time).add(b.anim_id).add(b.anim_time).add(b.anim_speed).add(b.gravity);
    for (const Vec3& axis : b.fly_axes) h.add(axis);
    h.add(b.fly_rise).add(b.previous_position).add(b.anchor).add(b.ground_history).add(b.exit_code);
    h.add(b.action).add(b.level_out_ticks).add(b.grounded).add(b.crouched).add(b.head_blocked).add(b.underwater);
    h.add(b.slow).add(b.jump_refused).add(b.fell_out).add(b.landed).add(b.flying).add(b.jump_state);
    h.add(b.land_guard).add(b.mode).add(b.mode_cooldown).add(b.substate).add(b.grab_permit).add(b.land_ticks);
    h.add(b.gravity_ticks);
}

TEST(BodyScript, WalksJumpsClimbsHangsAndSwimsThroughTheCourse) {
    Course c;
    Body b = Body::spawn(*c.world, {0.5f, 0, 0.5f}, 0);
    const CourseRow rows[] = {
        {"walk to the step", 28, in(1), 0xFF, std::nullopt},
        {"jump onto it", 1, in(1, true), 0xFF, std::nullopt},
        {"walk over it to the ladder", 81, in(1), 0xFF, std::nullopt},
        {"climb", 200, in(1), 0xFF, std::nullopt},
        {"walk on top", 30, in(1), 0xFF, std::nullopt},
        {"stand", 40, in(0), 0xFF, std::nullopt},
        {"grab the far ledge", 1, in(0, true), 3, std::nullopt},
        {"hang", 60, in(0), 0xFF, std::nullopt},
        {"let go", 1, in(0, true), 0xFF, std::nullopt},
        {"walk on, into the water", 50, in(1), 0xFF, 3.0f},
        {"swim down", 40, in(1, false, -0.02f), 0xFF, 3.0f},
        {"swim up", 40, in(1, false, 0.04f), 0xFF, 3.0f},
        {"the water drains", 28, in(0), 0xFF, std::nullopt},
    };
    // Mode, jump state and position after each row.
    struct Checkpoint {
        std::uint8_t mode, jump_state;
        Vec3 position;
    };
    const Checkpoint expected[] = {
        {0, 0, {0.5f, 1.1f, 2.96809f}},            // on the floor before the step
        {0, 1, {0.5f, 1.16261f, 3.06809f}},        // rising
        {0, 0, {0.5f, 1.1f, 11.1681f}},            // back on the floor past the step
        {0, 0, {0.0595036f, 5.03472f, 12.6149f}},  // off the ladder's top onto the block
        {0, 0, {0.0595036f, 5.03472f, 15.5926f}}, {0, 0, {0.0595036f, 5.03472f, 15.9496f}},
        {6, 0, {0.0f, 2.4793f, 18.082f}},       // placed for the grab animation
        {6, 0, {0.0f, 2.9793f, 18.0542f}},      // hanging 1.0207 below the ledge
        {0, 0, {0.0f, 2.9793f, 18.0542f}},      // let go
        {3, 0, {-4.69498f, 3.10619f, 18.55f}},  // swimming
        {3, 0, {-6.91998f, 1.87743f, 18.55f}},    {3, 0, {-8.96381f, 2.08943f, 18.55f}},
        {0, 0, {-8.96381f, 1.13393f, 18.55f}},  // walking again
    };
    static_assert(std::size(expected) == std::size(rows));
    int tick = 0;
    std::size_t k = 0;
    for (const CourseRow& row : rows) {
        SCOPED_TRACE(row.what);
        c.context.water_level = row.water;
        for (int t = 0; t < row.ticks; ++t, ++tick) {
            b.grab_permit = row.grab_permit;
            b.walk(*c.world, c.context, row.input);
            b.sounds.clear();
            b.sounds_at.clear();
        }
        const Checkpoint& e = expected[k++];
        EXPECT_EQ(b.mode, e.mode);
        EXPECT_EQ(b.jump_state, e.jump_state);
        EXPECT_NEAR(b.position.x, e.position.x, 1e-4f);
        EXPECT_NEAR(b.position.y, e.position.y, 1e-4f);
        EXPECT_NEAR(b.position.z, e.position.z, 1e-4f);
    }
    EXPECT_EQ(tick, 600);
}

// 10,000 ticks of pseudo-random input in phases of 500: walking with jumps
// and crouches, a guide line, flight, water, other characters, and a guided
// approach. Each tick's whole body goes into the hash.
TEST(BodyScript, TenThousandTicksHashAsFrozen) {
    Course c;
    c.context.guides = {test::guide_at({6, 0, 2}, 0.5f, 3)};
    Body b = Body::spawn(*c.world, {0.5f, 0, 0.5f}, 0);
    test::SplitMix64 rng(4242);
    auto unit = [&] { return static_cast<float>(rng.next() >> 40) * 0x1p-23f - 1.0f; };  // [-1, 1)
    test::StateHasher h;
    for (int tick = 0; tick < 10000; ++tick) {
        const int phase = tick / 500 % 8;
        if (tick % 500 == 0) {
            c.context.water_level.reset();
            c.context.obstacles.clear();
            if (phase == 2) b.attach_guide(0, *c.world, c.context);
            if (phase == 3) b.set_mode(body_mode::FLY);
            if (phase == 4) b.mode = body_mode::WALK;
            if (phase == 5) c.context.water_level = b.position.y + 1.0f;
            if (phase == 7) {
                b.guided = Vec3{b.position.x + 6, b.position.y, b.position.z - 3};
                b.guided_phase = 1;
                b.guided_speed = 0;
                b.mode = body_mode::GUIDED;
            }
        }
        if (phase == 6) {
            const Vec3 p = b.position;
            c.context.obstacles = {{{p.x + 0.7f, p.y, p.z + 0.3f}, {p.x + 0.7f, p.y - 0.9f, p.z + 0.3f}, 0.4f}};
            c.context.grounded_obstacles = 1;
        }
        MoveInput i;
        i.forward = unit();
        i.strafe = unit() * 0.5f;
        i.turn = unit() * 0.05f;
        i.look = unit() * 0.03f;
        i.rise = unit();
        i.jump = rng.one_in(40);
        i.crouch = rng.one_in(90);
        i.hold = phase == 7;
        i.level_out = rng.one_in(200);
        b.grab_permit = rng.one_in(3) ? 3 : 0xFF;
        b.walk(*c.world, c.context, i);
        add_body(h, b);
        b.sounds.clear();
        b.sounds_at.clear();
    }
    EXPECT_EQ(h.value(), 0x6E7C10F74E8F607Bu);
}

}  // namespace
}  // namespace gw::world

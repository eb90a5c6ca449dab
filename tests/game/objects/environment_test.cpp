/*
 * Checks how flight paths are built from placements, how boxes are clipped to the cube around the
 * viewer, and how the weather is created and stepped. Results that follow from known draws are
 * compared exactly, by replaying a copy of the generator through the same arithmetic; the long run
 * is checked by bounds instead. A weather takes draws both when it is created and when it is
 * stepped, so several tests build it with one generator and step it with another to count the
 * step's draws alone. A set reset flag turns the next step into a scatter, which replaces the
 * usual wind, movement and spawning.
 */
#include "game/objects/environment.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/copter_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::objects {
namespace {

using test::flight_block;
using test::flight_placement;

// Six placements give five paths, as the 0x2A one is passed over. A flight placement with a bad
// block or no keys still gets its path, only without keys, so later paths keep their order. The
// placement field is the index in the full list, which is why the first path holds 1.
TEST(EnvObjects, AreBuiltFromEveryKind2FPlacement) {
    const std::vector<std::vector<std::uint8_t>> blocks{flight_block({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}})};
    const std::vector<Placement> placements{
        test::of_kind(0x2A),
        flight_placement({.type = 2, .group = 3, .order = 4, .start_key = 9, .key_count = 4, .rate = 90}),
        flight_placement({.start_key = 1, .tag10 = 60, .key_count = 4, .rate = 90}),
        flight_placement({.key_count = 4, .rate = 30, .block = 1}),  // block outside the table
        flight_placement({.key_count = 0, .rate = 30}),              // no keys
        flight_placement({.key_count = 3, .rate = 0}),               // rate 0
    };
    const EnvObjects env = EnvObjects::build(placements, blocks);
    ASSERT_EQ(env.paths.size(), 5u);
    const EnvPath& a = env.paths[0];
    ASSERT_TRUE(a.keys.has_value());
    EXPECT_EQ(a.keys->keys.size(), 4u);
    EXPECT_EQ(a.placement, 1u);
    // About 0.1 x 30/90 = 0.0333. Path 1 has the same rate of 90, but its tag10 of 60 gives 0.1 x
    // 30/60 = 0.05. The products are grouped as written because the comparison is exact.
    EXPECT_EQ(a.speed, (3.0f * 0.033333335f) * (30.0f / 90.0f));
    EXPECT_EQ(a.last_key, 3);
    EXPECT_EQ(a.start_key, 3);  // 9 clamped to the last key
    EXPECT_EQ(a.tag0, 2);
    EXPECT_EQ(a.tag1, 3);
    EXPECT_EQ(a.tag2, 4);
    EXPECT_EQ(env.paths[1].speed, (3.0f * 0.033333335f) * (30.0f / 60.0f));  // tag 10 replaces the rate
    EXPECT_EQ(env.paths[1].start_key, 1);
    EXPECT_FALSE(env.paths[2].keys.has_value());
    EXPECT_FALSE(env.paths[3].keys.has_value());
    // Four keys give a last key of 3; zero keys give 0 - 1, wrapped round in 16 bits.
    EXPECT_EQ(env.paths[3].last_key, 0xFFFF);
    // A rate of 0 gives a standstill, not the infinity that dividing by it would.
    EXPECT_EQ(env.paths[4].speed, 0.0f);
}

// The cube reaches 15 from its centre on each axis. Each box gives one entry in input order, with
// overlaps telling whether it counts, so entries can be matched to boxes by index.
TEST(ClipBoxesToCube, OverlapsFromXAndZOnly) {
    const std::vector<Box> boxes{
        {{-5, 100, -5}, {5, 200, 5}},  // far above, still overlapping
        {{15, -1, -1}, {20, 1, 1}},    // touches the cube's face: zero width, inactive
        {{-1, -1, -40}, {1, 1, -16}},  // beyond in z
        {{-100, -100, -100}, {100, 100, 100}},
    };
    const auto out = clip_boxes_to_cube(boxes, {0, 0, 0});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].overlaps, 1);
    // y is clipped but not tested: 100 to 200 cut to -15 to 15 leaves min 100 above max 15, and
    // the box still counts. Code that reads y from a clipped box must expect this.
    EXPECT_GT(out[0].box.min.y, out[0].box.max.y);
    EXPECT_EQ(out[1].overlaps, 0);
    EXPECT_EQ(out[1].box.min.x, out[1].box.max.x);
    EXPECT_EQ(out[2].overlaps, 0);
    EXPECT_EQ(out[3].overlaps, 1);
    EXPECT_EQ(out[3].box, (Box{{-15, -15, -15}, {15, 15, 15}}));
}

// Mode 0 is only the default; callers also pass 1 and 2 to get dust and rising weather with the
// same level.
Weather falling(std::vector<Box> boxes, Rng& rng, std::uint8_t mode = 0) {
    return Weather::create(mode, 0x07000001, std::move(boxes), rng);
}

// In these rows only mode 1 is shown with two counts, 64 and 128, depending on the level. Mode 7
// has the particle count of mode 2 but falls like the others. New particles are all dead and wait
// at y -1024.
TEST(Weather, IsMadeWithItsModesParticleCount) {
    struct Row {
        std::uint8_t mode;
        std::uint32_t level;
        std::size_t count;
    };
    for (const Row& row :
         {Row{0, 1, 4096}, Row{1, 0x07000001, 64}, Row{1, 0x0700000A, 128}, Row{2, 0, 2048}, Row{7, 0, 2048}}) {
        Rng rng;
        const Weather w = Weather::create(row.mode, row.level, {}, rng);
        EXPECT_EQ(w.particles.size(), row.count);
        EXPECT_EQ(w.alive, std::vector<std::uint8_t>(row.count, 0));
        EXPECT_EQ(w.particles[0].y, -1024.0f);
        EXPECT_EQ(rng.draws, 96u);
        for (const Vec3& v : w.base_velocities) EXPECT_EQ(v.y < 0.0f, row.mode != 2);
    }
}

// A scatter costs 3 x 2048 = 6144 draws in mode 2. Otherwise a step costs 2 for the wind, none in
// dust, plus 3 for each of 21 spawn attempts when a box is within reach.
TEST(Weather, DrawsAsTheLedgerSays) {
    const Box around{{-20, -20, -20}, {20, 20, 20}};
    const Box far{{100, 0, 100}, {120, 10, 120}};
    // Above every spawn height (viewer y + 7.5 to + 15): nothing is taken.
    const Box above{{-20, 20, -20}, {20, 30, 20}};
    struct Row {
        const char* name;
        std::vector<Box> boxes;
        std::uint8_t mode;
        bool reset;
        std::uint64_t draws;
    };
    const Row rows[] = {
        {"reset: 3 per particle, nothing else", {around}, 2, true, 3 * 2048},
        {"boxes out of reach: the wind only", {far}, 0, false, 2},
        {"dust: no wind", {far}, 1, false, 0},
        {"dead cloud below a box above: 2 + 3 x 21", {above}, 0, false, 2 + 63},
        {"dead cloud in a box: 2 + 3 x 21", {around}, 0, false, 2 + 63},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Creation takes its draws from this one, so that rng below counts the step alone.
        Rng setup;
        Weather w = falling(row.boxes, setup, row.mode);
        w.reset = row.reset ? 1 : 0;
        const Weather before = w;
        Rng rng = Rng::from_seed(3);
        w.step(rng, {0, 0, 0}, 0.0f);
        EXPECT_EQ(rng.draws, row.draws);
        // With two draws or fewer nothing was spent on particles, so they must be exactly as they
        // were.
        if (row.draws <= 2) {
            EXPECT_EQ(w.particles, before.particles);
        }
    }
    // The ledger counts 63 spawn draws for this box; the same step run again shows that none of
    // those attempts succeeded. A rejected attempt still costs its three draws.
    Rng setup;
    Weather w = falling({above}, setup);
    Rng rng = Rng::from_seed(3);
    w.step(rng, {0, 0, 0}, 0.0f);
    EXPECT_EQ(w.alive, std::vector<std::uint8_t>(w.alive.size(), 0));
}

TEST(Weather, ResetScattersAroundTheViewer) {
    Rng setup;
    Weather w = falling({}, setup);
    w.reset = 1;
    Rng rng = Rng::from_seed(11);
    Rng copy = rng;
    const Vec3 viewer{100, 5, -40};
    w.step(rng, viewer, 1.0f);
    EXPECT_EQ(w.reset, 0);
    EXPECT_EQ(w.wind_x, 0.0f);  // nothing but the scatter happens
    // The draws go to x, z and then y, so r2 belongs to z and r3 to y. A draw of 0.5 lands on the
    // viewer, as 0.5 x 30 - 15 = 0; a draw of 0 puts x at 100 - 15 = 85.
    const float r1 = copy.next_unit(), r2 = copy.next_unit(), r3 = copy.next_unit();
    EXPECT_EQ(w.particles[0].x, (rtz_mul(r1, 30.0f) - 15.0f) + viewer.x);
    EXPECT_EQ(w.particles[0].z, (rtz_mul(r2, 30.0f) - 15.0f) + viewer.z);
    EXPECT_EQ(w.particles[0].y, (rtz_mul(r3, 30.0f) - 15.0f) + viewer.y);
    for (std::size_t i = 0; i < w.particles.size(); ++i) {
        EXPECT_EQ(w.alive[i], 1);
        // 7.5 below the viewer's y of 5.
        EXPECT_EQ(w.particles[i].limit, -2.5f);
        EXPECT_LE(std::fabs(w.particles[i].x - viewer.x), 15.0f);
    }
}

// Wind is set by hand because a dust step draws none, and it must still hold the same values
// afterwards. The first step only supplies live particles; the second is the one measured.
TEST(Weather, DustMovesEveryParticleByTheSameVector) {
    Rng setup;
    Weather w = falling({{{-20, -20, -20}, {20, 20, 20}}}, setup, 1);
    w.wind_x = 0.005f;
    w.wind_z = -0.003f;
    w.lift = -0.01f;
    Rng rng = Rng::from_seed(5);
    w.step(rng, {0, 0, 0}, 0.0f);  // brings particles to life
    const auto before = w.particles;
    const auto alive = w.alive;
    w.step(rng, {0, 0, 0}, 0.0f);
    EXPECT_EQ(w.wind_x, 0.005f);
    EXPECT_EQ(w.wind_z, -0.003f);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < alive.size(); ++i)
        if (alive[i] != 0) {
            EXPECT_EQ(w.particles[i].x, before[i].x + 0.005f);
            EXPECT_EQ(w.particles[i].z, before[i].z + -0.003f);
            ++moved;
        }
    // Guards against a cloud with no live particle, for which the loop above would check nothing.
    EXPECT_GT(moved, 0u);
}

// After every step: a particle that came alive lies in the cube and strictly
// inside its box's x/z range; a live one has drifted from there by at most its
// velocity bound per tick.
TEST(Weather, LiveParticlesStayInTheCubeAndTheirBox) {
    // The first two overlap each other in x 2 to 3 and z 5 to 6. The third ends at x -20, 21 away
    // from the viewer's x of 1 and so past the cube's reach of 15.
    const std::vector<Box> boxes{
        {{-8, -30, -8}, {3, 40, 6}}, {{2, -30, 5}, {30, 0, 30}}, {{-30, -5, -30}, {-20, 0, 0}}};
    for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{2}}) {
        SCOPED_TRACE(int{mode});
        Rng setup = Rng::from_seed(21);
        Weather w = Weather::create(mode, 0x07000002, boxes, setup);
        Rng rng = Rng::from_seed(22);
        const Vec3 viewer{1, 2, 3};
        std::vector<Vec3> spawned(w.particles.size());
        std::vector<int> age(w.particles.size(), 0);
        std::size_t spawns = 0;
        for (int tick = 0; tick < 400; ++tick) {
            // Tells new particles from drifting ones. A slot that died and was refilled within one
            // step would be measured from its old spawn point and fail the drift check.
            const auto was_alive = w.alive;
            w.step(rng, viewer, 0.3f);
            for (std::size_t i = 0; i < w.particles.size(); ++i) {
                if (w.alive[i] == 0) continue;
                const WeatherParticle& p = w.particles[i];
                if (was_alive[i] == 0) {
                    spawned[i] = {p.x, p.y, p.z};
                    ++spawns;
                    age[i] = 0;
                    ASSERT_LE(std::fabs(p.x - w.centre.x), 15.0f);
                    ASSERT_LE(std::fabs(p.z - w.centre.z), 15.0f);
                    // Any one box will do, since they overlap; y is left out, as it does not
                    // decide whether a box counts.
                    const bool in_a_box =
                        std::any_of(w.near_boxes.begin(), w.near_boxes.end(), [&](const ClippedBox& b) {
                            return b.overlaps != 0 && b.box.min.x < p.x && p.x < b.box.max.x && b.box.min.z < p.z &&
                                   p.z < b.box.max.z;
                        });
                    ASSERT_TRUE(in_a_box) << i;
                } else {
                    // After 10 ticks the limit is 0.301. The 0.0001 above 0.03 leaves room for
                    // rounding.
                    ++age[i];
                    // |x velocity| <= 0.02 + 0.01 wind in the falling modes, a quarter of the base when rising.
                    const float drift = static_cast<float>(age[i]) * 0.0301f;
                    ASSERT_LE(std::fabs(p.x - spawned[i].x), drift);
                    ASSERT_LE(std::fabs(p.z - spawned[i].z), drift);
                }
            }
        }
        EXPECT_GT(spawns, 1000u);
    }
}

}  // namespace
}  // namespace gw::objects

namespace gw::objects {
namespace {

// Mode and level together choose the settings: reset is 1 for mode 2 on level 0x07000006 but 0 on
// 0x07000008, and the sideways spread falls to a tenth on levels 0x07000007 and 0x07000008. The
// spread is not read directly but shows in the base velocities.
TEST(EnvParticlesNew, BuildsTheRequestedWeatherFromItsOwnGenerator) {
    struct Row {
        std::uint8_t mode;
        std::uint32_t level;
        float side, lift;
        std::uint8_t reset;
    };
    const Row rows[] = {
        {0, 0x07000001, 0.04f, 0.0f, 0},  {1, 0x07000005, 0.04f, -0.5f, 1}, {2, 0x07000006, 0.04f, 0.0f, 1},
        {0, 0x07000007, 0.004f, 0.0f, 0}, {2, 0x07000008, 0.004f, 0.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.mode});
        SCOPED_TRACE(row.level);
        const Rng start{0, 0x3A252362, 0x7E675DE9};
        Rng rng = start;
        const Box box{{-1, -2, -3}, {4, 5, 6}};
        const Weather w = env_particles_new(row.mode, {box}, row.level, rng);
        EXPECT_EQ(rng.draws, 96u);
        EXPECT_EQ(w.boxes, std::vector<Box>{box});
        EXPECT_EQ(w.mode, row.mode);
        EXPECT_EQ(w.lift, row.lift);
        EXPECT_EQ(w.reset, row.reset);
        EXPECT_EQ(w.wind_x, 0.0f);
        EXPECT_EQ(w.centre, (Vec3{}));
        EXPECT_EQ(w.particles.size(), Weather::particle_count(row.mode, row.level));
        // The third member is y, so this is the height of -1024 at which new particles wait.
        EXPECT_EQ(w.particles,
                  std::vector<WeatherParticle>(w.particles.size(), WeatherParticle{0.0f, 0.0f, -1024.0f, 0.0f}));
        EXPECT_EQ(w.alive, std::vector<std::uint8_t>(w.particles.size(), 0));
        // Each product toward zero, each sum plain; the rising weather a
        // quarter as fast and upward.
        Rng d = start;
        // Three draws a slot, in the order x, fall speed, z. With a side of 0.04, x and z lie
        // within 0.02 of zero and the speed between 0.025 and 0.1; draws of 0.5 give 0, 0.0625 and
        // 0.
        for (std::size_t i = 0; i < Weather::VELOCITY_SLOTS; ++i) {
            const float x = rtz_mul(d.next_unit(), row.side) - row.side * 0.5f;
            const float a = rtz_mul(d.next_unit(), 0.075f) + 0.025f;
            const float z = rtz_mul(d.next_unit(), row.side) - row.side * 0.5f;
            const Vec3 expected = row.mode == 2 ? Vec3{x * 0.25f, a * 0.25f, z * 0.25f} : Vec3{x, -a, z};
            ASSERT_EQ(w.base_velocities[i], expected) << i;
        }
        EXPECT_EQ(w.velocities, w.base_velocities);
    }
}

}  // namespace
}  // namespace gw::objects

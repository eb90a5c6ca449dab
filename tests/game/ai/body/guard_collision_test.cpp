/*
 * Puts the guards' contact, wall push and homing through tables of cases, a brute-force search and
 * an arithmetic model. Contact tests go through ContactFixture, which holds one guard and the
 * player's capsule, runs guard_collision_step on guard 0 and reads a touch from message 34 in the
 * recording handlers. closest_points and home_step are called directly, since they take their
 * input as arguments. The wall test instead runs a whole Drones::tick on a small level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "game/ai/body/guard_collision.hpp"
#include "game/ai/setup/game_setup.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/nav/plain_graph.hpp"
#include "support/game/tick/tick_kit.hpp"

#if defined(GW_HAVE_MPFR)
#include "support/game/console_sum_model.hpp"
#endif

namespace gw::ai {
namespace {

// Records the messages reaching the guards' states.
struct StateAndReactionMessages final : StateHandlers {
    mutable std::vector<std::uint8_t> seen;
    bool state_code(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg m) const override {
        seen.push_back(static_cast<std::uint8_t>(m));
        return true;
    }
    // Fills the same list as state_code, so a message is seen by whichever route it comes.
    bool reaction(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg m) const override {
        seen.push_back(static_cast<std::uint8_t>(m));
        return true;
    }
};

// The capsule stands on the origin from height 0 to 1.8 and the guard is at height 1, so the
// guard's x alone sets the gap. refs points at this object's own brain; a copied fixture would
// still report to the first one's list.
struct ContactFixture {
    Drones d;
    TickRefs refs;
    PlayerView view;
    StateAndReactionMessages brain;

    ContactFixture() {
        refs.state_handlers = &brain;
        view.capsule_bottom = {0.0f, 0.0f, 0.0f};
        view.capsule_top = {0.0f, 1.8f, 0.0f};
        view.capsule_radius = 0.3f;
        objects::Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.pos = {5.0f, 1.0f, 0.0f};
        d.guards.push_back(g);
    }
    objects::Drone& g() { return d.guards[0]; }
    // Empties the list first, so only this step's messages count. Exactly one message 34 is a
    // touch; two in one step would read as none.
    bool touched() {
        brain.seen.clear();
        guard_collision_step(d, refs, view, 0);
        return std::count(brain.seen.begin(), brain.seen.end(), 34) == 1;
    }
};

TEST(GuardCollision, ContactIsStrictlyInsideTheSumOfTheRadii) {
    struct Row {
        const char* name;
        float x;
        std::uint8_t lying;
        std::uint16_t voice;
        float capsule_radius;
        bool listed;
        bool touches;
        std::uint8_t dead = 0;
    };
    // A standing guard adds 0.4 to the capsule's radius: with 0.3 the limit is 0.7, so 0.69
    // touches; with 0.6 it is 1.0, and a guard exactly there stays out. Lying gives 0.3 + 0.3 =
    // 0.6, between the 0.59 and 0.61 rows. Being listed overrides distance, but not a missing
    // capsule or death.
    const Row rows[] = {
        {"far", 5.0f, 0, 0, 0.3f, false, false},
        {"within 0.7", 0.69f, 0, 0, 0.3f, false, true},
        {"at the sum of the radii: out", 1.0f, 0, 0, 0.6f, false, false},
        {"just inside it", 0.999f, 0, 0, 0.6f, false, true},
        {"voice 12 is wider", 0.8f, 0, 12, 0.3f, false, true},
        {"lying: a sphere of 0.3", 0.59f, 1, 0, 0.3f, false, true},
        {"lying: just out", 0.61f, 1, 0, 0.3f, false, false},
        {"listed: touches from afar", 5.0f, 0, 0, 0.3f, true, true},
        {"no capsule", 0.1f, 0, 0, 0.0f, false, false},
        {"no capsule, listed", 5.0f, 0, 0, 0.0f, true, false},
        {"dead against the capsule", 0.1f, 0, 0, 0.3f, false, false, 1},
        {"dead and listed", 5.0f, 0, 0, 0.3f, true, false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ContactFixture f;
        f.g().pos = {r.x, 1.0f, 0.0f};
        f.g().lying = r.lying;
        f.g().voice = r.voice;
        f.g().dead = r.dead;  // death leaves the guard awake
        f.view.capsule_radius = r.capsule_radius;
        if (r.listed) f.d.contact_guards.push_back(0);
        EXPECT_EQ(f.touched(), r.touches);
        EXPECT_EQ(f.g().contact, r.touches ? 1 : 0);
    }
    // A listed guard is touched every tick, its offset the midpoint of the closest points.
    ContactFixture f;
    f.d.contact_guards.push_back(0);
    EXPECT_TRUE(f.touched());
    EXPECT_TRUE(f.touched());
    // The closest points lie at x = 0 on the capsule's axis and x = 5 on the guard; their
    // midpoint, relative to the guard, is 2.5 - 5 = -2.5.
    EXPECT_FLOAT_EQ(f.g().contact_offset.x, -2.5f);
}

TEST(GuardCollision, ClosestPointsAgreeWithADenseSearch) {
    Rng rng = Rng::for_level(123);
    const auto point = [&] { return Vec3{rng.centered(4.0f), rng.centered(4.0f), rng.centered(4.0f)}; };
    const auto d2 = [](Vec3 a, Vec3 b) {
        const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
        return x * x + y * y + z * z;
    };
    for (int run = 0; run < 150; ++run) {
        const Vec3 a = point(), b = point();
        Vec3 da = point(), db = point();
        if (run % 10 == 0) da = {};                  // a point against a segment
        if (run % 15 == 0) db = {0.0f, db.y, 0.0f};  // an upright body segment
        const auto [p, q] = closest_points(a, da, b, db);
        const double ours = std::sqrt(d2(p, q));
        double best = std::numeric_limits<double>::max();
        constexpr int N = 240;
        for (int i = 0; i <= N; ++i) {
            const double s = double(i) / N;
            const Vec3 pa{float(a.x + da.x * s), float(a.y + da.y * s), float(a.z + da.z * s)};
            for (int j = 0; j <= N; ++j) {
                const double t = double(j) / N;
                best =
                    std::min(best, d2(pa, Vec3{float(b.x + db.x * t), float(b.y + db.y * t), float(b.z + db.z * t)}));
            }
        }
        best = std::sqrt(best);
        // One grid step along both segments together: lengths of 3 and 4.2 give 7.2 / 240 = 0.03.
        // The nearest sample is at most half a step from the true point on each segment, so the
        // grid's minimum exceeds the true one by less than this.
        const double cell = (std::sqrt(d2({}, da)) + std::sqrt(d2({}, db))) / N;
        // The samples lie on the segments, so the true minimum cannot be larger than theirs. The
        // lower bound below catches a distance that is too short, as from points off the segments.
        EXPECT_LE(ours, best + 1e-4) << run;
        EXPECT_GE(ours, best - cell - 1e-4) << run;
    }
}

TEST(GuardCollision, MemoriesHoldTwoTicksAfterTheGuardWasDrawnOrInView) {
    ContactFixture f;
    f.g().drawn = 1;
    f.g().in_view = 1;
    f.touched();
    EXPECT_EQ(f.g().drawn_ticks, 2);
    EXPECT_EQ(f.g().in_view_ticks, 2);
    f.g().drawn = 0;
    f.g().in_view = 0;
    // The third step checks that the counts stay at 0 instead of wrapping below it.
    for (const int want : {1, 0, 0}) {
        f.touched();
        EXPECT_EQ(f.g().drawn_ticks, want);
        EXPECT_EQ(f.g().in_view_ticks, want);
    }
}

// A flat floor, as the tick kit's, that is one zone of the world.
std::unique_ptr<world::World> floor_world() {
    test::LevelFixture f;
    f.add_part(1, "main");
    const test::Triangles floor = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    f.add_placed(0, f.add_object(0, test::MapObject{"FLOOR", 1, 0, floor}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(),
                                     world::WorldCellInput{{{{-100, -10, -100}, {100, 10, 100}}}, {}, {1}});
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

TEST(GuardCollision, AGuardOnTheNetworkIsPushedOutOfItsWallsThroughTheTick) {
    struct Row {
        const char* name;
        bool has_walls;
        std::uint32_t wall_flags;
        std::uint8_t nav_bound;
        float z;  // where the guard ends, from 0.1
    };
    // The wall runs along x at z = 0, so a push changes only z, from 0.1 to 0.4. The other rows
    // each alter one condition of the first and must leave z exactly at 0.1.
    const Row rows[] = {
        {"a wall of the network", true, 0, 1, 0.4f},
        {"not bound to the network", true, 0, 0, 0.1f},
        {"a network without walls", false, 0, 1, 0.1f},
        {"a wall that a link crosses", true, nav::WALL_CROSSED, 1, 0.1f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
        level->world = floor_world();
        level->refs.world = level->world.get();
        level->nav.has_walls = row.has_walls;
        nav::NavWall wall = test::plain_wall({-10, 0, 0}, {10, 0, 0}, 3, 3);
        wall.flags = row.wall_flags;
        if (row.has_walls) level->nav.walls = {wall};
        GameSetup setup(*level->world);
        level->refs.setup = &setup;
        const test::FakeBrain brain;
        level->refs.state_handlers = &brain;
        Drones d;
        d.guards = {test::guard_at({2.0f, 0.0f, 0.1f}, 1)};
        d.guards[0].started = 1;
        d.guards[0].nav_bound = row.nav_bound;
        d.tick(level->refs, level->view, nullptr);
        EXPECT_EQ(d.guards[0].pos.x, 2.0f);
        EXPECT_EQ(d.guards[0].pos.z, row.z);
    }
}

TEST(GuardCollision, HomingPullsTowardTheHomePointOnlyWhenOn) {
    objects::Drone g;
    g.pos = {1.0f, 0.0f, 1.0f};
    g.home_point = {4.0f, 0.0f, 5.0f};
    g.home_speed = 6.0f;
    home_step(g);
    EXPECT_EQ(g.velocity, Vec3{});  // homing off
    g.homing = 1;
    g.homing_on = 1;
    home_step(g);
    // The offset (3, 0, 4) has length 5, so its direction is (0.6, 0, 0.8); a speed of 6 over 60
    // ticks gives 0.1 a tick, hence 0.06 and 0.08.
    EXPECT_NEAR(g.velocity.x, 0.06f, 1e-6f);
    EXPECT_NEAR(g.velocity.z, 0.08f, 1e-6f);
    g.velocity = {};
    g.pos = g.home_point;  // at home: no pull, no division by zero
    home_step(g);
    // A NaN from a zero length would fail here too, as it equals nothing.
    EXPECT_EQ(g.velocity, Vec3{});
}

#if defined(GW_HAVE_MPFR)
// The pull in MPFR: sums and products through the console model, the root and
// the reciprocal rounded toward zero in 24 bits.
TEST(GuardCollision, HomingMatchesTheConsoleModelBitForBit) {
    test::ConsoleSumModel m;
    mpfr_t x, r;
    // 24 bits is the precision of a float's significand. The list of variables is variadic and
    // ends at a null that must have pointer type, hence the cast.
    mpfr_inits2(24, x, r, static_cast<mpfr_ptr>(nullptr));
    // A float fits in 24 bits, so loading v is exact and the root is the one step that rounds.
    const auto sqrt_z = [&](float v) {
        mpfr_set_flt(x, v, MPFR_RNDN);
        mpfr_sqrt(r, x, MPFR_RNDZ);
        return mpfr_get_flt(r, MPFR_RNDZ);
    };
    const auto recip_z = [&](float v) {
        mpfr_set_flt(x, v, MPFR_RNDN);
        mpfr_ui_div(r, 1, x, MPFR_RNDZ);
        return mpfr_get_flt(r, MPFR_RNDZ);
    };
    Rng rng = Rng::for_level(77);
    for (int k = 0; k < 20000; ++k) {
        objects::Drone g;
        g.homing = 1;
        g.homing_on = 1;
        g.pos = {rng.centered(200.0f), rng.centered(20.0f), rng.centered(200.0f)};
        g.home_point = {rng.centered(200.0f), rng.centered(20.0f), rng.centered(200.0f)};
        g.home_speed = rng.below(12.0f) + 0.5f;
        g.velocity = {rng.centered(1.0f), rng.centered(1.0f), rng.centered(1.0f)};
        const Vec3 v0 = g.velocity;
        home_step(g);
        const float dx = m.sub(g.home_point.x, g.pos.x), dy = m.sub(g.home_point.y, g.pos.y),
                    dz = m.sub(g.home_point.z, g.pos.z);
        // The order of the sums is part of the result: adding z first could round differently and
        // change the last bit.
        const float s = m.add(m.add(m.mul(dx, dx), m.mul(dy, dy)), m.mul(dz, dz));
        // Root and reciprocal are rounded one after the other; dividing by the root directly would
        // skip a rounding and could differ.
        const float inv = recip_z(sqrt_z(s));
        const float kk = m.mul(g.home_speed, 0.016666668f);
        const Vec3 want{m.add(v0.x, m.mul(m.mul(dx, inv), kk)), m.add(v0.y, m.mul(m.mul(dy, inv), kk)),
                        m.add(v0.z, m.mul(m.mul(dz, inv), kk))};
        // Comparing bits also tells 0 from -0, which a float comparison takes as equal.
        ASSERT_EQ(float_bits(g.velocity.x), float_bits(want.x)) << k;
        ASSERT_EQ(float_bits(g.velocity.y), float_bits(want.y)) << k;
        ASSERT_EQ(float_bits(g.velocity.z), float_bits(want.z)) << k;
    }
    mpfr_clears(x, r, static_cast<mpfr_ptr>(nullptr));
}
#endif

}  // namespace
}  // namespace gw::ai

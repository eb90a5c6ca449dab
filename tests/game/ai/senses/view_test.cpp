/*
 * Checks the view gate, the drawn test built on it and the weapon-ready check through their
 * plain-argument forms, which take an eye, a look and a ray test instead of a guard and a world.
 * The gate is compared with a double-precision frustum on random input, then with hand-placed
 * points on either side of each boundary. The drawn test runs first against a scripted ray log,
 * which fixes the order and end points of its lines, then against a real walled world, where
 * answers and line counts matter. A point that fails the gate must cost no line at all.
 */
#include "game/ai/senses/view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/console_math.hpp"
#include "support/game/ai/guard_worlds.hpp"

namespace gw::ai {
namespace {

// The frustum with every step in double precision from the same heading: the
// sine and cosine are taken exactly, so only the console's own roundings and
// the float sums differ.
struct DoubleFrustum {
    std::array<std::array<double, 3>, 4> normals{};
    Vec3 eye;

    // The look must not be zero, since it is divided by its length; the random test skips
    // near-zero looks before building one.
    DoubleFrustum(Vec3 e, Vec3 look) : eye(e) {
        const double l = std::sqrt(double{look.x} * look.x + double{look.y} * look.y + double{look.z} * look.z);
        const double n[3] = {look.x / l, look.y / l, look.z / l};
        const double h = console_atan2(static_cast<float>(n[0]), static_cast<float>(n[2]));
        const double s = std::sin(h), c = std::cos(h);
        const double r[3] = {c, 0.0, -s};
        // The up vector is perpendicular to n whatever the heading: in n·u the s terms and the c
        // terms each cancel. For a look along +z, r is (1, 0, 0) and u is (0, 1, 0).
        const double u[3] = {-s * n[1], s * n[0] + c * n[2], -c * n[1]};
        // Each a, b pair is the sine and cosine of a half angle: 30 degrees for the lower and
        // upper planes, about 37.6 for the sides. As a² + b² is 1, the normals have unit length
        // and margin() is a distance in world units.
        const double a[4] = {0.5, 0.6099943, 0.5, 0.6099943};
        const double b[4] = {0.86602545, 0.79240584, -0.86602545, -0.79240584};
        const double* v[4] = {u, r, u, r};
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j) normals[k][j] = a[k] * n[j] + b[k] * v[k][j];
    }
    // The smallest plane distance plus the slack: positive inside.
    double margin(Vec3 p) const {
        // Widening before the subtraction keeps float rounding out of the reference.
        const double d[3] = {double{p.x} - eye.x, double{p.y} - eye.y, double{p.z} - eye.z};
        double m = 1e300;
        for (const auto& k : normals) m = std::min(m, k[0] * d[0] + k[1] * d[1] + k[2] * d[2] + 1.0);
        return m;
    }
};

TEST(DroneView, AgreesWithDoublePrecisionPlanesAwayFromTheBoundary) {
    std::mt19937 gen(202);
    std::uniform_real_distribution<float> coord(-40.0f, 40.0f), dir(-1.0f, 1.0f);
    int inside = 0, outside = 0;
    for (int i = 0; i < 200000; ++i) {
        const Vec3 eye{coord(gen), coord(gen) * 0.1f, coord(gen)};
        const Vec3 look{dir(gen), dir(gen) * 0.6f, dir(gen)};
        const Vec3 p{coord(gen), coord(gen) * 0.3f, coord(gen)};
        // Drops looks shorter than 0.01, for which the direction is poorly defined and the gate
        // may refuse every point.
        if (look.x * look.x + look.y * look.y + look.z * look.z < 1e-4f) continue;
        const double m = DoubleFrustum(eye, look).margin(p);
        // The quick arctangent's heading is the same in both; what remains is
        // float rounding, far below this band.
        if (std::fabs(m) < 1e-3) continue;
        ASSERT_EQ(drone_in_view(eye, look, p), m > 0.0) << i;
        (m > 0.0 ? inside : outside)++;
    }
    // Both outcomes must be common, or a gate with a constant answer could pass on a lopsided
    // sample.
    EXPECT_GT(inside, 10000);
    EXPECT_GT(outside, 10000);
}

TEST(DroneView, CountsOneUnitOfSlackAndNothingWithoutALookDirection) {
    // Looking down +z from the origin every plane passes through the eye; a
    // point counts while it lies less than 1.0 outside the nearest plane.
    const Vec3 eye{0.0f, 0.0f, 0.0f}, look{0.0f, 0.0f, 2.0f};
    struct Row {
        const char* name;
        Vec3 point;
        bool in;
    };
    // Behind the eye the side planes decide, as 0.61 per unit outweighs the 0.5 of the other two:
    // z = -0.99 / 0.61 is 0.99 outside them but only 0.81 outside the lower and upper ones. At 100
    // units the slack matters little: 31 degrees up lies about 2 outside the upper plane.
    const Row rows[] = {
        {"ahead", {0.0f, 0.0f, 5.0f}, true},
        {"behind, 0.99 past the side planes", {0.0f, 0.0f, -0.99f / 0.6099943f}, true},
        {"behind, 1.01 past the side planes", {0.0f, 0.0f, -1.01f / 0.6099943f}, false},
        {"below, 0.99 past the lower plane", {0.0f, -0.99f / 0.86602545f, 0.0f}, true},
        {"below, 1.01 past the lower plane", {0.0f, -1.01f / 0.86602545f, 0.0f}, false},
        {"above, 0.99 past the upper plane", {0.0f, 0.99f / 0.86602545f, 0.0f}, true},
        {"above, 1.01 past the upper plane", {0.0f, 1.01f / 0.86602545f, 0.0f}, false},
        {"right, 0.99 past side B", {0.99f / 0.79240584f, 0.0f, 0.0f}, true},
        {"right, 1.01 past side B", {1.01f / 0.79240584f, 0.0f, 0.0f}, false},
        {"left, 1.01 past side A", {-1.01f / 0.79240584f, 0.0f, 0.0f}, false},
        {"far up at 29 degrees", {0.0f, 100.0f * std::tan(0.506f), 100.0f}, true},
        {"far up at 31 degrees", {0.0f, 100.0f * std::tan(0.541f), 100.0f}, false},
        {"far aside at 37 degrees", {100.0f * std::tan(0.6458f), 0.0f, 100.0f}, true},
        {"far aside at 38.5 degrees", {100.0f * std::tan(0.672f), 0.0f, 100.0f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(drone_in_view(eye, look, row.point), row.in);
    }
    EXPECT_FALSE(drone_in_view(eye, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}));
    // The point lies straight along this look, so only the look's tiny length can refuse it.
    EXPECT_FALSE(drone_in_view(eye, {1e-7f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}));
}

struct RayLog {
    std::vector<Vec3> ends;
    std::vector<bool> answers;  // blocked, by call; past the end: blocked
    bool operator()(const Vec3&, const Vec3& end) {
        // The count of ends so far is the index of this call, so the answer must be read before
        // the push.
        const bool blocked = ends.size() < answers.size() ? answers[ends.size()] : true;
        ends.push_back(end);
        return blocked;
    }
};

TEST(DroneView, DrawnTestTriesFiveLinesInOrderAndStopsAtTheFirstClearOne) {
    const Vec3 eye{0.0f, 1.5f, 0.0f}, look{0.0f, 0.0f, 1.0f};
    const Vec3 point{3.0f, 0.0f, 4.0f}, head{3.0f, 0.6f, 4.0f};
    // d = (3, -1.5, 4), |d| = sqrt(27.25); the side offset is (-4, 0, 3)/|d|/2.
    const float len = std::sqrt(27.25f);
    // Horizontal and at right angles to the line of sight. It is divided by the full length,
    // height included, so it is slightly shorter than 0.5: 5 / 5.22 / 2, about 0.48.
    const Vec3 o{-4.0f / len * 0.5f, 0.0f, 3.0f / len * 0.5f};
    const std::vector<Vec3> all{
        head, point, {point.x + o.x, 0.0f, point.z + o.z}, {point.x - o.x, 0.0f, point.z - o.z}, {3.0f, -0.8f, 4.0f}};
    // The last round, clear == 5, leaves all lines blocked: the answer is false after exactly five
    // calls.
    for (std::size_t clear = 0; clear <= all.size(); ++clear) {
        SCOPED_TRACE(clear);
        RayLog log;
        log.answers.assign(all.size(), true);
        if (clear < all.size()) log.answers[clear] = false;
        EXPECT_EQ(drone_drawn_test(eye, look, log, point, head), clear < all.size());
        const std::size_t calls = std::min(clear + 1, all.size());
        ASSERT_EQ(log.ends.size(), calls);
        for (std::size_t i = 0; i < calls; ++i) {
            EXPECT_EQ(log.ends[i], all[i]) << i;
        }
    }
    // The point is behind the eye, about 3 outside the side planes, so the gate fails before the
    // ray test is called.
    RayLog outside;
    EXPECT_FALSE(drone_drawn_test(eye, look, outside, Vec3{0.0f, 0.0f, -5.0f}, Vec3{0.0f, 0.6f, -5.0f}));
    EXPECT_TRUE(outside.ends.empty());
}

TEST(DroneView, DrawnTestAgainstAWallCastsOneLineForAVisibleHeadAndFiveForAHiddenGuard) {
    const std::unique_ptr<world::World> world = test::walled_world();
    ASSERT_TRUE(world);
    const Vec3 eye{0.0f, 1.6f, 0.0f}, look{0.0f, -0.1f, 1.0f};
    struct Row {
        const char* name;
        Vec3 feet;
        bool drawn;
        std::size_t lines;
    };
    const Row rows[] = {
        {"in front of the wall", {1.0f, 0.0f, 6.0f}, true, 1},
        {"behind the wall", {1.0f, 0.0f, 14.0f}, false, 5},
        {"on a ledge behind the wall, only the head above it", {1.0f, 2.9f, 12.0f}, true, 1},
        {"behind the eye", {0.0f, 0.0f, -6.0f}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so the count covers one drawn test.
        test::CountingSight sight{world.get()};
        const Vec3 head{row.feet.x, row.feet.y + 0.6f, row.feet.z};
        EXPECT_EQ(drone_drawn_test(eye, look, sight, row.feet, head), row.drawn);
        EXPECT_EQ(sight.calls, row.lines);
        // The world passed directly as the ray test must give the same answer as through the
        // counting wrapper.
        EXPECT_EQ(drone_drawn_test(eye, look, *world, row.feet, head), row.drawn);
    }
}

TEST(DroneView, WeaponIsReadyOnlyForAFirearmInAFiringStateWithoutAnimationHold) {
    struct Row {
        std::uint8_t hold;
        std::uint32_t weapon;
        std::uint8_t state;
        bool ready;
    };
    // The weapon numbers sit at the edges of the accepted ranges: 2, 70, 106 and 113 pass while
    // their neighbours 1, 71, 105 and 114 fail. Each refused row breaks just one condition, so a
    // failure points to the hold, the weapon or the state.
    const Row rows[] = {
        {0, 2, 0x2A, true},    {0, 70, 0x76, true}, {0, 106, 0x58, true}, {0, 113, 0x6D, true},
        {1, 2, 0x2A, false},   {0, 1, 0x2A, false}, {0, 71, 0x2A, false}, {0, 105, 0x2A, false},
        {0, 114, 0x2A, false}, {0, 2, 0x5B, false}, {0, 2, 0x6E, false},  {0, 2, 0x72, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(drone_weapon_ready(r.hold, r.weapon, r.state), r.ready)
            << int{r.hold} << " " << r.weapon << " " << int{r.state};
}

}  // namespace
}  // namespace gw::ai

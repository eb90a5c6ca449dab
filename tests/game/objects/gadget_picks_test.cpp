/*
 * Checks the picking, reload, trigger, blending and segment functions of the gadget code in three
 * ways: hand-worked rows, a slower reference run on the same random scene, and a single hash over
 * many seeded results. Row tests build a small world with a wall across the x axis at a given
 * distance and compare exact results, mostly for rays from the origin along +x. Reference tests
 * drop cases where a double computation lies too near a threshold, then count what is left so that
 * they can't pass on an empty sample. The log helper is also a mode switch: a lock pick run inside
 * it takes the lock-by-lock path, which the lane tests use as their yardstick. The random tests
 * depend on their seeds, and the hashed one also on the exact order of its draws.
 */
#include "game/objects/gadget_picks.hpp"
#include "game/objects/lock_lanes.hpp"
#include "game/script/triggers.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#if defined(GW_HAVE_EIGEN)
#include <Eigen/Dense>
#endif

#include "game/world/world.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

using test::lock_at;

constexpr Vec3 ORIGIN{0.0f, 0.0f, 0.0f};
constexpr Vec3 ALONG_X{1.0f, 0.0f, 0.0f};

// Runs `pick` with GW_DECPICK_DEBUG set (or not) and returns what it wrote to stderr.
template <class F>
std::string logged(bool on, F&& pick) {
    if (on) setenv("GW_DECPICK_DEBUG", "", 1);
    ::testing::internal::CaptureStderr();
    pick();
    std::string out = ::testing::internal::GetCapturedStderr();
    // Cleared after each call, so the picks that follow run without the switch again. A test that
    // compares both modes depends on this: a switch left on would send its next plain pick down
    // the lock-by-lock path and compare that path with itself.
    unsetenv("GW_DECPICK_DEBUG");
    return out;
}

// Puts `v` in the field of a lock's centre or radius that `pick` names.
void spoil_field(Vec3& centre, float& radius, float v, std::uint64_t pick) {
    // Values 0 to 2 choose a coordinate and 3 the radius, so a raw random number will do: 7 % 4 =
    // 3 spoils the radius.
    switch (pick % 4) {
        case 0: centre.x = v; break;
        case 1: centre.y = v; break;
        case 2: centre.z = v; break;
        default: radius = v;
    }
}

TEST(LockPick, ChoosesTheNearestLockOnTheRayWithinTheWallAndTheReach) {
    const auto wall = test::walled_world(10.0f);
    const auto open = test::walled_world(60.0f);  // the wall lies past the 50-unit ray
    struct Row {
        const char* name;
        std::vector<Lock> locks;
        bool walled;
        float max_distance;
        // Holds the usable flag, then the index. {0, 0} stands both for no pick and for lock 0
        // picked but not usable, so a rejection row with one lock can't tell the two apart; the
        // rows with several locks use the index to show which one won.
        LockPickResult expected;
    };
    // The slack behind the wall is the larger of the radius and 0.5. With the wall at 10, a lock
    // of radius 0.1 at 10.4 counts (10.4 - 0.5 = 9.9) and one at 10.6 doesn't (10.1), while radius
    // 2 at 11.5 counts (9.5). In the tie row the first lock has kind 1 and the second kind 0, so
    // letting the later one win would give {1, 1}. After the radius, the arguments of lock_at are
    // kind, state and unlocked.
    const Row rows[] = {
        {"lock 50 units down a unit ray", {lock_at({50, 0, 0}, 1)}, false, 100, {1, 0}},
        {"just past 50", {lock_at({50.01f, 0, 0}, 1)}, false, 100, {0, 0}},
        {"behind the wall by less than 0.5", {lock_at({10.4f, 0, 0}, 0.1f)}, true, 100, {1, 0}},
        {"behind the wall by more than 0.5", {lock_at({10.6f, 0, 0}, 0.1f)}, true, 100, {0, 0}},
        {"behind the wall within its radius", {lock_at({11.5f, 0, 0}, 2.0f)}, true, 100, {1, 0}},
        {"nearest is open: flag 0, the usable one not looked at",
         {lock_at({8, 0, 0}, 1, 0, 1), lock_at({5, 0, 0}, 1, 0, 1), lock_at({6, 0, 0}, 1)},
         true,
         100,
         {0, 1}},
        {"ties keep the earlier lock", {lock_at({5, 0, 0}, 1, 1), lock_at({5, 0, 0}, 1)}, true, 100, {0, 0}},
        {"kind 2 is usable", {lock_at({5, 0, 0}, 1, 2)}, true, 100, {1, 0}},
        {"kind 3 is not", {lock_at({5, 0, 0}, 1, 3)}, true, 100, {0, 0}},
        {"unlocked is not", {lock_at({5, 0, 0}, 1, 0, 0, true)}, true, 100, {0, 0}},
        {"out of the player's reach", {lock_at({5, 0, 0}, 1), lock_at({3, 0, 0}, 1)}, true, 4.0f, {1, 1}},
        {"sphere missed", {lock_at({5, 2, 0}, 1)}, true, 100, {0, 0}},
        {"behind the origin, even around it", {lock_at({-0.5f, 0, 0}, 2)}, true, 100, {0, 0}},
        {"no locks", {}, true, 100, {0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(lock_pick(ORIGIN, ALONG_X, ORIGIN, r.locks, r.walled ? *wall : *open, r.max_distance), r.expected);
    }
}

TEST(LockPick, LogsTheRayAndSphereRejectionsOnlyWithTheSwitch) {
    const auto wall = test::walled_world(10.0f);
    const std::vector<Lock> locks = {lock_at({-2, 0, 0}, 1), lock_at({4, 3, 0}, 1), lock_at({10.6f, 0, 0}, 0.1f),
                                     lock_at({5, 0, 0}, 1)};
    LockPickResult got;
    const std::string on = logged(true, [&] { got = lock_pick(ORIGIN, ALONG_X, ORIGIN, locks, *wall, 2.0f); });
    // Lock 0 has its foot at -2, behind the origin. Lock 1 has its foot at (4, 0, 0), 3 away from
    // its centre against a radius of 1. The comparison covers the whole text, so number format,
    // line ends and list order are part of what is checked.
    EXPECT_EQ(on, "decpick 0: REJ ray t=-2\ndecpick 1: REJ sphere d=3\n");
    EXPECT_EQ(got, (LockPickResult{0, 0}));  // 2 lies behind the wall, 3 beyond the reach: both silent
    EXPECT_EQ(logged(false, [&] { lock_pick(ORIGIN, ALONG_X, ORIGIN, locks, *wall, 2.0f); }), "");
    // A direction too short to divide by returns before the switch and the list.
    EXPECT_EQ(logged(true, [&] { got = lock_pick(ORIGIN, {1e-5f, 0, 0}, ORIGIN, locks, *wall, 100.0f); }), "");
    EXPECT_EQ(got, (LockPickResult{0, 0}));
}

// Without the switch the first two tests run four locks at a time; with it
// every lock goes through them one by one (the log is written in list
// order). Both must choose alike, so the switch serves as the yardstick:
// locks are set on the edge of their sphere and of the ray's ends, where
// one rounding step taken otherwise would flip a test, among NaNs,
// infinities and signed zeros, in lists of every length around the fours.
TEST(LockPick, TheFourAtATimeTestsChooseAsTheLockByLockLoop) {
    const auto wall = test::walled_world(10.0f);
    const auto open = test::walled_world(60.0f);
    // The engine yields the same numbers everywhere, but the standard leaves the algorithm of
    // uniform_real_distribution open. Scenes can therefore differ between standard libraries, and
    // the count demanded at the end has to hold for each of them.
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -0.0f, 0.0f};
    int chosen = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const Vec3 origin{unit(rng) * 4 - 2, unit(rng) * 2, unit(rng) * 4 - 2};
        const float scale = 0.25f + unit(rng) * 3;
        // The x part is at least 0.25 * 0.5 = 0.125, so the direction never comes near zero
        // length, the divisions by length hold, and the ray heads towards the wall on +x.
        const Vec3 direction{scale * (0.5f + unit(rng)), scale * (unit(rng) - 0.5f), scale * (unit(rng) - 0.5f)};
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                       direction.z * direction.z);
        std::vector<Lock> locks;
        // Lengths run from 1 to 13, which gives up to three whole fours with every possible
        // remainder of none to three locks.
        const int count = 1 + round % 13;
        for (int k = 0; k < count; ++k) {
            // Along the ray from a little behind the origin to a little past its 50 units.
            float t = (unit(rng) * 52 - 1) / length;
            // Every other list at the ray's far end, on the ray, give or take a
            // few units in the last place: one step rounded otherwise moves a
            // lock across the end and changes which one is nearest.
            const bool far_end = round % 2 == 1;
            // The factor stays within 2e-7 of 1. Floats just above 1 are about 1.2e-7 apart and
            // those just below it half that, so the lock lands on the limit or a few steps to
            // either side.
            if (far_end) t = 50.0f / length * (1.0f + (unit(rng) - 0.5f) * 4e-7f);
            const float radius = 0.05f + unit(rng) * 2;
            // Off the ray by the radius give or take a few units in the last place.
            const float side = far_end ? 0.0f : radius * (1.0f + (unit(rng) - 0.5f) * 4e-7f);
            const Vec3 normal{-direction.z / length, 0.0f, direction.x / length};
            Vec3 centre{origin.x + direction.x * t + normal.x * side, origin.y + direction.y * t,
                        origin.z + direction.z * t + normal.z * side};
            float r = radius;
            // About one lock in ten gets a special value in one field. The rest of the list stays
            // ordinary, so a NaN in one lane also has to leave its neighbours' results alone.
            if (unit(rng) < 0.1f) {
                const float v = specials[rng() % std::size(specials)];
                spoil_field(centre, r, v, rng());
            }
            // Kinds 0 and 2 are usable and kind 1 is not, so the flag varies as well as the index,
            // and a wrong choice between two locks can show in either.
            locks.push_back(lock_at(centre, r, static_cast<std::uint16_t>(rng() % 3)));
        }
        // Odd rounds put their locks at the ray's far end. They get the reach of 100 and the wall
        // at 60, so neither limit removes the locks before the 50-unit test decides. Even rounds
        // mix in the near wall and a reach between 10 and 70.
        const float reach = round % 2 == 1 ? 100.0f : 10.0f + unit(rng) * 60;
        const world::World& world = round % 2 == 0 ? *wall : *open;
        const LockPickResult four = lock_pick(origin, direction, origin, locks, world, reach);
        LockPickResult one;
        // Only the choice matters here and the captured text is dropped. Running inside the helper
        // is what selects the lock-by-lock path, so this call can't be replaced by a plain one.
        logged(true, [&] { one = lock_pick(origin, direction, origin, locks, world, reach); });
        EXPECT_EQ(four, one);
        // Lock 0 picked with flag 0 looks the same as no pick and isn't counted, so this is a
        // lower bound on the real number of picks.
        chosen += one.flag != 0 || one.index != 0 ? 1 : 0;
    }
    EXPECT_GT(chosen, 100) << "the lists should pick a lock often enough to compare choices";
}

// The four-lane tests against the lock-by-lock ones, mask for mask: runs of
// every length from 1 to 64 (whole fours and a last one to three locks), with
// locks on the edge of their sphere or at the ray's far end, where one
// rounding step taken otherwise flips a test, and NaNs, infinities and
// signed zeros in any field.
TEST(LockLanes, FourAtATimeGiveTheLockByLockBits) {
    std::mt19937 rng(1217);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -0.0f, 0.0f};
    const auto ulps = [&] { return 1.0f + (unit(rng) - 0.5f) * 4e-7f; };  // a few units in the last place
    int passed = 0, rejected = 0;
    // The result has one bit per lock in a 64-bit mask, so 64 is the longest list these functions
    // can report on.
    for (std::size_t count = 1; count <= 64; ++count) {
        SCOPED_TRACE(count);
        const Vec3 origin{unit(rng) * 4 - 2, unit(rng) * 2, unit(rng) * 4 - 2};
        const float scale = 0.25f + unit(rng) * 3;
        const Vec3 direction{scale * (0.5f + unit(rng)), scale * (unit(rng) - 0.5f), scale * (unit(rng) - 0.5f)};
        const float length =
            std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // Off the ray along all three axes, so every term of the squared distance counts.
        const Vec3 across{direction.y * 0.2f - direction.z, direction.z * 0.3f - direction.x * 0.2f,
                          direction.x - direction.y * 0.3f};
        // The vector above is the cross product of the direction with (0.3, 1, 0.2), hence at
        // right angles to the ray. It can't vanish: that would need a y part more than three times
        // the x part, while here y is smaller in size than x. Dividing by its length is therefore
        // well defined.
        const float across_length = std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z);
        const Vec3 normal{across.x / across_length, across.y / across_length, across.z / across_length};
        std::vector<Lock> locks;
        for (std::size_t k = 0; k < count; ++k) {
            const bool far_end = rng() % 3 == 0;
            // Far-end locks sit on the axis, where the sphere test passes easily and only the end
            // of the ray decides. The others sit a radius off the axis, where the sphere test
            // decides. Each lock thus strains one test at a time, unless a special value spoils it
            // below.
            const float t = far_end ? 50.0f / length * ulps() : (unit(rng) * 52 - 1) / length;
            const float radius = 0.05f + unit(rng) * 2;
            const float side = far_end ? 0.0f : radius * ulps();
            Vec3 centre{origin.x + direction.x * t + normal.x * side, origin.y + direction.y * t + normal.y * side,
                        origin.z + direction.z * t + normal.z * side};
            float r = radius;
            if (unit(rng) < 0.1f) {
                const float v = specials[rng() % std::size(specials)];
                spoil_field(centre, r, v, rng());
            }
            locks.push_back(lock_at(centre, r));
        }
        // The one-lane mask is the reference for both comparisons that follow. Bit k belongs to
        // lock k, so a mismatch points at the lock that differs.
        const std::uint64_t one = locks_on_ray(locks, origin, direction, LockLanes::One);
        EXPECT_EQ(locks_on_ray(locks, origin, direction, LockLanes::Four), one);
        // Testing only some locks (about a quarter, so whole fours go untested) clears the rest.
        const auto quarter = [&] { return std::uint64_t{rng() & rng()}; };
        // ANDing two random words leaves each bit set with a chance of 1 in 4. A group of four is
        // then skipped entirely about 32% of the time (0.75 to the fourth), which exercises both
        // skipped and partly tested groups. The mask may have bits set past the end of a short
        // list, and those must not turn up in the result.
        const std::uint64_t only = quarter() << 32 | quarter();
        EXPECT_EQ(locks_on_ray(locks, origin, direction, LockLanes::Four, only), one & only);
        passed += std::popcount(one);
        // This counts the clear bits within the list and relies on bits from count upwards being
        // zero. Over all lengths 1 + 2 + ... + 64 = 2080 locks are judged, so the two minimums
        // below ask for about a seventh each.
        rejected += static_cast<int>(count) - std::popcount(one);
    }
    EXPECT_GT(passed, 300) << "both outcomes should be common enough to compare";
    EXPECT_GT(rejected, 300) << "both outcomes should be common enough to compare";
}

// The four-lane reach test compares squared distances with a bound instead of
// taking roots; at the edge of the reach, where the root of one square rounds
// to the reach and that of the next float up rounds past it, both must fall
// as the lock-by-lock test's rounded root does. Squares stepping a unit in the
// last place at a time across the edge, for reaches of every kind (binade
// edges, squares below the smallest float and past the largest, zeros, signs,
// infinities, NaN); a bound of reach² alone fails most of the finite rows.
TEST(LockLanes, TheReachTestFallsAsTheRoundedRootAtTheEdge) {
    const float inf = std::numeric_limits<float>::infinity();
    const float reaches[] = {2.0f,    0.7f,   1.5f,   1.0f,    std::nextafter(2.0f, 0.0f), 1e-3f,   12345.678f,
                             3e18f,   1.8446743e19f,  3e19f,   std::numeric_limits<float>::max(), 1e-20f,
                             std::numeric_limits<float>::denorm_min(), 0.0f, -0.0f, -1.0f, inf, -inf,
                             std::numeric_limits<float>::quiet_NaN()};
    const Vec3 player{0.0f, 0.0f, 0.0f};
    int edges = 0;
    for (const float reach : reaches) {
        SCOPED_TRACE(reach);
        // Across x the reach and its neighbours, across y a few units in the last
        // place of the square: the sums step through the floats around reach².
        const float across = std::isfinite(reach) ? std::fabs(reach) : 1.0f;
        // One step between floats at the square of the reach. For reach 2 the square is 4 and the
        // step 2^-21, about 4.8e-7. For 3e19 the square overflows to infinity and the step becomes
        // NaN, which makes every y below NaN too; the two modes must still agree.
        const float unit = std::nextafter(across * across, inf) - across * across;
        std::vector<Lock> locks;
        // Three x values times eight y values give locks 0 to 23. Since y is the root of k steps,
        // x² + y² climbs about k steps above x². With reach 2 and x = 2, the sums run from 4 to
        // roughly 4 + 7 steps, across the point where the rounded root passes 2.
        for (const float x : {std::nextafter(across, 0.0f), across, std::nextafter(across, inf)})
            for (int k = 0; k < 8; ++k)
                locks.push_back(lock_at({x, std::sqrt(static_cast<float>(k) * unit), 0.0f}, 1.0f));
        // The NaN and infinite locks become numbers 24 and 25. They make the list 26 long, six
        // whole fours and two left over, so the remainder path meets the special values as well.
        locks.push_back(lock_at({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}, 1.0f));
        locks.push_back(lock_at({inf, 0.0f, 0.0f}, 1.0f));
        const std::uint64_t one = locks_in_reach(locks, player, reach, LockLanes::One);
        EXPECT_EQ(locks_in_reach(locks, player, reach, LockLanes::Four), one);
        // Covers the 24 edge locks only. A reach counts as having its edge among them when some
        // pass and some fail; the NaN and infinite locks would distort that, so they are masked
        // out.
        const std::uint64_t edge_locks = (std::uint64_t{1} << 24) - 1;
        if ((one & edge_locks) != 0 && (one & edge_locks) != edge_locks) ++edges;
    }
    EXPECT_GE(edges, 8) << "most finite reaches should put the edge among the locks";
}

TEST(UseObjectRayPick, PassesFlaggedObjectsBackFacesAndHighMaterials) {
    auto w = test::walled_world(100.0f);
    // A unit quad in the object's y-z plane facing -x: the ray along +x meets its front.
    const test::Triangles face = test::quad({0, -1, -1}, {0, -1, 1}, {0, 1, 1}, {0, 1, -1});
    test::add_pick_model(*w, 1, face);
    test::add_pick_model(*w, 2, face, {0x40, 0x40});   // both triangles above 63
    // The ray used below strikes the second triangle, which has no byte in this list. The row for
    // this model thus shows that a triangle past the end of the bytes still counts as a hit.
    test::add_pick_model(*w, 3, face, {0x40});         // the byte list stops after the first
    test::add_pick_model(*w, 4, test::flipped(face));  // seen from behind
    const Mat4 at5 = test::rotation_translation(0, 0, 0, {5, 0, 0});
    const Mat4 at8 = test::rotation_translation(0, 0, 0, {8, 0, 0});
    struct Row {
        const char* name;
        std::vector<UseObject> objects;
        UseRayPick expected;
    };
    // The fraction is measured over 50 direction lengths, so a face 5 units away gives 5 / 50 =
    // 0.1. The flags value 0x8F sets the low-byte bits other than 0x10, 0x20 and 0x40, and the
    // object is still picked.
    const Row rows[] = {
        {"plain", {test::pickable(1, {5, 0, 0}, 2, at5)}, {true, 0, 0.1f}},
        {"nearer of two",
         {test::pickable(1, {8, 0, 0}, 2, at8), test::pickable(1, {5, 0, 0}, 2, at5)},
         {true, 1, 0.1f}},
        {"same distance keeps the first",
         {test::pickable(1, {5, 0, 0}, 2, at5), test::pickable(1, {5, 0, 0}, 2, at5)},
         {true, 0, 0.1f}},
        {"flag 0x10", {test::pickable(1, {5, 0, 0}, 2, at5, 0x10)}, {}},
        {"flag 0x40", {test::pickable(1, {5, 0, 0}, 2, at5, 0x40)}, {}},
        {"other flags pass", {test::pickable(1, {5, 0, 0}, 2, at5, 0x8F)}, {true, 0, 0.1f}},
        {"materials above 63", {test::pickable(2, {5, 0, 0}, 2, at5)}, {}},
        {"short material list", {test::pickable(3, {5, 0, 0}, 2, at5)}, {true, 0, 0.1f}},
        {"back face", {test::pickable(4, {5, 0, 0}, 2, at5)}, {}},
        {"unknown model", {test::pickable(9, {5, 0, 0}, 2, at5)}, {}},
        {"sphere away from the ray", {test::pickable(1, {5, 3, 0}, 2, at5)}, {}},
        {"beyond 50", {test::pickable(1, {55, 0, 0}, 2, test::rotation_translation(0, 0, 0, {55, 0, 0}))}, {}},
    };
    // Off the quad's diagonal, on its second triangle.
    const Vec3 from{0.0f, 0.3f, -0.5f};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const UseRayPick got = use_object_ray_pick(r.objects, from, ALONG_X, *w);
        EXPECT_EQ(got.found, r.expected.found);
        // Index and fraction are compared for misses too, so a pick that finds nothing has to
        // return the default values and not leftovers from a rejected candidate.
        EXPECT_EQ(got.index, r.expected.index);
        EXPECT_NEAR(got.fraction, r.expected.fraction, 1e-6f);
    }
    UseObject no_shape = test::pickable(1, {5, 0, 0}, 2, at5);
    // The same object is picked in the first row, so this field alone causes the miss: 2 counts as
    // having no shape although it isn't zero.
    no_shape.has_shape = 2;
    EXPECT_FALSE(use_object_ray_pick(std::span(&no_shape, 1), from, ALONG_X, *w).found);
}

// The pick computed in double over every object and triangle. `clear` turns
// false when any decision lies within `margin` of its threshold, so the test
// keeps only rays 1e-3 from every edge.
struct ReferencePick {
    bool found = false;
    std::size_t index = 0;
    // A fraction of the segment that is 50 direction lengths long, the same scale as the fraction
    // of the tested pick, so the two compare directly.
    double t = 0;
    bool clear = true;
};

using D3 = std::array<double, 3>;
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }
D3 dsub(D3 a, D3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double ddot(D3 a, D3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 dcross(D3 a, D3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

#if defined(GW_HAVE_EIGEN)
D3 eigen_into_frame(const Mat4& m, D3 p) {
    Eigen::Matrix4d e;
    // Mat4 keeps each axis in a row and the translation in row 3, while Eigen multiplies a matrix
    // by a column vector. Swapping the indices converts between the two; without it the
    // translation would end up in the bottom row.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) e(j, i) = m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    const Eigen::Vector4d local = e.inverse() * Eigen::Vector4d(p[0], p[1], p[2], 1.0);
    return {local[0], local[1], local[2]};
}

ReferencePick reference_pick(const std::vector<UseObject>& objects, const world::World& w, Vec3 o, Vec3 d,
                             double margin) {
    ReferencePick best;
    // The end point uses the direction as given, not normalised, so the reach in units is 50 times
    // its length: a direction of length 0.5 reaches 25 units.
    const D3 O = d3(o), E = {O[0] + 50.0 * d.x, O[1] + 50.0 * d.y, O[2] + 50.0 * d.z};
    std::vector<double> ts;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const UseObject& obj = objects[i];
        const auto model = w.model_triangles.find(obj.model_id);
        if (model == w.model_triangles.end()) continue;
        // The sphere test of the whole segment.
        const D3 seg = dsub(E, O);
        // The clamp keeps the nearest point on the segment. For a centre behind the origin the
        // quotient is negative and s becomes 0, so the distance is taken from the origin itself.
        const double s = std::clamp(ddot(dsub(d3(obj.centre), O), seg) / ddot(seg, seg), 0.0, 1.0);
        const D3 near = {O[0] + seg[0] * s, O[1] + seg[1] * s, O[2] + seg[2] * s};
        const D3 off = dsub(near, d3(obj.centre));
        const double gap = std::sqrt(ddot(off, off)) - obj.radius;
        if (std::fabs(gap) < margin) best.clear = false;
        // An object whose sphere is missed is left before its triangles are looked at, so near
        // misses on those triangles don't make the ray unclear. The margin check has to come
        // first, because a gap just above zero is a close decision too.
        if (gap > 0) continue;
        // Both ends are moved and the direction is taken from their difference. An affine map
        // keeps fractions along a segment, so t means the same in the object's frame as in the
        // world and can be compared between objects.
        const D3 lo = eigen_into_frame(obj.transform, O), le = eigen_into_frame(obj.transform, E);
        const D3 dir = dsub(le, lo);
        for (const world::Triangle& tri : model->second) {
            const D3 a = d3(tri.a), e1 = dsub(d3(tri.b), a), e2 = dsub(d3(tri.c), a);
            const D3 n = dcross(e1, e2);
            // Drops triangles seen from behind or edge-on. It also guards the divisions below: det
            // equals -(n · dir), so past this line it is greater than zero.
            if (ddot(n, dir) >= 0) continue;
            const D3 p = dcross(dir, e2);
            const double det = ddot(e1, p);
            const D3 sv = dsub(lo, a);
            const double u = ddot(sv, p) / det;
            const D3 q = dcross(sv, e1);
            const double v = ddot(dir, q) / det;
            const double t = ddot(e2, q) / det;
            // u, v and 1 - u - v are the distances to the three edges and t and 1 - t those to the
            // segment's ends. They are checked before the rejection, so a triangle missed by a
            // hair makes the ray unclear just as one barely hit does.
            for (const double edge : {u, v, 1 - u - v, t, 1 - t})
                if (std::fabs(edge) < margin) best.clear = false;
            if (u < 0 || v < 0 || u + v > 1 || t < 0 || t > 1) continue;
            ts.push_back(t);
            // The strict comparison keeps the earlier object or triangle on equal t. The
            // assignment replaces the whole struct, so clear is passed along; leaving it out would
            // reset it to true and forget earlier close calls.
            if (!best.found || t < best.t) best = {true, i, t, best.clear};
        }
    }
    // Runs after the loop because the nearest hit is only known then. Another hit within the
    // margin of it could win in float arithmetic, so such a ray is dropped. Hits with exactly the
    // same t are let through, which also skips the best hit itself.
    for (const double t : ts)
        if (best.found && t != best.t && std::fabs(t - best.t) < margin) best.clear = false;
    return best;
}
#endif

TEST(UseObjectRayPick, AgreesWithADoublePrecisionLoopOverEveryTriangle) {
#if !defined(GW_HAVE_EIGEN)
    GTEST_SKIP() << "Eigen is not installed";
#else
    auto w = test::walled_world(100.0f);
    std::mt19937 gen(0x27A1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto rnd = [&](double scale) { return static_cast<float>(unit(gen) * scale); };
    // The corners may be drawn in either order, since the order of a call's arguments is
    // unspecified. That does no harm here: the reference works on the same boxes, so nothing
    // depends on which numbers came out.
    for (std::uint32_t model = 1; model <= 4; ++model)
        test::add_pick_model(*w, model,
                             test::box({rnd(0.2) - 1, rnd(0.2) - 1, rnd(0.2) - 1},
                                       {rnd(0.2) + 1, rnd(0.2) + 1, rnd(0.2) + 1}, test::Facing::Outside));
    int compared = 0, hits = 0;
    for (int scene = 0; scene < 40; ++scene) {
        std::vector<UseObject> objects;
        for (int k = 0; k < 12; ++k) {
            const Vec3 at{rnd(15), rnd(15), rnd(15)};
            // Box corners lie at most 1.2 from the centre on each axis, so at most 1.2 * sqrt(3),
            // about 2.08, away. A radius of 2.5 encloses every box at any rotation, and the sphere
            // test can't hide a real hit.
            objects.push_back(
                test::pickable(static_cast<std::uint32_t>(1 + k % 4), at, 2.5f,
                               test::rotation_translation(unit(gen) * 3, unit(gen) * 3, unit(gen) * 3, at)));
        }
        for (int ray = 0; ray < 50; ++ray) {
            const Vec3 o{rnd(20), rnd(20), rnd(20)};
            // Takes the twelve objects in turn, so each is the target of at least four of the 50
            // rays in a scene.
            const UseObject& aim = objects[static_cast<std::size_t>(ray) % objects.size()];
            // Aim near an object so most rays hit something; the length varies the 50-unit reach.
            const float len = 0.02f + static_cast<float>(unit(gen) + 1.0) * 0.5f;
            const Vec3 to{aim.centre.x + rnd(1.5) - o.x, aim.centre.y + rnd(1.5) - o.y, aim.centre.z + rnd(1.5) - o.z};
            const float n = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
            const Vec3 d{to.x / n * len, to.y / n * len, to.z / n * len};
            const ReferencePick ref = reference_pick(objects, *w, o, d, 1e-3);
            // Rays too close to some threshold may fairly go either way in float, so they are left
            // out of the comparison. The minimum of 1000 at the end requires more than half of the
            // 2000 rays to get past this line.
            if (!ref.clear) continue;
            ++compared;
            hits += ref.found ? 1 : 0;
            const UseRayPick got = use_object_ray_pick(objects, o, d, *w);
            ASSERT_EQ(got.found, ref.found) << "scene " << scene << " ray " << ray;
            if (!ref.found) continue;
            ASSERT_EQ(got.index, ref.index) << "scene " << scene << " ray " << ray;
            ASSERT_NEAR(got.fraction, ref.t, 1e-4);
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(hits, 300);
#endif
}

TEST(UseObjectRayPick, TheObjectFrameMoveMatchesEigensInverse) {
#if !defined(GW_HAVE_EIGEN)
    GTEST_SKIP() << "Eigen is not installed";
#else
    std::mt19937 gen(0x27A2);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 500; ++k) {
        const Vec3 t{static_cast<float>(unit(gen) * 30), static_cast<float>(unit(gen) * 30),
                     static_cast<float>(unit(gen) * 30)};
        // Only rotations with a translation are built, so what is checked is agreement with a
        // general inverse for matrices without scale or shear.
        const Mat4 m = test::rotation_translation(unit(gen) * 4, unit(gen) * 4, unit(gen) * 4, t);
        const Vec3 p{static_cast<float>(unit(gen) * 40), static_cast<float>(unit(gen) * 40),
                     static_cast<float>(unit(gen) * 40)};
        const Vec3 got = into_object_frame(m, p);
        const D3 want = eigen_into_frame(m, d3(p));
        EXPECT_NEAR(got.x, want[0], 1e-4);
        EXPECT_NEAR(got.y, want[1], 1e-4);
        EXPECT_NEAR(got.z, want[2], 1e-4);
    }
#endif
}

// Lock picks against a double loop: the wall limit, the ray and sphere tests
// and the reach, every case kept 1e-3 away from each threshold.
TEST(LockPick, AgreesWithADoublePrecisionLoop) {
    const float wall_x = 12.0f;
    const auto w = test::walled_world(wall_x);
    std::mt19937 gen(0x27A3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto rnd = [&](double scale) { return static_cast<float>(unit(gen) * scale); };
    int compared = 0, chosen = 0;
    for (int scene = 0; scene < 300; ++scene) {
        std::vector<Lock> locks;
        for (int k = 0; k < 20; ++k)
            locks.push_back(lock_at({rnd(20) + 8, rnd(3), rnd(3)}, 0.2f + static_cast<float>(unit(gen) + 1.0),
                                    static_cast<std::uint16_t>(gen() % 4), static_cast<std::uint8_t>(gen() % 4 == 0),
                                    gen() % 5 == 0));
        const Vec3 o{rnd(2), rnd(2), rnd(2)};
        // The player stands up to 1 unit from the ray's origin in x and z, so a reach measured
        // from the origin by mistake would give different choices.
        const Vec3 player{o.x + rnd(1), o.y, o.z + rnd(1)};
        const float len = 0.5f + static_cast<float>(unit(gen) + 1.0);
        const Vec3 aim{1.0f, rnd(0.15), rnd(0.15)};
        const float n = std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z);
        const Vec3 d{aim.x / n * len, aim.y / n * len, aim.z / n * len};
        const float reach = 6.0f + rnd(5) + 5.0f;

        // The wall is x = wall_x across y, z in [-5, 5]; the ray reaches it well inside.
        const double r = ddot(d3(d), d3(d));
        // The wall is met at this fraction of the segment of 50 direction lengths. The next line
        // turns it back into direction lengths, the unit D uses: with d.x = 2 and the origin at x
        // = 0 the fraction is 12 / 100 and the limit 6.
        const double wall_t = (wall_x - double{o.x}) / (50.0 * d.x);
        const double limit = wall_t <= 1.0 ? 50.0 * wall_t : 50.0;
        bool clear = true;
        std::optional<std::size_t> best;
        double best_d = 0;
        for (std::size_t i = 0; i < locks.size(); ++i) {
            const Lock& l = locks[i];
            // Dividing by the squared length gives the foot in direction lengths, not units. The
            // ray's end is compared after scaling by the length, sqrt(r) * D against 50, so that
            // limit stays 50 units for any direction.
            const double D = ddot(dsub(d3(l.centre), d3(o)), d3(d)) / r;
            const D3 foot{o.x + d.x * D, o.y + d.y * D, o.z + d.z * D};
            const D3 off = dsub(foot, d3(l.centre));
            const double dist = std::sqrt(ddot(off, off));
            const D3 tp = dsub(d3(l.centre), d3(player));
            const double to_player = std::sqrt(ddot(tp, tp));
            // D and the limit count direction lengths, yet the radius is subtracted as it is. With
            // a direction of length 2, a lock of radius 1 is therefore allowed 2 units behind the
            // wall. The pick is expected to follow this, so rescaling one side alone would break
            // the agreement.
            const double behind = D - std::max<double>(l.radius, 0.5) - limit;
            for (const double edge : {D, std::sqrt(r) * D - 50.0, dist - l.radius, behind, to_player - reach})
                if (std::fabs(edge) < 1e-3) clear = false;
            if (D < 0 || std::sqrt(r) * D > 50.0 || dist > l.radius || behind > 0 || to_player > reach) continue;
            // Comparing with the best so far is enough. If the final winner comes later than a
            // close rival, the best at that moment lies between the two, so the gap to it is below
            // 1e-3 as well.
            if (best && std::fabs(D - best_d) < 1e-3) clear = false;
            if (!best || D < best_d) {
                best = i;
                best_d = D;
            }
        }
        if (!clear) continue;
        ++compared;
        LockPickResult want;
        if (best) {
            ++chosen;
            const Lock& l = locks[*best];
            // The index is that of the nearest lock whether or not it is usable; only the flag
            // tells. The mask test accepts kinds 0 and 2, since 1 & ~2 and 3 & ~2 both leave 1.
            want = {l.state == 0 && !l.unlocked && (l.lock_kind & ~2) == 0 ? 1u : 0u, *best};
        }
        ASSERT_EQ(lock_pick(o, d, player, locks, *w, reach), want) << "scene " << scene;
    }
    EXPECT_GT(compared, 150);
    EXPECT_GT(chosen, 50);
}

// A rotation from a unit quaternion on a grid, formed in double and rounded
// once: the same bits on every machine (no host sine or cosine).
Mat4 grid_rotation(test::SplitMix64& rng, Vec3 at) {
    double q[4];
    for (double& c : q) c = rng.grid(-1.0f, 1.0f, 1.0f / 64);
    double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Four zero components have no direction to normalise. Setting the last one to 1 gives the
    // identity rotation and avoids a division by zero.
    if (n == 0) {
        q[3] = 1;
        n = 1;
    }
    const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
    // Each row is the image of one axis, matching Mat4's layout with the translation in row 3. For
    // a quarter turn about z, z = w = sqrt(0.5), and the first row comes to (0, 1, 0): the x axis
    // turns into y. The transposed form would turn the other way.
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                            {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                            {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    Mat4 m{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[i][j]);
    m[3] = {at.x, at.y, at.z, 1.0f};
    return m;
}

// Every pick over seeded scenes, hashed: the same bits in the sanitizer build
// and the optimised one (no contraction, no host maths in the picks).
TEST(GadgetPicks, SeededPicksHashToTheirGoldenValue) {
    auto w = test::walled_world(14.0f);
    test::SplitMix64 rng(0x27A5);
    // One draw per statement, in the order the frozen hash was drawn in: the
    // order of a call's arguments is unspecified (g++ and clang differ).
    for (std::uint32_t model = 1; model <= 3; ++model) {
        const float max_x = rng.grid(0.5f, 1.5f, 0.125f), max_z = rng.grid(0.5f, 1.5f, 0.125f);
        const float min_x = rng.grid(-1.5f, -0.5f, 0.125f), min_y = rng.grid(-1.5f, -0.5f, 0.125f);
        test::add_pick_model(*w, model, test::box({min_x, min_y, -1.0f}, {max_x, 1.0f, max_z}, test::Facing::Outside));
    }
    test::StateHasher h;
    int found = 0;
    for (int scene = 0; scene < 20; ++scene) {
        std::vector<UseObject> objects;
        std::vector<Lock> locks;
        std::vector<SphereMarker> markers;
        for (int k = 0; k < 10; ++k) {
            const Vec3 at{rng.grid(-10, 20, 0.03125f), rng.grid(-4, 4, 0.03125f), rng.grid(-4, 4, 0.03125f)};
            // The rotation is the only argument that draws numbers, so the unspecified argument
            // order can't change the sequence. A second draw in this call could.
            objects.push_back(test::pickable(static_cast<std::uint32_t>(1 + k % 3), at, 2.5f, grid_rotation(rng, at)));
            const auto kind = static_cast<std::uint16_t>(rng.below(4));  // drawn before the radius, as frozen
            locks.push_back(lock_at(at, rng.grid(0.25f, 2, 0.0625f), kind));
            markers.push_back({at, rng.grid(0.25f, 2, 0.0625f)});
        }
        for (int ray = 0; ray < 20; ++ray) {
            const Vec3 o{rng.grid(-12, -6, 0.01f), rng.grid(-2, 2, 0.01f), rng.grid(-2, 2, 0.01f)};
            const Vec3 d{rng.grid(0.3f, 1.2f, 0.001f), rng.grid(-0.2f, 0.2f, 0.001f), rng.grid(-0.2f, 0.2f, 0.001f)};
            const UseRayPick pick = use_object_ray_pick(objects, o, d, *w);
            found += pick.found ? 1 : 0;
            // Values are chained in this order, misses included, so what a failed pick returns is
            // part of the frozen hash as well.
            h.add(pick.found).add(pick.index).add(pick.fraction);
            const LockPickResult lock = lock_pick(o, d, o, locks, *w, 25.0f);
            h.add(lock.flag).add(lock.index);
            const RayHitDistance hit = ray_hit_distance(*w, 0, 0, o, d, 30.0f, true);
            h.add(hit.hit).add(hit.distance);
            // Takes the flag and distance of the world hit from the call above, so a change there
            // can show up in the marker choice as well as in its own hashed values.
            const std::optional<Vec3> marker = ray_nearest_object(markers, o, d, 30.0f, hit.hit, hit.distance);
            // Adding the flag first records whether three coordinates follow, which keeps an
            // absent marker distinct from a present one.
            h.add(marker.has_value());
            if (marker) h.add(marker->x).add(marker->y).add(marker->z);
            const SegmentEnds cut = view_ray_segment(*w, o, d);
            h.add(cut.second.x).add(cut.second.y).add(cut.second.z);
        }
    }
    EXPECT_GT(found, 40);
    // Covers every draw, the order of the hashed fields and each bit of the results. Reordering
    // statements above, adding a field or changing one rounding step gives another value, even
    // where the picks are still right.
    EXPECT_EQ(h.value(), 0x318E11752830CD66u);
}

TEST(RayNearestObject, ChoosesTheEarliestEntryUnlessAWorldHitComesFirst) {
    const std::vector<SphereMarker> markers = {{{10, 0, 0}, 1.0f}, {{6, 1.5f, 0}, 1.0f}, {{20, 0, 0}, 3.0f}};
    // Marker 1: foot at 6, perpendicular 1.5, grown radius 2: entry 6 - sqrt(4 - 2.25).
    const float entry1 = 6.0f - std::sqrt(4.0f - 2.25f);
    struct Row {
        const char* name;
        std::vector<SphereMarker> list;
        Vec3 direction;
        float range;
        std::uint32_t hit;
        float world_distance;
        std::optional<Vec3> expected;
    };
    // Radii grow by 1, so marker 0 is entered at 10 - 2 = 8, marker 1 at about 4.68 and marker 2
    // at 20 - 4 = 16. The range applies to the foot, not the entry: along (2, 0, 0) marker 1 has
    // its foot at 3 lengths and its entry near 2.34, and a range of 2.9 rejects it. In the row
    // with the origin inside, both markers enter at 0, so the first is kept, and a world hit at 0
    // doesn't come before it.
    const Row rows[] = {
        {"earliest entry", markers, ALONG_X, 30, 0, 0, Vec3{6, 1.5f, 0}},
        {"entry equal to the world distance", markers, ALONG_X, 30, 1, entry1, Vec3{6, 1.5f, 0}},
        {"entry beyond the world distance", markers, ALONG_X, 30, 1, entry1 - 0.01f, std::nullopt},
        {"hit flag other than 1 is ignored", markers, ALONG_X, 30, 2, 0, Vec3{6, 1.5f, 0}},
        {"range counts in direction lengths", markers, {2, 0, 0}, 4, 0, 0, Vec3{6, 1.5f, 0}},
        {"out of range", markers, {2, 0, 0}, 2.9f, 0, 0, std::nullopt},
        {"grown by one", {{{5, 1.9f, 0}, 1.0f}}, ALONG_X, 30, 0, 0, Vec3{5, 1.9f, 0}},
        {"missed", {{{5, 2.1f, 0}, 1.0f}}, ALONG_X, 30, 0, 0, std::nullopt},
        {"behind the origin although around it", {{{-0.5f, 0, 0}, 3.0f}}, ALONG_X, 30, 0, 0, std::nullopt},
        {"the origin inside enters at 0",
         {{{0.5f, 0, 0}, 3.0f}, {{0.2f, 0, 0}, 3.0f}},
         ALONG_X,
         30,
         1,
         0,
         Vec3{0.5f, 0, 0}},
        {"short direction", markers, {1e-5f, 0, 0}, 30, 0, 0, std::nullopt},
        {"empty", {}, ALONG_X, 30, 0, 0, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ray_nearest_object(r.list, ORIGIN, r.direction, r.range, r.hit, r.world_distance), r.expected);
    }
}

TEST(ViewRay, CutsAtTheFirstWorldHitAndMeasuresItsDistance) {
    const auto w = test::walled_world(25.0f);
    const SegmentEnds cut = view_ray_segment(*w, ORIGIN, ALONG_X);
    EXPECT_EQ(cut.first, ORIGIN);
    EXPECT_NEAR(cut.second.x, 25.0f, 1e-4f);
    // The direction has length 0.5 but the segment still ends at 50 units, so this function
    // normalises it. The object pick differs: its reach scales with the direction's length.
    const SegmentEnds free = view_ray_segment(*w, ORIGIN, {-0.5f, 0, 0});
    EXPECT_EQ(free.second, (Vec3{-50.0f, 0, 0}));

    struct Row {
        const char* name;
        Vec3 direction;
        float distance;
        RayHitDistance expected;
    };
    // The distance is in units whatever the direction's length: along (4, 0, 0) the wall is at 25,
    // not 6.25. Where no ray can be cast, because the distance is zero or negative or the
    // direction too short, the result is no hit with the given distance handed back unchanged.
    const Row rows[] = {
        {"hit", {4, 0, 0}, 50, {1, 25}},
        {"short of the wall", ALONG_X, 20, {0, 20}},
        {"zero distance", ALONG_X, 0, {0, 0}},
        {"negative distance", ALONG_X, -3, {0, -3}},
        {"direction too short", {1e-7f, 0, 0}, 50, {0, 50}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const RayHitDistance got = ray_hit_distance(*w, 0, 0, ORIGIN, r.direction, r.distance, false);
        EXPECT_EQ(got.hit, r.expected.hit);
        EXPECT_NEAR(got.distance, r.expected.distance, 1e-4f);
    }
}

TEST(ReloadStep, StepsThePhasesWithAtLeastOneTickEach) {
    struct Row {
        const char* name;
        GunState before;
        bool cancel;
        std::uint8_t one_by_one;
        GunState after;
    };
    // capacity 6, load and finish time 0 (every phase still waits one tick).
    const Row rows[] = {
        {"idle stays idle", {2, 5, 1, 0, 1, 1, 0}, false, 0, {2, 5, 1, 0, 1, 0, 0}},
        {"timer running", {2, 5, 0, 3, 0, 0, 6}, false, 0, {2, 5, 0, 2, 0, 0, 6}},
        {"start", {2, 5, 0, 0, 0, 0, 5}, false, 0, {2, 5, 0, 1, 0, 0, 6}},
        {"start once the timer runs out", {2, 5, 0, 1, 0, 0, 5}, false, 0, {2, 5, 0, 1, 0, 0, 6}},
        {"whole clip", {2, 9, 7, 0, 1, 0, 6}, false, 0, {6, 5, 0, 0, 0, 0, 0}},
        {"whole clip, short reserve", {2, 3, 7, 0, 1, 0, 6}, false, 0, {5, 0, 0, 0, 0, 0, 0}},
        {"whole clip above capacity", {8, 3, 7, 0, 1, 0, 6}, false, 0, {8, 3, 0, 0, 0, 0, 0}},
        {"one round, more to come", {2, 5, 0, 0, 0, 0, 6}, false, 1, {3, 4, 0, 1, 0, 1, 6}},
        {"one round, the last spare", {2, 1, 0, 0, 0, 0, 6}, false, 1, {3, 0, 0, 1, 0, 0, 7}},
        {"no spare round", {2, 0, 0, 0, 0, 0, 6}, false, 1, {2, 0, 0, 1, 0, 0, 7}},
        {"one round, cancelled", {2, 5, 0, 0, 0, 0, 6}, true, 1, {3, 4, 0, 1, 0, 0, 7}},
        {"one round fills the clip", {5, 5, 0, 0, 0, 0, 6}, false, 1, {6, 4, 0, 1, 0, 0, 7}},
        {"finish", {6, 4, 3, 0, 1, 1, 7}, false, 0, {6, 4, 0, 0, 0, 0, 0}},
        {"unknown state", {6, 4, 3, 0, 1, 1, 9}, false, 0, {6, 4, 3, 0, 1, 0, 9}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GunState gun = r.before;
        // The step changes the gun in place, so each row works on a copy. Its return value must
        // match the state left in the gun.
        const ReloadParams params{6, 0, 0, r.one_by_one};
        EXPECT_EQ(reload_step(gun, r.cancel, params), r.after.state);
        EXPECT_EQ(gun, r.after);
    }
    // With load time 3 a loading phase lasts three ticks.
    GunState gun{0, 9, 0, 0, 0, 0, 5};
    const ReloadParams slow{6, 3, 2, 0};
    std::vector<std::uint8_t> states;
    for (int tick = 0; tick < 6; ++tick) states.push_back(reload_step(gun, false, slow));
    // The first call moves to state 6 and sets the timer to 3. The next two count it down to 2 and
    // 1, and the fourth reaches 0 and loads within the same call. A whole-clip load then returns
    // straight to state 0, so the finish time of 2 plays no part.
    EXPECT_EQ(states, (std::vector<std::uint8_t>{6, 6, 6, 0, 0, 0}));
    EXPECT_EQ(gun.clip, 6u);
}

world::Triangle tri(Vec3 a, Vec3 b, Vec3 c) { return {a, b, c}; }

TEST(ScriptTrigger, FillsTheRecordFromTheParameters) {
    using script::Trigger;
    const std::optional<Trigger> empty = Trigger::from_script_actor(~std::uint64_t{7}, 1, {}, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->origin, 0u);
    EXPECT_EQ(empty->placement_index, ~std::uint64_t{7});
    EXPECT_EQ(empty->list, std::vector<std::uint32_t>(7, 0));
    // With parameter 1 missing, or 0 as in the longer list below, the flags fall back to 2.
    EXPECT_EQ(empty->flags, 2u);
    EXPECT_EQ(empty->channel, 0);
    EXPECT_EQ(empty->block_attach, 0);
    EXPECT_EQ(empty->type, 1);
    EXPECT_EQ(empty->once, 1);
    EXPECT_EQ(empty->sweep_test + empty->flat_player_test + empty->done, 0);
    EXPECT_EQ(empty->message + empty->value, 0u);
    EXPECT_FALSE(empty->mover);
    constexpr float inf = std::numeric_limits<float>::infinity();
    // An empty box starts inverted, so the first corner would lower every minimum and raise every
    // maximum without a special case.
    EXPECT_EQ(empty->bounds_min, (Vec3{inf, inf, inf}));
    EXPECT_EQ(empty->bounds_max, (Vec3{-inf, -inf, -inf}));

    // A first parameter of 125 yields no trigger for either kind, whatever follows it.
    EXPECT_FALSE(Trigger::from_script_actor(1, 1, std::vector<std::uint32_t>{125}, {}));
    EXPECT_FALSE(Trigger::from_script_actor(1, 2, std::vector<std::uint32_t>{125, 4}, {}));

    const std::vector<std::uint32_t> params = {0x1FF, 0, 20, 30, 40, 50, 0x1234, 0x5607, 9};
    // The dereference relies on the first parameter not being 125, since that would give an empty
    // optional. The list starts at parameter 2, and the channels keep only the low byte of their
    // parameter: 0x1FF becomes 0xFF and 0x5607 becomes 0x07.
    const Trigger k1 = *Trigger::from_script_actor(3, 1, params, {});
    EXPECT_EQ(k1.list, (std::vector<std::uint32_t>{20, 30, 40, 50, 0x1234, 0x5607, 9}));
    EXPECT_EQ(k1.flags, 2u);
    EXPECT_EQ(k1.channel, 0xFF);
    EXPECT_EQ(k1.block_attach, 1);  // parameter 8
    EXPECT_EQ(k1.block_channel, 0x07);
    EXPECT_EQ(k1.condition_channel, 0x34);
    std::vector<std::uint32_t> kind2 = params;
    kind2[1] = 5;
    // Parameter 8 is cleared while parameter 7 stays set, so the block_attach value of 1 below can
    // only come from 7. Clearing 7 as well at the end then has to turn it off.
    kind2[8] = 0;
    const Trigger k2 = *Trigger::from_script_actor(3, 2, kind2, {});
    EXPECT_EQ(k2.flags, 5u);
    EXPECT_EQ(k2.block_attach, 1);  // parameter 7
    EXPECT_EQ(k2.type, 2);
    // Kind 2 takes this from parameter 6, the same one that gives the condition channel, where
    // kind 1 reads parameter 7.
    EXPECT_EQ(k2.block_channel, 0x34);
    EXPECT_EQ(k2.condition_channel, 0x34);
    kind2[7] = 0;
    EXPECT_EQ(Trigger::from_script_actor(3, 2, kind2, {})->block_attach, 0);
}

TEST(ScriptTrigger, ShapeTakesTheBoxOverEveryCornerAndThePlanes) {
    // The first two triangles have the same corners in opposite order, so their planes must face
    // opposite ways. The third has its corners on one line: it has no normal, yet it still counts
    // towards the box.
    const std::vector<world::Triangle> tris = {
        tri({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}),
        tri({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), tri({-3, 4, 0.5f}, {2, -1, 7}, {0, 9, -2})};
    const script::Trigger t = *script::Trigger::from_script_actor(0, 2, std::vector<std::uint32_t>{1}, tris);
    EXPECT_EQ(t.bounds_min, (Vec3{-3, -1, -2}));
    EXPECT_EQ(t.bounds_max, (Vec3{2, 9, 7}));
    ASSERT_EQ(t.planes.size(), 4u);
    // The first three numbers are the normal, taken from (b - a) × (c - a), and the fourth is the
    // offset that makes the sum zero on the plane. Float equality treats -0 and 0 as equal, so the
    // sign of a zero doesn't matter in these rows.
    EXPECT_EQ(t.planes[0], (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(t.planes[1], (std::array<float, 4>{0, -1, 0, 0}));
    EXPECT_EQ(t.planes[2], (std::array<float, 4>{0, 0, 0, 0}));  // collinear corners
    const auto& p = t.planes[3];
    EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-6f);
    for (const Vec3 c : {tris[3].a, tris[3].b, tris[3].c})
        EXPECT_NEAR(p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3], 0.0f, 1e-5f);
    ASSERT_EQ(t.triangles.size(), 4u);
    EXPECT_EQ(t.triangles[3].c, (Vec3{0, 9, -2}));
    EXPECT_EQ(triangle_planes(tris), t.planes);
}

TEST(BlendColourKeys, BlendsThreeChannelsWithoutPassingKeyB) {
    const std::vector<ColourKey> keys = {{{10, 200, 100, 50}}, {{110, 100, 100, 250}}};
    struct Row {
        const char* name;
        std::array<std::uint8_t, 3> order;
        std::size_t a, b;
        float t;
        std::uint32_t expected;
    };
    // The first entry of the order goes into the lowest byte. At t = -0.05 channel 0 gives 10 - 5
    // = 5 and channel 1 gives 200 + 5 = 205, so t is not clamped from below; only the result is,
    // as 200 + 100 = 300 becomes 255. From above, t = 2 stops at key b. A missing key counts as
    // zeros, so halfway from 10 gives 5.
    const Row rows[] = {
        {"halfway", {0, 1, 2}, 0, 1, 0.5f, 60u | 150u << 8 | 100u << 16},
        {"t = 2 gives key b", {0, 1, 2}, 0, 1, 2.0f, 110u | 100u << 8 | 100u << 16},
        {"below key a", {0, 1, 3}, 0, 1, -0.05f, 5u | 205u << 8 | 40u << 16},
        {"never below 0", {0, 3, 3}, 0, 1, -1.0f, 0u | 0u << 8 | 0u << 16},
        {"never above 255", {1, 1, 1}, 0, 1, -1.0f, 255u | 255u << 8 | 255u << 16},
        {"channel order", {3, 0, 2}, 1, 0, 0.0f, 250u | 110u << 8 | 100u << 16},
        {"missing key and channel read 0", {0, 7, 1}, 0, 5, 0.5f, 5u | 0u << 8 | 100u << 16},
        {"NaN reads as 0", {0, 1, 2}, 0, 1, std::numeric_limits<float>::quiet_NaN(), 0u},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(blend_colour_keys(r.order, keys, r.a, r.b, r.t), r.expected);
    }
}

TEST(FindU16Key, NeedsTheSwitchAndTheFlag) {
    // 40000 doesn't fit a signed 16-bit number, so a comparison that read the keys as signed would
    // miss it.
    const std::vector<std::uint16_t> list = {3, 9, 40000};
    EXPECT_TRUE(find_u16_key(true, 0x20000, 40000, list));
    EXPECT_FALSE(find_u16_key(true, 0x20000, 4, list));
    EXPECT_FALSE(find_u16_key(false, 0x20000, 9, list));
    // 0x1FFFF sets every bit below 0x20000, so only that one bit can enable the search; the key 9
    // is in the list.
    EXPECT_FALSE(find_u16_key(true, 0x1FFFF, 9, list));
}

TEST(SegmentMeetsTriangles, TouchingCounts) {
    // Seen from above, the triangle covers the half of the square where z is at least x. The point
    // (-0.5, 0.5) lies inside it and (0.5, -0.5) in the other half. The second segment ends
    // exactly on the plane and must still count.
    const std::vector<world::Triangle> floor = {tri({-1, 0, -1}, {-1, 0, 1}, {1, 0, 1})};
    EXPECT_TRUE(segment_meets_triangles({-0.5f, 1, 0.5f}, {-0.5f, -1, 0.5f}, floor));
    EXPECT_TRUE(segment_meets_triangles({-0.5f, 1, 0.5f}, {-0.5f, 0, 0.5f}, floor));
    EXPECT_FALSE(segment_meets_triangles({0.5f, 1, -0.5f}, {0.5f, -1, -0.5f}, floor));
}

}  // namespace
}  // namespace gw::objects

/*
 * Checks two steps that work on a cel graph from the eye's position: track_eye_cel follows which
 * cel the eye is in, and rescue_near_cels marks object cels near the eye in a mask. Both keep
 * state between calls, the last eye and cel in EyeCelState and one line-test result per cel in
 * RescueCache, so several tests run a sequence of calls on one state. Expected results come from
 * tables, from a quad test in double precision, or from a second run with a fresh cache.
 */
#include "scene/vis_steps.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/world/cel_queries.hpp"

namespace gw::scene {
namespace {

using world::CelGraph;
using world::CelGraphCell;
using world::CelGraphPortal;
using world::Plane;

CelGraphCell room(Vec3 lo, Vec3 hi) {
    CelGraphCell c;
    c.box_min = lo;
    c.box_max = hi;
    c.centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    // A fixed value that does not follow from the box, so a room's sphere says nothing about its
    // extent here.
    c.radius = 1;
    c.flags = 0xC023u | world::CEL_ROOM_FLAG;
    return c;
}

// A wall at x = `x` between cels a and b, covering y and z in [-10, 10].
CelGraphPortal wall(float x, std::uint64_t a, std::uint64_t b) {
    CelGraphPortal p;
    // The corners go round the edge of the quad in order; listing them crosswise would describe a
    // different, self-crossing shape.
    p.corners = {Vec3{x, -10, -10}, Vec3{x, 10, -10}, Vec3{x, 10, 10}, Vec3{x, -10, 10}};
    p.cell_a = a;
    p.cell_b = b;
    return p;
}

// Three rooms in a row along x: [-10, 0], [0, 10], [10, 20], the first two
// overlapping by one unit so a step across the first wall ends inside both.
CelGraph corridor() {
    CelGraph g;
    g.cells = {room({-10, -10, -10}, {1, 10, 10}), room({0, -10, -10}, {10, 10, 10}), room({10, -10, -10}, {20, 10, 10})};
    g.portals = {wall(0, 0, 1), wall(10, 1, 2)};
    return g;
}

TEST(TrackEyeCel, FollowsTheEyeThroughPortalsAndKeepsItsCel) {
    struct Step {
        Vec3 eye;
        EyeCel want;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // In the case with two walls on the path, the eye goes from -1 to 15 across x = 0 and x = 10.
    // The first call crosses only into cel 1. The second call has the same eye, so there is no
    // path to cross, and as 15 lies outside cel 1's box the eye is located afresh in cel 2. A
    // first call outside every room still answers cel 0 as a valid cel.
    const std::vector<Case> cases = {
        {"first call outside every room", {{{-50, 0, 0}, {true, 0}}}},
        {"located on the first call", {{{15, 0, 0}, {true, 2}}}},
        // Both ends lie in cel 0's box too: the portal settles it.
        {"a crossing wins over the old box", {{{-0.5f, 0, 0}, {true, 0}}, {{0.5f, 0, 0}, {true, 1}}}},
        {"only the first crossing per call", {{{-1, 0, 0}, {true, 0}}, {{15, 0, 0}, {true, 1}}, {{15, 0, 0}, {true, 2}}}},
        {"a path ending on the portal crosses it", {{{-5, 0, 0}, {true, 0}}, {{0, 0, 0}, {true, 1}}}},
        {"leaving every room keeps the cel", {{{5, 0, 0}, {true, 1}}, {{5, 50, 0}, {true, 1}}, {{5, 60, 0}, {true, 1}}}},
        {"back across the wall", {{{5, 0, 0}, {true, 1}}, {{-5, 0, 0}, {true, 0}}}},
    };
    const CelGraph g = corridor();
    for (const auto& c : cases) {
        // One state serves all steps of a case and a new one starts the next, since each expected
        // cel depends on where the step before left the eye.
        EyeCelState state;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(track_eye_cel(g, state, c.steps[i].eye, nullptr), c.steps[i].want) << c.name << " step " << i;
            // The last eye must move on even when the cel stays the same, because the next call's
            // path starts there.
            EXPECT_EQ(state.last_eye, c.steps[i].eye) << c.name;
        }
    }
}

TEST(TrackEyeCel, AnEmptyGraphHasNoCel) {
    EyeCelState state;
    // Without cels there is no answer at all, unlike an eye outside every room, which gets cel 0.
    // The state stays invalid.
    EXPECT_EQ(track_eye_cel(CelGraph{}, state, {1, 2, 3}, nullptr), (EyeCel{false, 0}));
    EXPECT_EQ(state.valid, 0u);
}

// Double-precision oracle: where the segment meets the quad's plane, whether
// that point lies inside the convex quad; nullopt within `margin` of an edge
// or with an end within `margin` of the plane.
std::optional<bool> crosses_quad(const std::array<Vec3, 4>& q, const Vec3& a, const Vec3& b, double margin) {
    auto v = [](const Vec3& p) { return std::array<double, 3>{p.x, p.y, p.z}; };
    auto sub = [](auto x, auto y) { return std::array<double, 3>{x[0] - y[0], x[1] - y[1], x[2] - y[2]}; };
    auto cross = [](auto x, auto y) {
        return std::array<double, 3>{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    };
    auto dot = [](auto x, auto y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    const auto n0 = cross(sub(v(q[1]), v(q[0])), sub(v(q[2]), v(q[0])));
    const double len = std::sqrt(dot(n0, n0));
    const std::array<double, 3> n{n0[0] / len, n0[1] / len, n0[2] / len};
    const double da = dot(n, sub(v(a), v(q[0]))), db = dot(n, sub(v(b), v(q[0])));
    if (std::abs(da) < margin || std::abs(db) < margin) return std::nullopt;
    // Both ends on the same side of the plane: the segment never reaches it.
    if ((da > 0) == (db > 0)) return false;
    // The signs differ here, so the divisor cannot be zero and t lies between 0 and 1. For example
    // da = 1 and db = -3 give t = 0.25, a quarter of the way from a to b.
    const double t = da / (da - db);
    const auto ab = sub(v(b), v(a));
    const std::array<double, 3> hit{v(a)[0] + t * ab[0], v(a)[1] + t * ab[1], v(a)[2] + t * ab[2]};
    bool inside = true;
    for (int i = 0; i < 4; ++i) {
        const auto edge = sub(v(q[(i + 1) % 4]), v(q[i]));
        // The normal comes from the same winding as the edges, so this vector points into the
        // quad, and the hit is inside when it lies on the positive side of all four edges.
        const auto inward = cross(n, edge);
        const double il = std::sqrt(dot(inward, inward));
        const double side = dot(inward, sub(hit, v(q[i]))) / il;
        // Distance is measured to the whole line through the edge, so a hit well outside the quad
        // is also left undecided when it lies near an edge's extension. Close to a line, single
        // precision may fall either way.
        if (std::abs(side) < margin) return std::nullopt;
        inside = inside && side > 0;
    }
    return inside;
}

TEST(TrackEyeCel, CrossingMatchesADoublePrecisionQuadTest) {
    // The generator yields the same numbers everywhere for a given seed, but the distributions may
    // differ between standard libraries. The counts at the end are therefore lower bounds, not
    // exact values.
    std::mt19937 rng(141);
    std::uniform_real_distribution<float> coord(-4, 4), jitter(-0.5f, 0.5f);
    CelGraph g;
    // Cel 0's box holds every end, so a miss keeps cel 0 and a crossing gives cel 1.
    g.cells = {room({-100, -100, -100}, {100, 100, 100}), room({-100, -100, -100}, {100, 100, 100})};
    int crossed = 0, tested = 0;
    for (int i = 0; i < 10000; ++i) {
        // A tilted convex quad around the origin.
        CelGraphPortal p;
        p.corners = {Vec3{-2 + jitter(rng), -2 + jitter(rng), jitter(rng)}, Vec3{2 + jitter(rng), -2 + jitter(rng), 0},
                     Vec3{2 + jitter(rng), 2 + jitter(rng), jitter(rng)}, Vec3{0, 0, 0}};
        // The fourth corner on the plane of the first three, opposite the second.
        const auto& c = p.corners;
        // Corner 0 plus corner 2 minus corner 1 completes a parallelogram, which is flat and
        // convex as crosses_quad requires. Without jitter, (-2, -2), (2, -2) and (2, 2) give (-2,
        // 2).
        p.corners[3] = Vec3{c[0].x + c[2].x - c[1].x, c[0].y + c[2].y - c[1].y, c[0].z + c[2].z - c[1].z};
        p.cell_a = 0;
        p.cell_b = 1;
        g.portals = {p};
        const Vec3 a{coord(rng), coord(rng), coord(rng)}, b{coord(rng), coord(rng), coord(rng)};
        const auto want = crosses_quad(p.corners, a, b, 1e-3);
        if (!want) continue;
        ++tested;
        crossed += *want ? 1 : 0;
        // Sets the state as an earlier call would have left it, valid, in cel 0 and with the eye
        // at a, so that a single call tests exactly the segment from a to b.
        EyeCelState state{1, 0, a};
        EXPECT_EQ(track_eye_cel(g, state, b, nullptr).cel, *want ? 1u : 0u) << "segment " << i;
    }
    // These bounds keep the loop from passing for want of cases: most segments must be decided,
    // and enough of them must really cross.
    EXPECT_GT(tested, 9000);
    EXPECT_GT(crossed, 500);
}

// An object cel: a unit box at `at`.
CelGraphCell object(Vec3 at, std::uint32_t kind = 0x8018) {
    CelGraphCell c;
    c.box_min = {at.x - 0.5f, at.y - 0.5f, at.z - 0.5f};
    c.box_max = {at.x + 0.5f, at.y + 0.5f, at.z + 0.5f};
    c.centre = at;
    // Half the diagonal of a unit box is the square root of 0.75, about 0.866, so this sphere just
    // encloses the box.
    c.radius = 0.87f;
    c.flags = kind;
    return c;
}

// With a zero normal and a constant of 1, every point is at distance 1 in front of the plane, so
// these four planes reject nothing.
const std::vector<Plane> NO_CULL = {Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}};

TEST(RescueNearCels, SkipsWhatTheRulesLeaveOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        CelGraphCell cel;
        std::uint8_t marked = 0;
        std::vector<Plane> planes = NO_CULL;
        bool blocked = false;
        std::uint64_t want;
    };
    auto with = [](CelGraphCell c, auto f) {
        f(c);
        return c;
    };
    // Only the low 16 bits of the flags give the kind, so 0xFFFF8017 counts as 0x8017. The reach
    // is inclusive and measured to the box, not its centre: a centre at 30.5 puts the nearest
    // point at 30, which is taken, while 30.51 is not. For the planes, the sphere at x = 5 is at
    // distance -5 + 4 = -1, wholly behind since its radius is 0.87; with 4.5 the distance is -0.5
    // and it still reaches across.
    const std::vector<Case> cases = {
        {"near object cel", object({5, 0, 0}), 0, NO_CULL, false, 1},
        {"kind 0x8017 in the high bits too", object({5, 0, 0}, 0xFFFF8017u), 0, NO_CULL, false, 1},
        {"kind 0x8019", object({5, 0, 0}, 0x8019), 0, NO_CULL, false, 1},
        {"room kind", object({5, 0, 0}, 0xC023), 0, NO_CULL, false, 0},
        {"kind 0x801A", object({5, 0, 0}, 0x801A), 0, NO_CULL, false, 0},
        {"already marked", object({5, 0, 0}), 1, NO_CULL, false, 0},
        {"line blocked", object({5, 0, 0}), 0, NO_CULL, true, 0},
        {"nearest point at the reach", object({30.5f, 0, 0}), 0, NO_CULL, false, 1},
        {"nearest point past the reach", object({30.51f, 0, 0}), 0, NO_CULL, false, 0},
        {"all-zero box and radius at the eye", with(object({0, 0, 0}), [](auto& c) { c = {}; c.flags = 0x8018; }), 0,
         NO_CULL, false, 0},
        {"NaN box", with(object({5, 0, 0}), [nan](auto& c) { c.box_max.y = nan; }), 0, NO_CULL, false, 0},
        {"infinite box", with(object({5, 0, 0}), [inf](auto& c) { c.box_min.z = -inf; }), 0, NO_CULL, false, 0},
        {"inverted box", with(object({5, 0, 0}), [](auto& c) { std::swap(c.box_min.x, c.box_max.x); }), 0, NO_CULL,
         false, 0},
        {"sphere behind the fourth plane",
         object({5, 0, 0}),
         0,
         {Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{-1, 0, 0, 4}},
         false,
         0},
        {"sphere crossing the plane",
         object({5, 0, 0}),
         0,
         {Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{-1, 0, 0, 4.5f}},
         false,
         1},
        {"a fifth plane is not used",
         object({5, 0, 0}),
         0,
         {Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{-1, 0, 0, -100}},
         false,
         1},
    };
    for (const auto& c : cases) {
        CelGraph g;
        g.cells = {c.cel};
        std::vector<std::uint8_t> mask = {c.marked};
        RescueCache cache;
        const SegmentBlocked blocked = [&](const Vec3&, const Vec3&) { return c.blocked; };
        EXPECT_EQ(rescue_near_cels(g, mask, {0, 0, 0}, c.planes, blocked, RESCUE_REACH, cache), c.want) << c.name;
        // The return value counts new marks only. A cel marked beforehand gives 0 but must keep
        // its mark.
        EXPECT_EQ(mask[0], c.want == 1 || c.marked ? 1 : 0) << c.name;
    }
}

TEST(RescueNearCels, TheLineStopsHalfAUnitShortOfTheBox) {
    CelGraph g;
    // The first box begins at x = 10, so its line must end at 9.5. The second box contains the
    // eye, and the shortening must not carry its line to a point behind the eye.
    g.cells = {object({10.5f, 0, 0}), object({0.2f, 0, 0})};  // nearest points 10 and 0 from the eye
    std::vector<std::uint8_t> mask(2, 0);
    RescueCache cache;
    std::vector<std::pair<Vec3, Vec3>> lines;
    const SegmentBlocked blocked = [&](const Vec3& a, const Vec3& b) {
        lines.emplace_back(a, b);
        return false;
    };
    const Vec3 eye{0, 0, 0.0f};
    EXPECT_EQ(rescue_near_cels(g, mask, eye, NO_CULL, blocked, RESCUE_REACH, cache), 2u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, eye);
    EXPECT_EQ(lines[0].second, (Vec3{9.5f, 0, 0}));
    EXPECT_EQ(lines[1].second, eye);  // the eye inside the box: a line of no length
}

// The cached walk over a path that stands still, moves, and comes back gives
// the marks of a walk with a fresh cache every frame, and a still eye tests
// no line after its first frame.
TEST(RescueNearCels, TheCacheMatchesAFreshScanAndSparesAStillEye) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-40, 40);
    CelGraph g;
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t kinds[] = {0x8017, 0x8018, 0x8019, 0xC023};
        g.cells.push_back(object({coord(rng), coord(rng), coord(rng)}, kinds[i % 4]));
    }
    // Blocked by a slab at y in [2, 3].
    int tests = 0;
    // A line is blocked when its range of y touches the slab. The path has eyes at y = 0 and y =
    // 5, on either side of it, so the same cel can be clear from one eye and blocked from the
    // other.
    const SegmentBlocked blocked = [&](const Vec3& a, const Vec3& b) {
        ++tests;
        return (std::min(a.y, b.y) <= 3.0f && std::max(a.y, b.y) >= 2.0f);
    };
    const std::vector<Plane> frustum = {Plane{1, 0, 0, 10}, Plane{0, 0, 0, 1}, Plane{0, 0, 1, 30}, Plane{0, 0, 0, 1}};
    const std::vector<Vec3> path = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 5, 0}, {1, 5, 0}, {0, 0, 0}, {0, 0, 0}};
    std::vector<std::uint8_t> start(g.cells.size());
    for (std::size_t i = 0; i < start.size(); ++i) start[i] = i % 7 == 0 ? 1 : 0;
    RescueCache cache;
    for (std::size_t f = 0; f < path.size(); ++f) {
        // Both masks start afresh in every frame, so only the cache carries anything over. When
        // the eye returns to the first point, results kept from (1, 5, 0) would show up as
        // different marks.
        std::vector<std::uint8_t> fresh_mask = start, mask = start;
        RescueCache fresh;
        const auto want = rescue_near_cels(g, fresh_mask, path[f], frustum, blocked, RESCUE_REACH, fresh);
        // The run with the fresh cache has used the counter too, so it is reset just before the
        // run that is measured.
        tests = 0;
        EXPECT_EQ(rescue_near_cels(g, mask, path[f], frustum, blocked, RESCUE_REACH, cache), want) << "frame " << f;
        EXPECT_EQ(mask, fresh_mask) << "frame " << f;
        if (f > 0 && path[f] == path[f - 1]) {
            EXPECT_EQ(tests, 0) << "frame " << f;
        }
        if (f == 0) {
            // The first frame must test some lines, or the zero expected of a still eye would
            // prove nothing.
            EXPECT_GT(tests, 5);
        }
    }
}

TEST(RescueNearCels, AResizedCacheStartsUntested) {
    CelGraph g;
    g.cells = {object({5, 0, 0})};
    // Three entries for a graph of one cel, each holding a blocked result for the very eye used
    // below. If the cache trusted them despite the wrong size, the cel would stay unmarked and the
    // call would return 0.
    RescueCache cache(3, RescueEntry{{0, 0, 0}, RESCUE_BLOCKED});
    std::vector<std::uint8_t> mask(1, 0);
    const SegmentBlocked clear = [](const Vec3&, const Vec3&) { return false; };
    EXPECT_EQ(rescue_near_cels(g, mask, {0, 0, 0}, NO_CULL, clear, RESCUE_REACH, cache), 1u);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache[0].result, RESCUE_CLEAR);
    std::vector<std::uint8_t> none;
    // An empty graph must also bring the cache down to size zero, so that it has one entry per cel
    // again.
    EXPECT_EQ(rescue_near_cels(CelGraph{}, none, {0, 0, 0}, NO_CULL, clear, RESCUE_REACH, cache), 0u);
    EXPECT_TRUE(cache.empty());
}

}  // namespace
}  // namespace gw::scene

#include "scene/floor_below.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene/scene.hpp"
#include "support/float_bits.hpp"

namespace gw::scene {
namespace {

// Vertex, index and draw lists of a small static world, built triangle by
// triangle.
struct World {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<DrawRecord> draws;

    // One draw of the given group holding the given triangles.
    World& draw(std::uint8_t group, const std::vector<std::array<Vec3, 3>>& triangles) {
        DrawRecord d;
        d.first_index = static_cast<std::uint32_t>(indices.size());
        d.index_count = static_cast<std::uint32_t>(triangles.size() * 3);
        d.group = group;
        for (const std::array<Vec3, 3>& t : triangles)
            for (const Vec3& p : t) {
                Vertex v;
                v.position = p;
                indices.push_back(static_cast<std::uint32_t>(vertices.size()));
                vertices.push_back(v);
            }
        draws.push_back(d);
        return *this;
    }

    std::optional<float> floor(Vec3 p) const { return floor_at(gather_floor_triangles(vertices, indices, draws), p); }
};

// A right triangle of legs 4 in x/z at height y, its corner at the origin:
// (1, ?, 1) lies inside with weights of quarters, exact in floats.
std::array<Vec3, 3> flat(float y, float size = 4.0f) { return {{{0, y, 0}, {size, y, 0}, {0, y, size}}}; }

constexpr Vec3 AT{1.0f, 10.0f, 1.0f};  // window from 7.0 to 10.5

TEST(FloorBelow, WindowBoundsAreInclusiveAndExact) {
    struct Case {
        const char* what;
        std::array<Vec3, 3> triangle;
        std::optional<float> want;
    };
    const std::vector<Case> cases{
        {"flat floor at the placed height", flat(10.0f), 10.0f},
        {"floor exactly 0.5 above", flat(10.5f), 10.5f},
        {"floor 0.6 above", flat(10.6f), std::nullopt},
        {"floor exactly 3.0 below", flat(7.0f), 7.0f},
        {"floor 3.01 below", flat(6.99f), std::nullopt},
        // Corners reach into the window, but the height under the point does not.
        {"slope from 0 to 12, 3.0 under the point", {{{0, 0, 0}, {4, 12, 0}, {0, 0, 4}}}, std::nullopt},
        {"slope from 9 to 21, 12.0 under the point", {{{0, 9, 0}, {4, 21, 0}, {0, 9, 4}}}, std::nullopt},
        // Corners outside the window on both sides, the height under the point inside.
        {"slope from 0 to 36, 9.0 under the point", {{{0, 0, 0}, {4, 36, 0}, {0, 0, 4}}}, 9.0f},
        {"point on a corner", {{{1, 8, 1}, {5, 8, 1}, {1, 8, 5}}}, 8.0f},
        {"point on an edge", {{{1, 8, 0}, {1, 8, 4}, {4, 8, 0}}}, 8.0f},
        {"point just outside in x/z", {{{1.001f, 8, 0}, {1.001f, 8, 4}, {4, 8, 0}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<float> got = World{}.draw(2, {c.triangle}).floor(AT);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(test::bits(*got), test::bits(*c.want));
        }
    }
}

TEST(FloorBelow, HighestFloorWinsAndTiesKeepTheFirst) {
    // -0.0 and 0.0 compare equal, so the sign of the result tells which was kept.
    struct Case {
        const char* what;
        std::vector<std::array<Vec3, 3>> first_draw, second_draw;
        float want;
    };
    const std::vector<Case> cases{
        {"higher first", {flat(9.0f)}, {flat(8.0f)}, 9.0f},
        {"higher second", {flat(8.0f)}, {flat(9.0f)}, 9.0f},
        {"higher later in the same draw", {flat(8.0f), flat(9.5f), flat(7.5f)}, {}, 9.5f},
        {"one above the window loses to a lower one", {flat(10.6f)}, {flat(7.5f)}, 7.5f},
        {"tie: -0.0 first", {flat(-0.0f)}, {flat(0.0f)}, -0.0f},
        {"tie: 0.0 first", {flat(0.0f)}, {flat(-0.0f)}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.draw(2, c.first_draw);
        if (!c.second_draw.empty()) w.draw(2, c.second_draw);
        const Vec3 at = c.want == 0.0f ? Vec3{1, 0, 1} : AT;
        const std::optional<float> got = w.floor(at);
        ASSERT_TRUE(got);
        EXPECT_EQ(test::bits(*got), test::bits(c.want));
    }
}

TEST(FloorBelow, OnlyStaticWorldDrawsCount) {
    for (const std::uint8_t group : std::vector<std::uint8_t>{0, 1, 3, 4, 255}) {
        SCOPED_TRACE(static_cast<int>(group));
        EXPECT_EQ(World{}.draw(group, {flat(9.0f)}).floor(AT), std::nullopt);
        // A higher instance batch does not hide the static floor under it.
        EXPECT_EQ(World{}.draw(2, {flat(8.0f)}).draw(group, {flat(9.0f)}).draw(2, {}).floor(AT), 8.0f);
    }
    EXPECT_EQ(World{}.floor(AT), std::nullopt);
}

TEST(FloorBelow, TrianglesUprightOrTinyInXzAreIgnored) {
    struct Case {
        const char* what;
        std::array<Vec3, 3> triangle;
        Vec3 at;
        bool found;
    };
    const std::vector<Case> cases{
        {"upright wall through the point", {{{0, 8, 1}, {4, 8, 1}, {0, 10, 1}}}, AT, false},
        {"sliver of legs 3e-5: det 9e-10", {{{0, 9, 0}, {3e-5f, 9, 0}, {0, 9, 3e-5f}}}, {1e-5f, 10, 1e-5f}, false},
        {"sliver of legs 4e-5: det 1.6e-9", {{{0, 9, 0}, {4e-5f, 9, 0}, {0, 9, 4e-5f}}}, {1e-5f, 10, 1e-5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(World{}.draw(2, {c.triangle}).floor(c.at).has_value(), c.found);
    }
}

// Lists a scene should never hold, walked without reading outside them: the
// walk takes only whole triangles inside the draw and the index list, and
// skips a triangle naming no vertex. The lists are built to their exact size,
// so a read past either end is caught by the address sanitizer.
TEST(FloorBelow, MalformedListsAreWalkedInsideTheirBounds) {
    std::vector<Vertex> vertices(6);  // 0 to 2 a floor at 8.0, 3 to 5 one at 9.0
    for (std::size_t i = 0; i < 3; ++i) vertices[i].position = flat(8.0f)[i];
    for (std::size_t i = 0; i < 3; ++i) vertices[3 + i].position = flat(9.0f)[i];
    const auto draw = [](std::uint32_t first, std::uint32_t count, std::uint8_t group = 2) {
        DrawRecord d;
        d.first_index = first;
        d.index_count = count;
        d.group = group;
        return d;
    };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> indices;
        std::vector<DrawRecord> draws;
        std::optional<float> want;
    };
    const std::vector<Case> cases{
        // The fourth index would start a triangle with the next draw's indices.
        {"4-index draw before an instance draw", {0, 1, 2, 3, 4, 5}, {draw(0, 4), draw(4, 2, 3)}, 8.0f},
        {"4-index draw at the list's end", {0, 1, 2, 3}, {draw(0, 4)}, 8.0f},
        {"5-index draw", {0, 1, 2, 3, 4}, {draw(0, 5)}, 8.0f},
        {"2-index draw", {3, 4}, {draw(0, 2)}, std::nullopt},
        {"range past the list's end", {3, 4, 5, 0, 1, 2}, {draw(3, 9)}, 8.0f},
        {"range starting past the list's end", {3, 4, 5}, {draw(6, 3), draw(100, 3)}, std::nullopt},
        {"count near the top of its range", {0, 1, 2}, {draw(0, 0xFFFFFFFF)}, 8.0f},
        {"index past the vertex list", {3, 4, 6, 0, 1, 2}, {draw(0, 6)}, 8.0f},
        {"index at the top of its range", {3, 0xFFFFFFFF, 5, 0, 1, 2}, {draw(0, 6)}, 8.0f},
        {"triangle after a bad one still counts", {0, 1, 6, 3, 4, 5}, {draw(0, 6)}, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(floor_at(gather_floor_triangles(vertices, c.indices, c.draws), AT), c.want);
    }
}

TEST(FloorBelow, NanCornersAndPositionsFindNothingFromThem) {
    constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
    // The height span ignores a NaN corner, but the height under the point is NaN.
    EXPECT_EQ(World{}.draw(2, {{{{0, 9, 0}, {4, NAN_F, 0}, {0, 9, 4}}}}).floor(AT), std::nullopt);
    EXPECT_EQ(World{}.draw(2, {{{{0, NAN_F, 0}, {4, NAN_F, 0}, {0, NAN_F, 4}}}, flat(8.0f)}).floor(AT), 8.0f);
    EXPECT_EQ(World{}.draw(2, {flat(8.0f)}).floor({NAN_F, 10, 1}), std::nullopt);
    EXPECT_EQ(World{}.draw(2, {flat(8.0f)}).floor({1, NAN_F, 1}), std::nullopt);
}

// The gathered height span passes over a NaN corner wherever it stands, and is
// NaN only when every corner is.
TEST(FloorBelow, GatheredSpanSkipsNanCornersInEveryPlace) {
    constexpr float N = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::array<float, 3> heights;
        float lowest, highest;
    };
    const std::vector<Case> cases{
        {{N, 5, 2}, 2, 5}, {{5, N, 2}, 2, 5}, {{5, 2, N}, 2, 5}, {{N, N, 3}, 3, 3},
        {{N, 3, N}, 3, 3}, {{3, N, N}, 3, 3}, {{1, 7, 4}, 1, 7}, {{N, N, N}, N, N},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.heights));
        const auto [a, b, h] = c.heights;
        World w;
        w.draw(2, {{{{0, a, 0}, {4, b, 0}, {0, h, 4}}}});
        const std::vector<FloorTriangle> got = gather_floor_triangles(w.vertices, w.indices, w.draws);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(test::bits(got[0].lowest), test::bits(c.lowest));
        EXPECT_EQ(test::bits(got[0].highest), test::bits(c.highest));
    }
}

// A small deterministic generator for the oracle's fixtures.
struct Lcg {
    std::uint64_t state;
    float uniform(float lo, float hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        return static_cast<float>(lo + (hi - lo) * unit);
    }
};

// The floor by a vertical ray in double precision: the point's side of each
// edge in x/z, then the triangle's plane. None is given when the answer sits
// too near an edge or a window bound for float rounding to settle it.
struct OracleAnswer {
    bool settled = true;
    std::optional<double> floor;
};
OracleAnswer ray_floor(const std::vector<std::array<Vec3, 3>>& triangles, Vec3 p) {
    constexpr double MARGIN = 1e-3;
    const double top = static_cast<double>(p.y) + 0.5, bottom = static_cast<double>(p.y) - 3.0;
    OracleAnswer answer;
    for (const std::array<Vec3, 3>& t : triangles) {
        const double ax = t[0].x, ay = t[0].y, az = t[0].z;
        const double ex1 = t[1].x - ax, ey1 = t[1].y - ay, ez1 = t[1].z - az;
        const double ex2 = t[2].x - ax, ey2 = t[2].y - ay, ez2 = t[2].z - az;
        const double twice_area = ex1 * ez2 - ez1 * ex2;  // the normal's y, signed
        if (std::fabs(twice_area) < 1e-3) continue;
        const auto side = [&](const Vec3& a, const Vec3& b) {
            const double s = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.z) - a.z) -
                             (static_cast<double>(b.z) - a.z) * (static_cast<double>(p.x) - a.x);
            return s / twice_area;  // the weight of the corner opposite the edge
        };
        const double w0 = side(t[1], t[2]), w1 = side(t[2], t[0]), w2 = side(t[0], t[1]);
        const double least = std::min({w0, w1, w2});
        if (least < -MARGIN) continue;
        if (least < MARGIN) {
            answer.settled = false;
            continue;
        }
        const double nx = ey1 * ez2 - ez1 * ey2, nz = ex1 * ey2 - ey1 * ex2;
        const double h = ay + (nx * (p.x - ax) + nz * (p.z - az)) / twice_area;
        if (std::fabs(h - top) < MARGIN || std::fabs(h - bottom) < MARGIN) answer.settled = false;
        if (h < bottom || h > top) continue;
        if (!answer.floor || h > *answer.floor) answer.floor = h;
    }
    return answer;
}

TEST(FloorBelow, AgreesWithADoublePrecisionRayAwayFromEdges) {
    Lcg rng{0x5EED};
    std::vector<std::array<Vec3, 3>> triangles;
    World w;
    for (int i = 0; i < 300; ++i) {
        std::array<Vec3, 3> t;
        const float cx = rng.uniform(-20, 20), cz = rng.uniform(-20, 20), cy = rng.uniform(-6, 6);
        for (Vec3& v : t) v = {cx + rng.uniform(-6, 6), cy + rng.uniform(-2, 2), cz + rng.uniform(-6, 6)};
        triangles.push_back(t);
    }
    // Spread over several draws, with instance draws between them that never count.
    for (std::size_t i = 0; i < triangles.size(); i += 50) {
        const auto first = triangles.begin() + static_cast<std::ptrdiff_t>(i);
        w.draw(2, std::vector<std::array<Vec3, 3>>(first, first + 50));
        w.draw(3, {flat(5.0f, 100.0f)});
    }
    const std::vector<FloorTriangle> gathered = gather_floor_triangles(w.vertices, w.indices, w.draws);
    ASSERT_EQ(gathered.size(), triangles.size());
    int found = 0, checked = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec3 p{rng.uniform(-24, 24), rng.uniform(-6, 8), rng.uniform(-24, 24)};
        const OracleAnswer want = ray_floor(triangles, p);
        if (!want.settled) continue;
        ++checked;
        const std::optional<float> got = floor_at(gathered, p);
        ASSERT_EQ(got.has_value(), want.floor.has_value()) << p.x << ", " << p.y << ", " << p.z;
        if (!got) continue;
        ++found;
        EXPECT_NEAR(*got, *want.floor, 1e-4) << p.x << ", " << p.y << ", " << p.z;
    }
    // The fixture must exercise both answers on most points.
    EXPECT_GT(checked, 1500);
    EXPECT_GT(found, 300);
    EXPECT_GT(checked - found, 300);
}

// The index reads a stretch of triangles sorted by height and gives the
// scan's answer bit for bit: ties of 0.0 and -0.0 from triangles in either
// order, tall and sliver triangles, NaN corners and infinite ones, windows
// meeting corners exactly. A spread world shows it reads a small part.
TEST(FloorBelow, IndexAnswersAsTheScanAndReadsLess) {
    constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN(), INF = std::numeric_limits<float>::infinity();
    Lcg rng{0xF1008};
    std::vector<std::array<Vec3, 3>> triangles{
        flat(0.0f), flat(-0.0f), flat(-0.0f), flat(0.0f),                    // equal heights, different bits
        {{{0, -0.0f, 0}, {4, 0.0f, 0}, {0, -0.0f, 4}}},                        // a mixed one
        {{{0, -20, 0}, {4, 40, 0}, {0, -20, 4}}},                              // tall
        {{{0, 1, 0}, {4, NAN_F, 0}, {0, 1, 4}}},                               // NaN corner
        {{{0, NAN_F, 0}, {4, NAN_F, 0}, {0, NAN_F, 4}}},                       // all NaN
        {{{0, -INF, 0}, {4, 2, 0}, {0, 2, 4}}},                                // an infinite corner
        {{{0, 3, 0}, {4, 3, 0}, {8, 3.0000002f, 0.0000001f}}},                  // a sliver
    };
    for (int i = 0; i < 400; ++i) {
        std::array<Vec3, 3> t;
        const float cx = rng.uniform(-10, 10), cz = rng.uniform(-10, 10), cy = rng.uniform(-20, 20);
        const float rise = i % 10 == 0 ? 8.0f : 0.3f;
        for (Vec3& v : t) v = {cx + rng.uniform(-3, 3), cy + rng.uniform(-rise, rise), cz + rng.uniform(-3, 3)};
        if (i % 7 == 0) t[1].y = t[0].y;
        triangles.push_back(t);
    }
    World w;
    w.draw(2, triangles);
    const std::vector<FloorTriangle> gathered = gather_floor_triangles(w.vertices, w.indices, w.draws);
    const FloorIndex index(gathered);
    std::vector<Vec3> points{{1, 0, 1}, {1, -0.0f, 1}, {1, 0.5f, 1}, {1, 3.0f, 1}, {1, -0.5f, 1}, {1, 2.5f, 1},
                             {1, NAN_F, 1}, {NAN_F, 1, 1}, {1, INF, 1}, {1, -INF, 1}, {4, 3.5f, 0}};
    for (int i = 0; i < 3000; ++i) points.push_back({rng.uniform(-14, 14), rng.uniform(-24, 24), rng.uniform(-14, 14)});
    for (const FloorTriangle& t : gathered) {  // windows with a bound on a lowest or highest corner
        points.push_back({t.a.x, t.lowest - FLOOR_REACH_UP, t.a.z});
        points.push_back({t.a.x, t.highest - FLOOR_REACH_DOWN, t.a.z});
    }
    int found = 0;
    std::size_t read = 0;
    for (const Vec3& p : points) {
        const std::optional<float> want = floor_at(gathered, p), got = index.floor_at(p);
        ASSERT_EQ(got.has_value(), want.has_value()) << p.x << ", " << p.y << ", " << p.z;
        if (got) {
            EXPECT_EQ(test::bits(*got), test::bits(*want)) << p.x << ", " << p.y << ", " << p.z;
        }
        found += got ? 1 : 0;
        read += index.read_at(p);
    }
    EXPECT_GT(found, 500);
    EXPECT_LT(read, points.size() * gathered.size() / 4);
    // A tall triangle is read after the sorted ones yet comes first in the
    // list: its +0.0 wins over the flat -0.0 read before it.
    World ties;
    ties.draw(2, {{{{0, -20, 0}, {4, 40, 0}, {0, 0, 4}}}, flat(-0.0f)});
    const std::vector<FloorTriangle> tied = gather_floor_triangles(ties.vertices, ties.indices, ties.draws);
    ASSERT_EQ(test::bits(*floor_at(tied, {1, 0, 1})), test::bits(0.0f));
    EXPECT_EQ(test::bits(*FloorIndex(tied).floor_at({1, 0, 1})), test::bits(0.0f));
}

// Rounding lets the inside test pass far outside a sliver's own x/z box,
// along the line its corners nearly share, and a divisor that overflows
// passes every point; the index must still find such a triangle wherever
// the scan does, beside a grid of ordinary ones and a few wide ones.
TEST(FloorBelow, IndexFindsSliversWhereverTheScanDoes) {
    Lcg rng{0x511FE5};
    std::vector<std::array<Vec3, 3>> triangles;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const float x = static_cast<float>(i) * 5.0f - 50.0f, z = static_cast<float>(j) * 5.0f - 50.0f;
            triangles.push_back({{{x, -1.0f, z}, {x + 5.0f, -1.0f, z}, {x, -1.0f, z + 5.0f}}});
        }
    triangles.push_back({{{-60, -0.5f, -60}, {60, -0.5f, -60}, {-60, -0.5f, 60}}});  // meets every cell
    // The divisor overflows to infinity: every weight but the last is 0.
    triangles.push_back({{{0, -0.25f, 1e20f}, {1e20f, -0.25f, 0}, {0, -0.25f, 0}}});
    struct Sliver {
        Vec3 from, along;
    };
    std::vector<Sliver> slivers;
    for (int i = 0; i < 300; ++i) {
        const float scale = i % 3 == 0 ? 40.0f : i % 3 == 1 ? 4.0f : 0.5f;
        const Vec3 from{rng.uniform(-40, 40), 0, rng.uniform(-40, 40)};
        const Vec3 along{rng.uniform(-scale, scale), 0, rng.uniform(-scale, scale)};
        const float t = rng.uniform(0, 1), off = std::ldexp(rng.uniform(-1, 1), -10 - i % 14);
        const float y = static_cast<float>(i) * 1e-3f;
        triangles.push_back({{{from.x, y, from.z},
                              {from.x + along.x, y, from.z + along.z},
                              {from.x + t * along.x - off * along.z, y, from.z + t * along.z + off * along.x}}});
        slivers.push_back({from, along});
    }
    World w;
    w.draw(2, triangles);
    const std::vector<FloorTriangle> gathered = gather_floor_triangles(w.vertices, w.indices, w.draws);
    const FloorIndex index(gathered);
    std::vector<Vec3> points;
    for (const Sliver& s : slivers)
        for (int k = 0; k < 40; ++k) {  // on the line, beyond either end too
            const float at = rng.uniform(-1.5f, 2.5f);
            points.push_back({s.from.x + at * s.along.x, 1.0f, s.from.z + at * s.along.z});
        }
    for (int k = 0; k < 500; ++k) points.push_back({rng.uniform(-70, 70), 1.0f, rng.uniform(-70, 70)});
    points.push_back({-1e6f, 1.0f, -1e6f});  // far outside the grid, under the overflowing one only
    std::size_t outside = 0;
    for (const Vec3& p : points) {
        const std::optional<float> want = floor_at(gathered, p), got = index.floor_at(p);
        ASSERT_EQ(got.has_value(), want.has_value()) << p.x << ", " << p.z;
        if (got) {
            EXPECT_EQ(test::bits(*got), test::bits(*want)) << p.x << ", " << p.z;
        }
        for (const FloorTriangle& t : std::span(gathered).subspan(401)) {  // the overflowing one and the slivers
            const bool in_box = p.x >= std::min({t.a.x, t.b.x, t.c.x}) && p.x <= std::max({t.a.x, t.b.x, t.c.x}) &&
                                p.z >= std::min({t.a.z, t.b.z, t.c.z}) && p.z <= std::max({t.a.z, t.b.z, t.c.z});
            if (!in_box && floor_at(std::span(&t, 1), p)) ++outside;
        }
    }
    // The fixture must hold triangles taken outside their boxes.
    EXPECT_GT(outside, 200u);
    EXPECT_EQ(index.floor_at({-1e6f, 1.0f, -1e6f}), -0.25f);
}

// The switch is read at every call, so setting it here counts.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name, const char* value) : name_(name) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() { ::unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
};

SkinnedModel character(std::uint32_t skin, Vec3 at, std::optional<float> stale = std::nullopt) {
    SkinnedModel m;
    m.skin.id = skin;
    m.transform[3] = {at.x, at.y, at.z, 1.0f};
    m.floor_below = stale;
    return m;
}

TEST(FloorBelow, FindFloorsSetsEveryCharacterAndProbesOnlyWhenSwitched) {
    World w;
    w.draw(2, {flat(8.0f, 40.0f)});
    const std::string with_lines =
        "floor probe: character 0 skin 0500002a at [10.0, 10.25, 10.0]: placement \u2212 floor = Some(2.25)\n"
        "floor probe: character 1 skin 00000000 at [0.1, -4.0, 2.0]: placement \u2212 floor = None\n"
        "floor probe: character 2 skin ffffffff at [-1.0, 8.0, 3.5]: placement \u2212 floor = None\n"
        "floor probe: character 3 skin 05000001 at [30.0, 8.0, 2.5]: placement \u2212 floor = Some(0.0)\n";
    struct Case {
        const char* what;
        const char* value;  // none: unset
        std::string want;
    };
    const std::vector<Case> cases{
        {"unset", nullptr, ""},
        {"empty value", "", with_lines},
        {"any value", "0", with_lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SkinnedModel> models{character(0x0500002A, {10, 10.25f, 10}), character(0, {0.1f, -4, 2}, 3.0f),
                                         character(0xFFFFFFFF, {-1, 8, 3.5f}, 8.0f),
                                         character(0x05000001, {30, 8, 2.5f})};
        const ScopedEnv env("GW_FLOOR_PROBE", c.value);
        testing::internal::CaptureStderr();
        find_floors(models, w.vertices, w.indices, w.draws);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want);
        EXPECT_EQ(models[0].floor_below, 8.0f);
        EXPECT_EQ(models[1].floor_below, std::nullopt);  // a stale value does not survive
        EXPECT_EQ(models[2].floor_below, std::nullopt);
        EXPECT_EQ(models[3].floor_below, 8.0f);
    }
}

}  // namespace
}  // namespace gw::scene

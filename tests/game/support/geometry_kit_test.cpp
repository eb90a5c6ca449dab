// The kit's shapes must face the way the world tests assume and must reach the
// world exactly: a floor facing down or a coordinate rounded on its way through
// the collision data would make a world test fail (or pass) for the kit's sake.
#include "support/game/world/geometry_kit.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/game/world/collision_kit.hpp"

namespace gw::test {
namespace {

double dot(const std::array<double, 3>& a, const Vec3& b) { return a[0] * b.x + a[1] * b.y + a[2] * b.z; }

Vec3 centroid(const KitTriangle& t) {
    return {(t.corners[0].x + t.corners[1].x + t.corners[2].x) / 3, (t.corners[0].y + t.corners[1].y + t.corners[2].y) / 3,
            (t.corners[0].z + t.corners[1].z + t.corners[2].z) / 3};
}

TEST(GeometryKit, ShapesFaceTheDocumentedWay) {
    // `facing` gives, per triangle, a direction its front normal must have a
    // positive component along.
    struct Row {
        const char* name;
        Triangles triangles;
        std::size_t count;
        std::function<Vec3(std::size_t, const KitTriangle&)> facing;
    };
    const auto outward = [](Vec3 centre) {
        return [centre](std::size_t, const KitTriangle& t) {
            const Vec3 c = centroid(t);
            return Vec3{c.x - centre.x, c.y - centre.y, c.z - centre.z};
        };
    };
    const auto inward = [](Vec3 centre) {
        return [centre](std::size_t, const KitTriangle& t) {
            const Vec3 c = centroid(t);
            return Vec3{centre.x - c.x, centre.y - c.y, centre.z - c.z};
        };
    };
    const auto always = [](Vec3 d) { return [d](std::size_t, const KitTriangle&) { return d; }; };
    // Pairs of quads: the first quad (two triangles) one way, the next the other.
    const auto alternating = [](Vec3 first, Vec3 second) {
        return [first, second](std::size_t i, const KitTriangle&) { return (i / 2) % 2 == 0 ? first : second; };
    };
    const Row rows[] = {
        {"box outside", box({-1, -2, -3}, {1, 2, 3}, Facing::Outside), 12, outward({0, 0, 0})},
        {"box inside", box({-1, -2, -3}, {1, 2, 3}, Facing::Inside), 12, inward({0, 0, 0})},
        {"floor", floor_grid({-2, 1, -2}, 4, 3, 0.5f), 24, always({0, 1, 0})},
        {"ramp", ramp({0, 0, 0}, 2, 4, 1), 2, always({0, 1, 0})},
        {"ramp faces down the slope", ramp({0, 0, 0}, 2, 4, 1), 2, always({0, 0, -1})},
        {"stairs", stairs({0, 0, 0}, 3, 2, 0.5f, 0.25f), 12, alternating({0, 0, -1}, {0, 1, 0})},
        {"thin wall", thin_wall({0, 0, 0}, 2, 2, 0), 4, alternating({0, 0, -1}, {0, 0, 1})},
        {"thick wall", thin_wall({0, 0, 0}, 2, 2, 0.25f), 12, outward({1, 1, 0.125f})},
        {"one-sided pane", pane({0, 0, 0}, 2, 2, material::PASS_THROUGH, false), 2, always({0, 0, -1})},
        {"two-sided pane", pane({0, 0, 0}, 2, 2), 4, alternating({0, 0, -1}, {0, 0, 1})},
        {"flipped floor", flipped(floor_grid({0, 0, 0}, 1, 1, 1)), 2, always({0, -1, 0})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.triangles.size(), row.count);
        for (std::size_t i = 0; i < row.triangles.size(); ++i)
            EXPECT_GT(dot(front_normal(row.triangles[i]), row.facing(i, row.triangles[i])), 0) << "triangle " << i;
    }
    // A ladder is closed boxes: two rails and the rungs below its top.
    EXPECT_EQ(ladder({0, 0, 0}, 2, 1, 0.5f).size(), 12u * (2 + 3));
}

TEST(GeometryKit, TransformsAndCollisionDataKeepEveryCoordinateExact) {
    const Triangles shapes[] = {
        box({-1, -1, -1}, {1, 1, 1}, Facing::Outside, material::STONE),
        floor_grid({-4, 0, -4}, 16, 16, 0.5f),
        stairs({0, 0, 0}, 4, 2, 0.5f, 0.25f),
        ladder({0, 0, 0}, 4, 1, 0.5f),
        pane({-1, 0, 0}, 2, 2),
        soup(11, {.count = 300, .materials = {0, 1, 0x10, 0x40, 0x41}}),
        // Far out and finely spaced: the converter must cut leaves to keep 16-bit values.
        soup(12, {.count = 200, .min = {-3000, -3000, -3000}, .max = {3000, 3000, 3000}, .max_edge = 500,
                  .quantum = 0.25f}),
    };
    const Mat4 transforms[] = {quarter_turn(1, 4, {-12, 0.5f, 6}), quarter_turn(3, 0.25f, {0.125f, 8, -8}),
                               scale_translate(2, {1024, -0.0625f, 0})};
    for (std::size_t s = 0; s < std::size(shapes); ++s)
        for (std::size_t m = 0; m < std::size(transforms); ++m) {
            SCOPED_TRACE("shape " + std::to_string(s) + ", transform " + std::to_string(m));
            const Triangles placed = transformed(shapes[s], transforms[m]);
            for (std::size_t i = 0; i < placed.size(); ++i)
                for (std::size_t c = 0; c < 3; ++c) {
                    // The same point in double precision, which holds every step exactly here.
                    const Vec3 p = shapes[s][i].corners[c];
                    const auto& t = transforms[m];
                    for (std::size_t k = 0; k < 3; ++k) {
                        const double exact = double{p.x} * t[0][k] + double{p.y} * t[1][k] + double{p.z} * t[2][k] + t[3][k];
                        const float got = k == 0 ? placed[i].corners[c].x : k == 1 ? placed[i].corners[c].y
                                                                                    : placed[i].corners[c].z;
                        ASSERT_EQ(double{got}, exact) << "triangle " << i << " corner " << c;
                        ASSERT_FALSE(got == 0 && std::signbit(got)) << "a -0 where the world computes +0";
                    }
                }
            // collision_data() checks the round trip through the reader bit for bit.
            EXPECT_NO_THROW(collision_data(placed));
        }
}

TEST(GeometryKit, CollisionDataHoldsNonFiniteAxesAndRefusesWhatItCannotStore) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    Triangles mixed = floor_grid({0, 0, 0}, 2, 1, 1);
    mixed.push_back({{Vec3{nan, 0, 0}, Vec3{nan, 0, 1}, Vec3{nan, 1, 0}}, 3});
    mixed.push_back({{Vec3{0, inf, 0}, Vec3{1, inf, 1}, Vec3{1, inf, 0}}, 4});
    EXPECT_NO_THROW(collision_data(mixed));
    EXPECT_TRUE(collision_data({}).material_triangles()->empty());
    ASSERT_FALSE(broken_collision().material_triangles().has_value());

    const Triangles refused[] = {
        {{{Vec3{nan, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}}, 0}},             // NaN on one corner only
        {{{Vec3{-0.0f, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}}, 0}},           // -0
        {{{Vec3{0, 0, 0}, Vec3{0.0001f, 0, 1}, Vec3{1000, 0, 0}}, 0}},      // too fine for its size
    };
    for (const Triangles& t : refused) EXPECT_THROW(collision_builder(t), std::invalid_argument);
}

TEST(GeometryKit, GeneratorIsSplitMix64AndSoupsAreReproducible) {
    SplitMix64 rng(0);
    EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFu);
    EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4u);
    EXPECT_EQ(rng.next(), 0x06C45D188009454Fu);

    const SoupOptions options{.count = 500, .min = {-4, 0, -4}, .max = {4, 2, 4}, .max_edge = 1, .quantum = 0.125f};
    const Triangles a = soup(99, options);
    EXPECT_EQ(a, soup(99, options));
    EXPECT_NE(a, soup(100, options));
    EXPECT_TRUE(on_grid(a, 0.125f));
    const KitBox b = bounds(a);
    EXPECT_GE(b.min.x, -4);
    EXPECT_GE(b.min.y, 0);
    EXPECT_LE(b.max.y, 2);
    EXPECT_LE(b.max.z, 4);
    for (const KitTriangle& t : a) {
        const auto n = front_normal(t);
        EXPECT_FALSE(n[0] == 0 && n[1] == 0 && n[2] == 0);
    }
}

}  // namespace
}  // namespace gw::test

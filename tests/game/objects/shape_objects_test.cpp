/*
 * Tests casting a ray against a list of placed shapes, and deciding which of the objects are
 * drawn. The ray test is checked first on hand-placed squares and then on random triangles against
 * a slower double-precision search. Both look up an object's triangles by its shape id in the
 * world's model_triangles, so a case has to fill that map before it casts. The random case depends
 * on a fixed order of draws from one seeded generator.
 */
#include "game/objects/shape_objects.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/pick_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::objects {
namespace {

// The first three rows of the matrix become the object's axes and the fourth its translation; the
// last column is dropped.
ShapeObject object_at(std::uint32_t shape, const Mat4& m) {
    ShapeObject o;
    o.rotation = {Vec3{m[0][0], m[0][1], m[0][2]}, Vec3{m[1][0], m[1][1], m[1][2]}, Vec3{m[2][0], m[2][1], m[2][2]}};
    o.translation = {m[3][0], m[3][1], m[3][2]};
    o.shape_id = shape;
    return o;
}

// A square in the object's z = 0 plane facing +z (corners counter-clockwise seen from +z).
std::vector<world::Triangle> square() {
    // Both triangles share the diagonal from (-1, -1) to (1, 1). A ray along z at (0.5, 0.25)
    // stays off it and meets one triangle only.
    return {{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, {{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}};
}

TEST(ObjectsRayHit, HitsTheNearestFrontFaceWithinFiftyUnits) {
    auto world = test::flat_world();
    world->model_triangles[7] = square();
    const std::vector<ShapeObject> objects = {
        object_at(8, test::rotation_translation(0, 0, 0, {0, 0, 1})),    // no shape in the map
        object_at(7, test::rotation_translation(0, 0, 0, {0, 0, -10})),  // behind the nearer one
        object_at(7, test::rotation_translation(0, 0, 0, {0, 0, -5})),
        object_at(7, test::rotation_translation(0, 0, 0, {0, 0, -5})),  // the same distance: the first stays
    };
    // The direction's length does not matter: the ray covers 50 units from its origin. The square
    // at z = -5 is 10 units from z = 5, so the fraction is 10 / 50 = 0.2. The object without a
    // shape is skipped but still counts in the index, hence 2.
    const ObjectRayHit hit = objects_ray_hit(objects, *world, {0.5f, 0.25f, 5}, {0, 0, -3});
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.index, 2u);
    EXPECT_NEAR(hit.fraction, 0.2f, 1e-6f);

    struct Row {
        const char* name;
        Vec3 origin, direction;
    };
    // From the back, both squares lie within 50 units but face away. From z = 60 the ray ends at z
    // = 10, short of them. A zero direction cannot be normalised and has to come out as a miss.
    const Row misses[] = {
        {"from the back", {0.5f, 0.25f, -20}, {0, 0, 1}},
        {"too far", {0.5f, 0.25f, 60}, {0, 0, -1}},
        {"no direction", {0.5f, 0.25f, 5}, {0, 0, 0}},
        {"beside the squares", {1.5f, 0.25f, 5}, {0, 0, -1}},
    };
    for (const Row& row : misses) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(objects_ray_hit(objects, *world, row.origin, row.direction).hit);
    }
}

// The same test in double precision, straight from the definition; none when
// the ray passes within `margin` of a decision (an edge, an end, a tie).
std::optional<ObjectRayHit> oracle(std::span<const ShapeObject> objects, const world::World& world, Vec3 origin,
                                   Vec3 direction, double margin) {
    struct DVec3 {
        double x, y, z;
    };
    auto dvec3 = [](Vec3 v) { return DVec3{v.x, v.y, v.z}; };
    auto sub = [](DVec3 a, DVec3 b) { return DVec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](DVec3 a, DVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto cross = [](DVec3 a, DVec3 b) {
        return DVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    const DVec3 dir = dvec3(direction);
    const double length = std::sqrt(dot(dir, dir));
    const DVec3 s0 = dvec3(origin);
    // The ray's end 50 units out, so t below is a fraction of that length, the same measure as
    // ObjectRayHit::fraction.
    const DVec3 e0{s0.x + dir.x / length * 50, s0.y + dir.y / length * 50, s0.z + dir.z / length * 50};
    ObjectRayHit best;
    // Beyond the largest accepted t of 1, so the first hit is taken and cannot be mistaken for a
    // tie.
    double best_t = 2.0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ShapeObject& o = objects[i];
        const auto shape = world.model_triangles.find(o.shape_id);
        if (shape == world.model_triangles.end()) continue;
        auto local = [&](DVec3 p) {
            const DVec3 q = sub(p, dvec3(o.translation));
            // The rows are perpendicular unit vectors, so dot products with them undo the
            // rotation.
            return DVec3{dot(q, dvec3(o.rotation[0])), dot(q, dvec3(o.rotation[1])), dot(q, dvec3(o.rotation[2]))};
        };
        const DVec3 s = local(s0), d = sub(local(e0), s);
        for (const world::Triangle& tri : shape->second) {
            const DVec3 a = dvec3(tri.a), e1 = sub(dvec3(tri.b), a), e2 = sub(dvec3(tri.c), a);
            // Negative when the ray runs against the triangle's normal, which means it meets the
            // front. The value of det below is its exact opposite, so past these two checks it is
            // at least margin and the divisions are sound.
            const double facing = dot(cross(e1, e2), d);
            if (std::fabs(facing) < margin) return std::nullopt;
            if (facing >= 0) continue;
            const DVec3 p = cross(d, e2);
            const double det = dot(e1, p);
            const DVec3 w = sub(s, a);
            const double u = dot(w, p) / det, v = dot(d, cross(w, e1)) / det, t = dot(e2, cross(w, e1)) / det;
            // Drops the whole ray even if another of these values already rules the triangle out.
            // That loses a few rays but needs no case analysis.
            for (const double edge : {u, 1 - u, v, 1 - u - v, t, 1 - t})
                if (std::fabs(edge) < margin) return std::nullopt;
            if (u < 0 || u > 1 || v < 0 || u + v > 1 || t < 0 || t > 1) continue;
            if (std::fabs(t - best_t) < margin) return std::nullopt;
            if (t < best_t) {
                best_t = t;
                best = {true, i, static_cast<float>(t)};
            }
        }
    }
    return best;
}

TEST(ObjectsRayHit, AgreesWithADoublePrecisionBruteForce) {
    auto world = test::flat_world();
    Rng rng = Rng::for_level(47);
    auto unit = [&] { return static_cast<double>(rng.next_unit()); };
    auto point = [&](double scale) {
        // Braces evaluate their elements from left to right, so x, y and z are drawn in a fixed
        // order, unlike the arguments of a call.
        return Vec3{static_cast<float>((unit() - 0.5) * scale), static_cast<float>((unit() - 0.5) * scale),
                    static_cast<float>((unit() - 0.5) * scale)};
    };
    for (std::uint32_t shape = 1; shape <= 5; ++shape) {
        std::vector<world::Triangle> tris;
        for (int k = 0; k < 12; ++k) tris.push_back({point(4), point(4), point(4)});
        world->model_triangles[shape] = tris;
    }
    std::vector<ShapeObject> objects;
    // One draw per statement, last argument first: the order of a call's
    // arguments is unspecified, and g++ and clang pick opposite ones.
    for (int i = 0; i < 100; ++i) {
        const Vec3 at = point(60);
        const double az = unit() * 6, ay = unit() * 6, ax = unit() * 6;
        // Shape ids run from 1 to 6 but only 1 to 5 have triangles, so every sixth object must be
        // skipped by both searches.
        objects.push_back(object_at(1 + static_cast<std::uint32_t>(i % 6), test::rotation_translation(ax, ay, az, at)));
    }
    int compared = 0, hits = 0;
    for (int r = 0; r < 300; ++r) {
        const Vec3 origin = point(40), direction = point(2);
        const std::optional<ObjectRayHit> expected = oracle(objects, *world, origin, direction, 1e-4);
        // Single and double precision may rightly disagree this close to a decision, so such a ray
        // proves nothing.
        if (!expected) continue;
        ++compared;
        const ObjectRayHit got = objects_ray_hit(objects, *world, origin, direction);
        ASSERT_EQ(got.hit, expected->hit) << r;
        if (!got.hit) continue;
        ++hits;
        EXPECT_EQ(got.index, expected->index) << r;
        EXPECT_NEAR(got.fraction, expected->fraction, 1e-4) << r;
    }
    // Guards against a test that passes by comparing nothing: fewer than 50 of the 300 rays may be
    // dropped, and more than ten must hit.
    EXPECT_GT(compared, 250);
    EXPECT_GT(hits, 10);
}

TEST(ObjectsDrawFlags, FollowTheirOwnStateOrTheirGroupsState) {
    // An object is drawn if its own state_a is 1 or state_b is 2, or if the entry its link points
    // to is 2; an entry of 1 is not enough. Link 100 is the last one in the table, and 101 must be
    // refused without reading past the end.
    std::array<std::uint16_t, DRAW_STATE_COUNT> states{};
    states[3] = 2;
    states[100] = 2;
    states[4] = 1;
    std::vector<ShapeObject> objects(7);
    objects[0].state_a = 1;
    objects[0].link = 4;  // drawn whatever its group says
    objects[1].link = 3;
    objects[2].link = 4;
    objects[3].link = 100;
    objects[4].link = 101;  // past the table: never drawn
    objects[5].state_b = 2;
    objects[6].state_b = 1;
    EXPECT_EQ(objects_draw_flags(objects, states), (std::vector<std::uint8_t>{1, 1, 0, 1, 0, 1, 0}));
}

}  // namespace
}  // namespace gw::objects

// The shared segment tests of shots, checked against double-precision
// references on random cases away from every boundary, plus the tie and
// boundary rules that the references cannot decide.
#include "game/shots/shot_tests.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "game/tick/tick.hpp"
#include "game/objects/breakables.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using D3 = std::array<double, 3>;
// Widening a float to double is exact, so the reference starts from the very same inputs as the
// tested function.
D3 dv(const Vec3& v) { return {v.x, v.y, v.z}; }
D3 dsub(D3 a, D3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double ddot(D3 a, D3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The order of the operands sets the sign of the result, and the front or back decision in
// ref_segment_triangle rests on that sign.
D3 dcross(D3 a, D3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// The reference: hit fraction, or none; `clear` is false when the case lies
// within 1e-3 of a decision boundary (those are left to the table tests).
struct RefHit {
    std::optional<double> t;
    bool clear = true;
};
// Solves s + t*d = a + u*e1 + v*e2 by Cramer's rule. t is the fraction along the segment, and u
// and v are the weights of the two edges.
RefHit ref_segment_triangle(const Vec3& s, const Vec3& d, const world::Triangle& tri) {
    const D3 a = dv(tri.a), e1 = dsub(dv(tri.b), a), e2 = dsub(dv(tri.c), a), dd = dv(d);
    const D3 n = dcross(e1, e2);
    // This is the cosine between the normal and the direction, so the margin below does not depend
    // on the size of the triangle or the length of the segment. A negative value means the segment
    // meets the front.
    const double facing = ddot(n, dd) / std::sqrt(ddot(n, n) * ddot(dd, dd));
    const D3 p = dcross(dd, e2);
    const double det = ddot(e1, p);
    const D3 q0 = dsub(dv(s), a);
    const double u = ddot(q0, p) / det;
    const D3 q = dcross(q0, e1);
    const double v = ddot(dd, q) / det;
    const double t = ddot(e2, q) / det;
    const double m = 1e-3;
    RefHit r;
    // Each quantity that decides the hit must be well away from its limit. A triangle with no area
    // makes facing a NaN; the comparison is then false and the case counts as unclear.
    r.clear = std::fabs(facing) > m && std::fabs(u) > m && std::fabs(v) > m && std::fabs(1 - u - v) > m &&
              std::fabs(t) > m && std::fabs(1 - t) > m && std::fabs(u - 1) > m;
    // A miss leaves t empty, including a hit on the back face, where facing is positive.
    if (facing < 0 && u >= 0 && u <= 1 && v >= 0 && u + v <= 1 && t >= 0 && t <= 1) r.t = t;
    return r;
}

// A triangle in the plane x = 0 that faces -x: segments running toward +x meet its front.
const world::Triangle FACING_MINUS_X{{0, -1, -1}, {0, -1, 1}, {0, 3, 0}};

Vec3 rand_point(test::SplitMix64& g, float lo, float hi) {
    // A braced list is evaluated from left to right, so x, y and z take their draws in a fixed
    // order and every build sees the same cases.
    return {g.grid(lo, hi, 1.0f / 1024), g.grid(lo, hi, 1.0f / 1024), g.grid(lo, hi, 1.0f / 1024)};
}

TEST(SegmentTriangle, AgreesWithADoubleReferenceAwayFromEdges) {
    test::SplitMix64 g(0x5e67);
    int compared = 0, hits = 0;
    for (int i = 0; i < 200000; ++i) {
        const world::Triangle tri{rand_point(g, -2, 2), rand_point(g, -2, 2), rand_point(g, -2, 2)};
        const Vec3 s = rand_point(g, -4, 4), e = rand_point(g, -4, 4);
        const Vec3 d{e.x - s.x, e.y - s.y, e.z - s.z};
        const RefHit ref = ref_segment_triangle(s, d, tri);
        // Near a boundary, float and double may rightly disagree about a hit, so such cases are
        // dropped before the call.
        if (!ref.clear) continue;
        ++compared;
        const std::optional<float> got = segment_triangle(s, d, tri);
        // This has to be an ASSERT: the lines below read *ref.t, which is valid only if both sides
        // agree that there is a hit.
        ASSERT_EQ(got.has_value(), ref.t.has_value()) << "case " << i;
        if (got) {
            ++hits;
            EXPECT_NEAR(*got, *ref.t, 1e-4) << "case " << i;
        }
    }
    // Without these floors the test would still pass if the filter threw away nearly every case or
    // if almost no segment hit.
    EXPECT_GT(compared, 100000);
    EXPECT_GT(hits, 1000);
}

TEST(SegmentTriangle, MissesBackFacesAndKeepsTheFirstOfEqualHits) {
    const world::Triangle front{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};  // faces +z
    // Swapping two corners reverses the winding and with it the normal, so the same area now faces
    // -z.
    const world::Triangle back{front.a, front.c, front.b};
    const Vec3 s{0, 0, 1}, d{0, 0, -2};
    ASSERT_TRUE(segment_triangle(s, d, front));
    // The segment drops from z = 1 by 2 and meets z = 0 half way. The bits are compared, so not
    // even the last one may differ.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*segment_triangle(s, d, front)), std::bit_cast<std::uint32_t>(0.5f));
    EXPECT_FALSE(segment_triangle(s, d, back));
    EXPECT_FALSE(segment_triangle({0, 0, -1}, {0, 0, 2}, front));     // seen from behind
    EXPECT_FALSE(segment_triangle({0, 0, 1}, {0, 0, -0.4f}, front));  // stops short
    // Index 1 proves two rules at once: the back face at 0 is passed over, and the equal hit at 2
    // does not replace the first. This segment ends on the plane, so t = 1 still counts.
    const std::array<world::Triangle, 3> list{back, front, front};
    const auto best = nearest_triangle(list, s, {0, 0, -1});
    ASSERT_TRUE(best);
    EXPECT_EQ(best->index, 1u);
}

// Reference slab test in double: entry fraction in [0, 1], 0 for a start inside.
std::optional<double> ref_box(const Vec3& s, const Vec3& e, const Vec3& lo, const Vec3& hi, bool& clear) {
    const D3 a = dv(s), d = dsub(dv(e), a), l = dv(lo), h = dv(hi);
    // Starting from 0 and 1 clips the result to the segment. With a slab from 1 to 3 on every
    // axis, going from 0 to 4 gives enter = 0.25 and leave = 0.75.
    double enter = 0, leave = 1;
    clear = true;
    for (int i = 0; i < 3; ++i) {
        // The divisions below would blow up on an axis along which the segment hardly moves, so
        // the case is given up as unclear.
        if (std::fabs(d[i]) < 1e-3) {
            clear = false;
            return std::nullopt;
        }
        double t1 = (l[i] - a[i]) / d[i], t2 = (h[i] - a[i]) / d[i];
        // Along a negative direction the high face is met first, so the two are put in order
        // before they narrow the range.
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
    }
    // An entry of exactly 0 stays clear, since that is a start inside the box, which the test
    // wants to see. Only small positive entries are in doubt.
    if (std::fabs(enter - leave) < 1e-3 || (enter > 0 && enter < 1e-3) || std::fabs(leave - 1) < 1e-3) clear = false;
    if (enter > leave) return std::nullopt;
    return enter;
}

TEST(SegmentBox, AgreesWithADoubleReferenceAndStartsInsideAtZero) {
    test::SplitMix64 g(0xb0c5);
    int compared = 0, hits = 0, inside = 0;
    for (int i = 0; i < 100000; ++i) {
        const Vec3 c = rand_point(g, -2, 2), half = rand_point(g, 0.1f, 1.5f);
        const Vec3 lo{c.x - half.x, c.y - half.y, c.z - half.z}, hi{c.x + half.x, c.y + half.y, c.z + half.z};
        const Vec3 s = rand_point(g, -4, 4), e = rand_point(g, -4, 4);
        bool clear = true;
        const std::optional<double> ref = ref_box(s, e, lo, hi, clear);
        if (!clear) continue;
        ++compared;
        const std::optional<float> got = segment_box(s, e, lo, hi);
        ASSERT_EQ(got.has_value(), ref.has_value()) << "case " << i;
        if (!got) continue;
        ++hits;
        EXPECT_NEAR(*got, *ref, 1e-4) << "case " << i;
        // The reference is exactly 0 when no slab raised enter above its starting value. The
        // function must then return a true 0, not just something close to it.
        if (*ref == 0.0) {
            ++inside;
            EXPECT_EQ(*got, 0.0f);
        }
    }
    EXPECT_GT(compared, 50000);
    EXPECT_GT(hits, 1000);
    EXPECT_GT(inside, 20);
}

TEST(SegmentSphere, AgreesWithADoubleReference) {
    test::SplitMix64 g(0x5fe7);
    int hits = 0;
    for (int i = 0; i < 100000; ++i) {
        const Vec3 c = rand_point(g, -2, 2), s = rand_point(g, -4, 4), e = rand_point(g, -4, 4);
        const float r = g.grid(0.1f, 2.0f, 1.0f / 256);
        const Vec3 seg{e.x - s.x, e.y - s.y, e.z - s.z};
        const D3 cc = dsub(dv(s), dv(c)), sd = dv(seg);
        // These are the terms of a*t*t + b*t + k = 0, where k is the squared distance of the start
        // from the centre less r squared. Three units out, heading for the centre of a unit sphere
        // with a segment of length 4, a = 16, b = -24 and k = 8, so disc = 64 and t = 0.5.
        const double k = ddot(cc, cc) - double(r) * r, a = ddot(sd, sd), b = 2 * ddot(cc, sd);
        const double disc = b * b - 4 * a * k;
        std::optional<double> ref;
        // A start in or on the sphere counts as a hit at 0, whatever the roots are.
        if (k <= 0)
            ref = 0.0;
        else if (disc >= 0) {
            const double t = (-b - std::sqrt(disc)) / (2 * a);
            if (t >= 0 && t <= 1) ref = t;
        }
        // With no real root there is no entry, and 0.5 stands in, far from both limits, so that a
        // plain miss is not dropped by the entry checks. The margin on disc grows with a, because
        // disc itself scales with the squared length of the segment.
        const double entry = disc >= 0 ? (-b - std::sqrt(disc)) / (2 * a) : 0.5;
        if (std::fabs(k) < 1e-2 || std::fabs(disc) < 1e-2 * a || std::fabs(entry) < 1e-3 || std::fabs(entry - 1) < 1e-3)
            continue;
        const std::optional<float> got = segment_sphere(s, seg, c, r);
        ASSERT_EQ(got.has_value(), ref.has_value()) << "case " << i;
        if (got) {
            ++hits;
            EXPECT_NEAR(*got, *ref, 1e-3) << "case " << i;
        }
    }
    EXPECT_GT(hits, 1000);
}

TEST(ShotSpheres, PartSpheresAreInclusiveAndMinesStrict) {
    // A segment passing exactly at the radius from the centre.
    const Vec3 s{-2, 1, 0}, e{2, 1, 0};
    HitSphere sphere;
    sphere.centre = {0, 0, 0};
    sphere.radius = 1.0f;
    // The closest approach is exactly 1, equal to the radius, and it counts. There is no world
    // here, so the sphere alone decides.
    EXPECT_TRUE(sphere_mesh_hit(nullptr, s, e, 1.0f, sphere));
    Mine mine;
    mine.centre = {0, 0, 0};
    mine.radius = 1.0f;
    mine.triangles = {{{-1, 2, -1}, {-1, 2, 1}, {1, 2, 0}}};
    EXPECT_FALSE(mine_test(mine, s, e));
    // With the larger radius the segment passes inside the sphere, and the new triangle at x = 0
    // is met half way from -2 to 2.
    mine.radius = 1.001f;
    mine.triangles = {FACING_MINUS_X};
    ASSERT_TRUE(mine_test(mine, s, e));
    EXPECT_FLOAT_EQ(*mine_test(mine, s, e), 0.5f);
    // The geometry still fits, so only the gone_off flag can turn this into a miss.
    mine.gone_off = 1;
    EXPECT_FALSE(mine_test(mine, s, e));
}

TEST(ShotSpheres, APartMeshCountsOnlyUpToTheLimit) {
    // The part's triangle lies at x = 0 in a frame scaled by 2 and moved by 1 in x.
    auto world = test::flat_world();
    world->model_triangles[0x77] = {FACING_MINUS_X};
    HitSphere sphere;
    sphere.centre = {1, 0, 0};
    sphere.radius = 5.0f;
    sphere.part_shape = 0x77;
    // The last row holds the translation, so the part's x = 0 becomes x = 1 in the world. The
    // segment covers 8 units from -3 and reaches it after 4.
    sphere.part_matrix = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 0, 0, 1}}};
    const Vec3 s{-3, 0, 0}, e{5, 0, 0};  // the plane x = 1 lies at t = 0.5
    EXPECT_TRUE(sphere_mesh_hit(world.get(), s, e, 0.5f, sphere));
    EXPECT_TRUE(sphere_mesh_hit(world.get(), s, e, 0.49995f, sphere));  // within 1e-4
    EXPECT_FALSE(sphere_mesh_hit(world.get(), s, e, 0.4f, sphere));
    // The segment still crosses the sphere, so the miss comes from the shape key having no
    // triangles.
    sphere.part_shape = 0x78;  // no such shape
    EXPECT_FALSE(sphere_mesh_hit(world.get(), s, e, 1.0f, sphere));
}

TEST(ThrownWeapons, OnlyALiveShapedRecordWithAKnownKeyIsHit) {
    auto world = test::flat_world();
    world->model_triangles[9] = {FACING_MINUS_X};
    world->model_materials[9] = {0x41};
    std::map<std::uint32_t, SphereRow> spheres{{9, SphereRow{{0, 0, 0}, 1.0f}}};
    // The maps hold pointers, so world and spheres must outlive them.
    const ShapeMaps maps{world.get(), &spheres};
    ThrownWeapon w;
    w.state = 1;
    w.shape_enabled = 1;
    w.position = {5, 0, 0};
    w.forward = {0, 0, 3};  // normalised: the identity basis
    w.shape_key = 9;
    // The segment runs from x = 3 to 7 and the weapon sits at 5, hence the 0.5 below.
    const Vec3 s{3, 0, 0}, e{7, 0, 0};
    const ObjectShotHit live = object_hit(maps, s, e, w);
    ASSERT_TRUE(live.hit);
    EXPECT_FLOAT_EQ(live.t, 0.5f);
    EXPECT_EQ(live.material, 0x41);
    struct Row {
        const char* name;
        std::uint8_t state, enabled;
        std::uint32_t key;
    };
    // Each row spoils just one of the three conditions and keeps the others good, so a failure
    // names the check that was lost.
    for (const Row& r : {Row{"gone off", 2, 1, 9}, Row{"no shape", 1, 0, 9}, Row{"unknown key", 1, 1, 10}}) {
        SCOPED_TRACE(r.name);
        ThrownWeapon x = w;
        x.state = r.state;
        x.shape_enabled = r.enabled;
        x.shape_key = r.key;
        EXPECT_FALSE(object_hit(maps, s, e, x).hit);
    }
    NearestObject out;
    // The same out goes through both calls and carries the best hit so far; the index is whatever
    // number the caller passes in.
    nearest_object_hit(maps, s, e, out, 3, w);
    nearest_object_hit(maps, s, e, out, 4, w);  // same t: the first stays
    EXPECT_TRUE(out.hit);
    EXPECT_EQ(out.index, 3u);
}

TEST(ShotNearestGuard, KeepsTheFirstOfEqualGuardsAndThePreviousAnswerOnAMiss) {
    std::vector<objects::Drone> guards{test::target_guard({0, 0, 5}), test::target_guard({0, 0, 5}),
                                       test::target_guard({0, 0, 3})};
    guards[2].dead = 1;  // nearer, but out of action
    const SegmentClearanceFn body = [](const objects::Drone& g, const Vec3& s, const Vec3& e) {
        return test::sphere_body(g, s, e);
    };
    NearestGuard out;
    // No guard has index 99, so none is skipped as the shooter. The body is entered at z = 4.5,
    // half a unit before its centre, which gives 0.45 on a segment of length 10.
    shot_nearest_guard(1, guards, 99, body, {0, 1, 0}, {0, 1, 10}, out);
    EXPECT_TRUE(out.found);
    EXPECT_EQ(out.guard, 0u);
    EXPECT_FLOAT_EQ(out.t, 0.45f);
    // Guard 1 has the same t as the answer already in out and still replaces it, so an earlier
    // result does not limit a new search.
    shot_nearest_guard(1, guards, 0, body, {0, 1, 0}, {0, 1, 10}, out);  // the shooter is skipped
    EXPECT_EQ(out.guard, 1u);
    const NearestGuard before = out;
    // A miss does not reset out, so a caller that reuses it still reads the guard of the call
    // before.
    shot_nearest_guard(1, guards, 99, body, {9, 1, 0}, {9, 1, 10}, out);  // misses everyone
    EXPECT_EQ(out.guard, before.guard);
    EXPECT_EQ(out.t, before.t);
    // A fresh result is needed here, since the old one already has found set.
    NearestGuard off;
    shot_nearest_guard(0, guards, 99, body, {0, 1, 0}, {0, 1, 10}, off);
    EXPECT_FALSE(off.found);
}

objects::Breakable pane_at(float z, std::uint32_t object_id) {
    objects::Breakable b;
    // The box spans y = 0 to 2 around x = 0, so a shot along z at height 1 enters through the face
    // at z. On a segment of length 10, a pane at 2 gives t = 0.2.
    b.box_min = {-1, 0, z};
    b.box_max = {1, 2, z + 0.1f};
    b.object_id = object_id;
    b.health = 1.0f;
    return b;
}

TEST(ShotBreakables, SortsGlassByTAndAppendsTheSolidOneLast) {
    auto world = test::flat_world();
    world->model_materials[1] = {0x01, 0x50};  // glass (low six bits 0x10)
    world->model_materials[2] = {0x01};        // solid
    // The list is deliberately out of order in z, so the sorted output cannot come from the order
    // of the input. Object 1 is the glass and object 2 the solid one.
    std::vector<objects::Breakable> list{pane_at(6, 1), pane_at(2, 1), pane_at(5, 2), pane_at(8, 1), pane_at(3, 2)};
    list[4].broken = 1;  // the nearer solid one is broken
    std::vector<BreakableCrossing> out;
    const Vec3 s{0, 1, 0}, e{0, 1, 10};
    const BreakablesHit hit = shot_breakables(0, list, 0, 1, world.get(), out, s, e, 1.0f);
    EXPECT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.t, 0.5f);
    ASSERT_EQ(out.size(), 2u);  // the pane at 2, then the solid one; 6 and 8 lie beyond it
    EXPECT_EQ(out[0].breakable, 1u);
    EXPECT_EQ(out[1].breakable, 2u);

    // The function appends to out, so it must be emptied between calls for the sizes to mean
    // anything.
    out.clear();
    // The solid pane lies at 0.5, past the limit of 0.4, but the glass at 0.2 is still recorded.
    EXPECT_FALSE(shot_breakables(0, list, 0, 1, world.get(), out, s, e, 0.4f).hit);  // solid beyond the limit
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    EXPECT_FALSE(shot_breakables(1, list, 0, 1, world.get(), out, s, e, 1.0f).hit);  // slot views
    EXPECT_TRUE(out.empty());
    out.clear();
    const BreakablesHit solid_glass = shot_breakables(0, list, 0, 0, world.get(), out, s, e, 1.0f);
    EXPECT_FLOAT_EQ(solid_glass.t, 0.2f);  // without pass-through every pane is solid
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    EXPECT_FALSE(shot_breakables(0, list, 0x100, 1, world.get(), out, s, e, 1.0f).hit);  // class 0x100 is immune
}

TEST(SpotTaken, ReadsTheReferenceThenTheListedPositions) {
    const std::array<SpotEntry, 2> entries{SpotEntry{1, {5, 0, 0}}, SpotEntry{2, {10, 0, 0}}};
    struct Row {
        Vec3 point;
        std::uint64_t excluded;
        bool taken;
    };
    // The reference point has the wider radius: 0.56 away gives 0.3136, just over 0.3025, so the
    // spot is free. The last row is 0.5 from entry 2, and 0.25 would fall within the wider limit
    // but not within the listed entries' 0.16. An excluded value of 0 matches neither entry.
    const Row rows[] = {
        {{0.5f, 0, 0.2f}, 0, true},                               // 0.29 < 0.3025 from the reference
        {{0.56f, 0, 0}, 0, false},  {{0.1f, 2.0f, 0}, 0, false},  // 2 above
        {{0.1f, 1.9f, 0}, 0, true}, {{5.3f, 1, 0}, 0, true},      // 0.09 < 0.16 from entry 1
        {{5.3f, 1, 0}, 1, false},                                 // entry 1 excluded
        {{10.5f, 0, 0}, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.point.x << "," << r.point.y << " excl " << r.excluded);
        EXPECT_EQ(spot_taken({0, 0, 0}, entries, r.excluded, r.point), r.taken);
    }
}

// A point is taken into the part's frame by a dot product with each axis, divided by that axis's
// squared length. This undoes the scale as long as the axes are at right angles.
TEST(PartMeshTest, DividesByTheSquaredAxisLengthWithAFloor) {
    const std::array<world::Triangle, 1> tri{FACING_MINUS_X};
    Mat4 m{{{4, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 0, 0, 1}}};
    // x' = (x - 2) * 4 / 16: the plane x' = 0 is x = 2, half way along [0, 4].
    auto t = part_mesh_test(m, tri, {0, 0, 0}, {4, 0, 0});
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(*t, 0.5f);
    m[1] = {0, 0, 0, 0};  // a zero axis: its coordinate becomes 0, not a NaN
    t = part_mesh_test(m, tri, {0, 0, 0}, {4, 0, 0});
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(*t, 0.5f);
}

TEST(Tag2Boxes, KeepsOnlyTag2WithTheLow36Bits) {
    // The first key also has bit 36 set, and its index must still come out as 7, so everything
    // from bit 36 up is cut off. The second key differs in its tag, 3 instead of 2, and is
    // dropped; the other two keep their order.
    std::vector<world::ObjectBox> boxes{{(std::uint64_t{2} << 40) | (std::uint64_t{1} << 36) | 7, {}, {1, 1, 1}},
                                        {(std::uint64_t{3} << 40) | 8, {}, {}},
                                        {(std::uint64_t{2} << 40) | 9, {}, {}}};
    const std::vector<TaggedBox> kept = tag2_boxes(boxes);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].index, 7u);
    EXPECT_EQ(kept[1].index, 9u);
}

}  // namespace
}  // namespace gw::ai

#include "game/ai/placement_services.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "game/tick/tick.hpp"
#include "game/objects/drones.hpp"
#include "support/game/nav/nav_scan.hpp"

namespace gw::ai {
namespace {

using Params = std::vector<PlacementParam>;

// A valid list: descriptors k1 = 1 and k2 = 2, so c = 3 and the group header
// sits at key 23; q = 6 / 3 = 2 puts the groups at keys 24, 26 and 28.
Params valid_slot_params(std::uint32_t slot) {
    return {{15, slot},       {17, 0x10001},    {20, 0x20002}, {23, 0x80010006}, {24, 0xFFFFFFFF},
            {25, 0x0001FFFF}, {26, 0x12345678}, {27, 0},       {28, 0},          {29, 0x00010203}};
}

TEST(PlacementSlots, DecodesTheThreeGroupsIntoTheNamedSlot) {
    PlacementSlots table;
    EXPECT_EQ(PlacementSlots::decode(table, valid_slot_params(5)), 5u);
    const PlacementSlot& s = table.slots[5];
    // v = 0xFFFFFFFF, w = 0x0001FFFF.
    EXPECT_EQ(s.groups[0], (std::array<std::uint32_t, 8>{0xFF, 7, 0xFF, 0xFF, 31, 0xFF, 0xFF, 1}));
    // v = 0x12345678: 0x78, 6, (v >> 11) & 0xFF = 0x8A, (v >> 19) & 0xFF = 0x46, v >> 27 = 2.
    EXPECT_EQ(s.groups[1], (std::array<std::uint32_t, 8>{0x78, 6, 0x8A, 0x46, 2, 0, 0, 0}));
    EXPECT_EQ(s.groups[2], (std::array<std::uint32_t, 8>{0, 0, 0, 0, 0, 3, 2, 1}));
    for (std::size_t i = 0; i < table.slots.size(); ++i) EXPECT_TRUE(i == 5 || table.slots[i] == PlacementSlot{}) << i;
}

TEST(PlacementSlots, RefusesOrSkipsByTheRulesOfEachKey) {
    struct Case {
        const char* name;
        Params change;  // pairs put in front of the valid list (the first pair of a key counts)
        std::uint32_t result;
        bool written;
    };
    const std::vector<Case> cases = {
        {"no key 15 writes slot 0", {{15, 0}}, 0, true},
        {"slot 16 is the last", {{15, 16}}, 16, true},
        {"slot 17 is refused", {{15, 17}}, 0, false},
        {"key 16 of 5 is allowed", {{16, 5}}, 7, true},
        {"key 16 of 6 refuses", {{16, 6}}, 0, false},
        {"descriptor kind 0", {{17, 0x10000}}, 0, false},
        {"descriptor kind 4", {{17, 0x10004}}, 0, false},
        {"descriptor below 0x10000", {{17, 0x00001}}, 0, false},
        {"descriptor above 0x5BFFFF", {{17, 0x5C0001}}, 0, false},
        {"descriptor at 0x5B0001 is kept", {{17, 0x5B0001}}, 7, true},
        {"key k1 + 18 of 5 is allowed", {{19, 5}}, 7, true},
        {"key k1 + 18 of 6 refuses", {{19, 6}}, 0, false},
        {"second descriptor out of range", {{20, 0x20000}}, 0, false},
        {"header without the 0x8001 half", {{23, 0x80020006}}, 7, false},
        {"header below 0x80010000", {{23, 0x8000FFFF}}, 7, false},
    };
    for (const Case& c : cases) {
        PlacementSlots table;
        Params p = c.change;
        const Params base = valid_slot_params(7);
        p.insert(p.end(), base.begin(), base.end());
        EXPECT_EQ(PlacementSlots::decode(table, p), c.result) << c.name;
        bool any = false;
        for (const PlacementSlot& s : table.slots) any = any || s != PlacementSlot{};
        EXPECT_EQ(any, c.written) << c.name;
    }
    // A valid list whose header key is missing answers its slot and writes nothing.
    PlacementSlots table;
    Params p = valid_slot_params(9);
    p.erase(p.begin() + 3);
    EXPECT_EQ(PlacementSlots::decode(table, p), 9u);
    EXPECT_EQ(table.slots[9], PlacementSlot{});
}

TEST(ScriptTimer, FromParamsFillsTheRecord) {
    const objects::ScriptTimer empty = objects::ScriptTimer::from_params(4, {});
    EXPECT_EQ(empty.placement, 4u);
    EXPECT_FALSE(empty.instance);
    EXPECT_EQ(empty.script_a | empty.script_b | empty.final_script, 0u);
    EXPECT_EQ(empty.duration_init, 0.0f);
    EXPECT_EQ(empty.duration, 0.0f);
    EXPECT_EQ(empty.end_delay, 0.0f);
    EXPECT_EQ(empty.interval_init, 10.0f);
    EXPECT_EQ(empty.interval, 10.0f);
    EXPECT_EQ(empty.end_channel | empty.stop_channel | empty.enable_channel | empty.stage, 0);

    const Params p = {{3, 7},          {0, 0xDEADBEEF}, {1, 0x80000001}, {2, 9}, {4, 0xFFFFFFFF},
                      {5, 0x12345678}, {6, 0x10002},    {7, 3},          {0, 1}, {3, 99}};
    const objects::ScriptTimer t = objects::ScriptTimer::from_params(11, p);
    EXPECT_EQ(t.script_a, 0xDEADBEEFu);  // the first pair of a key counts
    EXPECT_EQ(t.script_b, 0x80000001u);
    EXPECT_EQ(t.final_script, 9u);
    EXPECT_EQ(t.duration_init, 7.0f);
    EXPECT_EQ(t.duration, 7.0f);
    EXPECT_EQ(t.end_delay, 4294967296.0f);  // unsigned, rounded to single precision
    EXPECT_EQ(t.end_channel, 0x5678);
    EXPECT_EQ(t.stop_channel, 2);
    EXPECT_EQ(t.enable_channel, 3);
    EXPECT_EQ(t.origin, Vec3{});
    EXPECT_EQ(t.target, Vec3{});
    EXPECT_EQ(t.voice_link | t.removed | t.signalled | t.instance_flag, 0u);
}

TEST(PlacementsOfKindFc, MasksTheKindWordWith0xA0FF) {
    std::vector<Placement> list(7);
    const std::uint32_t words[] = {0xFC, 0x20FC, 0x80FC, 0x01FC, 0x40FC, 0xFD, 0x1FC};
    for (std::size_t i = 0; i < list.size(); ++i) list[i].kind_word = words[i];
    EXPECT_EQ(placements_of_kind_fc(list), (std::vector<std::uint64_t>{0, 3, 4, 6}));
    EXPECT_TRUE(placements_of_kind_fc({}).empty());
}

TEST(TransformTriangle, CarriesEachCornerInItsOwnOrder) {
    Mat4 m{};
    m[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    m[1] = {-1.0f, 0.0f, 0.0f, 0.0f};
    m[2] = {0.0f, 0.0f, 2.0f, 0.0f};
    m[3] = {10.0f, 20.0f, 30.0f, 1.0f};
    const world::Triangle t{{1, 2, 3}, {0, 0, 0}, {-1, 0.5f, 0}};
    const world::Triangle a = transform_triangle(t, m);
    EXPECT_EQ(a.a, (Vec3{8.0f, 21.0f, 36.0f}));
    EXPECT_EQ(a.b, (Vec3{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(a.c, (Vec3{9.5f, 19.0f, 30.0f}));
    const world::Triangle b = transform_triangle_rows(t, m);
    EXPECT_EQ(b.a, a.a);
    EXPECT_EQ(b.c, a.c);
    // The two orders round apart (single-precision spacing at 1e8 is 8):
    // points take 3 + 3 = 6 first, 1e8 + 6 rounds up to 1e8 + 8; rows take
    // 1e8 + 3, which rounds down to 1e8, and again for the second 3.
    Mat4 r{};
    r[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    r[1] = {1.0f, 0.0f, 0.0f, 0.0f};
    r[3] = {1e8f, 0.0f, 0.0f, 1.0f};
    const world::Triangle big{{3.0f, 3.0f, 0.0f}, {}, {}};
    EXPECT_EQ(transform_triangle(big, r).a.x, 1e8f + 8.0f);
    EXPECT_EQ(transform_triangle_rows(big, r).a.x, 1e8f);
}

objects::Drone watching_drone(float y = 0.0f) {
    objects::Drone g;
    g.state = 0x31;
    g.zone_active = 1;
    g.zone_enabled = 1;
    g.pos = {0, y, 0};
    g.watch_plane_a = {0, 0, 1, 0};   // in front: z >= 0
    g.watch_plane_b = {0, 0, -1, 3};  // e = 3 - z
    return g;
}

TEST(WatchZoneCodes, CodesByTheSecondPlane) {
    struct Case {
        float z;
        std::uint8_t code;
    };
    // e = 3 - z: z = 10 -> -7 (0), z = 8 -> -5 (3), z = 3 -> 0 (2), z = 2 -> 1 (2), z = 1 -> 2 (1),
    // z = 0 -> 3 (1), and the point behind plane A (z < 0) -> 0.
    for (const Case c : {Case{10, 0}, Case{8, 3}, Case{3, 2}, Case{2, 2}, Case{1, 1}, Case{0, 1}, Case{-0.5f, 0}}) {
        std::vector<objects::Drone> g = {watching_drone()};
        g[0].zone_code = 77;
        watch_zone_codes(g, Vec3{0, 1.9f, c.z});
        EXPECT_EQ(g[0].zone_code, c.code) << c.z;
    }
    // e >= 6 gives 0: z = -3 lies behind plane A, so move plane A away.
    std::vector<objects::Drone> g = {watching_drone()};
    g[0].watch_plane_a = {0, 0, 0, 1};
    watch_zone_codes(g, Vec3{0, 0, -3});
    EXPECT_EQ(g[0].zone_code, 0);
    watch_zone_codes(g, Vec3{0, 0, -2.9f});
    EXPECT_EQ(g[0].zone_code, 1);
    // Too far in height, or not enabled, or the zone switched off.
    g[0].zone_code = 9;
    watch_zone_codes(g, Vec3{0, 2.0f, 1});
    EXPECT_EQ(g[0].zone_code, 0);
    g[0].zone_enabled = 0;
    g[0].zone_code = 9;
    watch_zone_codes(g, Vec3{0, 0, 1});
    EXPECT_EQ(g[0].zone_code, 0);
    g[0].zone_enabled = 1;
    g[0].zone_active = 2;
    g[0].zone_code = 9;
    watch_zone_codes(g, Vec3{0, 0, 1});
    EXPECT_EQ(g[0].zone_code, 0);
    // A guard that does not watch keeps its code.
    g[0] = watching_drone();
    g[0].state = 0x30;
    g[0].zone_code = 9;
    watch_zone_codes(g, Vec3{0, 0, 1});
    EXPECT_EQ(g[0].zone_code, 9);
}

TEST(WatchZoneCodes, FollowersCopyTheLeaderInGuardOrder) {
    std::vector<objects::Drone> g = {watching_drone(), watching_drone(), watching_drone(), watching_drone(),
                                     watching_drone()};
    // Guard 0 follows guard 1, which is computed later: 0 copies 1's old code.
    g[0].zone_follow = 0xFF;
    g[0].zone_leader = 1;
    g[1].zone_code = 42;
    // Guard 2 follows guard 1 after 1 has its fresh code.
    g[2].zone_follow = 0xFF;
    g[2].zone_leader = 1;
    // Guard 3 follows guard 2, itself a follower: 255.
    g[3].zone_follow = 0xFF;
    g[3].zone_leader = 2;
    // Guard 4 follows a guard beyond the list: 0.
    g[4].zone_follow = 0xFF;
    g[4].zone_leader = 5;
    g[4].zone_code = 9;
    watch_zone_codes(g, Vec3{0, 0, 1});
    EXPECT_EQ(g[0].zone_code, 42);
    EXPECT_EQ(g[1].zone_code, 1);
    EXPECT_EQ(g[2].zone_code, 1);
    EXPECT_EQ(g[3].zone_code, 255);
    EXPECT_EQ(g[4].zone_code, 0);
}

// A brute-force reference in double precision: the segment against each
// front face in the object's frame.
struct RefHit {
    bool hit = false;
    double t = 0;
    std::size_t index = 0;
};
RefHit reference_nearest(const std::vector<world::Triangle>& tris, Vec3 a, Vec3 b) {
    RefHit best;
    for (std::size_t i = 0; i < tris.size(); ++i) {
        const world::Triangle& tr = tris[i];
        auto d3 = [](Vec3 v) { return std::array<double, 3>{v.x, v.y, v.z}; };
        const auto p0 = d3(tr.a), p1 = d3(tr.b), p2 = d3(tr.c), s = d3(a), e = d3(b);
        std::array<double, 3> u{}, v{}, d{}, w{};
        for (int k = 0; k < 3; ++k) {
            u[k] = p1[k] - p0[k];
            v[k] = p2[k] - p0[k];
            d[k] = e[k] - s[k];
            w[k] = s[k] - p0[k];
        }
        const std::array<double, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double dn = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        if (!(dn < 0)) continue;  // front faces only
        const double t = -(n[0] * w[0] + n[1] * w[1] + n[2] * w[2]) / dn;
        if (t < 0 || t > 1) continue;
        std::array<double, 3> q{};
        for (int k = 0; k < 3; ++k) q[k] = s[k] + t * d[k] - p0[k];
        const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
        const double qu = q[0] * u[0] + q[1] * u[1] + q[2] * u[2], qv = q[0] * v[0] + q[1] * v[1] + q[2] * v[2];
        const double den = uu * vv - uv * uv;
        const double bu = (vv * qu - uv * qv) / den, bv = (uu * qv - uv * qu) / den;
        if (bu < 0 || bv < 0 || bu + bv > 1) continue;
        if (!best.hit || t < best.t) best = {true, t, i};
    }
    return best;
}

TEST(SegmentHitsObject, MatchesADoublePrecisionScanAwayFromEdges) {
    std::mt19937 gen(54);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    Mat4 object{};
    object[0] = {2.0f, 0.0f, 0.0f, 0.0f};
    object[1] = {0.0f, 0.0f, 1.0f, 0.0f};
    object[2] = {0.0f, -1.0f, 0.0f, 0.0f};
    object[3] = {5.0f, 1.0f, -2.0f, 1.0f};
    // The object's frame: x halves after the move, y is world z, z is minus world y.
    auto to_local = [&](Vec3 p) { return Vec3{(p.x - 5.0f) / 2.0f, p.z + 2.0f, -(p.y - 1.0f)}; };
    int compared = 0, hits = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<world::Triangle> tris;
        for (int k = 0; k < 4; ++k)
            tris.push_back({{coord(gen), coord(gen), coord(gen)},
                            {coord(gen), coord(gen), coord(gen)},
                            {coord(gen), coord(gen), coord(gen)}});
        const Vec3 a{coord(gen) * 3 + 5, coord(gen) + 1, coord(gen) - 2};
        const Vec3 b{coord(gen) * 3 + 5, coord(gen) + 1, coord(gen) - 2};
        const RefHit ref = reference_nearest(tris, to_local(a), to_local(b));
        // Skip rounds where a hit lies within 1e-3 of a triangle's edge or of
        // another hit: single precision may decide those either way.
        auto shrunk = [&](float f) {
            std::vector<world::Triangle> out;
            for (const world::Triangle& t : tris) {
                const Vec3 c{(t.a.x + t.b.x + t.c.x) / 3, (t.a.y + t.b.y + t.c.y) / 3, (t.a.z + t.b.z + t.c.z) / 3};
                auto m = [&](Vec3 p) {
                    return Vec3{c.x + (p.x - c.x) * f, c.y + (p.y - c.y) * f, c.z + (p.z - c.z) * f};
                };
                out.push_back({m(t.a), m(t.b), m(t.c)});
            }
            return out;
        };
        const RefHit in = reference_nearest(shrunk(0.999f), to_local(a), to_local(b));
        const RefHit out = reference_nearest(shrunk(1.001f), to_local(a), to_local(b));
        const bool close = in.hit != out.hit || (in.hit && in.index != out.index) || in.hit != ref.hit;
        if (close) continue;
        std::vector<std::uint8_t> materials = {0, 16, 64, 3};
        const ObjectSegmentHit got = segment_hits_object(object, tris, materials, true, a, b);
        const bool blocks = ref.hit && materials[ref.index] != 16 && materials[ref.index] < 64;
        EXPECT_EQ(got.hit, blocks) << round;
        if (got.hit && blocks) {
            EXPECT_NEAR(got.fraction, ref.t, 1e-3) << round;
        }
        // Without ignoring 16, that material blocks; a short material list gives 0 beyond it.
        const ObjectSegmentHit keep16 = segment_hits_object(object, tris, std::span(materials).first(2), false, a, b);
        EXPECT_EQ(keep16.hit, ref.hit) << round;
        ++compared;
        hits += ref.hit ? 1 : 0;
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(hits, 20);
}

}  // namespace
}  // namespace gw::ai

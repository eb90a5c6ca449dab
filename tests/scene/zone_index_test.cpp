// The zone index answers every zone question as the world's scan of the
// full list does, while reading only the zones near the point.
#include "scene/zone_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "scene/scene.hpp"
#include "scene/scene_test_values.hpp"

namespace gw::test {
namespace {

using world::CelZone;

CelZone coloured_zone(Vec3 lo, Vec3 hi, std::uint8_t colour) {
    CelZone z;
    z.box_min = lo;
    z.box_max = hi;
    z.colour_a = {colour, 0, 0};
    z.colour_b = {0, colour, 0};
    return z;
}

// A row of rooms with nested and overlapping boxes, and the awkward ones: a
// zone over everything, an infinite one, NaN and inverted boxes, equal
// volumes, faces shared by neighbours, and a nest deeper than the scan's cap.
std::vector<CelZone> level_zones() {
    std::vector<CelZone> zones;
    std::uint8_t c = 1;
    for (int r = 0; r < 40; ++r) {
        const float x = 10.0f * static_cast<float>(r);
        zones.push_back(coloured_zone({x, 0, 0}, {x + 10, 5, 10}, c++));
        zones.push_back(coloured_zone({x + 2, 0, 2}, {x + 4, 3, 4}, c++));                  // nested
        zones.push_back(coloured_zone({x + 5, 1, 0}, {x + 15, 4, 10}, c++));                // across the next room
        zones.push_back(coloured_zone({x + 2, 0, 2}, {x + 4, 3, 4}, c++));                  // the same volume again
        zones.push_back(coloured_zone({-x, 0, -x}, {-x + 0.25f, 0.25f, -x + 0.25f}, c++));  // a diagonal trail
    }
    zones.push_back(coloured_zone({-1000, -1000, -1000}, {1000, 1000, 1000}, c++));
    zones.push_back(coloured_zone({-INF, -INF, 7}, {INF, INF, INF}, c++));
    zones.push_back(coloured_zone({NaN, 0, 0}, {5, 5, 5}, c++));
    zones.push_back(coloured_zone({3, 0, 3}, {1, 5, 5}, c++));  // inverted in x
    zones.push_back(coloured_zone({-0.0f, 0, 0}, {0.0f, 1, 1}, c++));
    for (int k = 0; k < 70; ++k) {  // a nest of 70 around (105, 2, 5), smallest last
        const float d = 20.0f - 0.25f * static_cast<float>(k);
        zones.push_back(coloured_zone({105 - d, 2 - d, 5 - d}, {105 + d, 2 + d, 5 + d}, c++));
    }
    return zones;
}

std::vector<Vec3> probe_points(const std::vector<CelZone>& zones) {
    std::vector<Vec3> points;
    for (const CelZone& z : zones)  // every corner and centre, faces included
        for (const float x : {z.box_min.x, z.box_max.x, (z.box_min.x + z.box_max.x) / 2})
            for (const float z_ : {z.box_min.z, z.box_max.z, (z.box_min.z + z.box_max.z) / 2})
                points.push_back({x, (z.box_min.y + z.box_max.y) / 2, z_});
    for (int k = -50; k < 450; k += 3) points.push_back({static_cast<float>(k) * 1.01f, 2.0f, 5.0f});
    for (const Vec3 p : {Vec3{NaN, 1, 1}, Vec3{1, NaN, 1}, Vec3{INF, 1, 8}, Vec3{-INF, 1, 8}, Vec3{-0.0f, 0.5f, 0.5f},
                         Vec3{105, 2, 5}, Vec3{1e30f, 0, 1e30f}, Vec3{-1e30f, 0, -1e30f}})
        points.push_back(p);
    return points;
}

TEST(ZoneIndex, AnswersAsTheFullScan) {
    const std::vector<CelZone> zones = level_zones();
    const scene::ZoneIndex index(zones);
    std::vector<LevelPart> parts(1);
    parts[0].entities.resize(2);
    parts[0].entities[0].flags = 1u << 11;  // has a light point
    parts[0].entities[0].bounds_centre = {0.5f, 0.25f, -0.5f};
    for (const Vec3& p : probe_points(zones)) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        EXPECT_EQ(index.smallest_zone(p), world::smallest_zone(zones, p));
        EXPECT_EQ(index.zone_colour_at(p, false), world::zone_colour_at(zones, p, false));
        EXPECT_EQ(index.zone_colour_at(p, true), world::zone_colour_at(zones, p, true));
        Mat4 at = scene::IDENTITY;
        at[3] = {p.x, p.y, p.z, 1.0f};
        for (const std::uint64_t model : {0u, 1u, 2u}) {
            const world::RowLight a = index.model_light_point(parts, 0, model, at, 1);
            const world::RowLight b = world::model_light_point(parts, zones, 0, model, at, 1);
            EXPECT_EQ(a.flag, b.flag);
            EXPECT_EQ(a.colour.x, b.colour.x);
            EXPECT_EQ(a.colour.y, b.colour.y);
        }
    }
}

TEST(ZoneIndex, ReadsOnlyTheZonesNearThePoint) {
    std::vector<CelZone> zones;
    for (int r = 0; r < 500; ++r) {
        const float x = 10.0f * static_cast<float>(r);
        zones.push_back(coloured_zone({x, 0, 0}, {x + 10, 5, 10}, 1));
    }
    const scene::ZoneIndex index(zones);
    EXPECT_GT(index.cells(), 100u);
    EXPECT_LE(index.near({2505, 1, 5}).size(), 4u);
    EXPECT_EQ(index.smallest_zone({2505, 1, 5}), std::optional<std::size_t>(250));
    EXPECT_EQ(index.smallest_zone({2500, 1, 5}), std::optional<std::size_t>(249));  // the shared face: the first
}

TEST(ZoneIndex, EmptyListHoldsNothing) {
    const scene::ZoneIndex index(std::vector<CelZone>{});
    EXPECT_EQ(index.smallest_zone({0, 0, 0}), std::nullopt);
    EXPECT_EQ(index.zone_colour_at({0, 0, 0}, false), std::nullopt);
    const scene::ZoneIndex unset;
    EXPECT_EQ(unset.smallest_zone({0, 0, 0}), std::nullopt);
}

// Kept answers: each frame moves some points (by a bit, to -0.0, to NaN,
// back again) and asks every item; the answers stay those of a fresh
// lookup, also through a newer index of other zones, a second lease while
// the first is held, and items past the room the memo was taken with.
TEST(ZoneAnswers, KeptAnswersFollowEveryPointAndIndexChange) {
    const std::vector<CelZone> zones = level_zones();
    std::vector<Vec3> points = probe_points(zones);
    const auto index = std::make_shared<const scene::ZoneIndex>(zones);
    std::vector<CelZone> moved = zones;
    for (CelZone& z : moved) z.box_min.x += 0.5f;
    const auto other = std::make_shared<const scene::ZoneIndex>(moved);
    scene::ZoneAnswers answers;
    const auto ask_all = [&](const std::shared_ptr<const scene::ZoneIndex>& idx, std::size_t room, int frame) {
        scene::ZoneAnswers::Lease lease = answers.take(idx, room);
        for (std::size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ(lease.zone_holding(*idx, i, points[i]), idx->zone_holding(points[i])) << frame << " item " << i;
        // A lease taken while this one is held looks everything up.
        scene::ZoneAnswers::Lease second = answers.take(idx, room);
        for (std::size_t i = 0; i < points.size(); i += 7)
            ASSERT_EQ(second.zone_holding(*idx, i, points[i]), idx->zone_holding(points[i])) << frame << " item " << i;
        // Asked through another index than its own, the lease answers for that one.
        for (std::size_t i = 0; i < points.size(); i += 5)
            ASSERT_EQ(lease.zone_holding(*other, i, points[i]), other->zone_holding(points[i]))
                << frame << " item " << i;
    };
    ask_all(index, points.size(), 0);
    for (int frame = 1; frame <= 6; ++frame) {
        for (std::size_t i = static_cast<std::size_t>(frame); i < points.size(); i += 6) {
            Vec3& p = points[i];
            switch (frame % 3) {
                case 0: p.x = std::nextafter(p.x, INF); break;
                case 1: p.z = p.z == 0.0f ? -p.z : std::nextafter(p.z, -INF); break;
                default: p.y = i % 12 == 0 ? NaN : p.y + 1.0f; break;
            }
        }
        ask_all(frame == 4 ? other : index, frame == 5 ? points.size() / 2 : points.size(), frame);
    }
}

}  // namespace
}  // namespace gw::test

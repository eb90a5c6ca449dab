/*
 * Builds hurt zones from hand-made placements and checks what they do to bodies and shots. A
 * placement's tags, entity mesh and key block become a zone with world-space triangles, a box and
 * perhaps a path. Touches and segments are measured against that shape, and each hit is counted on
 * the zone. Zones keep state between calls, such as inactive, moving and done, so the order of the
 * calls within a test matters.
 */
#include "game/objects/hurt_zones.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/object_kit.hpp"

namespace gw::objects {
namespace {

using test::DoorSpec;

// Entity 0: a crate 2 m wide and 1 m high around the origin; entity 1 has no mesh.
std::vector<LevelEntity> entities() {
    test::ObjectEntityParts crate;
    crate.mesh = test::box({-1, 0, -1}, {1, 1, 1}, test::Facing::Outside);
    test::ObjectEntityParts bare;
    bare.has_mesh = false;
    return {test::object_entity(crate), test::object_entity(bare)};
}

// Block 0: two keys 10 m apart along x; block 1: one key.
std::vector<std::vector<std::uint8_t>> blocks() {
    const std::vector<PathKey> two{{Quat{}, {0, 0, 0}}, {Quat{}, {10, 0, 0}}};
    const std::vector<PathKey> one{{Quat{}, {0, 0, 0}}};
    return {test::key_block(two), test::key_block(one)};
}

// Each tag is a pair of number and value. By default the zone uses the crate and has no keys, so
// it stays put; the 60 frames matter only for a zone with a path.
DoorSpec zone(std::vector<PlacementParam> tags, std::uint16_t entity = 0, std::uint16_t keys = 0,
              std::uint16_t block = 0) {
    DoorSpec s;
    s.kind_word = HURT_ZONE_PLACEMENT_KIND;
    s.tags = std::move(tags);
    s.entity_index = entity;
    s.key_count = keys;
    s.frames = 60;
    s.block = block;
    return s;
}

HurtZones build_zones(const std::vector<DoorSpec>& zones) {
    return build_hurt_zones(test::object_level(entities(), zones, blocks()));
}

TEST(HurtZones, BuildsZonesFromTheirPlacements) {
    // Tag 1 is read as a signed number, so 0xFFFFFFF6 is -10. A zone with a channel begins
    // inactive. Two keys make the last key index 1, and the key word packs 60 frames above the key
    // count.
    DoorSpec rotated = zone({{0, 7}, {1, 0xFFFFFFF6u}, {2, 5}, {3, 9}, {4, 2}, {5, 1}}, 0, 2);
    rotated.position = {2, 0, 0};
    rotated.angles = {0.25f, 1.0f, -0.5f};
    const HurtZones zones = build_zones({rotated, zone({}, 1), zone({{5, 2}}, 0, 1, 7)});
    ASSERT_EQ(zones.size(), 3u);
    const HurtZone& z = zones[0];
    EXPECT_EQ(z.cause, 7);
    EXPECT_EQ(z.damage, -10.0f);
    EXPECT_EQ(z.channel, 5);
    EXPECT_EQ(z.inactive, 1);
    EXPECT_EQ(z.tag3, 9);
    EXPECT_EQ(z.flags, 2);
    EXPECT_EQ(z.once, 1);
    EXPECT_EQ(z.last_key, 1);
    EXPECT_EQ(z.key_word, 60u << 16 | 2u);
    ASSERT_TRUE(z.keys.has_value());
    EXPECT_EQ(z.object_id, 0x80000000u);
    // The corners go through the matrix column by column, sums in order.
    ASSERT_EQ(z.triangles.size(), 12u);
    const Mat4& m = z.transform;
    for (std::size_t i = 0; i < 12; ++i) {
        const Vec3 p = z.model_triangles[i].b;
        const Vec3 q{((m[0][0] * p.x + m[1][0] * p.y) + m[2][0] * p.z) + m[3][0],
                     ((m[0][1] * p.x + m[1][1] * p.y) + m[2][1] * p.z) + m[3][1],
                     ((m[0][2] * p.x + m[1][2] * p.y) + m[2][2] * p.z) + m[3][2]};
        EXPECT_EQ(z.triangles[i].b, q);
        EXPECT_LE(z.box_min.x, q.x);
        EXPECT_GE(z.box_max.y, q.y);
    }

    constexpr float BIG = std::numeric_limits<float>::max();
    EXPECT_TRUE(zones[1].triangles.empty());
    // With no triangles the box keeps its inverted starting values, the minimum above the maximum.
    EXPECT_EQ(zones[1].box_min, (Vec3{BIG, BIG, BIG}));
    EXPECT_EQ(zones[1].box_max, (Vec3{-BIG, -BIG, -BIG}));
    EXPECT_EQ(zones[1].object_id, 0u);
    EXPECT_EQ(zones[2].once, 0);  // only a tag 5 of 1 counts
    EXPECT_FALSE(zones[2].keys);  // block 7 is not in the table
    EXPECT_EQ(zones[2].last_key, 0);
    EXPECT_TRUE(build_hurt_zones(Level{}).empty());
}

TEST(HurtZones, TouchesABodyStandingWithinTheMargin) {
    struct Row {
        Vec3 feet;
        bool hurts;
    };
    // The crate reaches 1 m from the centre, so the sideways reach lies between 0.5 and 0.6. The
    // last row is 0.5 off on both axes, about 0.71 from the edge, and misses, so the margin is a
    // true distance and not a widened box. Below, feet at -2.3 still touch because the body
    // extends upwards.
    const Row rows[] = {
        {{0, 0, 0}, true},      {{1.5f, 0, 0}, true},  {{1.6f, 0, 0}, false},
        {{0, 1.5f, 0}, true},   {{0, 1.6f, 0}, false}, {{0, -2.3f, 0}, true},
        {{0, -2.4f, 0}, false}, {{0, 0, -1.5f}, true}, {{1.5f, 0, 1.5f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.feet.x << " " << row.feet.y << " " << row.feet.z);
        HurtZones zones = build_zones({zone({{0, 3}, {1, 25}})});
        const auto hit = zones[0].touch(false, row.feet);
        EXPECT_EQ(hit.has_value(), row.hurts);
        if (hit) {
            EXPECT_EQ(*hit, (HurtHit{25.0f, 3}));
        }
        EXPECT_EQ(zones[0].hits, row.hurts ? 1u : 0u);
    }
    HurtZones bare = build_zones({zone({{1, 25}}, 1)});
    EXPECT_FALSE(bare[0].touch(false, {0, 0, 0}));
}

TEST(HurtZones, FollowTheirChannel) {
    // The first argument of touch and segment_hit is the state of the zone's channel. It switches
    // the zone on or off at each call, so the last touch turns it off again, and the two successes
    // in between are both counted.
    HurtZones zones = build_zones({zone({{1, 25}, {2, 5}})});
    HurtZone& z = zones[0];
    EXPECT_FALSE(z.touch(false, {0, 0, 0}));
    EXPECT_TRUE(z.touch(true, {0, 0, 0}));
    EXPECT_TRUE(z.segment_hit(true, {0, 0.5f, -3}, {0, 0.5f, 3}, HURT_SHOT_MARGIN));
    EXPECT_FALSE(z.touch(false, {0, 0, 0}));
    EXPECT_EQ(z.inactive, 1);
    EXPECT_EQ(z.hits, 2u);
}

TEST(HurtZones, ASegmentHitsWithinItsMargin) {
    HurtZones zones = build_zones({zone({{1, 25}})});
    HurtZone& z = zones[0];
    // The crate's top is at 1, so this line passes 0.3 above it and hits, while the next passes
    // 0.5 above and misses. The third ends before it reaches the crate.
    EXPECT_TRUE(z.segment_hit(false, {-3, 1.3f, 0}, {3, 1.3f, 0}, HURT_SHOT_MARGIN));
    EXPECT_FALSE(z.segment_hit(false, {-3, 1.5f, 0}, {3, 1.5f, 0}, HURT_SHOT_MARGIN));
    EXPECT_FALSE(z.segment_hit(false, {-3, 0.5f, 2}, {-2, 0.5f, 2}, HURT_SHOT_MARGIN));
}

TEST(HurtZones, AOnceZoneRunsItsPathOnceAfterAShot) {
    const std::vector<SegmentEnds> shot{{{0, 0.5f, -5}, {0, 0.5f, 5}}};
    const std::vector<SegmentEnds> miss{{{0, 5, -5}, {0, 5, 5}}};
    // The first two zones are alike because one is to be shot and the other touched first. The
    // others each lack something that a start by shot needs.
    HurtZones zones = build_zones({zone({{1, 25}, {4, 2}, {5, 1}}, 0, 2), zone({{1, 25}, {4, 2}, {5, 1}}, 0, 2),
                                   zone({{1, 25}, {4, 2}}, 0, 1, 1), zone({{1, 25}, {5, 1}}, 0, 2)});
    HurtZone& z = zones[0];
    // The miss has to come first, since a hit sets the zone moving.
    EXPECT_FALSE(z.start_by_shot(miss));
    EXPECT_TRUE(z.start_by_shot(shot));
    EXPECT_FALSE(zones[2].start_by_shot(shot));  // one key only
    EXPECT_FALSE(zones[3].start_by_shot(shot));  // no flag 0x2
    int ticks = 0;
    // The tick limit ends the loop if the zone never stops.
    while (z.moving == 1 && ticks < 1000) {
        z.step();
        ++ticks;
        if (ticks == 30) {
            // Halfway through 60 frames on a 10 m path the crate is several metres along, so its
            // near side is well past 1.
            EXPECT_GT(z.box_min.x, 1.0f);  // it rides the path
        }
    }
    EXPECT_NEAR(ticks, 60, 1);
    EXPECT_EQ(z.done, 1);
    EXPECT_EQ(z.path_time, 0.0f);
    // The point is the crate's middle wherever it has stopped, so the refusal comes from done and
    // not from distance.
    EXPECT_FALSE(z.touch(false, {z.box_min.x + 1, 0, 0}));
    EXPECT_FALSE(z.start_by_shot(shot));

    // Touched before it ever moved, it is done after that first hit.
    EXPECT_TRUE(zones[1].touch(false, {0, 0, 0}));
    EXPECT_EQ(zones[1].done, 1);
    EXPECT_FALSE(zones[1].touch(false, {0, 0, 0}));
}

}  // namespace
}  // namespace gw::objects

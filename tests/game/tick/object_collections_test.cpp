/*
 * Checks the routines that boil level data down to flat lists, and the scan that tells whether a
 * point hits a usable object. Small literal inputs go in, and the results are compared with values
 * worked out by hand or with shared functions such as anim_value and rotation_from_angles. The
 * placement tests use two builders, one for parameter records and one for entity links, and the
 * entity tests start from one small level that a test may extend before it calls a collector.
 */
#include "game/tick/object_collections.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "formats/level/level.hpp"
#include "formats/model/anim.hpp"
#include "game/objects/level_objects.hpp"
#include "game/objects/use_objects.hpp"
#include "game/anim/motion_track.hpp"

namespace gw::ai {
namespace {

// Bit k of the mask selects slot k, and a slot holds a point when bit 0 of its filled word is set,
// so a filled word of 2 does not count. 0x0114 selects slots 2, 4 and 8, and slot 4 is empty,
// which leaves 2 and 8.
TEST(CollectMarkedPoints, KeepsMaskedFilledSlotsInSlotOrder) {
    std::vector<PointSlot> slots(9);
    for (std::size_t k = 0; k < 9; ++k) {
        slots[k].filled = k % 3 == 1 ? 2u : 1u;  // slots 1, 4, 7 hold no point (only bit 1)
        slots[k].values = {static_cast<float>(k), 0, 0, 1};
    }
    auto firsts = [](const std::vector<std::array<float, 4>>& v) {
        std::vector<float> out;
        for (const auto& p : v) out.push_back(p[0]);
        return out;
    };
    EXPECT_EQ(firsts(collect_marked_points(slots, 0xFFFF)), (std::vector<float>{0, 2, 3, 5, 6, 8}));
    EXPECT_EQ(firsts(collect_marked_points(slots, 0x0114)), (std::vector<float>{2, 8}));
    EXPECT_TRUE(collect_marked_points(slots, 0).empty());
    EXPECT_EQ(firsts(collect_marked_points(slots, 4)), (std::vector<float>{2}));  // the pick-up pass's mask
}

Placement placement(std::uint32_t kind_word, std::vector<PlacementParam> params, float x = 1.0f) {
    Placement p;
    p.kind_word = kind_word;
    p.params = std::move(params);
    p.position = {x, 2.0f, 3.0f};
    p.angles = {0.5f, 1.25f, -0.5f};
    return p;
}

TEST(PlacementRecords, KindsE9And29AndTheEffectPlacements) {
    const std::vector<Placement> list = {
        placement(0xE9, {}),
        placement(0x1E9, {{1, 0xFFFFFFFF}, {2, std::bit_cast<std::uint32_t>(2.5f)}, {0, 0x12345}}, 2),
        placement(0x29, {{0, 0x1FF}}),
        placement(0x24, {{0, 0x10007}, {3, 0xFFFFFFFE}}),
        placement(0x2024, {{0, 1}}),
        placement(0x802D, {{0, 1}}),
        placement(0x012D, {{0, 9}}, 5),
        placement(0x25, {}),
    };
    // The low byte of the kind word picks the record, so 0x1E9 counts as 0xE9. Parameters are
    // found by their number, not their order: number 1 is an integer turned into a float
    // (0xFFFFFFFF rounds to 2^32), number 2 is float bits (2.5), and number 0 is cut to 16 bits
    // (0x12345 gives 0x2345). Absent ones read as zero, as e9[0] shows.
    const std::vector<KindE9Record> e9 = collect_kind_e9_records(list);
    ASSERT_EQ(e9.size(), 2u);
    EXPECT_EQ(e9[0], (KindE9Record{{1, 2, 3}, 1.25f, 0.0f, 0.0f, 0}));
    EXPECT_EQ(e9[1], (KindE9Record{{2, 2, 3}, 1.25f, 4294967296.0f, 2.5f, 0x2345}));
    EXPECT_EQ(collect_kind_29_records(list), (std::vector<Kind29Record>{{{1, 2, 3}, 0xFF}}));
    const std::uint32_t heading = std::bit_cast<std::uint32_t>(1.25f);
    // 0x2024 and 0x802D are left out although their low bytes fit, while 0x012D is kept, so some
    // higher bits rule a placement out. Parameter 0 is cut to 16 bits (0x10007 gives 7), parameter
    // 3 is signed (0xFFFFFFFE gives -2), and the last field is 1 for 0x24 and 0 for 0x2D.
    EXPECT_EQ(collect_effect_placements(list),
              (std::vector<EffectPlacement>{{{1, 2, 3}, heading, -2, 7, 1}, {{5, 2, 3}, heading, 0, 9, 0}}));
}

// Both ends of the range are included, so 1 to 4 over three values ends with zeros for indices 3
// and 4. A start above the end gives no values, but an extra value is still appended then.
TEST(RangeValues, ReadZeroPastTheEndAndAppendTheExtra) {
    const std::vector<std::uint32_t> v = {10, 11, 12};
    EXPECT_EQ(collect_range_values(v, 1, 4), (std::vector<std::uint32_t>{11, 12, 0, 0}));
    EXPECT_EQ(collect_range_values(v, 2, 2), (std::vector<std::uint32_t>{12}));
    EXPECT_TRUE(collect_range_values(v, 2, 1).empty());
    EXPECT_EQ(collect_range_values_then(v, 0, 1, 99), (std::vector<std::uint32_t>{10, 11, 99}));
    EXPECT_EQ(collect_range_values_then(v, 0, 1, std::nullopt), (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(collect_range_values_then(v, 3, 2, 5), (std::vector<std::uint32_t>{5}));
}

TEST(PlaceTriangles, ScalesTurnsAndMovesEveryCorner) {
    std::vector<world::Triangle> t = {{{1, 2, 3}, {0, 0, 0}, {-1, 0, 1}}};
    // The last two arguments act as cosine 0 and sine 1. Corner (1, 2, 3) is scaled to (2, 6, 12)
    // first; then x = 0 + 10 + 12 = 22, y = 6 + 20 = 26 and z = 30 - 2 + 0 = 28.
    place_triangles(t, {10, 20, 30}, {2, 3, 4}, 0.0f, 1.0f);  // a quarter turn
    // (x sx c + tx) + z sz s, y sy + ty, (tz - x sx s) + z sz c
    EXPECT_EQ(t[0].a, (Vec3{22, 26, 28}));
    EXPECT_EQ(t[0].b, (Vec3{10, 20, 30}));
    EXPECT_EQ(t[0].c, (Vec3{14, 20, 32}));
}

TEST(KeyColourComponent, LimitsOnTheSideOfTheTargetKey) {
    struct Case {
        std::uint8_t a, b;
        float t;
        std::uint8_t want;
    };
    // The blend a + (b - a) t is limited at b but not at a: 10 to 20 at 1.5 would be 25 and stops
    // at 20, while at -1 it runs on to 0. The result is cut, not rounded (254.745 gives 254), and
    // does not go below 0 (-50 gives 0).
    for (const Case c :
         {Case{10, 20, 0.5f, 15}, Case{10, 20, 1.5f, 20}, Case{10, 20, -1.0f, 0}, Case{20, 10, 1.5f, 10},
          Case{20, 10, -1.0f, 30}, Case{0, 255, 0.999f, 254}, Case{250, 255, -60.0f, 0}, Case{5, 255, 0.5f, 130}})
        EXPECT_EQ(key_colour_component(c.a, c.b, c.t), c.want) << int(c.a) << " " << int(c.b) << " " << c.t;
}

AnimChannelBlock three_channels() {
    AnimChannelBlock block;
    block.frame_count = 5;
    for (int c = 0; c < 3; ++c) {
        AnimSegment s;
        s.c = {float(c + 1), 0.25f * float(c + 1), -0.5f, 0, 0, 0};
        s.end_frame = 5;
        block.channels.push_back({s});
    }
    return block;
}

// Both ends count, and a start above the end gives nothing. The largest frame number is tried
// because a 32-bit counter tested with f <= last would wrap to 0 there and not stop.
TEST(CollectChannels, OneValuePerFrameOfTheInclusiveRange) {
    const AnimChannelBlock block = three_channels();
    using Collect = std::vector<float> (*)(const AnimChannelBlock&, std::uint32_t, std::uint32_t);
    const Collect collect[] = {world::collect_channel_x, world::collect_channel_y, world::collect_channel_z};
    for (std::uint64_t c = 0; c < 3; ++c) {
        std::vector<float> want;
        for (std::uint32_t f = 2; f <= 4; ++f) want.push_back(anim_value(block, c, f));
        EXPECT_EQ(collect[c](block, 2, 4), want) << c;
        EXPECT_EQ(collect[c](block, 3, 3), (std::vector<float>{anim_value(block, c, 3)})) << c;
        EXPECT_TRUE(collect[c](block, 4, 3).empty()) << c;
    }
    EXPECT_NE(world::collect_channel_x(block, 2, 2), world::collect_channel_y(block, 2, 2));
    // The range may end at the largest frame number without running on.
    EXPECT_EQ(world::collect_channel_z(block, 0xFFFFFFFFu, 0xFFFFFFFFu).size(), 1u);
    // The motion track keeps frames 1..n of the three channels, n = 1 for a count of 0.
    const world::MotionTrack track = world::MotionTrack::from_level(block);
    EXPECT_EQ(track.x(), world::collect_channel_x(block, 1, 5));
    EXPECT_EQ(track.z(), world::collect_channel_z(block, 1, 5));
    AnimChannelBlock none = block;
    none.frame_count = 0;
    EXPECT_EQ(world::MotionTrack::from_level(none).y(), world::collect_channel_y(block, 1, 1));
}

// A one-part level: entity 0 moves and collides (id 77), entity 1 has neither,
// entity 2 moves with collision but no id of its own.
Level entity_level() {
    Level level;
    level.parts.resize(1);
    std::vector<LevelEntity>& e = level.parts[0].entities;
    e.resize(3);
    e[0].id = 77;
    e[0].flags = 0x00080000;
    e[0].collision = CollisionData{};
    e[0].box_min = {-1, -2, -3};
    e[0].box_max = {1, 2, 3};
    e[0].bounds_centre = {0, 1, 0};
    e[0].bounds_radius = 2.0f;
    e[1].box_min = {0, 0, 0};
    e[1].box_max = {0.5f, 0.5f, 0.5f};
    e[2].flags = 0x00180000;
    e[2].collision = CollisionData{};
    level.entity_index[77] = {0, 0};
    return level;
}

// An id of -1 makes the placement name its entity by index in its own part; otherwise the id map
// decides. The uneven scale and the turn of 0.5 show which results use them.
Placement entity_placement(std::uint32_t kind_word, std::int32_t id, std::uint16_t index, Vec3 at) {
    Placement p;
    p.kind_word = kind_word;
    p.entity_id = id;
    p.entity_index = index;
    p.position = at;
    p.angles = {0.0f, 0.5f, 0.0f};
    p.scale = {1.0f, 2.0f, -1.0f};
    return p;
}

TEST(LevelObjectPlacements, Kind32BoxesAndKindE8Objects) {
    const Level level = entity_level();
    const std::vector<Placement> list = {
        entity_placement(0x32, 77, 0, {10, 20, 30}),  // through the id map
        entity_placement(0xE8, -1, 0, {1, 1, 1}),     // moves and collides
        entity_placement(0x132, -1, 1, {1, 1, 1}),    // kind byte 0x32: picked
        entity_placement(0x32, -1, 9, {0, 0, 0}),     // no such entity
        entity_placement(0xE8, -1, 1, {0, 0, 0}),     // does not move
        entity_placement(0x32, 78, 0, {0, 0, 0}),     // an id the map lacks
        entity_placement(0xE8, -1, 2, {4, 5, 6}),     // filed under part and index
        entity_placement(0x1E8, 77, 0, {0, 0, 0}),
    };
    using Box = std::array<float, 6>;
    // A box is the entity's corners plus the position, without turn or scale: (-1, -2, -3) + (10,
    // 20, 30) gives (9, 18, 27) although the y scale is 2. A placement whose entity cannot be
    // found adds no box.
    EXPECT_EQ(objects::collect_kind_32_boxes(level, 0, list),
              (std::vector<Box>{{9, 18, 27, 11, 22, 33}, {1, 1, 1, 1.5f, 1.5f, 1.5f}}));
    const std::vector<objects::ObjectTransform> e8 = objects::collect_kind_e8_objects(level, 0, list);
    ASSERT_EQ(e8.size(), 3u);
    EXPECT_EQ(e8[0].model_id, 77u);
    EXPECT_EQ(e8[0].transform, rotation_from_angles(list[1].angles, list[1].position));
    EXPECT_EQ(e8[1].model_id, 0x80000002u);
    EXPECT_EQ(e8[1].transform, rotation_from_angles(list[6].angles, list[6].position));
    EXPECT_EQ(e8[2].model_id, 77u);
    EXPECT_FALSE(objects::placed_entity_object(level, 0, list[4]));
    EXPECT_TRUE(objects::collect_kind_32_boxes(level, 0, {}).empty());
}

TEST(LevelObjectPlacements, AKindE8PlacementIsAttachedOnlyToAMovingEntityWithCollision) {
    Level level = entity_level();
    // Pushing back an element of the same vector is allowed even if it has to grow. The copy keeps
    // the moving flag, so the missing collision is what makes index 3 attach nothing.
    level.parts[0].entities.push_back(level.parts[0].entities[0]);
    level.parts[0].entities[3].id = -1;
    level.parts[0].entities[3].collision.reset();  // moves, but links no collision
    // Id-map entries that point past the parts or past the part's entities:
    // damaged level data, which attaches nothing instead of stopping.
    level.entity_index[80] = {1, 0};
    // The part has four entities now, so index 4 is the first past the end; a fifth entity would
    // make this entry point at a real one.
    level.entity_index[81] = {0, 4};
    struct Row {
        const char* name;
        std::int32_t id;
        std::uint16_t index;
        std::optional<std::uint32_t> model;
    };
    // The first row pairs id 77 with index 9, which does not exist, so its result shows that the
    // id wins. An unknown id does not fall back to the index either: 78 with index 0 gives
    // nothing.
    const Row rows[] = {
        {"through the id map", 77, 9, 77u},
        {"own part, stored id", -1, 0, 77u},
        {"own part, no stored id", -1, 2, 0x80000002u},
        {"does not move", -1, 1, std::nullopt},
        {"no collision", -1, 3, std::nullopt},
        {"own index past the entities", -1, 4, std::nullopt},
        {"an id the map lacks", 78, 0, std::nullopt},
        {"id map names a part past the list", 80, 0, std::nullopt},
        {"id map names an entity past the list", 81, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Placement p = entity_placement(0xE8, row.id, row.index, {1, 2, 3});
        const std::optional<objects::ObjectTransform> o = objects::placed_entity_object(level, 0, p);
        ASSERT_EQ(o.has_value(), row.model.has_value());
        if (!o) continue;
        EXPECT_EQ(o->model_id, *row.model);
        EXPECT_EQ(o->transform, rotation_from_angles(p.angles, p.position));
    }
}

TEST(CollectUsePicks, OneRecordPerIndexZeroPastTheList) {
    Level level = entity_level();
    level.parts[0].placements = {entity_placement(0x35, 77, 0, {1, 2, 3}), entity_placement(0x35, -1, 9, {4, 5, 6})};
    const std::vector<std::uint64_t> indices = {1, 2, 0, 0};
    const std::vector<objects::UsePick> picks = objects::collect_use_picks(level, 0, indices);
    ASSERT_EQ(picks.size(), 4u);
    // No entity: a small sphere at the placement.
    EXPECT_EQ(picks[0].centre, (Vec3{4, 5, 6}));
    EXPECT_EQ(picks[0].radius, 0.1f);
    // Index 2 equals the placement count: an all-zero record keeps its place.
    EXPECT_EQ(picks[1].centre, Vec3{});
    EXPECT_EQ(picks[1].radius, 0.0f);
    EXPECT_EQ(picks[1].model_id, 0u);
    EXPECT_EQ(picks[1].transform, Mat4{});
    // The entity's sphere, scaled by |sx sy sz| = 2 and carried by the placement.
    EXPECT_EQ(picks[2].radius, 4.0f);
    EXPECT_EQ(picks[2].model_id, 77u);
    // The radius is 2 * |1 * 2 * -1| = 4, but the centre goes through the matrix unscaled. The
    // matrix comes from rotation_from_angles_b, while the kind 0xE8 objects use
    // rotation_from_angles.
    EXPECT_EQ(picks[2].centre,
              transform_point(rotation_from_angles_b(Vec3{0.0f, 0.5f, 0.0f}, Vec3{1, 2, 3}), Vec3{0, 1, 0}));
    EXPECT_EQ(picks[3].centre, picks[2].centre);
    // The three lists of the builder are the same routine.
    const objects::UsePicks all = objects::UsePicks::build(level, 0, indices, {}, std::vector<std::uint64_t>{0});
    EXPECT_EQ(all.watcher_picks.size(), 4u);
    EXPECT_TRUE(all.monitor_picks.empty());
    ASSERT_EQ(all.prop_picks.size(), 1u);
    EXPECT_EQ(all.prop_picks[0].radius, 4.0f);
    EXPECT_TRUE(objects::collect_use_picks(level, 5, indices)[0].radius == 0.0f);  // a part the level lacks
}

// The index at is both input and output: a scan starts there and leaves it one past the hit, or at
// the end of the list when nothing is hit. Shape 4 hits first, so at becomes 5, and the next call
// goes on from there.
TEST(AnyUseObjectHit, FrontSideSphereAndModelInOrderResumingAfterAHit) {
    const Mat4 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const Vec3 viewer{0, 0, -5};
    const Vec3 point{0, 0.5f, 0};
    objects::ShapeTriangles models;
    models[7] = {};  // a model with nothing near the point
    models[8] = {{{-5, 0, -5}, {0, 0, 5}, {5, 0, -5}}, {{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}}};
    ASSERT_TRUE(objects::point_hits_model(point, identity, models[8]));
    auto shape = [&](Vec3 facing, float radius, std::uint32_t model) {
        objects::HitShape h;
        h.centre = {0, 0, 0};
        h.radius = radius;
        h.facing_direction = facing;
        h.facing_point = {0, 0, 0};
        h.model_id = model;
        h.transform = identity;
        return h;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first four shapes fail and the last three pass. The point is 0.5 from the centre, so the
    // sphere test compares (r + 1)^2 with 0.25: a radius of -0.5 gives exactly 0.25 and fails,
    // while -0.49 gives 0.2601 and passes.
    const std::vector<objects::HitShape> shapes = {
        shape({0, 0, 1}, 5, 0),        // the viewer is behind the plane
        shape({nan, 0, -1}, 5, 0),     // a NaN side test fails
        shape({0, 0, -1}, -0.5f, 0),   // (r + 1)^2 = 0.25 is not above the point's 0.25
        shape({0, 0, -1}, 5, 7),       // in the sphere, but the model is not near
        shape({0, 0, -1}, -0.49f, 0),  // just inside, no model: hit
        shape({0, -1, 0}, 5, 8),       // the plane through the viewer counts as in front; model near
        shape({0, 0, -1}, 5, 99),      // a model the lookup lacks counts as none
    };
    std::size_t at = 0;
    EXPECT_TRUE(objects::any_use_object_hit(shapes, at, viewer, point, models));
    EXPECT_EQ(at, 5u);
    EXPECT_TRUE(objects::any_use_object_hit(shapes, at, viewer, point, models));
    EXPECT_EQ(at, 6u);
    EXPECT_TRUE(objects::any_use_object_hit(shapes, at, viewer, point, models));
    EXPECT_EQ(at, 7u);
    EXPECT_FALSE(objects::any_use_object_hit(shapes, at, viewer, point, models));
    EXPECT_EQ(at, 7u);
    at = 0;
    EXPECT_FALSE(objects::any_use_object_hit(std::span(shapes).first(4), at, viewer, point, models));
    EXPECT_EQ(at, 4u);
}

}  // namespace
}  // namespace gw::ai

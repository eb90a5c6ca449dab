/*
 * Checks a snapshot of level state and the search for a place to start in a level. The carry tests
 * capture live state, change that state and look for the old values, then pass one carry through a
 * chain of moves that swap its extras. The start tests work in two stages: placements become start
 * points, and a pick over those points reads the channels to see which gates are open. Values are
 * chosen so that a mixed-up field, a lost bit or a wrong index shows in the result.
 */
#include "game/objects/level_carry.hpp"

#include <bit>
#include <vector>

#include <gtest/gtest.h>

namespace gw::objects {
namespace {

TEST(LevelCarry, CapturesOwnedCopiesOfEveryList) {
    Health health;
    health.health = 63.5f;
    health.armour = 12.0f;
    std::vector<std::uint16_t> rounds{1, 2, 3}, clips{7, 0};
    std::vector<std::uint8_t> held{1, 0}, bytes(256, 0);
    bytes[200] = 9;
    Channels channels;
    // Channel 3 gets value 1 from source 77. The later set to 0 from source 78 must not reach the
    // carry, which has to hold its own copy of both arrays.
    channels.set(3, 1, 77, ChannelLogs{}, nullptr);
    LevelCarry carry = LevelCarry::capture(health, 0x42, {rounds, clips, held, bytes}, channels);
    rounds[0] = 100;  // the level goes on; the carry does not follow
    channels.set(3, 0, 78, ChannelLogs{}, nullptr);
    EXPECT_EQ(carry.rounds, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(carry.clips, clips);
    EXPECT_EQ(carry.held, held);
    EXPECT_EQ(carry.inventory_bytes.size(), 256u);
    EXPECT_EQ(carry.inventory_bytes[200], 9u);
    ASSERT_EQ(carry.channel_values.size(), 256u);
    EXPECT_EQ(carry.channel_values[3], 1u);
    EXPECT_EQ(carry.channel_sources[3], 77u);
    EXPECT_EQ(carry.health, 63.5f);
    EXPECT_EQ(carry.armour, 12.0f);
    EXPECT_EQ(carry.status, 0x42u);
    // Capture fills only what it is given; the optional parts start out absent, not present and
    // empty.
    EXPECT_FALSE(carry.extras || carry.level_block || carry.caller_block);
    EXPECT_EQ(carry.word, 0u);

    // Empty inventory lists stay lists, empty.
    const LevelCarry empty = LevelCarry::capture(health, 0, {}, channels);
    EXPECT_TRUE(empty.rounds.empty() && empty.clips.empty() && empty.held.empty() && empty.inventory_bytes.empty());
}

TEST(LevelCarry, ReplacesAndFlattensItsExtras) {
    LevelCarry carry = LevelCarry::with_extras(LevelCarry{}, {{4, 5}, {1, 2, 3}});
    carry = LevelCarry::with_extras(std::move(carry), {{6}, {7, 8, 9}});  // the first list goes once
    ASSERT_TRUE(carry.extras.has_value());
    EXPECT_EQ(carry.extras->ids, std::vector<std::uint32_t>{6});
    // The inner lists are joined in order and an empty one adds nothing, so {1, 2}, {}, {3}
    // becomes {1, 2, 3}.
    carry = LevelCarry::with_flattened_extras(std::move(carry), {{{1, 2}, {}, {3}}, {10, 11, 12}});
    EXPECT_EQ(carry.extras->ids, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(carry.extras->words, (std::array<std::uint64_t, 3>{10, 11, 12}));
    // Flattening nothing still leaves extras present, with no ids, which is why the next line can
    // dereference them.
    carry = LevelCarry::with_flattened_extras(std::move(carry), {});
    EXPECT_TRUE(carry.extras->ids.empty());
}

Placement placement(std::uint32_t kind_word, std::vector<PlacementParam> params, float x, float heading) {
    Placement p;
    p.kind_word = kind_word;
    p.params = std::move(params);
    p.position = {x, 1.0f, 2.0f};
    // The heading is the middle angle; the other two are non-zero so that reading the wrong one
    // would show.
    p.angles = {0.5f, heading, 0.25f};
    return p;
}

TEST(StartPoints, CollectsTheStartPlacementsOfThePrimaryPart) {
    Level level;
    EXPECT_TRUE(collect_start_points(level).empty());  // no primary part
    level.parts.resize(2);
    level.parts[0].kind = 0;
    // This placement has an accepted kind but sits outside the primary part, so x = 99 must not
    // turn up.
    level.parts[0].placements = {placement(0x24, {}, 99.0f, 0.0f)};
    level.parts[1].kind = 1;
    // Yaw is kept as raw bits, so this NaN's payload and the sign of -0.0f must both survive; a
    // float comparison could check neither.
    const float nan_heading = std::bit_cast<float>(0x7FC12345u);
    level.parts[1].placements = {
        placement(0x24, {{0, 5}, {3, 0xAB}, {0, 6}}, 1.0f, -0.0f),
        placement(0x2D, {{3, 1}}, 2.0f, nan_heading),
        placement(0x2024, {}, 3.0f, 0.0f),  // skipped
        placement(0x8024, {}, 4.0f, 0.0f),  // skipped
        placement(0x25, {}, 5.0f, 0.0f),    // another kind
        placement(0x4124, {{0, 0x10007}}, 6.0f, 1.0f),
    };
    const std::vector<StartPoint> points = collect_start_points(level);
    // For a repeated parameter the first counts, so gate is 5, not 6. Gate keeps 16 bits, so
    // 0x10007 becomes 7.
    const std::vector<StartPoint> expected = {
        {{1.0f, 1.0f, 2.0f}, 0x80000000u, 0xAB, 5, 1},
        {{2.0f, 1.0f, 2.0f}, 0x7FC12345u, 1, 0, 0},
        {{6.0f, 1.0f, 2.0f}, 0x3F800000u, 0, 7, 1},
    };
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].position.x, expected[i].position.x) << i;
        EXPECT_EQ(points[i].yaw, expected[i].yaw) << i;
        EXPECT_EQ(points[i].word, expected[i].word) << i;
        EXPECT_EQ(points[i].gate, expected[i].gate) << i;
        EXPECT_EQ(points[i].kind, expected[i].kind) << i;
    }
}

TEST(StartPoints, PicksTheFirstOpenEntrance) {
    Channels channels;
    channels.set(7, 1, 0, ChannelLogs{}, nullptr);
    const auto point = [](std::uint16_t kind, std::uint16_t gate) {
        StartPoint p;
        p.kind = kind;
        p.gate = gate;
        return p;
    };
    struct Row {
        const char* name;
        std::vector<StartPoint> points;
        StartPick pick;
    };
    // Each pick is a found flag and an index. When nothing is found the index equals the list's
    // length, as in {false, 2} for two points.
    const Row rows[] = {
        {"the first with gate 0 or set", {point(1, 5), point(1, 0), point(1, 7)}, {true, 1}},
        {"a set gate first", {point(1, 5), point(1, 7), point(1, 0)}, {true, 1}},
        {"all gates clear: the first kind-1 point", {point(0, 0), point(1, 5), point(1, 6)}, {true, 1}},
        {"a gate past the channels counts as clear", {point(1, 300), point(1, 9)}, {true, 0}},
        {"kind 0 only: never", {point(0, 0), point(0, 7)}, {false, 2}},
        {"no points", {}, {false, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pick_start_point(row.points, channels), row.pick);
    }
}

}  // namespace
}  // namespace gw::objects

/*
 * Follows a cover point from level data to the place where a guard stands. cover_from_placement
 * turns a placement into a CoverPoint, and collect_cover_points does so for a level and adds
 * navigation links. rate then judges the point against a target and leaves a code in the
 * CoverState, and stand_point turns such a code into a position and a mode. Most float results are
 * compared by their bits, so the expected values repeat the same arithmetic.
 */
#include "game/ai/cover_point.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "support/game/ai/guard_worlds.hpp"

namespace gw::ai {
namespace {

// Comparing bits allows no tolerance and also tells 0.0 from -0.0. Expected values are therefore
// written as products such as 12.0f * 0.1f, since a rounded literal might differ in the last bit.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The yaw is in radians and goes into the middle angle. The tests use kind 229 for a wall point
// and 230 for a corner; the meaning of a parameter tag depends on that kind.
Placement placement(std::uint8_t kind, std::vector<PlacementParam> params, Vec3 pos = {}, float yaw = 0.0f) {
    Placement p;
    p.kind_word = kind;
    p.params = std::move(params);
    p.position = pos;
    p.angles = {0.0f, yaw, 0.0f};
    return p;
}

TEST(CoverFromPlacement, FillsAWallPointFromItsParameters) {
    struct Row {
        const char* name;
        std::vector<PlacementParam> params;
        float offset_a, offset_b, arc;
        // Tags 0, 1 and 2 each own two bits: 0x04 and 0x08, 0x20 and 0x40, 0x80 and 0x100. A value
        // of 1 or 2 keeps one bit of the pair and any other value keeps both, so all three pairs
        // together give 0x1EC.
        std::uint32_t sides;
        std::uint8_t enable, disable;
    };
    const float quarter = 0.7853982f;
    // Defaults stand in for absent tags, not for zero values, except for the arc. An offset of
    // 0x100 has low byte 0 and gives 0.0 instead of 0.8, while an arc of 0 falls back to 45
    // degrees.
    const Row rows[] = {
        {"no parameters", {}, 0.8f, 0.8f, quarter, 0x1EC, 0, 0},
        {"zero arc is the default", {{3, 0}}, 0.8f, 0.8f, quarter, 0x1EC, 0, 0},
        {"arc in degrees", {{3, 30}}, 0.8f, 0.8f, 30.0f * 0.017453294f, 0x1EC, 0, 0},
        {"offsets from the low byte", {{6, 0x105}, {7, 12}}, 5.0f * 0.1f, 12.0f * 0.1f, quarter, 0x1EC, 0, 0},
        {"an offset whose low byte is zero", {{6, 0x100}}, 0.0f, 0.8f, quarter, 0x1EC, 0, 0},
        {"sides 2, 1, 2", {{0, 2}, {1, 1}, {2, 2}}, 0.8f, 0.8f, quarter, 0x04 | 0x20 | 0x100, 0, 0},
        {"sides 1, 2, 1", {{0, 1}, {1, 2}, {2, 1}}, 0.8f, 0.8f, quarter, 0x08 | 0x40 | 0x80, 0, 0},
        {"other side values mean both", {{0, 7}, {1, 0}, {2, 3}}, 0.8f, 0.8f, quarter, 0x1EC, 0, 0},
        {"the first pair of a tag counts", {{0, 2}, {0, 1}}, 0.8f, 0.8f, quarter, 0x04 | 0x60 | 0x180, 0, 0},
        {"channels from the low byte", {{4, 0x1FF}, {5, 0x20}}, 0.8f, 0.8f, quarter, 0x1EC, 0xFF, 0x20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto c = cover_from_placement(placement(229, row.params, {1, 2, 3}, 0.5f));
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(bits(c->offset_a), bits(row.offset_a));
        EXPECT_EQ(bits(c->offset_b), bits(row.offset_b));
        EXPECT_EQ(bits(c->arc), bits(row.arc));
        EXPECT_EQ(c->sides, row.sides);
        EXPECT_EQ(c->enable_channel, row.enable);
        EXPECT_EQ(c->disable_channel, row.disable);
        // The corner fields stay zero on a wall point. The navigation links are empty as well,
        // because the search for them belongs to collect_cover_points.
        EXPECT_EQ(c->corner, 0);
        EXPECT_EQ(c->value_a, 0);
        EXPECT_EQ(c->value_b, 0);
        EXPECT_EQ(c->position, (Vec3{1, 2, 3}));
        EXPECT_EQ(bits(c->yaw), bits(0.5f));
        EXPECT_EQ(c->nav_links, CoverNavLinks{});
    }
}

TEST(CoverFromPlacement, FillsACornerFromItsTable) {
    struct Row {
        const char* name;
        std::vector<PlacementParam> params;
        std::uint16_t a, b;
        std::uint32_t sides;
    };
    // Tag 0 is the shape here, tags 1 and 2 pick the two table values for shape 2, and tag 3 is
    // the lean, though on a wall it is the arc. In sides, bit 0 marks shape 2 and bit 1 the lean,
    // so a leaning shape 2 gives 3. States past the table's end give 17 and 10, the same pair as
    // no shape.
    const Row rows[] = {
        {"shape 2, states from the table", {{0, 2}, {1, 3}, {2, 4}}, 7, 29, 1},
        {"shape 2, absent states count as 0", {{0, 2}}, 17, 17, 1},
        {"shape 2, states beyond the table", {{0, 2}, {1, 5}, {2, 9}}, 17, 10, 1},
        {"shape 2 leaning", {{0, 2}, {1, 1}, {3, 1}}, 5, 17, 3},
        {"shape 1", {{0, 1}, {1, 3}}, 17, 5, 0},
        {"shape 1 leaning", {{0, 1}, {3, 1}}, 17, 5, 2},
        {"no shape", {}, 17, 10, 0},
        {"no shape leaning", {{3, 1}, {6, 9}}, 17, 10, 2},
        {"lean needs exactly 1", {{0, 3}, {3, 2}}, 17, 10, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto c = cover_from_placement(placement(230, row.params));
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->value_a, row.a);
        EXPECT_EQ(c->value_b, row.b);
        EXPECT_EQ(c->sides, row.sides);
        EXPECT_EQ(c->corner, 1);
        EXPECT_EQ(bits(c->offset_a), 0u);
        EXPECT_EQ(bits(c->offset_b), 0u);
        EXPECT_EQ(bits(c->arc), 0u);
    }
    // The kinds just below and just above the two cover kinds must give no point.
    EXPECT_FALSE(cover_from_placement(placement(228, {})).has_value());
    EXPECT_FALSE(cover_from_placement(placement(231, {})).has_value());
}

// Just the part of kind 1 counts, so the wall placement in the other part is passed over and so is
// the placement of kind 7.
TEST(CollectCoverPoints, TakesThePrimaryPartsPlacementsInOrderAndPlacesEach) {
    Level level;
    level.parts.resize(2);
    level.parts[0].kind = 2;
    level.parts[0].placements = {placement(229, {})};
    level.parts[1].kind = 1;
    level.parts[1].placements = {placement(230, {}, {1, 0, 0}), placement(7, {}), placement(229, {}, {2, 0, 0})};
    std::vector<Vec3> asked;
    // Records each position asked for and copies its x into the links. That shows the search runs
    // once per accepted point, in order, and that each point keeps its own result. It ignores the
    // graph and the world, which is why null will do for both.
    const CoverNavSearch search = [&](const NavGraph*, const world::World*, Vec3 p) {
        asked.push_back(p);
        return CoverNavLinks{1, static_cast<std::uint64_t>(p.x), {3, 0xFF}};
    };
    const auto list = collect_cover_points(level, nullptr, nullptr, search);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].corner, 1);
    EXPECT_EQ(list[1].corner, 0);
    EXPECT_EQ(asked, (std::vector<Vec3>{{1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(list[1].nav_links, (CoverNavLinks{1, 2, {3, 0xFF}}));

    level.parts[1].kind = 3;
    EXPECT_TRUE(collect_cover_points(level, nullptr, nullptr, search).empty());
}

// A target `distance` from `origin` at `degrees` from +z toward +x, on the floor.
Vec3 at_bearing(Vec3 origin, float degrees, float distance) {
    // The angle is worked out in double and narrowed at the end. From (0, 0, 12), 80 degrees and
    // distance 10 give about x 9.85 and z 13.74.
    const double r = degrees * 3.14159265358979 / 180.0;
    return {origin.x + static_cast<float>(distance * std::sin(r)), 0.0f,
            origin.z + static_cast<float>(distance * std::cos(r))};
}

// The walled world has a wall 3 high in the plane z = 10; the cover points
// stand behind it at z = 12, the far side from the origin.
TEST(CoverRate, ChecksChannelsDistanceSidesAndTheLine) {
    const auto world = test::walled_world();
    ASSERT_NE(world, nullptr);
    const Vec3 p{0, 0, 12};
    struct Row {
        const char* name;
        std::vector<PlacementParam> params;
        std::uint8_t kind;
        float yaw;
        Vec3 target, eye;
        bool occupied;
        std::uint32_t level;
        std::uint8_t channel;  // set before rating
        bool result;
        std::uint32_t code;
    };
    const Vec3 far_side{0, 1.6f, 0};
    // Marks rows whose eye is to be placed over the target; the loop swaps it for the target's x
    // and z at height 1.6 before rating.
    const Vec3 above_target{-999, -999, -999};  // the eye 1.6 above the target
    // Neighbouring rows often differ in one input. The 47 degree target is refused at a free
    // corner and accepted at an occupied one. For the last two rows, the line from 11.5 crosses
    // the wall plane ten twelfths of the way along: toward 1.15 it is at 2.875, under the wall's
    // 3, and toward 1.5 at about 3.17, over it.
    const Row rows[] = {
        {"enable channel clear", {{4, 7}}, 230, 0, {0, 0, 20}, {0, 1.6f, 20}, false, 1, 0, false, 0},
        {"enable channel set", {{4, 7}}, 230, 0, {0, 0, 20}, {0, 1.6f, 20}, false, 1, 7, true, 0x48},
        {"disable channel set", {{5, 9}}, 230, 0, {0, 0, 20}, {0, 1.6f, 20}, false, 1, 9, false, 0},
        {"too close", {}, 230, 0, {0, 0, 15.9f}, {0, 1.6f, 20}, false, 1, 0, false, 0x80},
        {"exactly 4 away", {}, 230, 0, {0, 0, 16}, {0, 1.6f, 20}, false, 1, 0, true, 0x48},
        {"one float short of 4", {}, 230, 0, {0, 0, 15.999999f}, {0, 1.6f, 20}, false, 1, 0, false, 0x80},
        {"corner in view, line clear", {}, 230, 0, {0, 0, 20}, {0, 1.6f, 20}, false, 1, 0, true, 0x48},
        {"corner, line through the wall", {}, 230, 3.1415927f, {0, 0, 0}, far_side, false, 1, 0, true, 0x408},
        {"corner beyond 45 degrees", {}, 230, 0, at_bearing(p, 47, 10), above_target, false, 1, 0, false, 0x200},
        {"corner occupied, 50 degrees", {}, 230, 0, at_bearing(p, 47, 10), above_target, true, 1, 0, true, 0x48},
        {"corner on the wide level", {}, 230, 0, at_bearing(p, 78, 10), above_target, false, 0x700000D, 0, true, 0x48},
        {"corner ignores sides and arc",
         {{0, 1}, {3, 1}},
         230,
         0,
         at_bearing(p, -40, 10),
         above_target,
         false,
         1,
         0,
         true,
         0x48},
        {"wall, side below a right angle", {}, 229, 0, at_bearing(p, 80, 10), above_target, false, 1, 0, true, 0x12},
        {"wall, side beyond a right angle", {}, 229, 0, at_bearing(p, 100, 10), above_target, false, 1, 0, true, 0x02},
        {"wall, side without 0x100", {{2, 1}}, 229, 0, at_bearing(p, 80, 10), above_target, false, 1, 0, false, 0x200},
        {"wall, behind, seen through the wall",
         {},
         229,
         0,
         at_bearing(p, 170, 10),
         above_target,
         false,
         1,
         0,
         true,
         0x404},
        {"wall, behind on the other side", {}, 229, 0, at_bearing(p, -170, 10), above_target, false, 1, 0, true, 0x404},
        {"wall, behind without 0x80",
         {{2, 2}},
         229,
         0,
         at_bearing(p, 170, 10),
         above_target,
         false,
         1,
         0,
         false,
         0x200},
        {"wall, in front", {}, 229, 0, at_bearing(p, 30, 10), above_target, false, 1, 0, false, 0x200},
        {"wall, behind, line through the wall", {}, 229, 0, {0, 0, 0}, far_side, false, 1, 0, true, 0x404},
        // An eye at 11.5 clears the wall's top toward 1.5 above the point but not toward 1.15.
        {"line ends at 1.15", {}, 229, 0, {0, 0, 0}, {0, 11.5f, 0}, false, 1, 0, true, 0x404},
        {"line ends at 1.5", {}, 229, 0, {0, 0, 0}, {0, 11.5f, 0}, false, 0x7000011, 0, true, 0x24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto c = cover_from_placement(placement(row.kind, row.params, p, row.yaw));
        ASSERT_TRUE(c.has_value());
        Channels channels;
        // Channel 0 in a row means that none is set. A point without an enable tag also has
        // channel 0 and is not held back by it.
        if (row.channel != 0) channels.values[row.channel] = 1;
        // The code starts as a junk value, so the rows that expect 0 prove that a refusal by
        // channel still writes the code.
        CoverState state{row.occupied ? std::optional<std::uint64_t>{4} : std::nullopt, 0xDEAD};
        const Vec3 eye = row.eye == above_target ? Vec3{row.target.x, 1.6f, row.target.z} : row.eye;
        EXPECT_EQ(c->rate(state, *world, channels, row.level, row.target, eye), row.result);
        EXPECT_EQ(state.code, row.code);
    }
}

TEST(CoverStandPoint, PicksTheModeFromTheCode) {
    const auto c = cover_from_placement(placement(229, {{6, 5}, {7, 9}}, {1, 2, 3}, 0.0f));
    struct Row {
        std::uint32_t code;
        bool alternate;
        std::optional<CoverStand> want;
    };
    // With yaw 0 the forward offset goes along +z and the lateral one along +x.
    const float co = console_cos(0.0f), a = c->offset_a, b = c->offset_b;
    // Bits 0x02, 0x04 and 0x08 choose modes 1, 2 and 3, and the alternate form moves the spot by
    // 0.8. Code 0x12 with offset 0.5 gives about (1.1, 2, 2.5). The codes rate leaves on a
    // refusal, 0x80, 0x200 and 0, carry none of these bits and give no spot.
    const Row rows[] = {
        {0x12, false, CoverStand{{0.1f * co + 1, 2, -a * co + 3}, 1}},
        {0x402, true, CoverStand{{-0.7f * co + 1, 2, -a * co + 3}, 1}},
        {0x24, false, CoverStand{{b * co + 1, 2, -0.1f * co + 3}, 2}},
        {0x404, true, CoverStand{{b * co + 1, 2, 0.7f * co + 3}, 2}},
        {0x48, false, CoverStand{{0 * co + 1, 2, -0.3f * co + 3}, 3}},
        {0x408, true, CoverStand{{0 * co + 1, 2, -1.1f * co + 3}, 3}},
        {0x80, false, std::nullopt},
        {0x200, true, std::nullopt},
        {0, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(c->stand_point(row.code, row.alternate), row.want);
    }
}

// The guards' movement forms the same spot with the console cosine of the yaw
// where the cover code takes the sine a quarter turn on: both must agree to the bit.
TEST(CoverStandPoint, AgreesWithTheCosineFormOnManyYaws) {
    // The fixed seed repeats the same sequence of yaws on a given standard library, and the
    // failure text prints the yaw.
    std::mt19937 gen(37);
    std::uniform_real_distribution<float> yaw_of(-20.0f, 20.0f);
    CoverPoint c;
    c.position = {3.25f, -1.5f, 7.75f};
    c.offset_a = 0.9f;
    c.offset_b = 0.3f;
    for (int i = 0; i < 100000; ++i) {
        c.yaw = yaw_of(gen);
        // The code changes with each step and the alternate flag with every fourth, so any 24
        // steps in a row cover all six pairs.
        const std::uint32_t code = std::array<std::uint32_t, 3>{0x02, 0x04, 0x08}[i % 3];
        const bool alt = (i & 4) != 0;
        const auto got = c.stand_point(code, alt);
        ASSERT_TRUE(got.has_value());
        float d = 0, lat = 0;
        if (got->mode == 1) d = -c.offset_a, lat = alt ? -0.7f : 0.1f;
        if (got->mode == 2) d = alt ? 0.7f : -0.1f, lat = c.offset_b;
        if (got->mode == 3) d = alt ? -1.1f : -0.3f;
        const float s = console_sin(c.yaw), co = console_cos(c.yaw);
        // The brackets matter: the lateral part is added to the position first and the forward
        // part last. Another grouping could round differently and break the match to the bit.
        ASSERT_EQ(bits(got->position.x), bits(d * s + (lat * co + c.position.x))) << c.yaw;
        ASSERT_EQ(bits(got->position.z), bits(d * co + (c.position.z - lat * s))) << c.yaw;
        ASSERT_EQ(bits(got->position.y), bits(c.position.y));
    }
}

}  // namespace
}  // namespace gw::ai

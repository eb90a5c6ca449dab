/*
 * Checks the path from level placements to volumes, from volumes to a containment answer, and from
 * containment to a multiplied factor, then separately the conversion of relative point records to
 * absolute ones. The builder tests assemble a small level through a fixture, add placements and
 * inspect the returned list; the containment and factor tests make their volumes directly, so they
 * do not depend on the builder. Results where rounding matters are compared by bit pattern,
 * because a neighbouring single would count as wrong. One test replaces hand-picked cases with
 * seeded random ones and a double-precision reference.
 */
#include "game/nav/ai_volumes.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/level.hpp"
#include "support/game/nav/volume_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {
namespace {

using nav::AiVolume;

// Comparing bit patterns tells apart neighbouring singles and also +0 from -0, which a float
// comparison treats as equal.
constexpr std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr float from_bits(std::uint32_t u) { return std::bit_cast<float>(u); }

// The defaults select a model by index: id -1 names no object, so index 0 picks object 0 of the
// placement's own part. Position, angles and scale differ on each axis, so a swapped component
// shows up in the results.
Placement volume_placement(std::uint32_t kind_word, std::vector<PlacementParam> params, std::int32_t entity_id = -1,
                           std::uint16_t entity_index = 0) {
    Placement p;
    p.kind_word = kind_word;
    p.params = std::move(params);
    p.entity_id = entity_id;
    p.entity_index = entity_index;
    p.position = {1.0f, 2.0f, 3.0f};
    p.angles = {0.25f, -0.5f, 0.75f};
    p.scale = {2.0f, 0.5f, 4.0f};
    return p;
}

// A primary part "main" whose object 0 is an unnamed box from (-1, -2, -3) to
// (3, 2, 1) (half extents 2, 2, 2); a part "props" before it holds object id
// 77 with the fixture's box (-1, -1, -1) to (1, 1, 1). Placements go to main.
struct VolumeLevel {
    // Declaration order matters: the two part indices are initialised by calls on the fixture, so
    // it has to be constructed first. Adding props before main keeps the primary part away from
    // index 0, so code that simply took the first part would fail.
    LevelFixture fixture;
    std::size_t props = fixture.add_part(0, "props");
    std::size_t main = fixture.add_part(1, "main");
    VolumeLevel() {
        fixture.add_object(props, {"marker", 77, 0, std::nullopt});
        fixture.add_object(main, {"volume", -1, 0, std::nullopt});
    }
    // The box is written into the level returned by the fixture, so placements must be added
    // before this call to be included. Object 0 of main has to exist already, which the
    // constructor ensures.
    Level level() const {
        Level l = fixture.level();
        l.parts[main].entities[0].box_min = {-1.0f, -2.0f, -3.0f};
        l.parts[main].entities[0].box_max = {3.0f, 2.0f, 1.0f};
        return l;
    }
};

TEST(BuildAiVolumes, TakesTheVolumePlacementsWhoseModelIsFoundAndCountsEveryPlacement) {
    VolumeLevel v;
    v.fixture.add_placement(v.main, volume_placement(245, {{0, 250}, {1, 3}}));       // 0: own part's model 0
    // The extra bit makes the word 501, so the whole word has to match; a test of the low byte
    // alone would accept this placement.
    v.fixture.add_placement(v.main, volume_placement(245 | 0x100, {{0, 10}}));        // 1: not a volume word
    v.fixture.add_placement(v.main, volume_placement(248, {{0, 10}}, 999));           // 2: id not in the index
    v.fixture.add_placement(v.main, volume_placement(12, {}));                        // 3: another kind
    v.fixture.add_placement(v.main, volume_placement(248, {{0, 10}}, -1, 5));         // 4: index past the models
    // The id wins over the index: index 0 would give main's box and half extents (4, 1, 8), while
    // id 77 gives (2, 0.5, 4). The parameters are in reverse order to show that they are found by
    // id and not by position.
    v.fixture.add_placement(v.main, volume_placement(248, {{1, 2}, {0, 100}}, 77));   // 5: by id, in props
    v.fixture.add_placement(v.main, volume_placement(245, {}));                       // 6: no parameters
    v.fixture.add_placement(v.props, volume_placement(245, {}));                      // not in the primary part

    // Seven placements go to main and three survive, at indices 0, 5 and 6. The index refers to
    // the placement list, so skipped entries still use up a number.
    const std::vector<AiVolume> built = nav::build_ai_volumes(v.level(), 0x07000001);
    ASSERT_EQ(built.size(), 3u);
    const Placement shape = volume_placement(245, {});
    AiVolume first;
    // The translation is the placement's own position. The box is centred on (1, 0, -1), yet that
    // offset is not added.
    first.transform = rotation_from_angles_b(shape.angles, shape.position);
    first.placement_index = 0;
    first.half_extent = {4.0f, 1.0f, 8.0f};  // (2, 2, 2) times the scale
    first.value = from_bits(0x401FFFFF);    // 250 percent, rounded toward zero: not 2.5
    first.kind = 0;
    // Whole-object equality also covers the members not set above, which must keep their defaults.
    EXPECT_EQ(built[0], first);

    EXPECT_EQ(built[1].placement_index, 5u);
    EXPECT_EQ(built[1].half_extent, (std::array<float, 3>{2.0f, 0.5f, 4.0f}));
    EXPECT_EQ(bits(built[1].value), 0x3F7FFFFFu);  // 100 percent is 0.99999994
    EXPECT_EQ(built[1].kind, 1);

    EXPECT_EQ(built[2].placement_index, 6u);
    EXPECT_EQ(bits(built[2].value), 0u);
    EXPECT_EQ(built[2].kind, 0);
    EXPECT_FALSE(built[2].slot.has_value());
}

TEST(BuildAiVolumes, NeedsAPrimaryPart) {
    LevelFixture f;
    const std::size_t props = f.add_part(0, "props");
    f.add_object(props, {"volume", -1, 0, std::nullopt});
    f.add_placement(props, volume_placement(245, {}));
    // The placement itself would qualify, but its part is not primary, so nothing is built. The
    // next check covers a level with no parts at all.
    EXPECT_TRUE(nav::build_ai_volumes(f.level(), 0x07000005).empty());
    EXPECT_TRUE(nav::build_ai_volumes(Level{}, 0x07000001).empty());
}

TEST(BuildAiVolumes, KindAndValueComeFromTheFirstParameterOfTheirId) {
    struct Row {
        const char* name;
        std::vector<PlacementParam> params;
        std::uint16_t kind;
        std::uint32_t value;
    };
    // Kind parameters 1 and 2 swap to 2 and 1, and the other values here give 0. Percentages are
    // multiplied by the single nearest 0.01, which is slightly small: 50 times it is just under
    // 0.5, and rounding toward zero gives 0x3EFFFFFF. For 0xFFFFFFFF the integer first becomes
    // 2^32, rounded to nearest; truncating that conversion as well would end one unit lower.
    const Row rows[] = {
        {"1 is 2", {{1, 1}}, 2, 0},
        {"2 is 1", {{1, 2}}, 1, 0},
        {"3 is 0", {{1, 3}}, 0, 0},
        {"5 is 0", {{1, 5}}, 0, 0},
        {"0 is 0", {{1, 0}}, 0, 0},
        {"the first parameter 1 counts", {{1, 2}, {1, 3}}, 1, 0},
        {"the first parameter 0 counts", {{0, 50}, {0, 250}}, 0, 0x3EFFFFFF},  // 0.5 less a unit
        {"zero percent", {{0, 0}}, 0, 0},
        {"read unsigned", {{0, 0xFFFFFFFF}}, 0, 0x4C23D70A},  // 2^32 × 0.01, not -0.01
        {"other ids do not count", {{2, 4}, {0, 1}}, 0, 0x3C23D70A},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VolumeLevel v;
        v.fixture.add_placement(v.main, volume_placement(248, row.params));
        const std::vector<AiVolume> built = nav::build_ai_volumes(v.level(), 0x07000001);
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built[0].kind, row.kind);
        EXPECT_EQ(bits(built[0].value), row.value);
    }
}

TEST(BuildAiVolumes, TurnsVolumesOverByLevelOrByKindFour) {
    // y scale 1.0000001: 1.5 times it lies between two singles, and the raise
    // takes the one toward zero (0x3FC00001), not the nearest (0x3FC00002).
    const float scale_y = from_bits(0x3F800001);
    struct Row {
        const char* name;
        std::uint32_t level_id;
        std::optional<std::uint32_t> kind_param;
        std::uint16_t kind;
        bool turned;
    };
    // Either condition is enough to turn a volume over: kind parameter 4 on an ordinary level, or
    // the level id 0x07000005 whatever the kind.
    const Row rows[] = {
        {"kind 4 on another level", 0x07000001, 4, 3, true},
        {"kind 1 on another level", 0x07000001, 1, 2, false},
        {"no kind on another level", 0x07000001, std::nullopt, 0, false},
        {"kind 1 on the turned level", 0x07000005, 1, 2, true},
        {"no kind on the turned level", 0x07000005, std::nullopt, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VolumeLevel v;
        Placement p = volume_placement(245, {});
        if (row.kind_param) p.params.push_back({1, *row.kind_param});
        // With y at 0, the resulting height is the raise alone, and no further addition can round
        // it.
        p.position = {1.0f, 0.0f, 3.0f};
        p.scale = {1.0f, scale_y, 1.0f};
        v.fixture.add_placement(v.main, p);
        const std::vector<AiVolume> built = nav::build_ai_volumes(v.level(), row.level_id);
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built[0].kind, row.kind);
        const Mat4& m = built[0].transform;
        EXPECT_EQ(bits(m[3][1]), row.turned ? 0x3FC00001u : 0u);
        EXPECT_EQ(m[3][0], 1.0f);
        EXPECT_EQ(m[3][2], 3.0f);
        // Turning over negates only the z angle, here 0.75 to -0.75; the expected rotation is then
        // built from the changed angles.
        const Vec3 angles{p.angles.x, p.angles.y, row.turned ? -p.angles.z : p.angles.z};
        const Mat4 rotation = rotation_from_angles_b(angles, {});
        for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(m[r], rotation[r]) << "row " << r;
        // The box keeps its size; only its place and turn change.
        EXPECT_EQ(built[0].half_extent, (std::array<float, 3>{2.0f, 2.0f * scale_y, 2.0f}));
    }
}

TEST(VolumeContains, CountsFacesInsideAndEverythingUncertainOutside) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Axes of length 2, 1 and 0.5 around (1, 0, -1): distances are measured
    // along each axis divided by its length.
    const AiVolume box =
        volume({Vec3{2, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 0.5f}}, {1, 0, -1}, {3.0f, 2.0f, 1.0f}, 0);
    // The y axis has length zero, so dividing by the length would give 0/0, a NaN, and put every
    // point outside. The rows below expect a distance of 0 instead, which fits the half extent of
    // 0. An infinite y still fails, since infinity times 0 is NaN.
    const AiVolume flat = volume({Vec3{1, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 1}}, {0, 0, 0}, {1, 0, 1}, 0);
    // Even the centre is outside: its distance is 0, and 0 is not at most -1.
    const AiVolume inverted = box_volume({0, 0, 0}, {-1.0f, 1.0f, 1.0f}, 0);
    // The step is large enough to survive adding the centre: 1 + just_past stays above 4 and does
    // not round back onto the face.
    const float just_past = 3.0f * (1.0f + 1e-6f);
    struct Row {
        const char* name;
        // A reference, so the volumes above must outlive the table.
        const AiVolume& v;
        Vec3 point;
        bool inside;
    };
    // On the +x face the offset 3 along an axis of length 2 gives 6 / 2 = 3, equal to the half
    // extent, so it counts as inside. The NaN rows require a comparison that must succeed for a
    // point to be inside; asking whether the distance exceeds the extent would let NaN through.
    const Row rows[] = {
        {"centre", box, {1, 0, -1}, true},
        {"on the +x face", box, {4, 0, -1}, true},
        {"on the -x face", box, {-2, 0, -1}, true},
        {"on the +y face", box, {1, 2, -1}, true},
        {"on the -z face", box, {1, 0, -2}, true},
        {"on a corner", box, {4, -2, 0}, true},
        {"1e-6 past the x face", box, {1 + just_past, 0, -1}, false},
        {"1e-6 past the z face", box, {1, 0, -1 + 1.0f * (1.0f + 1e-6f)}, false},
        {"NaN x", box, {nan, 0, -1}, false},
        {"NaN z", box, {1, 0, nan}, false},
        {"infinite y", box, {1, inf, -1}, false},
        {"zero axis: anything along it is inside", flat, {0.5f, 1e30f, -0.5f}, true},
        {"zero axis: an infinity along it is NaN", flat, {0, inf, 0}, false},
        {"negative half extent holds nothing", inverted, {0, 0, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nav::volume_contains(row.v, row.point), row.inside);
    }
}

TEST(AiVolumeFactor, MultipliesTheValuesOfTheKindZeroVolumesAroundThePoint) {
    const Vec3 at{0, 0, 0};
    const auto around = [](std::uint16_t kind, float value) { return box_volume({0, 0, 0}, {1, 1, 1}, kind, value); };
    const AiVolume elsewhere = box_volume({10, 0, 0}, {1, 1, 1}, 0, 0.5f);
    struct Row {
        const char* name;
        std::vector<AiVolume> volumes;
        std::uint32_t plain, reduced;
    };
    // The reduced result is the plain one times 0.75, even with no volume around: 0.5 × 0.5 × 0.75
    // = 0.1875. In the last row that multiplication also falls between two singles, and the lower
    // one, 0x3E666665, is expected.
    const Row rows[] = {
        {"no volume", {}, bits(1.0f), bits(0.75f)},
        {"none around the point", {elsewhere}, bits(1.0f), bits(0.75f)},
        {"two halves", {around(0, 0.5f), around(0, 0.5f), elsewhere}, bits(0.25f), bits(0.1875f)},
        {"other kinds are skipped", {around(1, 0.5f), around(2, 0.5f), around(3, 0.5f)}, bits(1.0f), bits(0.75f)},
        // Each product rounds toward zero: 0.3 less a unit, not the nearest single.
        {"0.1 and 3.0", {around(0, 0.1f), around(0, 3.0f)}, 0x3E999999u, 0x3E666665u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bits(nav::ai_volume_factor(row.volumes, at, false)), row.plain);
        EXPECT_EQ(bits(nav::ai_volume_factor(row.volumes, at, true)), row.reduced);
    }
}

// Containment in double precision against the single-precision test, at seeded
// points that stay clear of every face. Values are powers of two, so the
// product is exact and only the containment can make a difference.
TEST(AiVolumeFactor, AgreesWithADoublePrecisionContainmentAwayFromTheFaces) {
    std::mt19937 gen(0x5EED);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float values[] = {0.5f, 2.0f, 0.25f, 4.0f};
    int inside_some = 0, checked = 0;
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<AiVolume> volumes;
        for (int i = 0; i < 12; ++i) {
            // Braces evaluate the draws from left to right, so a seed gives a repeatable order.
            // Function call arguments would not guarantee that.
            const Vec3 angles{3.0f * unit(gen), 3.0f * unit(gen), 3.0f * unit(gen)};
            const Vec3 centre{4.0f * unit(gen), 2.0f * unit(gen), 4.0f * unit(gen)};
            AiVolume v;
            v.transform = rotation_from_angles_b(angles, centre);
            // Axes of any length, as a scaled placement could leave them.
            const float stretch = 1.5f + unit(gen);
            // Only the first axis is stretched, by 0.5 to 2.5, so a containment test that forgot
            // to divide by the axis length would disagree with the reference.
            for (std::size_t k = 0; k < 3; ++k) v.transform[0][k] *= stretch;
            v.half_extent = {1.0f + unit(gen), 2.0f + unit(gen), 1.5f + unit(gen)};
            v.value = values[static_cast<std::size_t>(gen() % 4)];
            // About a third of the volumes get kind 1, which must not affect the product even when
            // they contain the point.
            v.kind = gen() % 3 == 0 ? 1 : 0;
            volumes.push_back(v);
        }
        for (int n = 0; n < 200; ++n) {
            const Vec3 p{6.0f * unit(gen), 3.0f * unit(gen), 6.0f * unit(gen)};
            double expected = 1.0;
            bool near_face = false;
            for (const AiVolume& v : volumes) {
                bool inside = true;
                for (std::size_t r = 0; r < 3; ++r) {
                    const double ax = v.transform[r][0], ay = v.transform[r][1], az = v.transform[r][2];
                    // Signed distance from the centre along one axis, with the offset projected
                    // onto the axis and divided by its length. The double conversions keep the
                    // subtraction from happening in single precision.
                    const double s = ((p.x - double{v.transform[3][0]}) * ax + (p.y - double{v.transform[3][1]}) * ay +
                                      (p.z - double{v.transform[3][2]}) * az) /
                                     std::sqrt(ax * ax + ay * ay + az * az);
                    const double margin = std::fabs(s) - v.half_extent[r];
                    // Set by any face plane of any volume, even one of kind 1 or one the point
                    // already misses on another axis. This discards more points than strictly
                    // needed but leaves none where single and double rounding could disagree about
                    // a face.
                    near_face = near_face || std::fabs(margin) < 1e-4;
                    inside = inside && margin <= 0.0;
                }
                if (inside && v.kind == 0) expected *= v.value;
            }
            if (near_face) continue;
            ++checked;
            // Counts only products other than 1, so a point inside volumes of 0.5 and 2 is not
            // counted.
            inside_some += expected != 1.0 ? 1 : 0;
            ASSERT_EQ(bits(nav::ai_volume_factor(volumes, p, false)), bits(static_cast<float>(expected)))
                << "trial " << trial << " point " << n;
        }
    }
    // Of the 40 × 200 = 8000 points, enough must survive the face filter and enough must be
    // affected by a volume; otherwise the loop could pass while comparing almost nothing.
    EXPECT_GT(checked, 7000);
    EXPECT_GT(inside_some, 500);
}

TEST(AbsolutePoints, AddsTheOffsetsOfRelativeRecordsOnly) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    nav::RelativePoints relative;
    // Each byte differs, so a shifted or reordered copy of the head is noticed.
    for (std::size_t i = 0; i < relative.head.size(); ++i) relative.head[i] = static_cast<std::uint8_t>(0xA0 + i);
    relative.mode = 1;
    relative.a_offset = {0.5f, -1.0f, 0.25f};
    relative.d = 7.5f;
    relative.b_offset = {-2.0f, 0.0f, 1.0f};
    relative.c_offset = {0.0f, 4.0f, -0.5f};
    relative.p = {1.0f, 2.0f, 3.0f};
    relative.tail = 0xCAFEF00Du;
    nav::RelativePoints fixed = relative;
    fixed.mode = 0;
    // A NaN that reached the output would make the comparison fail, as NaN equals nothing.
    fixed.a_offset = {nan, 1e30f, -1e30f};  // never read
    nav::RelativePoints other = relative;
    other.mode = 2;  // only 1 means relative

    // One result per record, in input order. For the relative record each offset is added to p, so
    // a is (1 + 0.5, 2 - 1, 3 + 0.25).
    const std::vector<nav::AbsolutePoints> out = nav::absolute_points(std::vector{relative, fixed, other});
    ASSERT_EQ(out.size(), 3u);
    nav::AbsolutePoints want;
    want.head = relative.head;
    want.p = {1.0f, 2.0f, 3.0f};
    want.a = {1.5f, 1.0f, 3.25f};
    want.d = 7.5f;
    want.b = {-1.0f, 2.0f, 4.0f};
    want.c = {1.0f, 6.0f, 2.5f};
    want.tail = 0xCAFEF00Du;
    EXPECT_EQ(out[0], want);
    // Without mode 1 the three points collapse onto p and d becomes 0, although the input holds
    // 7.5; head, p and tail are still copied.
    want.a = want.b = want.c = want.p;
    want.d = 0.0f;
    EXPECT_EQ(out[1], want);
    EXPECT_EQ(out[2], want);
    EXPECT_TRUE(nav::absolute_points({}).empty());
}

}  // namespace
}  // namespace gw::test

/*
 * Checks how a root position is sampled from sequence and animation tables, how fading layers turn
 * that position into motion and a weight, and how a layer's progress is held between 0 and 1. The
 * table tests share the data built by tables(), whose straight-line channels let expected values
 * be worked out by hand. A test that needs other data changes its own copy, so it does not disturb
 * the rest.
 */
#include "game/anim/anim_layers.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/level/sequence_builder.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::world {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A channel whose value at key k is c0 + slope·(k − 1).
test::AnimChannelSpec line_channel(float c0, float slope) {
    // One segment serves 20 keys with two coefficients, the start value and the slope; the other
    // four stay unset. line_channel(100, 2) gives 100 + 2·4 = 108 at key 5.
    return {{{20, {c0, slope, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, std::nullopt};
}

AnimChannelBlock block_or_empty(const test::AnimBlockSpec& spec) {
    auto block = parse_anim_channels(test::anim_entry(spec));
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one. A failed parse is reported and the test goes on with an empty
    // block.
    EXPECT_TRUE(block.has_value());
    return block ? *block : AnimChannelBlock{};
}

// Sequence 7: frames 1-10 play animation 3, frames 11-20 animation 4.
// Animation 3 runs x = 2(k − 1), y = 5, z = −(k − 1) over 20 keys; animation 4
// is the same shifted by 100 on x; animation 5 has only two channels.
struct Tables {
    SequenceTables sequences;
    AnimationTable animations;
};

Tables tables() {
    Tables t;
    auto seq = SequenceTable::parse(
        test::SequenceTableBuilder(7).record(0, 0, {1, 10, 3}).record(1, 0, {9, 9}).record(0, 0, {11, 20, 4}).build());
    EXPECT_TRUE(seq.has_value());
    t.sequences[7] = *seq;
    auto seq9 = SequenceTable::parse(test::SequenceTableBuilder(9).record(0, 0, {1, 10, 5}).build());
    t.sequences[9] = *seq9;
    test::AnimBlockSpec spec;
    spec.frame_count = 20;
    spec.channels = {line_channel(0.0f, 2.0f), line_channel(5.0f, 0.0f), line_channel(0.0f, -1.0f)};
    spec.id = 0x04000003;
    t.animations[0x04000003] = block_or_empty(spec);
    spec.id = 0x04000004;
    // The spec is reused, so animation 4 keeps the y and z channels of animation 3, and animation
    // 5 below starts from the channels set here.
    spec.channels[0] = line_channel(100.0f, 2.0f);
    t.animations[0x04000004] = block_or_empty(spec);
    spec.id = 0x04000005;
    // Without the third channel there is no z, so sequence 9 leads to an animation that yields no
    // point.
    spec.channels.resize(2);
    t.animations[0x04000005] = block_or_empty(spec);
    return t;
}

TEST(AnimVec3At, SamplesTheEntryThatHoldsTheFrame) {
    const Tables t = tables();
    struct Row {
        const char* name;
        std::uint32_t key;
        float time;
        std::optional<Vec3> point;
    };
    // The local frame is time − start + 1. Time 15 in the range 11-20 gives 5, so x = 100 + 2·4 =
    // 108. Time 40 gives 30 in the same entry, held at key 20: x = 100 + 2·19 = 138 and z = −19.
    const Row rows[] = {
        {"on a key", 7, 5.0f, Vec3{8.0f, 5.0f, -4.0f}},
        {"between keys", 7, 5.5f, Vec3{9.0f, 5.0f, -4.5f}},
        {"a fraction of 0.0002 does not move", 7, 5.0001f, Vec3{8.0f, 5.0f, -4.0f}},
        {"second entry, local frame 5", 7, 15.0f, Vec3{108.0f, 5.0f, -4.0f}},
        {"past every range: the last entry, held at its last key", 7, 40.0f, Vec3{138.0f, 5.0f, -19.0f}},
        {"before frame 1: local frame raised to 1", 7, -3.0f, Vec3{0.0f, 5.0f, 0.0f}},
        {"NaN time: frame 1, key 1", 7, NaN, Vec3{0.0f, 5.0f, 0.0f}},
        {"infinite time: the last key", 7, INF, Vec3{138.0f, 5.0f, -19.0f}},
        {"unknown key", 8, 5.0f, std::nullopt},
        {"two channels only", 9, 5.0f, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto p = anim_vec3_at(t.sequences, t.animations, row.key, row.time);
        ASSERT_EQ(p.has_value(), row.point.has_value());
        if (p) {
            EXPECT_EQ(p->x, row.point->x);
            EXPECT_EQ(p->y, row.point->y);
            EXPECT_EQ(p->z, row.point->z);
        }
    }
}

TEST(AnimVec3At, PassesOverAKindZeroEntryWithFewerThanThreeValues) {
    Tables t = tables();
    // Last in the list and naming no range or animation: reading it would go
    // past its values. The last whole kind-0 entry serves instead.
    t.sequences[7].records.push_back({{30}, 0});
    const auto p = anim_vec3_at(t.sequences, t.animations, 7, 40.0f);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, 138.0f);
    // A sequence with only a short kind-0 entry has none.
    t.sequences[11].records.push_back({{1, 10}, 0});
    EXPECT_FALSE(anim_vec3_at(t.sequences, t.animations, 11, 5.0f).has_value());
}

// The motion is the root at the layer's time minus the root one step earlier: for time 5 and step
// 1, 8 − 6 = 2 on x and −4 − (−3) = −1 on z. The weight is fade_left / fade_length, here 3 / 6.
// With a NaN step the earlier point is frame 1, where x and z are 0, so 8 and −4 come out.
TEST(FadeLayerMotion, GivesEachLayerItsRootStepAndWeight) {
    const Tables t = tables();
    struct Row {
        const char* name;
        FadeLayer layer;
        float dx, dz, weight;
    };
    // Lengths of 0 and NaN need a case of their own: 3 / 0 is infinite and would clamp to 1, while
    // the expected weight is 0.
    const Row rows[] = {
        {"one frame", {7, 5.0f, 1.0f, 3.0f, 6.0f}, 2.0f, -1.0f, 0.5f},
        {"step 0 keeps the weight", {7, 5.0f, 0.0f, 3.0f, 6.0f}, 0.0f, 0.0f, 0.5f},
        {"step -0 too", {7, 5.0f, -0.0f, 6.0f, 6.0f}, 0.0f, 0.0f, 1.0f},
        {"a NaN step counts: B at frame 1", {7, 5.0f, NaN, 1.0f, 4.0f}, 8.0f, -4.0f, 0.25f},
        {"unknown sequence", {8, 5.0f, 1.0f, 3.0f, 6.0f}, 0.0f, 0.0f, 0.5f},
        {"fade_length 0", {7, 5.0f, 1.0f, 3.0f, 0.0f}, 2.0f, -1.0f, 0.0f},
        {"fade_length NaN", {7, 5.0f, 1.0f, 3.0f, NaN}, 2.0f, -1.0f, 0.0f},
        {"fade_left above the length", {7, 5.0f, 1.0f, 9.0f, 6.0f}, 2.0f, -1.0f, 1.0f},
        {"negative fade_left", {7, 5.0f, 1.0f, -2.0f, 6.0f}, 2.0f, -1.0f, 0.0f},
    };
    std::vector<FadeLayer> layers;
    for (const Row& row : rows) layers.push_back(row.layer);
    const std::vector<LayerMotion> out = fade_layer_motion(layers, t.sequences, t.animations);
    ASSERT_EQ(out.size(), std::size(rows));
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(out[i].dx, rows[i].dx);
        EXPECT_EQ(out[i].dz, rows[i].dz);
        EXPECT_EQ(out[i].weight, rows[i].weight);
    }
    EXPECT_TRUE(fade_layer_motion({}, t.sequences, t.animations).empty());

    // A NaN fade_left stays NaN through both clamps.
    const FadeLayer nan_left{7, 5.0f, 1.0f, NaN, 6.0f};
    EXPECT_TRUE(std::isnan(fade_layer_motion({&nan_left, 1}, t.sequences, t.animations)[0].weight));
}

TEST(FadeLayerMotion, AnInfiniteRootAtTheLayerTimeGivesNoMotion) {
    Tables t = tables();
    test::AnimBlockSpec spec;
    spec.frame_count = 20;
    spec.id = 0x04000003;
    spec.channels = {test::constant_channel(INF, 20), line_channel(5.0f, 0.0f), line_channel(0.0f, -1.0f)};
    t.animations[0x04000003] = block_or_empty(spec);
    ASSERT_TRUE(std::isinf(anim_vec3_at(t.sequences, t.animations, 7, 5.0f)->x));
    const FadeLayer layer{7, 5.0f, 1.0f, 1.0f, 2.0f};
    const LayerMotion m = fade_layer_motion({&layer, 1}, t.sequences, t.animations)[0];
    // Infinity minus infinity would be NaN. The whole motion is dropped instead, including z,
    // whose values are finite and would give −1. The weight, 1 / 2, is unaffected.
    EXPECT_EQ(m.dx, 0.0f);
    EXPECT_EQ(m.dz, 0.0f);
    EXPECT_EQ(m.weight, 0.5f);
}

TEST(ClampUnitProgress, ClampsTheStoredOrTheTimedProgress) {
    struct Row {
        const char* name;
        std::uint32_t kind;
        float fraction, elapsed, duration, result;
    };
    // Kind 1 reads move_weight; the other kinds here divide time by length. Some rows fill the
    // unused fields with values that would change the answer: 9 / 2 would clamp to 1 where 0.25 is
    // expected. A length that is not above 0, NaN included, counts as complete.
    const Row rows[] = {
        {"kind 1, 1.7", 1, 1.7f, 0.0f, 0.0f, 1.0f},
        {"kind 1, -0.2", 1, -0.2f, 0.0f, 0.0f, 0.0f},
        {"kind 1, 0.25", 1, 0.25f, 9.0f, 2.0f, 0.25f},
        {"duration 0", 0, 0.5f, 7.0f, 0.0f, 1.0f},
        {"negative duration", 0, 0.5f, 7.0f, -1.0f, 1.0f},
        {"NaN duration", 0, 0.5f, 7.0f, NaN, 1.0f},
        {"3 of 2", 0, 0.5f, 3.0f, 2.0f, 1.0f},
        {"-1 of 2", 0, 0.5f, -1.0f, 2.0f, 0.0f},
        {"1 of 4", 0, 0.5f, 1.0f, 4.0f, 0.25f},
        {"kind 2 ignores the fraction", 2, 0.9f, 1.0f, 2.0f, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnimLayer layer;
        layer.kind = row.kind;
        layer.move_weight = row.fraction;
        layer.time = row.elapsed;
        layer.length = row.duration;
        EXPECT_EQ(clamp_unit_progress(layer), row.result);
    }
    // NaN is kept, not turned into a bound (std::max(0.0f, x) would give 0).
    AnimLayer nan_fraction;
    nan_fraction.kind = 1;
    nan_fraction.move_weight = NaN;
    EXPECT_TRUE(std::isnan(clamp_unit_progress(nan_fraction)));
    AnimLayer nan_elapsed;
    nan_elapsed.time = NaN;
    nan_elapsed.length = 2.0f;
    EXPECT_TRUE(std::isnan(clamp_unit_progress(nan_elapsed)));
}

}  // namespace
}  // namespace gw::world

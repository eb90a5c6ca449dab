/*
 * These tests pin down how stacked animation layers become one body pose and how the spine is bent
 * to point a weapon. The layer tests build small scripts and sequences in memory, sample single
 * scripts to form the expected channels, and compare the result with body_layers_pose bit for bit.
 * The aim tests recompute aim_spine in double precision from the same rig and compare within 1e-5,
 * while clamped angles and bones that must stay still are compared by their bits. Expected values
 * are taken from an unbent pose, because aim_spine changes the pose it is given.
 */
#include "game/anim/slot_body.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim/anim_set.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::anim {
namespace {

namespace kit = test::kit;
using script::AnimLayer;
using script::BodyAnimLayers;

constexpr std::uint32_t SKIN = 0x05000001;
constexpr std::uint32_t WALK = 0x06000001, RUN = 0x06000002, IDLE = 0x06000003, SHOT = 0x06000004;
// These four ids feed the failure cases: a script holding only an event, a script of length 1, a
// script whose step names sequence 77, which is not built, and an id that gets no script at all.
constexpr std::uint32_t NO_STEP = 0x06000005, ONE_FRAME = 0x06000006, NO_SEQUENCE = 0x06000007, MISSING = 0x06000099;

// Root z advances 0.125 a frame (so the walk's cycle along z is exactly 1.0
// over nine frames), root x half as fast and root y not at all; every other
// channel takes small values that differ by channel, frame and sequence, so
// each rotation keeps w > 0.
kit::ChannelRule rule(std::uint32_t number) {
    return [number](std::uint32_t c, std::uint32_t f) {
        if (c == 0) return 0.0625f * static_cast<float>(f);
        if (c == 1) return 0.0f;
        if (c == 2) return 0.125f * static_cast<float>(f);
        // The sequence number scales the frame term, so sampling the wrong sequence, frame or
        // channel shows up as a mismatch. Channel 3 at frame 2 of sequence 4 is 0.02 * 3 + 0.004 *
        // 8 = 0.092.
        return 0.02f * static_cast<float>(c % 5) + 0.004f * static_cast<float>(f * number);
    };
}

// Compares all seven floats of each bone by their bits, so a result that is merely close fails,
// and so does 0.0 against -0.0.
void expect_same(const ChannelList& got, const ChannelList& want) {
    // A size mismatch has to end the helper here, since the loop indexes want by the size of got.
    // It ends only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [t, q] = got[i];
        const auto& [wt, wq] = want[i];
        const std::array<float, 7> a{t.x, t.y, t.z, q.x, q.y, q.z, q.w}, b{wt.x, wt.y, wt.z, wq.x, wq.y, wq.z, wq.w};
        for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(float_bits(a[k]), float_bits(b[k])) << k;
    }
}

// Googletest builds a new fixture for each test, so a test may overwrite entries in scripts
// without disturbing the others.
class SlotBodyLayers : public ::testing::Test {
protected:
    kit::SkeletonDesc body = kit::character_skeleton(6);
    world::SequenceTables scripts;
    world::AnimationTable seqs;

    SlotBodyLayers() {
        kit::AnimKit anim;
        anim.skeleton(body).skin(kit::chain_skin(SKIN, body));
        const std::uint32_t channels = kit::channel_count(body);
        // Pairs of sequence number and frame count. The counts differ, so a frame mapped with
        // another sequence's length lands on a different sample.
        const std::pair<std::uint32_t, std::uint16_t> sequences[] = {{1, 9}, {2, 13}, {3, 6}, {4, 7}, {5, 1}};
        for (const auto& [number, frames] : sequences)
            anim.sequence({.number = number,
                           .frame_count = frames,
                           .skeleton = body.id,
                           .channels = channels,
                           .rule = rule(number)});
        // The walk's sequence step comes after an event: the first sequence step counts.
        anim.script({.id = WALK, .length = 9, .steps = {kit::sound_event(1, 7), kit::sequence_step(1, 9, 1)}});
        anim.script({.id = RUN, .length = 13, .steps = {kit::sequence_step(1, 13, 2)}});
        // The flag set here is what clip_info later reports as looping; the other scripts leave it
        // out.
        anim.script({.id = IDLE, .length = 6, .flag = true, .steps = {kit::sequence_step(1, 6, 3)}});
        anim.script({.id = SHOT, .length = 7, .steps = {kit::sequence_step(1, 7, 4)}});
        anim.script({.id = NO_STEP, .length = 4, .steps = {kit::sound_event(1, 7)}});
        anim.script({.id = ONE_FRAME, .length = 1, .steps = {kit::sequence_step(1, 1, 5)}});
        // Sequence 77 is not in the list above, so this script exists and has a step but cannot be
        // sampled.
        anim.script({.id = NO_SEQUENCE, .length = 4, .steps = {kit::sequence_step(1, 4, 77)}});
        // The kit lives only as long as this constructor, so everything the tests need is stored
        // in members before it ends.
        skeleton_ = anim.skeletons().at(body.id);
        skin_ = anim.skins().at(SKIN);
        scripts = anim.scripts();
        seqs = anim.sequences();
    }

    // Builds expected values with the library's own single-script sampler, so the tests check how
    // layers are timed and combined rather than the sampling itself. value() throws if the sample
    // fails, which fails the test instead of comparing nothing.
    ChannelList sample(std::uint32_t script, float time) const {
        return sample_script(scripts, seqs, skeleton_, skin_, script, time).value();
    }
    std::optional<ChannelList> pose(const BodyAnimLayers& b) const {
        return body_layers_pose(scripts, seqs, b, skeleton_, skin_);
    }
    // The default fade of 3 out of 6 gives level 0.5. That level counts only when another layer
    // lies above this one; for the top layer it has no effect on the result.
    static AnimLayer layer(std::uint32_t kind, std::uint32_t anim, float time) {
        return {.kind = kind, .anim = anim, .time = time, .fade = 3.0f, .fade_max = 6.0f};
    }
    static AnimLayer walk(std::uint32_t run, float run_weight) {
        // The time is not read: a move layer plays at the body's phase.
        return {.kind = LAYER_WALK, .anim = WALK, .anim2 = run, .move_weight = run_weight, .time = 5.0f};
    }
    // The first element is the bottom layer and each later one is laid over the result so far.
    static BodyAnimLayers stack(std::vector<AnimLayer> layers, float phase = BodyAnimLayers::MOVE_PHASE_RESET) {
        BodyAnimLayers b;
        b.layers = std::move(layers);
        b.move_phase = phase;
        return b;
    }

private:
    Skeleton skeleton_;
    CharacterSkin skin_;
};

// The level comes from blend, clamped to 0..1, when manual_blend is set, and otherwise from fade /
// fade_max, with 1 when fade_max is 0. The layer above then weighs 1 - level: a fade of 1.5 out of
// 6 is level 0.25, so the upper layer gets 0.75.
TEST_F(SlotBodyLayers, BlendsEachLayerOverTheOnesBelowByOneLessTheLevelBeneathIt) {
    struct Row {
        const char* name;
        AnimLayer lower;
        float upper_weight;  // 1 - the lower layer's level
    };
    // The fade of 3 out of 6 stays in place under manual_blend. It would give an upper weight of
    // 0.5, which no row expects, so reading the fade instead of the fraction fails.
    AnimLayer fixed = layer(LAYER_IDLE, IDLE, 2.5f);
    fixed.manual_blend = true;
    auto with_fraction = [&](float f) {
        AnimLayer l = fixed;
        l.blend = f;
        return l;
    };
    auto with_fade = [&](float fade, float fade_max) {
        AnimLayer l = layer(LAYER_IDLE, IDLE, 2.5f);
        l.fade = fade;
        l.fade_max = fade_max;
        return l;
    };
    const Row rows[] = {
        {"lower at level 1 hides the upper", with_fraction(1.0f), 0.0f},
        {"lower at level 0 shows the upper alone", with_fraction(0.0f), 1.0f},
        {"a fraction above 1 counts as 1", with_fraction(1.75f), 0.0f},
        {"a negative fraction counts as 0", with_fraction(-0.5f), 1.0f},
        {"fixed fraction 0.25", with_fraction(0.25f), 0.75f},
        {"faded a quarter in", with_fade(1.5f, 6.0f), 0.75f},
        {"fully faded in", with_fade(6.0f, 6.0f), 0.0f},
        {"no fade length is level 1", with_fade(2.0f, 0.0f), 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto got = pose(stack({row.lower, layer(LAYER_ONE_SHOT, SHOT, 4.25f)}));
        ASSERT_TRUE(got);
        // The expected pose starts as the lower layer and is blended in place towards the upper:
        // weight 0 leaves the lower as it was, weight 1 gives the upper.
        ChannelList want = sample(IDLE, 2.5f);
        blend_channels(want, sample(SHOT, 4.25f), row.upper_weight);
        expect_same(*got, want);
    }
}

TEST_F(SlotBodyLayers, ShowsASingleLayerUnchangedAndFoldsLongerStacksInOrder) {
    // With nothing beneath it, a layer's own fraction must not matter: even at 0 the sample comes
    // through unchanged.
    for (const float fraction : {0.0f, 0.5f, 1.0f}) {
        AnimLayer only = layer(LAYER_STRAFE, SHOT, 3.5f);
        only.manual_blend = true;
        only.blend = fraction;
        expect_same(pose(stack({only})).value(), sample(SHOT, 3.5f));
    }

    AnimLayer first = layer(LAYER_IDLE, IDLE, 1.5f), second = layer(LAYER_STRAFE, SHOT, 2.0f);
    first.fade = 1.5f;   // level 0.25: the second weighs 0.75
    second.fade = 4.5f;  // level 0.75: the third weighs 0.25
    const auto got = pose(stack({first, second, layer(LAYER_ONE_SHOT, RUN, 6.5f)}));
    // The fold runs from the bottom up, and its order matters. On a channel that blends linearly
    // the final shares are 0.25 * 0.75 = 0.1875 for the idle, 0.75 * 0.75 = 0.5625 for the shot
    // and 0.25 for the run.
    ChannelList want = sample(IDLE, 1.5f);
    blend_channels(want, sample(SHOT, 2.0f), 0.75f);
    blend_channels(want, sample(RUN, 6.5f), 0.25f);
    expect_same(got.value(), want);
}

// One layer that fails, wherever it sits in the stack, voids the whole pose; the layers that could
// be sampled are not shown on their own.
TEST_F(SlotBodyLayers, GivesNothingWhenAnyLayerCannotBeSampled) {
    // All four keep a valid run at weight 0.5, so the failure can come only from the walk. The run
    // does not stand in for a walk that cannot play.
    AnimLayer walk_without_step = walk(RUN, 0.5f), walk_one_frame = walk(RUN, 0.5f),
              walk_missing = walk(RUN, 0.5f), walk_no_sequence = walk(RUN, 0.5f);
    walk_without_step.anim = NO_STEP;
    walk_one_frame.anim = ONE_FRAME;
    walk_missing.anim = MISSING;
    walk_no_sequence.anim = NO_SEQUENCE;
    struct Row {
        const char* name;
        std::vector<AnimLayer> layers;
    };
    const Row rows[] = {
        {"no layers", {}},
        {"a missing script", {layer(LAYER_IDLE, MISSING, 2.0f)}},
        {"a script without its sequence", {layer(LAYER_ONE_SHOT, NO_SEQUENCE, 2.0f)}},
        {"only the top layer fails", {layer(LAYER_IDLE, IDLE, 2.0f), layer(LAYER_ONE_SHOT, MISSING, 2.0f)}},
        {"only the bottom layer fails", {layer(LAYER_IDLE, MISSING, 2.0f), layer(LAYER_ONE_SHOT, SHOT, 2.0f)}},
        {"a missing walk script", {walk_missing}},
        {"a walk script without a sequence step", {walk_without_step}},
        {"a walk sequence of one frame", {walk_one_frame}},
        {"a walk step naming a missing sequence", {walk_no_sequence}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(pose(stack(row.layers)));
    }
}

// Unlike a bad walk, a bad run is not fatal: when it is missing, cannot be sampled or is the walk
// itself, the walk plays alone whatever the weight. Otherwise the weight is clamped to 0..1 and
// used as the run's share.
TEST_F(SlotBodyLayers, PlaysTheWalkAtThePhaseAndTheRunAtTheSameFractionOfItsFrames) {
    // Phase 0.3125 is 2.5 frame steps of 0.125: walk frame 3.5; the run's 13
    // frames put the same fraction at 12 * 2.5 / 8 + 1 = 4.75.
    const ChannelList walk_sample = sample(WALK, 3.5f), run_sample = sample(RUN, 4.75f);
    struct Row {
        const char* name;
        std::uint32_t run;
        float weight;
        float run_share;  // of the run in the result; NaN: the walk alone
    };
    // NaN marks rows where no blend is expected at all, as distinct from a share of 0, where the
    // blend runs and must still leave the walk's bits unchanged. It compares unequal even to
    // itself, hence the isnan test below.
    const float walk_alone = std::nanf("");
    const Row rows[] = {
        {"run = walk", WALK, 1.0f, walk_alone},
        {"a missing run", MISSING, 1.0f, walk_alone},
        {"a run that cannot be sampled", NO_SEQUENCE, 1.0f, walk_alone},
        {"run weight 1", RUN, 1.0f, 1.0f},
        {"run weight above 1", RUN, 3.0f, 1.0f},
        {"run weight 0", RUN, 0.0f, 0.0f},
        {"run weight below 0", RUN, -2.0f, 0.0f},
        {"half and half", RUN, 0.5f, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto got = pose(stack({walk(row.run, row.weight)}, 0.3125f));
        ASSERT_TRUE(got);
        ChannelList want = walk_sample;
        if (!std::isnan(row.run_share)) blend_channels(want, run_sample, row.run_share);
        expect_same(*got, want);
    }
    // Compares with the run's sample directly, without going through blend_channels, so an error
    // shared by both sides of the loop above would show here.
    expect_same(pose(stack({walk(RUN, 1.0f)}, 0.3125f)).value(), run_sample);
}

// Whole cycles are added or dropped until the phase lies from 0 up to but not including 1, then
// frame = phase / 0.125 + 1. For -5.6875, adding 6 gives 0.3125, which is 2.5 steps and so frame
// 3.5. These phases are exact in binary, which allows the bitwise comparison.
TEST_F(SlotBodyLayers, WrapsThePhaseIntoOneWalkCycle) {
    struct Row {
        float phase;
        float walk_frame;
    };
    // The cycle is 1.0 long; phase 0 and a whole cycle both start at frame 1.
    const Row rows[] = {
        {0.0f, 1.0f},     {1.0f, 1.0f},     {3.0f, 1.0f},    {0.3125f, 3.5f}, {1.3125f, 3.5f},
        {-0.6875f, 3.5f}, {-5.6875f, 3.5f}, {0.9375f, 8.5f}, {-0.0625f, 8.5f},
        // A phase with no place in the cycle starts it.
        {std::nanf(""), 1.0f}, {INFINITY, 1.0f}, {-INFINITY, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phase);
        // Naming the walk as its own run keeps the run out of the result, so only the wrapped walk
        // frame is tested.
        BodyAnimLayers b = stack({walk(WALK, 0.0f)}, row.phase);
        expect_same(pose(b).value(), sample(WALK, row.walk_frame));
        // Comparing bits also covers the NaN row, since NaN is not equal to itself as a value.
        EXPECT_EQ(float_bits(b.move_phase), float_bits(row.phase));  // the body's phase is only read
    }
}

// Lengths below 2 are raised to 2, which keeps nW - 1 from being zero. A walk length of 0, 1 or 2
// with a run of 13 gives 12 * (0.5 / 1) + 1 = 7; a run length of 0 or 2 with a walk of 9 gives 1 *
// (0.5 / 8) + 1 = 1.0625.
TEST_F(SlotBodyLayers, CountsShortScriptsAsTwoFramesInTheRunMapping) {
    // At phase 0.0625 the walk plays frame 1.5; fu = (nU - 1) * (0.5 / (nW - 1)) + 1.
    struct Row {
        std::uint16_t walk_frames, run_frames;
        float run_frame;
    };
    const Row rows[] = {
        {9, 13, 1.75f},  {2, 13, 7.0f},  {1, 13, 7.0f},     {0, 13, 7.0f},
        {3, 13, 4.0f},   {9, 2, 1.0625f}, {9, 0, 1.0625f},  {9, 3, 1.125f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.walk_frames << " and " << row.run_frames << " frames");
        // Only the script lengths change; the sequences keep their nine and thirteen frames. The
        // run mapping must therefore take its counts from the scripts. Both lengths are written
        // for each row, so nothing carries over from the row before.
        scripts[WALK].value = row.walk_frames;
        scripts[RUN].value = row.run_frames;
        expect_same(pose(stack({walk(RUN, 1.0f)}, 0.0625f)).value(), sample(RUN, row.run_frame));
    }
}

TEST_F(SlotBodyLayers, TimesAWalkInAStackByThePhaseNotItsLayerTime) {
    AnimLayer below = layer(LAYER_IDLE, IDLE, 4.0f);
    below.fade = 3.0f;  // level 0.5
    const auto got = pose(stack({below, walk(RUN, 0.5f)}, 1.3125f));
    // Walk and run are joined into one moving pose first, and only that pose is laid over the
    // idle. Phase 1.3125 wraps to 0.3125, hence frames 3.5 and 4.75; the layer's own time of 5.0
    // would give other samples.
    ChannelList moving = sample(WALK, 3.5f);
    blend_channels(moving, sample(RUN, 4.75f), 0.5f);
    ChannelList want = sample(IDLE, 4.0f);
    blend_channels(want, moving, 0.5f);
    expect_same(got.value(), want);
}

TEST_F(SlotBodyLayers, LooksUpScriptLengthsForTheLayerUpdate) {
    const ScriptLengths lengths(scripts);
    // Calling through the base interface checks the overrides that a caller holding only a
    // ClipLookup would reach.
    const script::ClipLookup& clips = lengths;
    ASSERT_TRUE(clips.clip_info(IDLE));
    EXPECT_EQ(clips.clip_info(IDLE)->frames, 6);
    EXPECT_TRUE(clips.clip_info(IDLE)->loops);
    EXPECT_EQ(clips.clip_info(RUN)->frames, 13);
    EXPECT_FALSE(clips.clip_info(RUN)->loops);
    EXPECT_FALSE(clips.clip_info(MISSING));
    EXPECT_FALSE(script_length_lookup(scripts, 0x04000001));  // a sequence id is no script
}

// ---------------------------------------------------------------------------
// The aim

using DVec = std::array<double, 3>;
using DMat = std::array<std::array<double, 4>, 4>;

DVec dvec(Vec3 v) { return {v.x, v.y, v.z}; }
double ddot(const DVec& a, const DVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
DVec dcross(const DVec& a, const DVec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Divides by the length, so the argument must not be the zero vector.
DVec dunit(const DVec& a) {
    const double l = std::sqrt(ddot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}
// Removes the part of a that lies along n, which must be a unit vector. With n up, (1, 0.5, 0)
// becomes (1, 0, 0).
DVec dflat(const DVec& a, const DVec& n) {
    const double d = ddot(a, n);
    return {a[0] - n[0] * d, a[1] - n[1] * d, a[2] - n[2] * d};
}
DMat dmat(const Mat4& m) {
    DMat out{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) out[r][c] = m[r][c];
    return out;
}
// Vectors are rows here, so in dmul(a, b) the turn a is applied first and b second.
DMat dmul(const DMat& a, const DMat& b) {
    DMat out{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t k = 0; k < 4; ++k) out[r][c] += a[r][k] * b[k][c];
    return out;
}
// Gives the turn about n that takes a to b, between -π and π. Both are flattened first, and their
// lengths cancel in atan2, so only n has to be a unit vector. For n up, a = (1, 0, 0) and b = (0,
// 0, 1) the cross product is (0, -1, 0), so the result is atan2(-1, 0) = -π/2.
double dsigned_angle(const DVec& n, const DVec& a, const DVec& b) {
    const DVec fa = dflat(a, n), fb = dflat(b, n);
    return std::atan2(ddot(n, dcross(fa, fb)), ddot(fa, fb));
}
// Rodrigues' rotation by `angle` about the unit axis n, as the image of each axis in a row.
DMat drotation(const DVec& n, double angle) {
    DMat out{};
    const double c = std::cos(angle), s = std::sin(angle);
    for (std::size_t r = 0; r < 3; ++r) {
        const DVec e{r == 0 ? 1.0 : 0.0, r == 1 ? 1.0 : 0.0, r == 2 ? 1.0 : 0.0};
        const DVec x = dcross(n, e);
        // With n up and an angle of +π/2, the row for z becomes n cross z = (1, 0, 0): z turns
        // onto x, the same sign as dsigned_angle gives for that pair.
        for (std::size_t k = 0; k < 3; ++k) out[r][k] = e[k] * c + x[k] * s + n[k] * ddot(n, e) * (1.0 - c);
    }
    out[3][3] = 1.0;
    return out;
}
// For a bone matrix, rows 0 to 2 are its axes and row 3 its position.
DVec drow(const DMat& m, std::size_t r) { return {m[r][0], m[r][1], m[r][2]}; }

// Derives w so that the length is 1, always with w at or above 0. The squares of x, y and z must
// not add up to more than 1, or the root is NaN. For (0.1, -0.2, 0.05) they add up to 0.0525, so w
// is about 0.973.
Quat unit_quat(float x, float y, float z) {
    const float w = std::sqrt(1.0f - (x * x + y * y + z * z));
    return {x, y, z, w};
}

// Checks the angle and the matrix separately against the double versions and then together, since
// both could be consistent on their own and still disagree on which way a positive angle turns.
TEST(SignedAngleAbout, TurnsTheFirstVectorOntoTheSecondWithTheAxisAngleMatrix) {
    struct Row {
        Vec3 n, a, b;
    };
    const float r = 1.0f / std::sqrt(3.0f);
    const Row rows[] = {
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},           // a quarter turn: -π/2 about up
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},           // and back: +π/2
        {{0, 1, 0}, {1, 0.5f, 0}, {-1, -2, 0.001f}},  // nearly a half turn, heights flattened away
        {{r, r, r}, {1, 0, 0}, {0, 1, 0}},
        {{0.6f, 0, 0.8f}, {0.3f, 0.9f, -0.2f}, {-0.5f, 0.1f, 0.7f}},
        {{0, 0, 1}, {2, 0, 0}, {0.5f, 0.5f, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.a.x << " " << row.a.y << " " << row.a.z);
        const float angle = signed_angle_about(row.n, row.a, row.b);
        const DVec n = dvec(row.n), a = dvec(row.a), b = dvec(row.b);
        EXPECT_NEAR(angle, dsigned_angle(n, a, b), 1e-5);

        const Mat4 m = axis_angle_matrix(row.n, angle);
        const DMat want = drotation(n, dsigned_angle(n, a, b));
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], want[i][j], 1e-5) << i << "," << j;
        // Row vectors: the flattened a, times the matrix, points along the flattened b.
        const DVec fa = dflat(a, n), fb = dunit(dflat(b, n));
        // The three dot products with the columns of m form the row vector fa times m. Flattening
        // leaves a and b with different lengths, so only the directions are compared.
        const DVec turned = dunit({ddot(fa, {m[0][0], m[1][0], m[2][0]}), ddot(fa, {m[0][1], m[1][1], m[2][1]}),
                                   ddot(fa, {m[0][2], m[1][2], m[2][2]})});
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(turned[k], fb[k], 1e-5);
    }
    // A zero angle must give the identity exactly, not just within the tolerance.
    EXPECT_EQ(axis_angle_matrix({0, 1, 0}, 0.0f), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
}

// Six bones: 0 the root, 1 on 0, 2 (the spine) on 1, 3 on 2, 4 (the hand) on
// 3, 5 on 1 beside the spine.
struct AimRig {
    // The low seven bits hold the parent's index: 0x81 is bone 1. The root's 0xFF masks to 127,
    // past the end of the list, which means no parent.
    std::vector<std::uint8_t> parents{0x80 | 0x7F, 0x80, 0x81, 0x82, 0x83, 0x81};
    std::vector<Mat4> pose;
    // The matrix is relative to bone 4, so the weapon's place in the pose is hand.matrix times
    // pose[4].
    AimHand hand{4, quat_to_matrix(unit_quat(0.1f, -0.2f, 0.05f), {0.05f, -0.02f, 0.1f})};

    // Positions and rotations are given in the space of the whole pose, not relative to the
    // parent. Bending the spine therefore has to move every bone below it explicitly.
    AimRig() {
        const std::array<Vec3, 6> at{{{0, 1, 0}, {0, 1.1f, 0.02f}, {0.01f, 1.4f, 0.05f}, {0.2f, 1.5f, 0.1f},
                                      {0.35f, 1.25f, 0.3f}, {-0.2f, 1.3f, 0}}};
        const std::array<Quat, 6> turn{unit_quat(0, 0, 0),         unit_quat(0.05f, 0.1f, 0),
                                       unit_quat(0.1f, 0.2f, -0.1f), unit_quat(-0.2f, 0.3f, 0.1f),
                                       unit_quat(0.3f, -0.1f, 0.4f), unit_quat(0, -0.3f, 0.2f)};
        for (std::size_t b = 0; b < 6; ++b) pose.push_back(quat_to_matrix(turn[b], at[b]));
    }
};

struct AimOracle {
    double pitch = 0.0, twist = 0.0;
    std::vector<DMat> pose;
};
// The aim in double precision, with the bones below the spine given.
AimOracle aim_in_double(const AimRig& rig, float yaw, float pitch, bool bot, const std::set<std::size_t>& turned) {
    // o is the spine bone's position and the pivot of the whole turn; s runs to it from its
    // parent.
    const DVec o = drow(dmat(rig.pose[2]), 3), parent = drow(dmat(rig.pose[rig.parents[2] & 0x7F]), 3);
    const DVec s = dunit({o[0] - parent[0], o[1] - parent[1], o[2] - parent[2]});
    // The weapon points along the negative of its first axis, so h is g reversed.
    const DVec g = drow(dmul(dmat(rig.hand.matrix), dmat(rig.pose[static_cast<std::size_t>(rig.hand.bone)])), 0);
    const DVec h = dunit({-g[0], -g[1], -g[2]});
    // The pitch axis is perpendicular to spine and weapon. It does not exist when the two are
    // parallel, in which case dunit would divide by zero.
    const DVec a = dunit(dcross(s, h));
    const double y = yaw, p = pitch;
    // Yaw 0 with pitch 0 points along +z, yaw π/2 along +x, and a positive pitch raises the
    // direction towards +y.
    const DVec target{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
    AimOracle out;
    const double pitch_max = bot ? 0.9 : 1.2707963, pitch_min = bot ? -0.9 : -1.5707964;
    out.pitch = std::clamp(dsigned_angle(a, h, target), pitch_min, pitch_max);
    // The twist is measured from the weapon's original direction, not from where the pitch leaves
    // it. Only a bot twists; for a human it is exactly 0.
    out.twist = bot ? std::clamp(dsigned_angle(s, h, target), -0.9, 0.9) : 0.0;
    const DMat turn = dmul(drotation(a, out.pitch), drotation(s, out.twist));
    for (std::size_t b = 0; b < rig.pose.size(); ++b) {
        DMat m = dmat(rig.pose[b]);
        if (turned.contains(b)) {
            // Moving the pivot to the origin, turning and moving back keeps the spine bone in
            // place while the bones below swing around it. Only row 3 is shifted, because the axes
            // in rows 0 to 2 have no position.
            for (std::size_t k = 0; k < 3; ++k) m[3][k] -= o[k];
            m = dmul(m, turn);
            for (std::size_t k = 0; k < 3; ++k) m[3][k] += o[k];
        }
        out.pose.push_back(m);
    }
    return out;
}

void expect_untouched(const std::vector<Mat4>& got, const std::vector<Mat4>& before, std::size_t bone) {
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(float_bits(got[bone][r][c]), float_bits(before[bone][r][c])) << bone << ": " << r << "," << c;
}

TEST(AimSpine, BendsTheSpineAndWhatHangsBelowItAsTheDoubleOracleDoes) {
    struct Row {
        const char* name;
        float yaw, pitch;
        bool bot;
        std::optional<float> pitch_bits, twist_bits;  // a clamped angle, exactly
    };
    // The rig's weapon points about yaw π, level: aims round there stay inside the limits.
    const Row rows[] = {
        {"human, inside the limits", 3.0f, -0.9f, false, std::nullopt, 0.0f},
        {"human, inside the limits the other way", -3.0f, 0.3f, false, std::nullopt, 0.0f},
        {"human, clamped at the top limit", 0.5f, -0.3f, false, 1.2707963f, 0.0f},
        {"human, clamped at the bottom limit", -3.0f, 1.4f, false, -1.5707964f, 0.0f},
        {"bot, inside the limits", -3.0f, -0.9f, true, std::nullopt, std::nullopt},
        {"bot, the pitch clamped", -3.0f, -1.4f, true, 0.9f, std::nullopt},
        {"bot, the twist clamped", -1.0f, -0.3f, true, std::nullopt, 0.9f},
        {"bot, the twist clamped the other way", 3.0f, -0.9f, true, std::nullopt, -0.9f},
        {"bot, both clamped", 1.0f, 1.4f, true, -0.9f, -0.9f},
    };
    // Bone 3 hangs on 2 and bone 4 on 3. The set is written out by hand so that the expected
    // result does not repeat the ancestor walk being tested.
    const std::set<std::size_t> below_spine{2, 3, 4};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AimRig rig;
        const std::vector<Mat4> before = rig.pose;
        const auto angles = aim_spine(rig.pose, rig.parents, rig.hand, row.yaw, row.pitch, row.bot);
        ASSERT_TRUE(angles);
        // The oracle gets a new rig, since the call above has already bent this one.
        const AimOracle want = aim_in_double(AimRig{}, row.yaw, row.pitch, row.bot, below_spine);
        EXPECT_NEAR(angles->pitch, want.pitch, 1e-5);
        EXPECT_NEAR(angles->twist, want.twist, 1e-5);
        // A clamped angle must be the limit itself, to the last bit, so the tolerance used above
        // would be too loose.
        if (row.pitch_bits) {
            EXPECT_EQ(float_bits(angles->pitch), float_bits(*row.pitch_bits));
        }
        if (row.twist_bits) {
            EXPECT_EQ(float_bits(angles->twist), float_bits(*row.twist_bits));
        }
        for (std::size_t b = 0; b < rig.pose.size(); ++b)
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t c = 0; c < 4; ++c)
                    EXPECT_NEAR(rig.pose[b][r][c], want.pose[b][r][c], 1e-5) << b << ": " << r << "," << c;
        // The spine turns about its own point; the root, bone 1 and bone 5 keep every bit.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(float_bits(rig.pose[2][3][k]), float_bits(before[2][3][k]));
        for (const std::size_t b : {0u, 1u, 5u}) expect_untouched(rig.pose, before, b);
    }
}

TEST(AimSpine, PointsAHumansWeaponAcrossTheAimWithinTheLimits) {
    // Pitch only: the weapon turns about the axis across spine and weapon, onto
    // the aim direction as seen along that axis.
    const std::pair<float, float> aims[] = {{3.0f, -0.9f}, {-3.0f, 0.3f}, {-2.0f, -0.3f}, {-1.0f, 0.0f}};
    for (const auto& [yaw, pitch] : aims) {
        SCOPED_TRACE(::testing::Message() << yaw << " " << pitch);
        AimRig rig;
        // Spine, weapon and axis have to be read before aim_spine runs, because it overwrites the
        // pose they come from.
        const DVec o = drow(dmat(rig.pose[2]), 3), parent = drow(dmat(rig.pose[1]), 3);
        const DVec s = dunit({o[0] - parent[0], o[1] - parent[1], o[2] - parent[2]});
        const DVec h = dunit(drow(dmul(dmat(rig.hand.matrix), dmat(rig.pose[4])), 0));
        const DVec across = dunit(dcross(s, {-h[0], -h[1], -h[2]}));
        const double y = yaw, p = pitch;
        const DVec want = dunit(dflat({std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)}, across));

        const auto angles = aim_spine(rig.pose, rig.parents, rig.hand, yaw, pitch, false);
        ASSERT_TRUE(angles);
        // A pitch strictly inside both limits shows that nothing was clamped; a clamped weapon
        // would stop short of the aim and the comparison below would not apply.
        ASSERT_GT(angles->pitch, -1.5707964f);
        ASSERT_LT(angles->pitch, 1.2707963f);
        // The weapon is read again through bone 4, which moved with the spine. It is perpendicular
        // to the axis before and after the turn, so it can match the flattened aim in all three
        // components.
        const DVec g = dunit(drow(dmul(dmat(rig.hand.matrix), dmat(rig.pose[4])), 0));
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(-g[k], want[k], 1e-5);
    }
}

// Failure means no angles and not one changed bit in the pose, so a caller can go on using the
// pose as it stands.
TEST(AimSpine, LeavesThePoseAloneWhenItCannotAim) {
    struct Row {
        const char* name;
        void (*spoil)(AimRig&);
        std::optional<AimHand> hand;
    };
    const AimHand hand = AimRig{}.hand;
    // Index 6 is the first one past the six bones.
    const AimHand past{6, hand.matrix}, negative{-1, hand.matrix};
    AimHand flat = hand;
    // A zero first row leaves the weapon with no direction, whatever bone 4's rotation is.
    flat.matrix[0] = {0, 0, 0, 0};
    const Row rows[] = {
        {"no hand", [](AimRig&) {}, std::nullopt},
        {"the hand's bone past the pose", [](AimRig&) {}, past},
        {"a negative hand bone", [](AimRig&) {}, negative},
        {"two bones", [](AimRig& r) { r.pose.resize(2); }, hand},
        {"bone 2 without a parent", [](AimRig& r) { r.parents[2] = 0xFF; }, hand},
        {"bone 2's parent past the pose", [](AimRig& r) { r.parents[2] = 0x86; }, hand},
        {"a parent list of two bones", [](AimRig& r) { r.parents.resize(2); }, hand},
        {"the spine of no length", [](AimRig& r) { r.pose[2][3] = r.pose[1][3]; }, hand},
        {"a weapon axis of no length", [](AimRig&) {}, flat},
        {"the weapon along the spine",
         [](AimRig& r) {
             // Bones 1 and 2 are set one above the other, so the spine points along y, and this
             // row's hand turns the weapon's first axis by a quarter turn about z onto the same
             // line. Their cross product vanishes and there is no axis to pitch about.
             r.pose[4] = quat_to_matrix({}, {0, 2, 0});
             r.pose[1][3] = {0, 1, 0, 1};
             r.pose[2][3] = {0, 2, 0, 1};
         },
         AimHand{4, quat_to_matrix(unit_quat(0, 0, std::numbers::sqrt2_v<float> / 2), {})}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AimRig rig;
        row.spoil(rig);
        // The copy is taken after the spoiling, so it holds the damaged pose that the call must
        // leave alone.
        const std::vector<Mat4> before = rig.pose;
        for (const bool bot : {false, true}) {
            EXPECT_FALSE(aim_spine(rig.pose, rig.parents, row.hand, 0.7f, 0.4f, bot));
            for (std::size_t b = 0; b < rig.pose.size(); ++b) expect_untouched(rig.pose, before, b);
        }
    }
}

// A bone turns only if following its parents reaches bone 2, and the walk must stop even when it
// never gets there. In the first row 3 leads to 5 and 5 back to 3, so neither turns, while 4 hangs
// straight on 2 and does. In the fourth row 0xD0 masks to 80, past the list, which ends the walk
// for both 3 and 5.
TEST(AimSpine, EndsAncestorWalksOnLoopsAndParentsPastTheList) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> parents;
        std::set<std::size_t> turned;
    };
    const Row rows[] = {
        {"3 and 5 name each other", {0xFF, 0x80, 0x81, 0x85, 0x82, 0x83}, {2, 4}},
        {"3 names itself", {0xFF, 0x80, 0x81, 0x83, 0x82, 0x82}, {2, 4, 5}},
        {"a loop through the spine", {0xFF, 0x80, 0x83, 0x82, 0x83, 0x81}, {2, 3, 4}},
        {"3 hangs on a bone past the list", {0xFF, 0x80, 0x81, 0xD0, 0x82, 0x83}, {2, 4}},
        {"the list ends before the last bone", {0xFF, 0x80, 0x81, 0x82, 0x83}, {2, 3, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AimRig rig;
        rig.parents = row.parents;
        const std::vector<Mat4> before = rig.pose;
        // Damage elsewhere in the hierarchy must not stop the aim: as long as bone 2 has a usable
        // parent, the call succeeds and turns what it can reach.
        ASSERT_TRUE(aim_spine(rig.pose, rig.parents, rig.hand, 0.6f, 0.3f, true));
        AimRig fresh;
        // The oracle reads bone 2's parent to find the spine's direction, so it needs the same
        // list. In the loop through the spine that parent is bone 3, not bone 1.
        fresh.parents = row.parents;
        const AimOracle want = aim_in_double(fresh, 0.6f, 0.3f, true, row.turned);
        for (std::size_t b = 0; b < rig.pose.size(); ++b) {
            if (!row.turned.contains(b)) {
                expect_untouched(rig.pose, before, b);
                continue;
            }
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t c = 0; c < 4; ++c)
                    EXPECT_NEAR(rig.pose[b][r][c], want.pose[b][r][c], 1e-5) << b << ": " << r << "," << c;
        }
    }
}

}  // namespace
}  // namespace gw::anim

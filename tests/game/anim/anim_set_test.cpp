/*
 * Checks how the steps of a script become one pose for a character. Steps that have started are
 * sampled, the one covering the most leading bones is the base, and the steps are stamped over it
 * in script order. The fixture holds scripts and sequences that a test may add to, and works out
 * expected poses on its own through whole(), covered() and brute_force(), which are compared with
 * the direct and the cached sampler. The tests after the fixture's cover layer blending, picking
 * the sequence at a time and listing active steps, with data written in place.
 */
#include "game/anim/anim_set.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/kit/characters.hpp"

namespace gw::anim {
namespace {

namespace kit = test::kit;
using kit::CastScript;
using kit::CastSequence;

// GoogleTest builds a new fixture object for each test, so scripts and sequences added by one test
// are not seen by another.
class CastScripts : public ::testing::Test {
protected:
    // Must stay declared before scripts and seqs: members are initialised in declaration order,
    // and both read cast.
    kit::AnimKit cast = kit::character_cast();
    world::SequenceTables scripts{cast.scripts()};
    world::AnimationTable seqs{cast.sequences()};

    const Skeleton& skeleton(std::uint8_t bones) const { return cast.skeletons().at(bones); }
    const CharacterSkin& skin(std::uint8_t bones) const { return cast.skins().at(kit::cast_skin(bones)); }
    std::uint32_t sequence_id(std::uint8_t bones, CastSequence which) const { return kit::cast_sequence(bones, which); }

    // A sequence of the 20-bone character with channels for its first `covered` bones.
    std::uint32_t add_partial(std::uint32_t number, std::uint8_t covered) {
        // The number picks the id and also feeds cast_rule, so two partial sequences of equal
        // coverage can hold different values. Here covered is the parameter, which hides the
        // member function of that name.
        seqs[kit::SEQUENCE_ID_BASE | number] =
            kit::sequence({.number = number,
                           .frame_count = 6,
                           .skeleton = 20,
                           .channels = kit::channel_count(kit::character_skeleton(20), covered),
                           .rule = kit::cast_rule(number)});
        return kit::SEQUENCE_ID_BASE | number;
    }
    void add_script(std::uint32_t id, std::vector<kit::ScriptStep> steps) {
        scripts[id] = kit::script({.id = id, .length = 40, .steps = std::move(steps)});
    }

    // The sequence sampled whole (every bone) at a step's local time, as the
    // game's two-frame blend defines it.
    ChannelList whole(std::uint8_t bones, std::uint32_t sequence, float time, std::uint16_t start) const {
        const AnimChannelBlock& s = seqs.at(sequence);
        // The start frame is local frame 1: time 4.25 with start 2 gives 3.25, which is frame 3
        // blended a quarter of the way to frame 4.
        float local = (time - static_cast<float>(start)) + 1.0f;
        // Written as a negated test so that NaN is raised to 1 as well.
        if (!(local >= 1.0f)) local = 1.0f;
        const std::uint32_t count = std::max<std::uint32_t>(s.frame_count, 1);
        const float f = std::floor(local);
        // The bound is tested on the float, before the cast, because converting a value outside
        // the target's range is undefined.
        const std::uint32_t frame = f >= static_cast<float>(count) ? count : static_cast<std::uint32_t>(f);
        const float frac = std::min(1.0f, local - f);
        ChannelList out = sample_bone_poses(skeleton(bones), s, skin(bones), frame).value();
        // A fraction up to 0.0002 stays on the frame, and the last frame has no successor to blend
        // with.
        if (frac > 0.0002f && frame < count)
            blend_channels(out, sample_bone_poses(skeleton(bones), s, skin(bones), frame + 1).value(), frac);
        return out;
    }

    // Leading bones a sequence animates, by counting channels bone by bone.
    std::uint32_t covered(std::uint8_t bones, std::uint32_t sequence) const {
        const auto found = seqs.find(sequence);
        // Bit 0x08 of looping takes a sequence out of posing, the same as if it were missing.
        if (found == seqs.end() || (found->second.looping & 0x08) != 0) return 0;
        const Skeleton& sk = skeleton(bones);
        // Channels needed by the first k bones: 6 for bone 0 and for bones 4, 9, 14 and so on, 3
        // for the rest. Ten bones need 3·6 + 7·3 = 39.
        auto demand = [&](std::uint32_t k) {
            std::uint64_t n = 0;
            for (std::uint32_t b = 0; b < k; ++b) n += (b == 0 || b % 5 == 4) ? 6 : 3;  // the cast's translated bones
            return n;
        };
        const std::uint64_t channels = found->second.channels.size();
        // A sequence made for another skeleton covers the whole body or nothing; there is no
        // partial coverage.
        if (found->second.skeleton != sk.id_byte()) return channels >= demand(bones) ? bones : 0;
        std::uint32_t k = 0;
        while (k < bones && demand(k + 1) <= channels) ++k;
        return k;
    }

    // Every active step sampled whole and stamped bone by bone over the padded base.
    std::optional<ChannelList> brute_force(std::uint8_t bones, std::uint32_t script, float time) const {
        // A slow, plain restatement of the stamping rule that the samplers are compared with. It
        // returns nothing when no started step covers a bone, which keeps out.back() below from
        // reading an empty list.
        const float f = std::floor(time);
        // The frame is held to 1..65535 and NaN becomes 1. Local times still use the unclamped
        // time.
        const std::uint16_t frame = !(f >= 1.0f) ? 1 : f >= 65535.0f ? 65535 : static_cast<std::uint16_t>(f);
        struct Step {
            std::uint16_t start;
            std::uint32_t sequence, coverage;
        };
        std::vector<Step> steps;
        // Only the start is compared with the frame. The end, values[1], is not read, so a step
        // stays active after its range.
        for (const SequenceRecord& r : scripts.at(script).records)
            if (r.kind == 0 && r.values.size() >= 3 && r.values[0] <= frame)
                steps.push_back({r.values[0], 0x04000000u | r.values[2], covered(bones, 0x04000000u | r.values[2])});
        const auto first = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.coverage > 0; });
        if (first == steps.end()) return std::nullopt;
        auto base = first;
        // Comparing with >= rather than > hands a tie to the later step.
        for (auto it = first; it != steps.end(); ++it)
            if (it->coverage >= base->coverage) base = it;
        ChannelList out = whole(bones, base->sequence, time, base->start);
        // Cuts the base to the bones it covers, then repeats the last covered bone up to the full
        // count. A base of 10 on 20 bones leaves bones 10 to 19 equal to bone 9 before the
        // stamping.
        out.resize(base->coverage);
        out.resize(bones, out.back());
        // The base is stamped again in its own turn, so it also overwrites the steps listed before
        // it.
        for (const Step& s : steps) {
            if (s.coverage == 0) continue;
            const ChannelList w = whole(bones, s.sequence, time, s.start);
            std::copy_n(w.begin(), s.coverage, out.begin());
        }
        return out;
    }
};

TEST_F(CastScripts, CoverageCountsLeadingBonesOnItsOwnSkeletonAndAllOrNothingElsewhere) {
    const Skeleton& sk = skeleton(20);
    const std::uint32_t ten = add_partial(900, 10);
    AnimChannelBlock elsewhere = seqs.at(ten);
    elsewhere.skeleton = 99;
    seqs[0x04000901] = elsewhere;
    AnimChannelBlock between = seqs.at(add_partial(902, 9));
    // By the count in covered(), nine bones take 33 channels and ten take 39. With 35 the tenth
    // bone is incomplete and does not count.
    between.channels.resize(between.channels.size() + 2);  // two channels short of bone 9's three
    seqs[0x04000903] = between;
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {sequence_id(20, CastSequence::Full), 20},
        {sequence_id(20, CastSequence::Half), 10},
        {sequence_id(20, CastSequence::Quarter), 5},
        {sequence_id(20, CastSequence::Other), 20},
        {sequence_id(20, CastSequence::Flagged), 0},
        {sequence_id(20, CastSequence::ShortOther), 0},
        {ten, 10},
        {0x04000901, 0},
        {0x04000903, 9},
        {0x04000FFF, 0},  // missing
    };
    for (const auto& [sequence, want] : cases) {
        EXPECT_EQ(stamp_coverage(seqs, sk, sequence), want) << std::hex << sequence;
        // Checks the helper against the same table, since brute_force relies on it for the
        // expected poses.
        EXPECT_EQ(covered(20, sequence), want) << std::hex << sequence;
    }
}

TEST_F(CastScripts, LaterStepsStampTheirBonesOverTheBase) {
    const std::uint32_t eight = add_partial(910, 8);
    const std::uint32_t full = sequence_id(20, CastSequence::Full);
    const auto step = [](std::uint16_t start, std::uint32_t sequence) {
        return kit::sequence_step(start, 30, static_cast<std::uint16_t>(sequence & 0xFFFF));
    };
    // The same two steps in both orders. Listed last, the eight-bone step replaces bones 0 to 7;
    // listed first, it is overwritten by the full one. List order decides, not the start frame.
    add_script(0x06000910, {step(1, full), step(2, eight)});
    add_script(0x06000911, {step(2, eight), step(1, full)});
    const Sampler direct = direct_sampler(skeleton(20), skin(20));
    const float t = 4.25f;
    const ChannelList s1 = whole(20, full, t, 1), s2 = whole(20, eight, t, 2);

    const ChannelList got = build_anim_set(scripts, seqs, skeleton(20), 0x06000910, t, direct).value();
    ASSERT_EQ(got.size(), 20u);
    for (std::size_t b = 0; b < 20; ++b) EXPECT_EQ(got[b], b < 8 ? s2[b] : s1[b]) << b;
    EXPECT_EQ(build_anim_set(scripts, seqs, skeleton(20), 0x06000911, t, direct), s1);  // S1 stamped last
}

TEST_F(CastScripts, OfEqualCoverageTheLaterStepIsTheBase) {
    const std::uint32_t a = add_partial(920, 10), b = add_partial(921, 10);
    add_script(0x06000920, {kit::sequence_step(1, 30, 920), kit::sequence_step(1, 30, 921)});
    const ChannelList got =
        build_anim_set(scripts, seqs, skeleton(20), 0x06000920, 3.0f, direct_sampler(skeleton(20), skin(20))).value();
    const ChannelList later = whole(20, b, 3.0f, 1);
    // Were the two equal at bone 9, the padding could not show which step was the base.
    ASSERT_NE(whole(20, a, 3.0f, 1)[9], later[9]);
    for (std::size_t bone = 10; bone < 20; ++bone) EXPECT_EQ(got[bone], later[9]) << bone;  // padding from the base
}

TEST_F(CastScripts, BothSamplersMatchTheBruteForceStampOnEveryScript) {
    std::size_t posed = 0;
    for (const std::uint8_t bones : kit::CAST_BONES) {
        // One cache serves the scripts and times of a body size, so answers drawn from earlier
        // samples are checked too.
        SampleCache cache;
        const Sampler direct = direct_sampler(skeleton(bones), skin(bones));
        const Sampler cached = cached_sampler(cache, skeleton(bones), skin(bones));
        // The times include the edges: below frame 1, a fraction under the 0.0002 threshold
        // (4.0001) and 70000, where the frame stops at 65535.
        for (const CastScript which : kit::CAST_SCRIPTS)
            for (const float t : {0.0f, 1.0f, 2.5f, 4.0f, 4.0001f, 6.75f, 9.5f, 13.0f, 15.3f, 40.0f, 70000.0f, -3.0f}) {
                const std::uint32_t id = kit::cast_script(bones, which);
                const auto want = brute_force(bones, id, t);
                EXPECT_EQ(build_anim_set(scripts, seqs, skeleton(bones), id, t, direct), want)
                    << int{bones} << " " << std::hex << id << " " << t;
                EXPECT_EQ(build_anim_set(scripts, seqs, skeleton(bones), id, t, cached), want);
                EXPECT_EQ(sample_script(scripts, seqs, skeleton(bones), skin(bones), id, t), want);
                posed += want.has_value() ? 1 : 0;
            }
    }
    // None equals none in the comparisons above, so this makes sure that enough of them involved a
    // real pose.
    EXPECT_GT(posed, 200u);
}

TEST_F(CastScripts, AnEndedStepStaysActive) {
    // At frame 15 the full sequence's range (1-5) has ended; it is still the base.
    const std::uint32_t id = kit::cast_script(20, CastScript::Ended);
    const ChannelList got = sample_script(scripts, seqs, skeleton(20), skin(20), id, 15.0f).value();
    const ChannelList full = whole(20, sequence_id(20, CastSequence::Full), 15.0f, 1);
    const ChannelList half = whole(20, sequence_id(20, CastSequence::Half), 15.0f, 8);
    for (std::size_t b = 0; b < 20; ++b) EXPECT_EQ(got[b], b < 10 ? half[b] : full[b]) << b;
    // pose_character does not stamp: the half sequence is ignored and the full one gives all 20
    // bones.
    EXPECT_EQ(pose_character(scripts, seqs, skeleton(20), skin(20), id, 15.0f), full);
}

TEST_F(CastScripts, PoseCharacterKeepsTheLastWholeSkeletonSequence) {
    const std::uint8_t n = 20;
    const auto pose = [&](CastScript which, float t) {
        return pose_character(scripts, seqs, skeleton(n), skin(n), kit::cast_script(n, which), t);
    };
    // Half and Quarter are partial: they take no part.
    EXPECT_EQ(pose(CastScript::Layered, 12.5f), whole(n, sequence_id(n, CastSequence::Full), 12.5f, 1));
    // Flagged is excluded and ShortOther lacks channels; Other, made for another skeleton, counts.
    EXPECT_EQ(pose(CastScript::Mixed, 7.5f), whole(n, sequence_id(n, CastSequence::Other), 7.5f, 3));
    EXPECT_EQ(pose(CastScript::Ties, 2.5f), whole(n, sequence_id(n, CastSequence::FullB), 2.5f, 1));
    const std::uint32_t ten = add_partial(930, 10);
    AnimChannelBlock elsewhere = seqs.at(ten);
    elsewhere.skeleton = 99;
    seqs[0x04000931] = elsewhere;
    // 930 covers 10 of 20 bones, and 931 holds the same channels for skeleton 99 and so covers
    // none. Neither fills the skeleton, yet 930 alone is enough for sample_script, which pads the
    // rest.
    add_script(0x06000930, {kit::sequence_step(1, 9, 930), kit::sequence_step(1, 9, 931)});
    EXPECT_FALSE(pose_character(scripts, seqs, skeleton(n), skin(n), 0x06000930, 3.0f));
    EXPECT_TRUE(sample_script(scripts, seqs, skeleton(n), skin(n), 0x06000930, 3.0f));  // stamps 10 bones

    // A skin that names another skeleton: a sequence made for the skeleton now
    // counts by its channels only.
    CharacterSkin other = skin(n);
    other.skeleton = 7;
    EXPECT_EQ(
        pose_character(scripts, seqs, skeleton(n), other, kit::cast_script(n, CastScript::Walk), 3.0f),
        sample_sequence(seqs.at(sequence_id(n, CastSequence::Full)), 3.0f, n, direct_sampler(skeleton(n), other)));
}

TEST_F(CastScripts, TheFlagsBitRemovesASequenceFromPosingButNotFromItsValues) {
    add_script(0x06000940, {kit::sequence_step(1, 9, static_cast<std::uint16_t>(20 * 16 + 4))});  // Flagged
    const Sampler direct = direct_sampler(skeleton(20), skin(20));
    EXPECT_FALSE(build_anim_set(scripts, seqs, skeleton(20), 0x06000940, 2.0f, direct));
    EXPECT_FALSE(pose_character(scripts, seqs, skeleton(20), skin(20), 0x06000940, 2.0f));
    const AnimChannelBlock& flagged = seqs.at(sequence_id(20, CastSequence::Flagged));
    EXPECT_EQ(anim_value(flagged, 5, 2), kit::cast_rule(20 * 16 + 4)(5, 2));
}

TEST_F(CastScripts, DataBeyondTheLimitsGivesNone) {
    Skeleton big = skeleton(60);
    big.bone_count = 97;
    add_script(0x06000950, {{.kind = 1, .values = {1, 5}}});
    scripts[0x06000951] = scripts.at(kit::cast_script(20, CastScript::Walk));
    scripts[0x06000951].records[0].values.resize(2);  // a sequence step of two values
    const Sampler direct = direct_sampler(skeleton(20), skin(20));
    const std::uint32_t walk60 = kit::cast_script(60, CastScript::Walk);
    EXPECT_FALSE(build_anim_set(scripts, seqs, big, walk60, 2.0f, direct_sampler(big, skin(60))));
    EXPECT_FALSE(pose_character(scripts, seqs, big, skin(60), walk60, 2.0f));
    for (const std::uint32_t id : {0x06000950u, 0x06000951u, 0x06000FFFu}) {
        EXPECT_FALSE(build_anim_set(scripts, seqs, skeleton(20), id, 2.0f, direct)) << std::hex << id;
        EXPECT_FALSE(pose_character(scripts, seqs, skeleton(20), skin(20), id, 2.0f)) << std::hex << id;
        EXPECT_FALSE(script_seq_at(scripts.count(id) ? scripts.at(id) : SequenceTable{}, 2.0f)) << std::hex << id;
    }
    // Before any step starts nothing plays.
    add_script(0x06000952, {kit::sequence_step(5, 9, static_cast<std::uint16_t>(20 * 16))});
    EXPECT_FALSE(build_anim_set(scripts, seqs, skeleton(20), 0x06000952, 4.9f, direct));
}

TEST(BlendLayers, EachLayerBlendsTowardTheOneBelow) {
    const auto list = [](float x) { return ChannelList{{{x, 0, 0}, {0, 0, 0, 1}}, {{0, x, 0}, {0, 0, 0, 1}}}; };
    EXPECT_EQ(blend_layers(list(3), {}), list(3));
    // Ordered from the top down, with the base below. The blend fraction is 1 − weight, so 0.25
    // moves list 1 by 0.75 toward list 2, and the result then goes half way to the base.
    const std::vector<LayerSample> layers = {{list(1), 0.25f}, {list(2), 0.5f}};
    ChannelList want = list(1);
    blend_channels(want, list(2), 0.75f);
    blend_channels(want, list(3), 0.5f);
    EXPECT_EQ(blend_layers(list(3), layers), want);
    // Weight 1 keeps what is above; weight 0 takes what is below.
    EXPECT_EQ(blend_layers(list(3), std::vector<LayerSample>{{list(1), 1.0f}, {list(2), 1.0f}}), list(1));
    EXPECT_EQ(blend_layers(list(3), std::vector<LayerSample>{{list(1), 0.0f}, {list(2), 0.0f}}), list(3));
}

TEST(ScriptSeqAt, PicksTheLastStepThatHoldsTheFrameElseTheLastStep) {
    const SequenceTable script =
        kit::script({.id = 1,
                     .length = 40,
                     .steps = {kit::sequence_step(1, 10, 7), kit::sound_event(3, 2), kit::sequence_step(5, 20, 8),
                               kit::sequence_step(30, 35, 9), kit::action_event(31, 4)}});
    struct Case {
        float time;
        std::optional<ScriptSequence> want;
    };
    // The second field is the local time, time − start + 1, at least 1. Time 7 in the step from 5
    // gives 3. Time 25 lies in no range, and the last step, from 30, gives −4, raised to 1.
    const Case cases[] = {
        {2.5f, ScriptSequence{0x04000007, 2.5f}},
        {7.0f, ScriptSequence{0x04000008, 3.0f}},   // both hold frame 7: the later one
        {25.0f, ScriptSequence{0x04000009, 1.0f}},  // none holds it: the last step, not yet started
        {32.5f, ScriptSequence{0x04000009, 3.5f}},
        {0.25f, ScriptSequence{0x04000007, 1.0f}},  // frame 1 at least, local time at least 1
        {NAN, ScriptSequence{0x04000007, 1.0f}},
        {1e6f, ScriptSequence{0x04000009, 1e6f - 29.0f}},  // frame 65535
    };
    for (const Case& c : cases) EXPECT_EQ(script_seq_at(script, c.time), c.want) << c.time;
    EXPECT_FALSE(script_seq_at(kit::script({.steps = {kit::sound_event(1, 2)}}), 3.0f));
}

TEST(ScriptActiveSteps, StartsSequenceStepsByTheirStartFrame) {
    const std::vector<SequenceRecord> steps = {
        {{5, 0, 7}, 0},       // starts at the frame itself
        {{6, 0, 8}, 0},       // one frame later: not yet
        {{1, 9, 0xFFFF}, 0},  // the sequence number keeps all 16 bits
        {{1, 0, 3}, 1},       // another kind
        {{1, 0}, 0},          // fewer than three values: no step
        {{}, 0},
        {{2, 0, 4, 99}, 0},
    };
    // Script order is kept, not start order. The first and last of these have an end of 0 and
    // still count, as the end is not looked at.
    const std::vector<ActiveStep> want = {{5, 0x04000007}, {1, 0x0400FFFF}, {2, 0x04000004}};
    EXPECT_EQ(script_active_steps(steps, 5), want);
    EXPECT_TRUE(script_active_steps(steps, 0).empty());
    EXPECT_EQ(script_frame(NAN), 1);
    EXPECT_EQ(script_frame(-4.0f), 1);
    EXPECT_EQ(script_frame(7.99f), 7);
    EXPECT_EQ(script_frame(1e9f), 65535);
}

}  // namespace
}  // namespace gw::anim

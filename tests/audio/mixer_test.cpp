// The voice mixer: the interpolation table, one voice's level, delay, pitch,
// end and release, the commands on voices and music, the output channels and
// the master stage. Values are worked out by hand from the interpolation
// weights; the voice oracle below checks the rest against a plain
// double-precision model of one voice.
#include "audio/mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "audio/interpolation_table.hpp"
#include "support/audio/mix_kit.hpp"
#include "support/float_bits.hpp"

namespace gw::audio {
namespace mixer_test {

using test::constant_sample;
using test::MixBatch;
using test::render_frames;

// Declares the shared state before the mixer because members are built in that order and the
// mixer's constructor takes the pointer. Tests read the shared fields directly, without a lock, as
// rendering and checking happen on one thread.
struct Rig {
    std::shared_ptr<MixerShared> shared = std::make_shared<MixerShared>();
    Mixer mixer;
    explicit Rig(std::uint32_t rate = 48000, std::uint32_t channels = 2) : mixer(rate, channels, shared) {}
    // Tests send one batch several times with new commands in between, so they count on submit
    // leaving it empty. Leftover music data, for example, would be queued twice and break the
    // queue sizes expected further down.
    void send(MixBatch& batch) { batch.submit(*shared); }
    std::vector<float> render(std::size_t frames) { return render_frames(mixer, frames); }
    // Swaps in an empty list as it reads, so an end report is seen by one call and does not show
    // up again in the next check.
    std::vector<std::uint32_t> take_ended() { return std::exchange(shared->ended, {}); }
};

// The full-scale level after the first three frames: (4807 + 22963 + 4871 - 1)
// weights times 32767, each product shifted on its own, gives 32637.
constexpr float FULL_SCALE_OUT = 32637.0f / 32768.0f * 0.25f;

// For a fraction k the four taps take their weights from k, 255 - k, 256 + k and 511 - k. At k = 0
// that is -1 + 4807 + 4871 + 22963 = 32640.
TEST(InterpolationTable, HoldsThePublishedAnchorsAndItsWeightsSumToAboutThe32640OfTheChip) {
    const auto& g = INTERPOLATION_TABLE;
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(g[i], -1) << i;
    for (std::size_t i = 16; i < 23; ++i) EXPECT_EQ(g[i], 0) << i;
    EXPECT_EQ(g[23], 1);
    EXPECT_EQ(g[255], 4807);
    EXPECT_EQ(g[256], 4871);
    EXPECT_EQ(g[511], 22963);
    int high = 0;
    // Stopping at 255 keeps 255 - k from wrapping below zero. The sum for k equals the sum for 255
    // - k, since the two swap their indices, so the 36 high sums are 18 mirrored pairs.
    for (std::size_t k = 0; k < 256; ++k) {
        const int sum = g[k] + g[255 - k] + g[256 + k] + g[511 - k];
        EXPECT_GE(sum, 32639) << k;
        EXPECT_LE(sum, 32641) << k;
        high += sum == 32641;
    }
    EXPECT_EQ(high, 36);
}

TEST(Mixer, AnEmptyRenderIsSilentAndPublishesEmptyReports) {
    for (const std::uint32_t channels : {1u, 2u, 6u}) {
        Rig rig(48000, channels);
        const std::vector<float> out = rig.render(64);
        // Comparing bit patterns also catches a negative zero, which an ordinary float comparison
        // takes as equal to 0.0f.
        for (const float s : out) EXPECT_EQ(test::bits(s), test::bits(0.0f));
        EXPECT_TRUE(rig.shared->active.empty());
        EXPECT_TRUE(rig.shared->ended.empty());
        EXPECT_EQ(rig.shared->music_position, 0u);
        // Counts frames, not samples: 64 for one, two and six channels alike.
        EXPECT_EQ(rig.mixer.frames_rendered(), 64u);
    }
}

// At the default pitch and 48000 the position moves one sample a frame, so the fraction stays 0
// and one more tap enters the sample per frame. Frame 1 is -1 + (4871 * 32767 >> 15) = -1 + 4870 =
// 4869; frame 2 adds 22962 and frame 3 adds 4806.
TEST(Mixer, AFullScaleVoiceRampsInOverThreeFramesAndThenHoldsJustBelowAQuarter) {
    Rig rig;
    MixBatch b;
    b.key_on(1, constant_sample(100, 32767));
    rig.send(b);
    const std::vector<float> out = rig.render(8);
    // Frame by frame, the taps that already lie inside the sample.
    const float expected[] = {-1.0f, 4869.0f, 27831.0f, 32637.0f, 32637.0f};
    for (std::size_t f = 0; f < 5; ++f) {
        EXPECT_EQ(out[2 * f], expected[f] / 32768.0f * 0.25f) << f;
        EXPECT_EQ(out[2 * f + 1], out[2 * f]) << f;
    }
    EXPECT_EQ(out[14], FULL_SCALE_OUT);
    EXPECT_NEAR(FULL_SCALE_OUT, 0.24900055f, 1e-8f);
}

// A full voice gives about 0.249 after the master quarter, so four reach 0.996 and pass unchanged,
// while five would reach 1.245 and are held at 1.0. Index 18 is the left sample of frame 9, well
// after the three-frame ramp.
TEST(Mixer, FourFullScaleVoicesStayBelowOneAndFiveClip) {
    for (const std::uint32_t voices : {4u, 5u}) {
        Rig rig;
        MixBatch b;
        for (std::uint32_t v = 0; v < voices; ++v) b.key_on(v, constant_sample(100, 32767));
        rig.send(b);
        const std::vector<float> out = rig.render(10);
        if (voices == 4) {
            EXPECT_LT(out[18], 1.0f);
            EXPECT_EQ(out[18], 4.0f * (32637.0f / 32768.0f) * 0.25f);
        } else {
            EXPECT_EQ(out[18], 1.0f);
        }
    }
    Rig rig;
    MixBatch b;
    // At -32768 the shifts lose nothing and a voice settles at -32640, so five sum to about -1.245
    // and meet the lower limit, exactly -1.0.
    for (std::uint32_t v = 0; v < 5; ++v) b.key_on(v, constant_sample(100, -32768));
    rig.send(b);
    EXPECT_EQ(rig.render(10)[18], -1.0f);
}

// The first frame a constant voice sounds in, for a delay given in seconds.
TEST(Mixer, ADelayHoldsTheVoiceForItsRoundedFrameCount) {
    struct Row {
        const char* name;
        std::uint32_t rate;
        float delay;
        std::size_t first_frame;
    };
    // The rate of 4 makes the rounding visible with tiny counts, and 0.625 and 0.5625 are exact in
    // binary: 4 * 0.625 is a true tie at 2.5 and goes to 3, 4 * 0.5625 = 2.25 goes to 2.
    const Row rows[] = {
        {"none", 48000, 0.0f, 0},
        {"negative", 48000, -1.0f, 0},
        {"not a number", 48000, std::numeric_limits<float>::quiet_NaN(), 0},
        {"half a second", 48000, 0.5f, 24000},
        {"2.5 frames rounds away from zero", 4, 0.625f, 3},
        {"2.25 frames", 4, 0.5625f, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig(row.rate);
        MixBatch b;
        // The sample must outlast two sounding frames at the lowest rate: at 4 a frame advances
        // 48000 / 4 = 12000 samples, so the position ends at 24000, still inside the 30000.
        b.key_on(1, constant_sample(30000, 32767), {.delay = row.delay});
        rig.send(b);
        const std::vector<float> out = rig.render(row.first_frame + 2);
        // Asserts instead of expecting, so a wrong delay stops at its first bad frame and does not
        // print up to 24000 failures.
        for (std::size_t f = 0; f < row.first_frame; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
        EXPECT_EQ(out[2 * row.first_frame], -1.0f / 32768.0f * 0.25f);  // the first frame's one tap
        // The position waits with the voice.
        EXPECT_EQ(rig.mixer.voices().at(0).position, 2.0 * 0x1000 * (48000.0 / row.rate) / 4096.0);
    }
}

TEST(Mixer, APitchAdvancesThePositionScaledToTheOutputRate) {
    struct Row {
        std::uint32_t rate, pitch;
        double per_frame;
    };
    const Row rows[] = {{48000, 0x1000, 1.0},
                        {48000, 0x2000, 2.0},
                        {44100, 0x2000, 2.0 * 48000.0 / 44100.0},
                        {48000, 0x800, 0.5},
                        {48000, 0, 0.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " " << row.pitch);
        Rig rig(row.rate);
        MixBatch b;
        b.key_on(1, constant_sample(100000, 1000), {.pitch = row.pitch});
        rig.send(b);
        rig.render(300);
        // The mixer's position is a running sum of 300 steps and the expected one a single
        // product, hence a tolerance. The fastest row gets to about 653, far from the sample's
        // end, so no voice ends before it is read.
        EXPECT_NEAR(rig.mixer.voices().at(0).position, 300 * row.per_frame, 1e-9);
    }
}

TEST(Mixer, AOneShotVoiceEndsAtItsSampleEndAndALoopingOneNever) {
    struct Row {
        const char* name;
        std::optional<std::uint64_t> loop_start;
        bool loops;
    };
    const Row rows[] = {{"one-shot", std::nullopt, false},
                        {"loop start inside", 4, true},
                        {"loop start at the end", 10, false},
                        {"loop start past the end", 11, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        MixBatch b;
        b.key_on(7, constant_sample(10, 1000, row.loop_start));
        rig.send(b);
        // After ten frames the position stands at 10, the sample's end, but the end is found only
        // when the next frame is due. The voice is therefore still active here and nothing is
        // reported.
        rig.render(10);  // the ten samples
        EXPECT_TRUE(rig.take_ended().empty());
        EXPECT_EQ(rig.shared->active, std::vector<std::uint32_t>{7});
        rig.render(1000);
        if (row.loops) {
            EXPECT_TRUE(rig.take_ended().empty());
            EXPECT_EQ(rig.shared->active, std::vector<std::uint32_t>{7});
            const double pos = rig.mixer.voices().at(0).position;
            EXPECT_GE(pos, 4.0);
            // Holds for this frame count: the wrap comes before a frame is played and the advance
            // after it, so the position can rest at exactly 10 between renders. Here frame 1009
            // plays at 4 + (1005 mod 6) = 7 and leaves 8.
            EXPECT_LT(pos, 10.0);
        } else {
            EXPECT_EQ(rig.take_ended(), std::vector<std::uint32_t>{7});
            EXPECT_TRUE(rig.shared->active.empty());
        }
    }
}

TEST(Mixer, ALoopingVoiceWrapsByItsLoopSpanWithinOneFrame) {
    Rig rig;
    MixBatch b;
    // One frame jumps 25 samples over a loop of 6, so a single subtraction would leave 19, still
    // past the end. The wrap has to repeat until the position is inside: 25, 19, 13, 7.
    b.key_on(1, test::make_sample(std::vector<std::int16_t>(10, 500), 4), {.pitch = 25 * 0x1000});
    rig.send(b);
    const std::vector<float> out = rig.render(2);
    // Frame 1 plays at 25 - 3 × 6 = 7: its four taps all inside the sample.
    EXPECT_EQ(rig.mixer.voices().at(0).position, 7.0 + 25.0);
    // Shifting each product on its own gives 73 + 350 + 74 - 1 = 496. Shifting the sum once would
    // give 498, so the order of shift and add is part of what is checked.
    EXPECT_EQ(out[2],
              static_cast<float>((4807 * 500 >> 15) + (22963 * 500 >> 15) + (4871 * 500 >> 15) + (-1 * 500 >> 15)) /
                  32768.0f * 0.25f);
}

TEST(Mixer, AReleasedVoiceFadesOver192FramesPastItsSampleEndAndThenEnds) {
    Rig rig;
    MixBatch b;
    b.key_on(3, constant_sample(100, 32767));
    rig.send(b);
    // Leaves ten samples unplayed, so the sample runs out during the fade and the test covers a
    // released voice that outlives its data.
    rig.render(90);
    b.key_off(3);
    rig.send(b);
    // From frame 10 the position is 100 or more. Three taps would still lie inside the sample
    // there, yet the output is exactly zero: past the end the filter is not applied at all.
    std::vector<float> out = rig.render(192);
    // The frame the release begins in plays at full level, then 1/192 less a frame.
    EXPECT_EQ(out[0], FULL_SCALE_OUT);
    EXPECT_EQ(out[2], 32637.0f / 32768.0f * static_cast<float>(1.0 - 1.0 / 192.0) * 0.25f);
    // Past the sample's end it reads silence but lives on.
    for (std::size_t f = 10; f < 192; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
    EXPECT_TRUE(rig.take_ended().empty());
    EXPECT_EQ(rig.shared->active, std::vector<std::uint32_t>{3});
    // The envelope is already 0 after 192 released frames, but the voice stays listed until
    // another frame finds it so. Ending it one frame earlier would break the two checks above.
    EXPECT_EQ(rig.mixer.voices().at(0).envelope, 0.0f);
    // The frame after its 192nd released frame.
    rig.render(1);
    EXPECT_EQ(rig.take_ended(), std::vector<std::uint32_t>{3});
    EXPECT_TRUE(rig.shared->active.empty());
}

TEST(Mixer, AReplacedVoiceStartsAgainWithoutAnEndReport) {
    Rig rig;
    MixBatch b;
    b.key_on(5, constant_sample(100, 1000)).key_on(6, constant_sample(100, 1000));
    rig.send(b);
    rig.render(50);
    // Commands apply in order: the key-off marks the old voice, then the key-on replaces it. The
    // other way round, the new voice would be the one released.
    b.key_off(5).key_on(5, constant_sample(300, 1000), {.pitch = 0x2000});
    rig.send(b);
    rig.render(1);
    EXPECT_TRUE(rig.take_ended().empty());
    // The new voice comes last in voice order and is not released.
    EXPECT_EQ(rig.shared->active, (std::vector<std::uint32_t>{6, 5}));
    const Voice& v = rig.mixer.voices().at(1);
    EXPECT_FALSE(v.released);
    // One frame at pitch 0x2000 from position 0. Carrying on from the old voice's 50 would give
    // 52.
    EXPECT_EQ(v.position, 2.0);
    EXPECT_EQ(v.sample->samples.size(), 300u);
}

TEST(Mixer, VoiceCommandsReachTheFirstVoiceOfTheirIdAndIgnoreMissingOnes) {
    Rig rig;
    MixBatch b;
    b.key_on(1, constant_sample(1000, 32767)).key_on(2, constant_sample(1000, 32767));
    // The change is applied before the first frame, so all four frames advance by 3 and the
    // position is 12. Id 9 has no voice: neither command may create one or touch voices 1 and 2.
    b.set_voice(1, 0x3000, 0.5f, 0.25f).set_voice(9, 0x10, 0.0f, 0.0f).key_off(9);
    rig.send(b);
    std::vector<float> out = rig.render(4);
    const Voice& one = rig.mixer.voices().at(0);
    EXPECT_EQ(one.pitch, 0x3000u);
    EXPECT_EQ(one.position, 12.0);
    EXPECT_EQ(one.volume_left, 0.5f);
    EXPECT_EQ(one.volume_right, 0.25f);
    EXPECT_EQ(rig.mixer.voices().at(1).pitch, 0x1000u);
    // A release only marks the voices. They stay in the list while they fade over 192 frames, so
    // one frame later both can still be inspected.
    b.key_off_all();
    rig.send(b);
    rig.render(1);
    for (const Voice& v : rig.mixer.voices()) EXPECT_TRUE(v.released);
}

TEST(Mixer, OneChannelMixesLeftAndRightAtHalfAndChannelsPastTwoStaySilent) {
    {
        Rig rig(48000, 1);
        MixBatch b;
        b.key_on(1, constant_sample(100, 32767), {.left = 1.0f, .right = 0.5f});
        rig.send(b);
        const std::vector<float> out = rig.render(5);
        // One channel means one value a frame, so index 4 is frame 4. The sum of both sides is
        // halved before the master quarter: 1.5 * 0.996 * 0.5 * 0.25 is about 0.187.
        EXPECT_EQ(out[4], (1.0f + 0.5f) * (32637.0f / 32768.0f) * 0.5f * 0.25f);
    }
    Rig rig(48000, 4);
    MixBatch b;
    b.key_on(1, constant_sample(100, 32767), {.left = 1.0f, .right = 0.5f});
    // Equal frames make the blend between music frames irrelevant: each side is a constant 16384 /
    // 32768 * 0.25 = 0.125, added on the left and subtracted on the right. Five output frames use
    // under four of the ten.
    b.music_volume(1.0f).music_data(std::vector<StereoFrame>(10, {16384, -16384}));
    rig.send(b);
    const std::vector<float> out = rig.render(5);
    EXPECT_EQ(out[16], FULL_SCALE_OUT + 0.125f);
    EXPECT_EQ(out[17], 0.5f * 32637.0f / 32768.0f * 0.25f - 0.125f);
    for (std::size_t f = 0; f < 5; ++f) {
        EXPECT_EQ(out[4 * f + 2], 0.0f);
        EXPECT_EQ(out[4 * f + 3], 0.0f);
    }
}

// The left value fits 16 bits up to frame 31 (31744); frame 32 wraps to -32768. Tests that check
// values read no further than frame 30, while longer ramps serve for counting.
std::vector<StereoFrame> music_ramp(std::size_t n) {
    std::vector<StereoFrame> frames;
    for (std::size_t i = 0; i < n; ++i)
        frames.push_back({static_cast<std::int16_t>(1024 * i), static_cast<std::int16_t>(-512 * static_cast<int>(i))});
    return frames;
}

TEST(Mixer, MusicBlendsItsFramesAtThirtyTwoThousandAFrameAndStopsWhenTheQueueRunsOut) {
    Rig rig(64000);  // half a music frame per output frame
    MixBatch b;
    b.music_data(music_ramp(4));
    rig.send(b);
    EXPECT_EQ(rig.render(4)[0], 0.0f);  // silent until a volume is set
    // Music without a volume is silent but still consumed: four output frames at half a music
    // frame each use up two.
    EXPECT_EQ(rig.shared->music_position, 2u);
    b.music_volume(0.5f);
    rig.send(b);
    const std::vector<float> out = rig.render(6);
    // Queued: frames 2 and 3. Frame 3 alone blends with itself, then the queue is empty.
    const float left[] = {2048.0f, 2560.0f, 3072.0f, 3072.0f, 0.0f, 0.0f};
    for (std::size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(out[2 * f], left[f] / 32768.0f * 0.5f * 0.25f) << f;
        EXPECT_EQ(out[2 * f + 1], -left[f] / 2.0f / 32768.0f * 0.5f * 0.25f) << f;
    }
    // Only frames taken from the queue count, so the two output frames that found it empty add
    // nothing to the position.
    EXPECT_EQ(rig.shared->music_position, 4u);
    EXPECT_TRUE(rig.mixer.music_queue().empty());
}

TEST(Mixer, PausedMusicNeitherPlaysNorAdvances) {
    Rig rig(32000);
    MixBatch b;
    b.music_volume(1.0f).music_data(music_ramp(100));
    rig.send(b);
    rig.render(30);
    const std::uint64_t before = rig.shared->music_position;
    EXPECT_EQ(before, 30u);
    // The pause is a flag in the shared state and not a command, so it needs no batch and holds
    // from the next render on.
    rig.shared->music_paused = true;
    for (const float s : rig.render(30)) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(rig.shared->music_position, before);
    rig.shared->music_paused = false;
    // Resumes at music frame 30, whose left value is 30720. Frame 0 of the ramp is zero, so a
    // restart from the beginning would fail here.
    EXPECT_NE(rig.render(1)[0], 0.0f);
}

// What stays is the position less the frames already consumed, held between 0 and the queue's
// size: 25 - 10 = 15 frames. A position below the consumed count must give 0 and not wrap as an
// unsigned difference.
TEST(Mixer, MusicTruncateKeepsTheQueueUpToAPositionCountedFromTheLastClear) {
    struct Row {
        const char* name;
        std::uint64_t position;
        std::size_t left;
    };
    // 10 consumed, 30 queued: positions 10..40.
    const Row rows[] = {{"below consumed", 3, 0},
                        {"at consumed", 10, 0},
                        {"inside", 25, 15},
                        {"at the end", 40, 30},
                        {"beyond the end", 1000, 30}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig(32000);
        MixBatch b;
        b.music_data(music_ramp(40));
        rig.send(b);
        rig.render(10);
        b.music_truncate(row.position);
        rig.send(b);
        // Rendering zero frames applies the waiting commands without consuming music, so the queue
        // size shows the truncation alone.
        rig.render(0);
        EXPECT_EQ(rig.mixer.music_queue().size(), row.left);
        EXPECT_EQ(rig.mixer.music_consumed(), 10u);
    }
}

TEST(Mixer, MusicClearEmptiesTheQueueAndRestartsTheCountButKeepsTheVolume) {
    // This rate makes the music step 32000 / 44100, so seven frames leave a fraction of about 0.08
    // in the phase. At 32000 the phase would stay 0 and its reset could not be seen.
    Rig rig(44100);
    MixBatch b;
    b.music_volume(0.75f).music_data(music_ramp(50));
    rig.send(b);
    rig.render(7);
    EXPECT_NE(rig.mixer.music_phase(), 0.0);
    // Truncating to 2 shows that the clear restarted the count: measured from the five frames
    // consumed before, position 2 would leave the queue empty.
    b.music_clear().music_data(music_ramp(3)).music_truncate(2);
    rig.send(b);
    rig.render(0);
    EXPECT_EQ(rig.mixer.music_queue().size(), 2u);
    EXPECT_EQ(rig.mixer.music_consumed(), 0u);
    EXPECT_EQ(rig.mixer.music_phase(), 0.0);
    EXPECT_EQ(rig.mixer.music_volume(), 0.75f);
    EXPECT_EQ(rig.shared->music_position, 0u);
}

// Renders the voice the oracle models and compares every sample.
struct VoiceCase {
    std::uint32_t rate, pitch;
    float delay, left, right;
    // Length and release are in sample and output frames; the chunk is the frames per render. The
    // release takes effect at the first render that starts at or after release_at, not in the
    // middle of one.
    std::size_t length, release_at, chunk;
    std::optional<std::uint64_t> loop_start;
};

// One voice, written plainly from its description in double precision: the
// position counted up per frame, the four taps by index with zeros outside,
// the release as a straight line from 1 to 0 over 192 frames.
struct VoiceModel {
    // Refers to the caller's samples without copying them, so that vector must outlive the model.
    const std::vector<std::int16_t>& data;
    VoiceCase c;
    double position = 0.0;
    // Output frames still to wait. The model does not derive it from the delay: the test sets it
    // before the first frame.
    long long wait = 0;
    long long released_frames = -1;  // -1: not released
    bool done = false;

    // Takes a signed index because the first three frames reach back to -3. Indices are not
    // wrapped for loops, so just after a wrap the older taps come from before the loop start, not
    // from the sample's end.
    double tap(long long k) const {
        return k >= 0 && k < static_cast<long long>(data.size()) ? data[static_cast<std::size_t>(k)] : 0.0;
    }

    // The voice's left and right output for one frame, before the master stage.
    std::pair<double, double> frame(bool release_now) {
        // Noted even during the delay, but the count rises only in frames that sound, so a voice
        // released while waiting starts its fade at full level. Later calls with the flag still
        // set do not restart it.
        if (release_now && released_frames < 0) released_frames = 0;
        if (done) return {0.0, 0.0};
        if (wait > 0) {
            --wait;
            return {0.0, 0.0};
        }
        const auto len = static_cast<double>(data.size());
        // A loop start at or past the end counts as no loop. It also keeps the wrap finite: with a
        // span of zero or less the position would not fall.
        const bool loops = c.loop_start && *c.loop_start < data.size();
        while (position >= len && loops) position = position - len + static_cast<double>(*c.loop_start);
        const bool past_end = position >= len;
        if (past_end && released_frames < 0) {
            done = true;
            return {0.0, 0.0};
        }
        const double env =
            released_frames < 0 ? 1.0 : std::max(0.0, 1.0 - static_cast<double>(released_frames) / 192.0);
        // Reached with 192 released frames counted: the frame before played at 1/192, and this one
        // ends the voice without advancing it.
        if (released_frames >= 0 && env <= 0.0) {
            done = true;
            return {0.0, 0.0};
        }
        double v = 0.0;
        if (!past_end) {
            const auto i = static_cast<long long>(std::floor(position));
            // Turns the fraction into a table row from 0 to 255: position 7.5 gives 128, and the
            // taps 4 to 7 take entries 127, 383, 384 and 128.
            const auto g = static_cast<std::size_t>(std::floor((position - std::floor(position)) * 256.0));
            const auto& G = INTERPOLATION_TABLE;
            // The floor matches an arithmetic shift by 15 for negative products too: -32767 /
            // 32768 becomes -1, where truncation would give 0.
            v = std::floor(G[255 - g] * tap(i - 3) / 32768.0) + std::floor(G[511 - g] * tap(i - 2) / 32768.0) +
                std::floor(G[256 + g] * tap(i - 1) / 32768.0) + std::floor(G[g] * tap(i) / 32768.0);
            v = std::clamp(v, -32768.0, 32767.0);
        }
        const double x = v / 32768.0 * env;
        // Counted after the envelope was used, so the first released frame still plays at 1.0.
        if (released_frames >= 0) ++released_frames;
        position += c.pitch * (48000.0 / c.rate) / 4096.0;
        return {c.left * x, c.right * x};
    }
};

TEST(Mixer, OneVoiceMatchesAPlainDoublePrecisionModelOverRandomPitchesDelaysAndReleases) {
    // A fixed seed with plain remainders gives the same cases on any standard library, which
    // distributions do not promise. Adding or moving a draw changes all the cases after it.
    std::mt19937_64 rng(173);
    std::vector<VoiceCase> cases;
    const std::uint32_t rates[] = {48000, 44100, 32000, 22050, 96000};
    for (int k = 0; k < 60; ++k) {
        VoiceCase c;
        c.rate = rates[rng() % 5];
        c.pitch = static_cast<std::uint32_t>(rng() % 0x4000);
        // Spans -0.002 to about 0.019 seconds, so some delays are negative and count as none.
        c.delay = static_cast<float>(static_cast<double>(rng() % 1000) / 48000.0 - 0.002);
        c.left = static_cast<float>(rng() % 1000) / 1000.0f;
        c.right = static_cast<float>(rng() % 1000) / 1000.0f;
        c.length = 50 + rng() % 3000;
        c.release_at = rng() % 4000;
        c.chunk = 64 + rng() % 512;
        // About a third get a loop start, which may lie up to 19 past the sample's end to cover
        // starts that do not loop.
        if (rng() % 3 == 0) c.loop_start = rng() % (c.length + 20);
        cases.push_back(c);
    }
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const VoiceCase& c = cases[n];
        SCOPED_TRACE(testing::Message() << "case " << n << " rate " << c.rate << " pitch " << c.pitch);
        std::vector<std::int16_t> data(c.length);
        for (std::int16_t& s : data) s = static_cast<std::int16_t>(rng());
        Rig rig(c.rate);
        MixBatch b;
        b.key_on(1, test::make_sample(data, c.loop_start),
                 {.pitch = c.pitch, .left = c.left, .right = c.right, .delay = c.delay});
        rig.send(b);
        VoiceModel model{data, c};
        // Multiplies in float before rounding; a double product near half a frame could round to a
        // different count.
        model.wait = std::max(0LL, std::llround(static_cast<float>(c.rate) * c.delay));
        std::size_t frame = 0, mismatches = 0;
        bool ended = false;
        // Enough frames for a looping voice to end as well: the release begins by 3999 + 574 =
        // 4573 at the latest and the fade takes 192 more.
        while (frame < 5000 && !ended) {
            const bool release = frame >= c.release_at;
            // True for a single render, since the frame moves on by one chunk each time, so the
            // key-off is sent once.
            if (release && frame < c.release_at + c.chunk) {
                b.key_off(1);
                rig.send(b);
            }
            const std::vector<float> out = rig.render(c.chunk);
            for (std::size_t f = 0; f < c.chunk; ++f) {
                const auto [l, r] = model.frame(release);
                // Allows for float against double arithmetic and counts the misses, so a bad case
                // gives one failure and not thousands.
                mismatches += std::abs(out[2 * f] - std::clamp(l * 0.25, -1.0, 1.0)) > 1e-7;
                mismatches += std::abs(out[2 * f + 1] - std::clamp(r * 0.25, -1.0, 1.0)) > 1e-7;
            }
            frame += c.chunk;
            ended = !rig.take_ended().empty();
            EXPECT_EQ(ended, model.done) << "frame " << frame;
            // Stops once mixer and model disagree about the end, as later chunks would only repeat
            // the failure.
            if (ended != model.done) break;
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

}  // namespace mixer_test
}  // namespace gw::audio

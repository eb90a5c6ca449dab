// The voice shadow: when a voice ends, by hand for the cases that sit on a
// tick's edge and against the real mixer for random command sequences; and
// the modelled music position.
#include "audio/voice_shadow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "support/audio/mix_kit.hpp"
#include "support/audio/music_kit.hpp"

namespace gw::audio {
namespace voice_shadow_test {

using test::constant_sample;
using test::MixBatch;

// Runs ticks until voice 1 ends or `limit` ticks have passed; a key-off goes
// in before tick `key_off_before` (1-based) when given. The tick it ended in, or 0.
struct OneVoice {
    const char* name;
    std::size_t length;
    // Empty for a one-shot. A value at or past the length counts as no loop either.
    std::optional<std::uint64_t> loop_start;
    // Fixed point with 0x1000 as one sample per output frame, so 0x2000 steps two samples per
    // frame.
    std::uint32_t pitch;
    // In seconds; the rows write it as frames / 48000 to hit an exact frame.
    float delay;
    std::optional<int> key_off_before;
    // Counted from 1; 0 means the voice was still there when the limit was reached.
    int ends_in;
};

int tick_of_end(const OneVoice& row, int limit) {
    VoiceShadow shadow;
    MixBatch on;
    on.key_on(1, constant_sample(row.length, 1, row.loop_start), {.pitch = row.pitch, .delay = row.delay});
    shadow.apply(on.take());
    for (int t = 1; t <= limit; ++t) {
        // The release goes in ahead of the tick with the same number, so a value of 1 releases the
        // voice before it has played at all. An empty optional equals no tick.
        if (row.key_off_before == t) shadow.apply(MixBatch().key_off(1).take());
        const std::vector<std::uint32_t> ended = shadow.tick();
        // Voice 1 is the only one keyed on, so any id reported here is its own.
        if (!ended.empty()) return t;
    }
    return 0;
}

TEST(VoiceShadow, EndsEachVoiceInTheTickOfTheMixersFirstFinishedFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A tick is 800 frames, and a voice ends in the first frame that finds its position at or past
    // the length. With 800 samples frame 799 still plays sample 799, so the end falls in tick 2;
    // with 799 that frame finds nothing left and the end falls in tick 1. At double speed frame
    // 799 stands at 1598, which ends a length of 1598 but still plays one of 1599.
    const OneVoice rows[] = {
        {"800 samples fill the first tick exactly", 800, {}, 0x1000, 0.0f, {}, 2},
        {"799 samples end inside the first tick", 799, {}, 0x1000, 0.0f, {}, 1},
        {"an empty sample", 0, {}, 0x1000, 0.0f, {}, 1},
        {"double speed over 1598 samples ends at the tick's last frame", 1598, {}, 0x2000, 0.0f, {}, 1},
        {"double speed over 1599 samples plays the tick's last frame", 1599, {}, 0x2000, 0.0f, {}, 2},
        {"double speed over 1601 samples", 1601, {}, 0x2000, 0.0f, {}, 2},
        {"one second of delay, then one tick of sound", 800, {}, 0x1000, 1.0f, {}, 62},
        {"a delay of 100 frames leaves 700 to play", 700, {}, 0x1000, 100.0f / 48000.0f, {}, 2},
        {"a negative delay is none", 799, {}, 0x1000, -1.0f, {}, 1},
        {"a NaN delay is none", 799, {}, 0x1000, nan, {}, 1},
        {"released before its first tick", 100000, {}, 0x1000, 0.0f, 1, 1},
        {"released while 700 delay frames remain: 100 + 92 release frames", 100000, {}, 0x1000,
         700.0f / 48000.0f, 1, 2},
        {"released while 608 delay frames remain: all 192 in the first tick", 100000, {}, 0x1000,
         608.0f / 48000.0f, 1, 2},
        {"released while 609 delay frames remain", 100000, {}, 0x1000, 609.0f / 48000.0f, 1, 2},
        {"released while 607 delay frames remain", 100000, {}, 0x1000, 607.0f / 48000.0f, 1, 1},
        {"pitch 0 never ends a one-shot voice", 10, {}, 0, 0.0f, {}, 0},
        {"pitch 0 ends once released", 10, {}, 0, 0.0f, 50, 50},
        {"a looping voice never ends", 10, 0, 0x3000, 0.0f, {}, 0},
        {"a looping voice ends once released", 10, 0, 0x3000, 0.0f, 7, 7},
        {"a loop start at the length does not loop", 800, 800, 0x1000, 0.0f, {}, 2},
    };
    // A release takes 192 frames and starts once the delay has run out. After a delay of 608 the
    // first tick has 800 - 608 = 192 frames, enough to fade but with none left to notice the end,
    // so the voice ends in tick 2. After 607 there is one frame more and it ends in tick 1.
    for (const OneVoice& row : rows) {
        SCOPED_TRACE(row.name);
        // The limit of 120 lies well above 62, the latest end expected here, so a 0 is not just a
        // late end.
        EXPECT_EQ(tick_of_end(row, 120), row.ends_in);
    }
}

TEST(VoiceShadow, WaitsOutADelayWithoutPlaying) {
    VoiceShadow shadow;
    shadow.apply(MixBatch().key_on(4, constant_sample(5000, 1), {.pitch = 0x1000, .delay = 1.0f}).take());
    ASSERT_EQ(shadow.voices().size(), 1u);
    EXPECT_EQ(shadow.voices()[0].delay, 48000u);
    // One second is 48000 frames, and 60 ticks of 800 use them up exactly. The position must still
    // be 0 then, and the next tick plays its full 800.
    for (int t = 0; t < 60; ++t) EXPECT_TRUE(shadow.tick().empty());
    EXPECT_EQ(shadow.voices()[0].delay, 0u);
    EXPECT_EQ(shadow.voices()[0].position, 0.0);
    shadow.tick();
    EXPECT_EQ(shadow.voices()[0].position, 800.0);
}

TEST(VoiceShadow, KeepsOneVoicePerIdAndAppliesVoiceCommandsToIt) {
    VoiceShadow shadow;
    MixBatch b;
    b.key_on(1, constant_sample(100, 1))
        .key_on(2, constant_sample(5000, 1))
        .key_on(3, constant_sample(9, 1, 2))
        .key_on(1, constant_sample(4000, 1))  // replaces the first, at the end of the list
        .set_voice(2, 0x800, 0.5f, 0.5f)
        .key_off(3)
        .music_volume(0.5f)
        .reverb_level(0.3f);
    shadow.apply(b.take());
    // Four key-ons leave three voices: a second key-on for an id drops the old voice and appends
    // the new one, which is why voice 1 comes last.
    ASSERT_EQ(shadow.voices().size(), 3u);
    // Fields left out take their defaults and are compared too. The gains of set_voice, the music
    // volume and the reverb level leave no trace in the shadow, as they have no effect on when a
    // voice ends.
    EXPECT_EQ(shadow.voices()[0], (ShadowVoice{.sample_length = 5000, .id = 2, .pitch = 0x800}));
    EXPECT_EQ(shadow.voices()[1], (ShadowVoice{.sample_length = 9, .id = 3, .loops = true, .released = true}));
    EXPECT_EQ(shadow.voices()[2], (ShadowVoice{.sample_length = 4000, .id = 1}));

    // Voice 3 loops and ends only through its release. The replaced voice 1 is not reported as
    // ended.
    EXPECT_EQ(shadow.tick(), std::vector<std::uint32_t>{3});
    // Half speed: 800 frames at 0x800 move the position by 400 samples.
    EXPECT_EQ(shadow.voices()[0].position, 400.0);
    shadow.apply(MixBatch().key_off_all().take());
    // Neither voice is near the end of its sample, so the release alone ends them, and the ids
    // come in list order, not in numeric order.
    EXPECT_EQ(shadow.tick(), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_TRUE(shadow.voices().empty());
}

TEST(VoiceShadow, CountsTheMusicUpToWhereTheQueueRunsDry) {
    VoiceShadow shadow;
    std::vector<StereoFrame> frames(2000);
    shadow.apply(MixBatch().music_data(frames).take());
    EXPECT_EQ(shadow.music_queued_end(), 2000u);
    std::vector<std::uint64_t> steps;
    std::uint64_t before = 0;
    for (int t = 0; t < 4; ++t) {
        shadow.tick();
        // The counter is a running total, so the difference to the previous tick gives the frames
        // used in this one.
        steps.push_back(shadow.music_consumed() - before);
        before = shadow.music_consumed();
    }
    // A tick uses 533 1/3 music frames, and the thirds add up to an extra frame in the third tick.
    // That makes 1600, so the fourth finds just 400 of the 2000 left.
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{533, 533, 534, 400}));  // the last stops at 2000
    EXPECT_EQ(shadow.music_consumed(), 2000u);

    // Truncation keeps the queue between what was played and what was sent.
    struct Row {
        std::uint64_t position, queued_end;
    };
    const Row rows[] = {{9000, 3000}, {2500, 2500}, {1500, 2000}};
    // The rows share this shadow and build on each other: 2000 frames are played and the queue now
    // ends at 3000. Truncating at 9000 cannot lengthen it, 2500 cuts it, and 1500 is raised to the
    // 2000 already played.
    shadow.apply(MixBatch().music_data(std::vector<StereoFrame>(1000)).take());
    for (const Row& row : rows) {
        shadow.apply(MixBatch().music_truncate(row.position).take());
        EXPECT_EQ(shadow.music_queued_end(), row.queued_end) << row.position;
    }
    shadow.apply(MixBatch().music_clear().take());
    EXPECT_EQ(shadow.music_consumed(), 0u);
    EXPECT_EQ(shadow.music_queued_end(), 0u);
    EXPECT_EQ(shadow.music_fraction(), 0.0);
}

TEST(VoiceShadow, TheThirdTickFromACleanFractionCarriesTheWholeFrame) {
    VoiceShadow shadow;
    // 60 ticks use 32000 frames, so the queue cannot run dry and disturb the count.
    shadow.apply(MixBatch().music_data(std::vector<StereoFrame>(100000)).take());
    for (int t = 1; t <= 60; ++t) {
        shadow.tick();
        EXPECT_GE(shadow.music_fraction(), 0.0);
        EXPECT_LT(shadow.music_fraction(), 1.0);
        // Three ticks are exactly 1600 frames. A fraction summed from rounded thirds that stopped
        // just short of 1 would hold the last frame back and show 1599 here.
        if (t % 3 == 0) {
            EXPECT_EQ(shadow.music_consumed(), 1600u * static_cast<std::uint64_t>(t / 3)) << t;
        }
    }
}

// Random batches of key-ons (lengths, pitches, delays and loops of every
// kind), pitch changes, key-offs and key-offs of all, applied to the shadow
// and sent to a mixer at 48000 frames per second that renders one tick of 800
// frames after each: the voices that end agree tick for tick.
TEST(VoiceShadow, EndsTheSameVoicesAsTheMixerTickForTick) {
    // A fixed seed with plain remainders gives the same sequences on every standard library, so a
    // failing sequence number can be run again. The library's distributions would not promise
    // that.
    std::mt19937_64 rng(188);
    // Gives 0 to n - 1, so n must not be 0; the loop start below passes length + 2 for that reason
    // among others.
    const auto pick = [&](std::uint64_t n) { return rng() % n; };
    // The picks below use 10 as the count of entries, so the two must change together. 0x1000
    // stands twice to come up more often.
    const std::uint32_t pitches[] = {0, 1, 0x400, 0x1000, 0x1000, 0x1001, 0x1800, 0x2000, 0x3FFF, 0x10000};
    std::size_t ends = 0;
    for (int sequence = 0; sequence < 3000; ++sequence) {
        SCOPED_TRACE(sequence);
        auto shared = std::make_shared<MixerShared>();
        Mixer mixer(48000, 2, shared);
        VoiceShadow shadow;
        for (int tick = 0; tick < 10; ++tick) {
            MixBatch b;
            const std::uint64_t commands = pick(4);
            for (std::uint64_t c = 0; c < commands; ++c) {
                // With six ids, commands often hit a voice that is playing, and key-ons often
                // replace one.
                const auto voice = static_cast<std::uint32_t>(pick(6));
                switch (pick(8)) {
                    case 0: b.key_off(voice); break;
                    case 1: b.set_voice(voice, pitches[pick(10)], 1.0f, 1.0f); break;
                    case 2:
                        // Comes up once in 32 commands, as it releases everything and would
                        // otherwise leave few voices to end on their own.
                        if (pick(4) == 0) b.key_off_all();
                        break;
                    default: {
                        // One length in five is 0, 1 or 2, where a voice ends at once; the others
                        // reach 2499, a little over three ticks at normal speed.
                        const std::size_t length = pick(5) == 0 ? pick(3) : pick(2500);
                        std::optional<std::uint64_t> loop;
                        if (pick(3) == 0) loop = pick(length + 2);  // at or past the length: no loop
                        float delay = 0.0f;
                        switch (pick(4)) {
                            case 0: delay = static_cast<float>(pick(1700)) / 48000.0f; break;
                            // Delays of 0, 1 or 2 whole ticks put the first sounding frame right
                            // on a tick's edge.
                            case 1: delay = static_cast<float>(pick(3)) * 800.0f / 48000.0f; break;
                            case 2: delay = -0.01f; break;
                            default: break;
                        }
                        const std::uint32_t pitch =
                            pick(3) == 0 ? static_cast<std::uint32_t>(pick(0x5000)) : pitches[pick(10)];
                        b.key_on(voice, constant_sample(length, 1000, loop), {.pitch = pitch, .delay = delay});
                    }
                }
            }
            std::vector<MixCommand> batch = b.take();
            // The shadow has to read the batch before the loop below moves the commands out of it.
            shadow.apply(batch);
            for (MixCommand& c : batch) shared->pending.push_back(std::move(c));
            std::vector<std::uint32_t> from_shadow = shadow.tick();
            test::render_frames(mixer, 800);
            // Taking the list leaves it empty, so the next tick compares new ends alone.
            std::vector<std::uint32_t> from_mixer = std::exchange(shared->ended, {});
            // Stops at the first difference, because once the two disagree every later tick would
            // differ as well. The order of the ids counts too.
            ASSERT_EQ(from_shadow, from_mixer) << "tick " << tick;
            std::vector<std::uint32_t> left;
            for (const ShadowVoice& v : shadow.voices()) left.push_back(v.id);
            ASSERT_EQ(left, shared->active) << "tick " << tick;
            ends += from_shadow.size();
        }
    }
    // Guards against a run that agrees because hardly anything happens: the total must exceed one
    // end per sequence on average.
    EXPECT_GT(ends, 3000u);  // the sequences end voices in every way, not only now and then
}

}  // namespace voice_shadow_test
}  // namespace gw::audio

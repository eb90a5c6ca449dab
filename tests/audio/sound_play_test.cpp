// Playing a sound: admission by distance, voice budget and instance limit,
// precached speech lines and their takeover, and the variants' start with
// the generator's draws in their fixed order. Every scenario runs with and
// without an output; the delivered commands must not differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/sound_system.hpp"
#include "support/audio/sfx_kit.hpp"

namespace gw::audio {
namespace sound_play_test {

using Batch = std::vector<MixCommand>;
using Scenario = std::function<std::string(test::SoundRig&)>;

// The scenario's trace, the same with an output and without one.
std::string both(const std::vector<std::pair<std::uint64_t, test::SfxBank>>& banks, const Scenario& scenario) {
    // Both rigs get the same banks and differ only in the output flag, so a differing trace points
    // to the output influencing the sound system.
    test::SoundRig silent(banks, false);
    test::SoundRig heard(banks, true);
    const std::string a = scenario(silent);
    // The scenario runs once per rig, so its own expectations are checked twice. It must keep its
    // state in the rig or in locals, because anything carried over from the first run would skew
    // the second.
    EXPECT_EQ(a, scenario(heard));
    // Equal traces could still hide an extra draw on one side, which would only change later
    // decisions. Comparing the generator state catches that.
    EXPECT_EQ(silent.sound.random.a, heard.sound.random.a);
    return a;
}

// Requests a sound without a position and without a distance override. Rows that test distance
// call s.play directly.
int play(SoundSystem& s, Batch& batch, std::uint32_t id, std::uint32_t handle = 0) {
    return s.play(batch, id, std::nullopt, handle, std::nullopt);
}

// Joins one word per item in list order, and new items go to the front. A killed item still in the
// list shows its end reason, while a removed one leaves no word at all.
std::string reasons(const SoundSystem& s) {
    std::string out;
    for (const SoundItem& it : s.items) out += (out.empty() ? "" : ",") + (it.killed ? it.end_reason : "live");
    return out;
}

// A bank with sample 0 of 28 blocks (784 samples, one frame long at 0x1000),
// sample 1 of 56 blocks and sample 2 of 84, and these sounds:
//   1 single, pan   2 single, rear pair   3 a mode-2 sound, far 10 m, priority 99
//   4 the same at priority 100   5 max instances 1   6 the same rejecting when full
//   7 a speech stream (stream 0)   8 two variants   9 sequence of 0, 1, 2
//  10 single with count 0   11 sequence with count 0   12 shuffled sequence of 3
//  13 priority 10   14 priority 60
test::SfxBank bank() {
    test::SfxBank b;
    b.sample(test::one_shot(28, 1)).sample(test::one_shot(56, 2)).sample(test::one_shot(84, 3));
    // The block holds one variant more than the stored count, so the default of 2 gives a count of
    // 1, and 3 gives two playable variants.
    const auto def = [](std::int32_t mode, std::size_t variants = 2) {
        SfxParams p = test::sfx_params(mode, 0, 10, variants);
        p.priority = 50;
        return p;
    };
    b.sound(1, def(0)).sound(2, def(1));
    // The parameter blocks below are changed and reused, so edits accumulate from sound to sound:
    // sound 4 is sound 3 with another priority, and sound 6 keeps the instance limit of sound 5.
    SfxParams far = def(2);
    far.priority = 99;
    b.sound(3, far);
    far.priority = 100;
    b.sound(4, far);
    SfxParams max = def(0);
    max.max_instances = 1;
    b.sound(5, max);
    max.refuse_when_full = 1;
    b.sound(6, max);
    SfxParams speech = def(0);
    speech.voices[0].sample = -1;
    b.sound(7, speech);
    b.sound(8, def(0, 3));
    SfxParams seq = def(0, 4);
    seq.sequence = 1;
    // The three samples differ in length, which lets a test tell from a key-on's length which
    // variant started. The fourth block lies past the count and keeps its default sample.
    for (std::int32_t i = 0; i < 3; ++i) seq.voices[static_cast<std::size_t>(i)].sample = i;
    b.sound(9, seq);
    b.sound(10, def(0, 1), 0);
    // Copied before shuffle is set, so sound 11 stays an unshuffled sequence. The explicit count
    // of 0 overrides the three variants its block still carries.
    SfxParams seq0 = seq;
    b.sound(11, seq0, 0);
    seq.shuffle = 1;
    b.sound(12, seq);
    SfxParams low = def(0);
    low.priority = 10;
    b.sound(13, low);
    low.priority = 60;
    b.sound(14, low);
    return b;
}

// Scenarios that play sound 7 call this first, because both() builds its rigs from banks alone.
test::SoundRig& with_streams(test::SoundRig& rig) {
    const std::size_t blocks[] = {32, 32, 32};
    test::add_speech_streams(rig.sound, blocks);
    return rig;
}

TEST(SoundPlay, AdmitsOrRefusesByLimitsDistanceAndBudget) {
    // Each row sets up its own state and returns the result of its last request. In these rows 0
    // means the sound was admitted, 1 that it was refused, and 2 that the item list was full.
    struct Row {
        const char* name;
        std::function<int(SoundSystem&, Batch&)> last_play;
        int result;
        std::string items;  // newest first: "live" or the end reason
    };
    const Row rows[] = {
        {"no definition", [](SoundSystem& s, Batch& b) { return play(s, b, 99); }, 1, ""},
        {"40 items fill the list",
         [](SoundSystem& s, Batch& b) {
             // The first pass adds a default item and the rest copy it, giving 40 live items
             // without spending voices or generator draws on real plays.
             for (int i = 0; i < 40; ++i) s.items.push_back(s.items.empty() ? SoundItem{} : s.items.front());
             return play(s, b, 1);
         },
         2, std::string(40 * 5 - 1, '?')},
        {"max instances 1 kills the oldest",
         [](SoundSystem& s, Batch& b) {
             play(s, b, 5);
             return play(s, b, 5);
         },
         0, "live,max-voices-oldest"},
        {"max instances 1 rejecting when full removes the new item",
         [](SoundSystem& s, Batch& b) {
             // Unlike the row above, the refused item is taken out of the list again, so only the
             // first one is reported.
             play(s, b, 6);
             return play(s, b, 6);
         },
         1, "live"},
        {"beyond far at priority 99", [](SoundSystem& s, Batch& b) {
             // The position is 11 m away and the definition's far distance is 10. This row and the
             // next differ only in priority, which pins the exemption from the distance check to
             // between 99 and 100.
             return s.play(b, 3, Vec3{0, 0, 11}, 0, std::nullopt); }, 1, ""},
        {"beyond far at priority 100", [](SoundSystem& s, Batch& b) {
             return s.play(b, 4, Vec3{0, 0, 11}, 0, std::nullopt); }, 0, "live"},
        {"a request's far distance", [](SoundSystem& s, Batch& b) {
             // The second number of the pair replaces the far distance of 10, so 11 m is within 12
             // and priority 99 no longer matters.
             return s.play(b, 3, Vec3{0, 0, 11}, 0, std::pair{-1, 12}); }, 0, "live"},
        {"budget 10 with 11 sub-slots: the lowest new item steals itself",
         [](SoundSystem& s, Batch& b) {
             // The load goes up only after the eleven plays, so they are admitted before the
             // budget shrinks. The new item has priority 10 against their 50, which makes it the
             // victim.
             for (int i = 0; i < 11; ++i) play(s, b, 1);
             s.load = 2000;
             return play(s, b, 13);
         },
         1, "live,live,live,live,live,live,live,live,live,live,live"},
        {"budget 10 with 11 sub-slots: a higher one steals the newest other",
         [](SoundSystem& s, Batch& b) {
             // At priority 60 the new item outranks the eleven at 50. They tie, and the newest of
             // them, second in the list, is the one killed.
             for (int i = 0; i < 11; ++i) play(s, b, 1);
             s.load = 2000;
             return play(s, b, 14);
         },
         0, "live,budget-steal,live,live,live,live,live,live,live,live,live,live"},
        {"a third speech stream has no voice",
         [](SoundSystem& s, Batch& b) {
             // All three requests name the same line, so it is the voices for speech that run out,
             // not the streams.
             play(s, b, 7);
             play(s, b, 7);
             return play(s, b, 7);
         },
         1, "live,live"},
        {"count 0 single plays variant 0", [](SoundSystem& s, Batch& b) { return play(s, b, 10); }, 0, "live"},
        {"count 0 sequence has no voice", [](SoundSystem& s, Batch& b) { return play(s, b, 11); }, 1, ""},
        {"precache of two variants", [](SoundSystem& s, Batch& b) { return s.precache(b, 8, 3); }, 1, ""},
        {"precache of a bank sample", [](SoundSystem& s, Batch& b) { return s.precache(b, 1, 3); }, 1, ""},
        {"precache of a speech line", [](SoundSystem& s, Batch& b) { return s.precache(b, 7, 3); }, 0, "live"},
        {"a second precache of a held line",
         [](SoundSystem& s, Batch& b) {
             s.precache(b, 7, 3);
             return s.precache(b, 7, 3);
         },
         1, "live"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        both({{1, bank()}}, [&row](test::SoundRig& rig) {
            with_streams(rig);
            Batch batch;
            const int result = row.last_play(rig.sound, batch);
            EXPECT_EQ(result, row.result);
            std::string items = reasons(rig.sound);
            // For the full list only the length is compared: 40 times "live" and 39 commas make
            // 199 characters, so an added item would still show.
            if (result == 2) items = std::string(items.size(), '?');
            EXPECT_EQ(items, row.items);
            return test::detail(batch);
        });
    }
}

TEST(SoundPlay, StartsAVariantWithItsDrawsPitchAndPartner) {
    test::SfxBank b;
    b.sample(test::one_shot(28), 0, 0x1000);
    SfxParams p = test::sfx_params(1, 0, 10, 2);
    p.voices[0] = {0, 100, 1024, 80, 0, 0, 0};  // pitch offset 100, spread 1024
    p.word0 = 1;                              // reverb
    b.sound(2, p);
    both({{1, b}}, [](test::SoundRig& rig) {
        Batch batch;
        EXPECT_EQ(play(rig.sound, batch, 2, 5), 0);
        // Three draws: tp, tv, tn; no variant pick (count 1: one draw) comes first.
        SoundRandom r;
        // The draws are repeated on a fresh generator in the order the play must take them. The
        // pick among one variant is always 0 but still uses up a step.
        const std::int32_t v = r.below(1);
        const std::int64_t tp = r.spread();
        EXPECT_EQ(v, 0);
        // These two results are not needed here, but the steps must be taken for the generator
        // states compared below to match.
        r.spread();
        r.spread();
        // Worked through: the second step is 977, so tp is 977 - 1024 = -47. With the offset that
        // is 53, then 53 * 4096 / 12288 truncates to 17, and the pitch is 4096 + 17 = 4113.
        const std::int64_t pitch = (((tp * 1024) >> 10) + 100) * 0x1000 / 12288 + 0x1000;
        const SoundItem& it = rig.sound.items.front();
        EXPECT_EQ(it.pitch[0], pitch);
        EXPECT_EQ(it.volume[0], 80);
        EXPECT_EQ(rig.sound.random.a, r.a);
        EXPECT_EQ(rig.sound.random.b, r.b);
        // A pair: the main voice 0 and its rear partner 1, delayed in stereo.
        EXPECT_EQ(rig.sound.voice_slots[0].link, VoiceSlot::PAIR_MAIN);
        EXPECT_EQ(rig.sound.voice_slots[0].partner, 1u);
        EXPECT_EQ(rig.sound.voice_slots[1].link, VoiceSlot::SINGLE);
        // ASSERT_EQ cannot be used in a lambda that returns a string, as it expands to a plain
        // return. Leaving here also keeps the accesses to batch[0] and batch[1] in range.
        if (batch.size() != 2) {
            ADD_FAILURE() << test::detail(batch);
            return std::string();
        }
        const auto& main = std::get<MixCommand::KeyOn>(batch[0].op);
        const auto& rear = std::get<MixCommand::KeyOn>(batch[1].op);
        EXPECT_EQ(main.pitch, static_cast<std::uint32_t>(pitch));
        EXPECT_EQ(main.reverb, 1);
        // The rear voice has the same gain on both sides with opposite signs.
        EXPECT_EQ(rear.volume_left, -rear.volume_right);
        EXPECT_FLOAT_EQ(rear.delay, 0.0005f);
        EXPECT_EQ(main.sample, rear.sample);
        EXPECT_EQ(it.first_sample, main.sample);
        return test::detail(batch);
    });
}

TEST(SoundPlay, TheSampleDigestTakesEachSampleLowByteFirst) {
    // The two bytes of 0x0102 differ, so a high-byte-first digest would not match. An item without
    // a sample has digest 0.
    const Sample s{std::nullopt, {0x0102, -1}};  // bytes 02 01 ff ff
    EXPECT_EQ(sample_digest(s), 0x841c8a904509abe2ull);
    EXPECT_EQ(SoundItem{}.sample_digest(), 0u);
}

TEST(SoundPlay, APrecachedLineKeepsItsKeyOnsUntilAPlayTakesItOver) {
    both({{1, bank()}}, [](test::SoundRig& rig) {
        with_streams(rig);
        std::string trace = rig.frame([](SoundSystem& s, Batch& b) { EXPECT_EQ(s.precache(b, 7, 2), 0); });
        EXPECT_EQ(rig.sound.items.front().hold_frames, 6);  // 2 + 5, one step taken
        EXPECT_EQ(trace.find("on("), std::string::npos) << trace;
        trace += " | " + rig.frame([](SoundSystem& s, Batch& b) {
            EXPECT_EQ(play(s, b, 7, 9), 0);
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].kind(), 0u);  // the held key-on, as it was prepared
        });
        // The takeover has to clear the hold, since an item whose hold runs out is killed, as the
        // next test shows.
        EXPECT_EQ(rig.sound.items.front().hold_frames, 0);
        return trace;
    });
}

TEST(SoundPlay, AHeldLineWhoseHoldRunsOutIsKilledWithoutItsKeyOns) {
    const std::string trace = both({{1, bank()}}, [](test::SoundRig& rig) {
        with_streams(rig);
        // A request for 0 frames still holds for 0 + 5. The first frame uses one step and the four
        // that follow use up the rest.
        std::string t = rig.frame([](SoundSystem& s, Batch& b) { s.precache(b, 7, 0); });
        t += " | " + rig.frames(4);
        EXPECT_TRUE(rig.sound.items.empty());
        return t;
    });
    EXPECT_EQ(trace.find("on("), std::string::npos) << trace;
    // The voice reserved for the line is released even though it was never keyed on.
    EXPECT_NE(trace.find("off(0)"), std::string::npos) << trace;
}

TEST(SoundPlay, SequencesPlayInOrderOrShuffledAndThenEnd) {
    struct Row {
        const char* name;
        std::uint32_t id;
        std::vector<std::size_t> lengths;  // the samples' lengths of the key-ons, in order
        std::int32_t a, b;                 // the generator afterwards: three draws a start, three for the shuffle
    };
    const Row rows[] = {
        {"unshuffled 0, 1, 2", 9, {784, 1568, 2352}, 2079492966, 858179979},
        {"shuffled from a fresh generator: 0, 2, 1", 12, {784, 2352, 1568}, 83035474, 2022479672},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        both({{1, bank()}}, [&row](test::SoundRig& rig) {
            std::string t = rig.frame([&row](SoundSystem& s, Batch& b) { play(s, b, row.id); });
            // The samples last one, two and three frames, six in all, so eight more frames are
            // enough for the sequence to finish and its item to leave the list.
            t += " | " + rig.frames(8);
            std::vector<std::size_t> lengths;
            // The marker is five characters long, so the number starts at at + 5, and stoul stops
            // at the first character that is not a digit.
            for (std::size_t at = t.find(" len "); at != std::string::npos; at = t.find(" len ", at + 1))
                lengths.push_back(std::stoul(t.substr(at + 5)));
            EXPECT_EQ(lengths, row.lengths) << t;
            EXPECT_TRUE(rig.sound.items.empty());
            EXPECT_EQ(rig.sound.random.a, row.a);
            EXPECT_EQ(rig.sound.random.b, row.b);
            return t;
        });
    }
}

TEST(SoundPlay, AShuffledSequenceOfSixtyPlaysFiftyDistinctVariants) {
    test::SfxBank b;
    // 61 blocks give a count of 60, more than the 50 entries a shuffled order holds.
    SfxParams p = test::sfx_params(0, 0, 10, 61);
    p.sequence = 1;
    p.shuffle = 1;
    p.priority = 50;
    for (std::size_t i = 0; i < p.voices.size(); ++i) {
        p.voices[i].sample = static_cast<std::int32_t>(i);
        b.sample(test::one_shot(29, static_cast<std::uint32_t>(i + 1)));  // just over one frame
    }
    b.sound(1, p);
    test::SoundRig rig({{1, b}}, false);
    rig.frame([](SoundSystem& s, Batch& batch) { play(s, batch, 1); });
    std::set<std::uint32_t> seen;
    ASSERT_EQ(rig.sound.items.front().variant_order.size(), 50u);
    for (const std::uint32_t v : rig.sound.items.front().variant_order) seen.insert(v);
    EXPECT_EQ(seen.size(), 50u);
    // Fifty distinct values below 50 make the order a permutation of 0 to 49, so variants 50 to 59
    // are never reached.
    EXPECT_LT(*seen.rbegin(), 50u);
    // Starts at 1 because the first key-on fell in the frame above, whose trace was not kept.
    int starts = 1;
    // A sample of 29 blocks is 812 samples against 784 in a frame, so it runs into a second one.
    // Fifty at two frames each take about 100, and the bound of 120 ends the loop if the item
    // never goes away.
    for (int f = 0; f < 120 && !rig.sound.items.empty(); ++f) {
        const std::string t = rig.frame();
        for (std::size_t at = t.find("on("); at != std::string::npos; at = t.find("on(", at + 1)) ++starts;
    }
    EXPECT_EQ(starts, 50);
    EXPECT_TRUE(rig.sound.items.empty());
}

}  // namespace sound_play_test
}  // namespace gw::audio

// The item step: voice ends, the levels it moves, each item's next move
// (single, repeat, scatter, cut-scene fade), the removal of killed items with
// their key-offs, and the pause and the stops. Every scenario runs with and
// without an output; the delivered commands must not differ.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_system.hpp"
#include "support/audio/sfx_kit.hpp"

namespace gw::audio {
namespace sound_items_test {

using Batch = std::vector<MixCommand>;
using Scenario = std::function<std::string(test::SoundRig&)>;

// Sounds: 1 a one-shot of one frame (784 samples), 2 a rear pair of 3 frames,
// 3 repeating with delay 30..31, 4 a scatter of four, 5 a looping sample.
test::SfxBank bank() {
    test::SfxBank b;
    test::ByteVec loop_data = test::one_shot(4);
    loop_data[1] = 0x04;       // loop start on the first block
    loop_data[3 * 16 + 1] = 0x03;  // end with repeat
    b.sample(test::one_shot(28)).sample(test::one_shot(84)).sample(loop_data, 1);
    SfxParams one = test::sfx_params(0, 0, 10, 2);
    b.sound(1, one);
    SfxParams pair = test::sfx_params(1, 0, 10, 2);
    pair.voices[0].sample = 1;
    b.sound(2, pair);
    SfxParams repeat = one;
    repeat.word58 = 1;
    repeat.seq_rand_min = 30;
    repeat.seq_rand_max = 31;
    b.sound(3, repeat);
    SfxParams scatter = test::sfx_params(0, 0, 10, 5);
    scatter.sequence = 1;
    scatter.seq_rand = 1;  // the scatter flag
    for (SfxVoiceParams& v : scatter.voices) v.sample = 1;
    b.sound(4, scatter);
    SfxParams loop = one;
    loop.voices[0].sample = 2;
    b.sound(5, loop);
    return b;
}

std::string both(const Scenario& scenario) {
    test::SoundRig silent({{1, bank()}}, false);
    test::SoundRig heard({{1, bank()}}, true);
    const std::string a = scenario(silent);
    EXPECT_EQ(a, scenario(heard));
    return a;
}

test::SoundRig::Requests play(std::uint32_t id) {
    return [id](SoundSystem& s, Batch& b) { s.play(b, id, std::nullopt, 7, std::nullopt); };
}

// The frames (from 1) whose delivery holds a key-on, over `n` frames after the first.
std::vector<int> key_on_frames(test::SoundRig& rig, const std::string& first, int n) {
    std::vector<int> out;
    if (first.find("on(") != std::string::npos) out.push_back(1);
    for (int f = 2; f <= n + 1; ++f) {
        const std::string t = rig.frame();
        for (std::size_t at = t.find("on("); at != std::string::npos; at = t.find("on(", at + 1)) out.push_back(f);
    }
    return out;
}

TEST(SoundItems, AnEndReportInTheFrameOfTheKeyOnLeavesTheVoiceActive) {
    test::SoundRig rig({{1, bank()}}, false);
    Batch batch;
    rig.sound.play(batch, 1, std::nullopt, 7, std::nullopt);
    const std::uint32_t voice0[] = {0, 48, 3};  // 48 and the free slot 3 are ignored
    rig.sound.step_items(batch, voice0);
    EXPECT_TRUE(rig.sound.voice_slots[0].active);
    EXPECT_EQ(rig.sound.live, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 7}}));
    EXPECT_TRUE(rig.sound.handle_live(7));
    batch.clear();
    rig.sound.step_items(batch, voice0);
    EXPECT_TRUE(rig.sound.items.empty());
    EXPECT_EQ(rig.sound.voice_slots[0].link, VoiceSlot::FREE);
    EXPECT_FALSE(rig.sound.handle_live(7));
    EXPECT_EQ(test::detail(batch), "");  // a sound that ended gets no key-off
}

TEST(SoundItems, OneShotsEndKilledItemsKeyOffAndLoopsKeepSounding) {
    struct Row {
        const char* name;
        std::uint32_t id;
        std::function<void(SoundSystem&)> after_first;
        std::string frames;  // frames 2 and 3, " | " between
    };
    const Row rows[] = {
        {"a one-shot ends with its voice, no key-off", 1, {}, "reverb(0) | reverb(0)"},
        {"remove() keys off the voice and its rear partner after their last refresh", 2,
         [](SoundSystem& s) { s.remove(); },
         "set(0 0x1000 0.2500 0.2500) set(1 0x1000 0.3700 -0.3700) off(0) off(1) reverb(0) | reverb(0)"},
        {"a looping voice sounds on", 5, {}, "set(0 0x1000 0.5000 0.5000) reverb(0) | set(0 0x1000 0.5000 0.5000) reverb(0)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        both([&row](test::SoundRig& rig) {
            const std::string first = rig.frame(play(row.id));
            EXPECT_NE(first.find("on(0"), std::string::npos) << first;
            if (row.after_first) row.after_first(rig.sound);
            const std::string rest = rig.frames(2);
            EXPECT_EQ(rest, row.frames);
            return first + " | " + rest;
        });
    }
}

TEST(SoundItems, ARepeatRestartsThirtyFramesAfterItsEnd) {
    both([](test::SoundRig& rig) {
        const std::string first = rig.frame(play(3));
        const std::vector<int> frames = key_on_frames(rig, first, 64);
        // Ends reported in frames 2 and 33: restarts 30 frames later each time.
        EXPECT_EQ(frames, (std::vector<int>{1, 32, 63}));
        return first;
    });
}

TEST(SoundItems, AScatterStartsEachVariantWhenItsDelayRunsOut) {
    both([](test::SoundRig& rig) {
        const std::string first = rig.frame([](SoundSystem& s, Batch& b) {
            s.play(b, 4, std::nullopt, 7, std::nullopt);
            ASSERT_EQ(s.items.size(), 1u);
            EXPECT_EQ(test::detail(b), "");  // nothing starts at admission
            s.items[0].delays[0] = 0;
            s.items[0].delays[1] = 3;
            s.items[0].delays[2] = 3;
            s.items[0].delays[3] = 10;
        });
        EXPECT_EQ(key_on_frames(rig, first, 12), (std::vector<int>{1, 4, 4, 11}));
        // Variant 3's sample of almost three frames ends in the 14th step, and
        // the item with it: nothing waits or sounds any more.
        EXPECT_EQ(rig.sound.items.size(), 1u);
        rig.frame();
        EXPECT_TRUE(rig.sound.items.empty());
        return first;
    });
}

TEST(SoundItems, APauseSilencesEveryVoiceOnceAndFreezesTheItems) {
    test::SoundRig rig({{1, bank()}}, true);
    rig.frame(play(5));
    rig.frame(play(2));
    rig.sound.set_paused(true);
    // The mute goes to the shadow at once: the three voices stand still.
    for (const ShadowVoice& v : rig.sound.voice_shadow.voices()) EXPECT_EQ(v.pitch, 0u);
    EXPECT_EQ(rig.frames(2), "reverb(0) | reverb(0)");
    rig.sound.set_paused(true);  // no change, nothing sent
    rig.sound.set_paused(false);
    EXPECT_THAT(rig.frame(), testing::HasSubstr("set(0 0x1000"));
}

TEST(SoundItems, LevelsMoveOncePerStep) {
    SoundSystem s = SoundSystem::create();
    Batch b;
    s.load = 1000;
    s.reverb_target = 100;
    s.fade_state = 1;
    s.fade_start = 0;
    s.duck_target = 40;
    s.duck_time = 100;
    std::vector<std::int32_t> loads, fades, ducks;
    float reverb = 0.0f;
    for (int i = 0; i < 3; ++i) {
        reverb = s.step_items(b, {});
        loads.push_back(s.load);
        fades.push_back(s.master_fade);
        ducks.push_back(s.duck_level);
    }
    EXPECT_EQ(loads, (std::vector<std::int32_t>{900, 810, 729}));
    EXPECT_EQ(fades, (std::vector<std::int32_t>{10000 - 5 * 17, 10000 - 5 * 34, 10000 - 5 * 51}));
    // A sixth of the distance a frame, the shift rounding down: 9 -> 10, 7.8 -> 9, 6.8 -> 7.
    EXPECT_EQ(ducks, (std::vector<std::int32_t>{90, 81, 74}));
    EXPECT_EQ(s.reverb_level, 48);
    EXPECT_FLOAT_EQ(reverb, static_cast<float>(38 * 16383 / 100) / 16383.0f);
    EXPECT_EQ(s.music_fade, s.master_fade);
    for (int i = 0; i < 200 && s.fade_state != 0; ++i) s.step_items(b, {});
    EXPECT_EQ(s.master_fade, 0);
    EXPECT_EQ(s.clock, 17 * 118);  // 2000 clock units: the 118th step ends the fade
}

TEST(SoundItems, ASkippedCutSceneFadesTheItemsStartedInIt) {
    both([](test::SoundRig& rig) {
        rig.sound.set_frame_state(0, true, false);
        rig.frame(play(5));
        rig.sound.set_frame_state(0, false, true);
        rig.frames(20);
        EXPECT_EQ(rig.sound.items.at(0).item_volume, 0);
        const std::string last = rig.frame();
        EXPECT_TRUE(rig.sound.items.empty());
        return last;
    });
}

TEST(SoundItems, StopAllKeysOffEverythingAndClearsTheMusic) {
    both([](test::SoundRig& rig) {
        rig.frame(play(5));
        rig.frame(play(2));
        (void)rig.sink->take();
        rig.sound.stop_all();
        EXPECT_TRUE(rig.sound.items.empty());
        EXPECT_FALSE(rig.sound.music_stream.has_value());
        const std::string t = test::detail(rig.sink->take());
        EXPECT_EQ(t,
                  "clear set(1 0x1000 0.2500 0.2500) set(2 0x1000 0.3700 -0.3700) set(0 0x1000 0.5000 0.5000) "
                  "off(1) off(2) off(0) reverb(0)");
        return t;
    });
}

void log_scenario() {
    ::setenv("GW_SOUND_LOG", "", 1);
    test::SoundRig rig({{1, bank()}}, false);
    const std::size_t blocks[] = {32};
    test::add_speech_streams(rig.sound, blocks);
    SfxParams speech = test::sfx_params(0, 0, 10, 2);
    speech.voices[0].sample = -1;
    test::SfxBank b = bank();
    b.sound(9, speech);
    auto [set, sbf] = b.build();
    rig.sound.add_bank(1, std::move(set), std::move(sbf));
    rig.sound.frame_number = 4;
    rig.frame([](SoundSystem& s, Batch& batch) {
        s.play(batch, 1, std::nullopt, 7, std::nullopt);
        s.precache(batch, 9, 2);
    });
    rig.sound.frame_number = 5;
    rig.sound.voice_slots[1].active = false;  // as an end of the id's earlier sound, reported while held, leaves it
    rig.frame([](SoundSystem& s, Batch& batch) { s.play(batch, 9, std::nullopt, 3, std::nullopt); });
    rig.sound.frame_number = 6;
    rig.frame();
    rig.sound.remove();
    rig.sound.frame_number = 7;
    rig.frame();
    std::exit(0);
}

TEST(SoundItemsLogDeathTest, PrintsStartsTakeoversEndsAndKills) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(log_scenario(), testing::ExitedWithCode(0),
                testing::StrEq("[snd] f4 start 0x1 handle 7 voice 0 rear None len 784 pitch 0x1000 stream false held "
                               "false nis false\n"
                               "[snd] f4 start 0x9 handle 0 voice 1 rear None len 896 pitch 0x759 stream true held "
                               "true nis false\n"
                               "[snd] f5 takeover 0x9: voice 1 carried a stale end (cleared by the key-on)\n"
                               "[snd] f5 takeover 0x9 handle 3 keys on 1 voice(s)\n"
                               "[snd] f5 end flag voice 0 fresh false -> item 0x1 handle 7 after 1 updates held false\n"
                               "[snd] f5 kill 0x1 handle 7 why sample-ended after 2 updates\n"
                               "[snd] f7 kill 0x9 handle 0 why remove after 4 updates\n"));
}

}  // namespace sound_items_test
}  // namespace gw::audio

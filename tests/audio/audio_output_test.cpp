// The audio output on a fake host (every way to have no output, the two
// device callbacks, the stream's errors, the environment switches), the
// game side's operations, and the fixed-rate thread on a clock moved by hand.
#include "audio/audio_output.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "support/audio/mix_kit.hpp"
#include "support/platform/fake_audio.hpp"
#include "support/scoped_variable.hpp"

namespace gw::audio {
namespace audio_output_test {

using platform::SampleType;
using test::FakeAudioHost;

// A tone and a short voice that ends within the first buffer.
std::vector<MixCommand> tone_batch() {
    test::MixBatch b;
    b.key_on(1, test::square_sample(4000, 48, 20000), {.left = 0.7f, .right = 0.3f});
    b.key_on(2, test::constant_sample(100, 12000));
    return b.take();
}

// The same batch rendered by a mixer of our own.
std::vector<float> offline(std::uint32_t rate, std::uint32_t channels, std::size_t frames) {
    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(rate, channels, shared);
    shared->pending = tone_batch();
    return test::render_frames(mixer, frames);
}

struct Environment {
    test::ScopedVariable silent{"GW_SILENT", nullptr};
    test::ScopedVariable null_mixer{"GW_NULL_MIXER", nullptr};
};

TEST(AudioOutputStart, EveryNoOutputCaseSaysWhatTheDeviceTold) {
    const Environment env;
    struct Row {
        const char* name;
        std::function<void(FakeAudioHost&)> setup;
        const char* message;
    };
    const Row rows[] = {
        {"no device", [](FakeAudioHost& h) { h.device = false; }, ""},
        {"no configuration", [](FakeAudioHost& h) { h.config.reset(); }, ""},
        {"no channels", [](FakeAudioHost& h) { h.config->channels = 0; }, ""},
        {"unsupported format",
         [](FakeAudioHost& h) {
             h.config->format.reset();
             h.config->format_name = "s24le";
         },
         "audio: unsupported device sample format s24le\n"},
        {"build fails", [](FakeAudioHost& h) { h.build_error = "Couldn't open audio device"; },
         "audio: Couldn't open audio device\n"},
        {"play fails", [](FakeAudioHost& h) { h.play_error = "device busy"; }, "audio: device busy\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeAudioHost host;
        row.setup(host);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(start_audio_output(host).has_value());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
        if (host.stream) {
            EXPECT_TRUE(host.stream->dropped);  // a stream that failed to play is closed
        }
    }
}

TEST(AudioOutputStart, FloatDeviceRendersAtItsOwnRateAndChannels) {
    const Environment env;
    FakeAudioHost host;
    host.config = platform::AudioConfig{1, 44100, SampleType::F32, "f32"};
    std::optional<AudioOutput> output;
    if (std::expected<AudioOutput, NoOutputDevice> started = start_audio_output(host)) output = std::move(*started);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->rate(), 44100u);
    ASSERT_TRUE(host.stream);
    EXPECT_TRUE(host.stream->playing);
    EXPECT_EQ(host.stream->type, SampleType::F32);
    EXPECT_EQ(host.stream->config.channels, 1u);
    EXPECT_EQ(host.stream->config.rate, 44100u);

    output->send_batch(tone_batch());
    std::vector<float> device(700);
    host.pull(std::span<float>(device));
    EXPECT_EQ(device, offline(44100, 1, 700));
    EXPECT_EQ(output->take_ended(), std::vector<std::uint32_t>{2});
    EXPECT_TRUE(output->take_ended().empty());

    output.reset();
    EXPECT_TRUE(host.stream->dropped);
}

TEST(AudioOutputStart, SixteenBitDeviceGetsTheRoundedConversion) {
    const Environment env;
    FakeAudioHost host;
    host.config = platform::AudioConfig{2, 48000, SampleType::I16, "s16le"};
    std::expected<AudioOutput, NoOutputDevice> output = start_audio_output(host);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(host.stream->type, SampleType::I16);
    output->send_batch(tone_batch());
    std::vector<std::int16_t> device(512 * 2);
    host.pull(std::span<std::int16_t>(device));
    std::vector<std::int16_t> expected;
    for (float x : offline(48000, 2, 512)) expected.push_back(to_i16(x));
    EXPECT_EQ(device, expected);
    EXPECT_NE(std::ranges::count(device, 0), std::ssize(device));  // the tone is there
}

TEST(AudioOutputConversion, ScalesBy32767AndRoundsHalfAwayFromZero) {
    const std::pair<float, std::int16_t> rows[] = {
        {1.0f, 32767},   {-1.0f, -32767},  {0.5f, 16384},  {-0.5f, -16384},
        {0.0f, 0},       {2.0f, 32767},    {-2.0f, -32768}, {1.0f / 65534.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},     {-std::numeric_limits<float>::infinity(), -32768},
    };
    for (const auto& [x, want] : rows) EXPECT_EQ(to_i16(x), want) << x;
}

TEST(AudioOutputConversion, ScratchFollowsTheBufferAndKeepsItsStorage) {
    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(48000, 2, shared);
    std::vector<float> scratch;
    std::vector<std::int16_t> big(2048, 7), small(256, 7);
    render_i16(mixer, scratch, big);
    EXPECT_EQ(scratch.size(), 2048u);
    const float* storage = scratch.data();
    render_i16(mixer, scratch, small);
    EXPECT_EQ(scratch.size(), 256u);
    EXPECT_EQ(scratch.data(), storage);  // shortened, not reallocated
    EXPECT_EQ(std::ranges::count(small, 0), 256);
    render_i16(mixer, scratch, big);
    EXPECT_EQ(scratch.data(), storage);
}

TEST(AudioOutputStart, ARunningStreamErrorIsPrintedAndTheStreamStays) {
    const Environment env;
    FakeAudioHost host;
    std::expected<AudioOutput, NoOutputDevice> output = start_audio_output(host);
    ASSERT_TRUE(output.has_value());
    testing::internal::CaptureStderr();
    host.fail("the audio device was removed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: the audio device was removed\n");
    EXPECT_FALSE(host.stream->dropped);
    output->send_batch(tone_batch());
    std::vector<float> device(512 * 2);
    host.pull(std::span<float>(device));
    EXPECT_EQ(device, offline(48000, 2, 512));
}

TEST(AudioOutputSwitches, SilentAndNullMixer) {
    {
        // GW_NULL_MIXER alone changes nothing: the device is used.
        const Environment env;
        const test::ScopedVariable null_mixer("GW_NULL_MIXER", "");
        FakeAudioHost host;
        EXPECT_TRUE(start_audio_output(host).has_value());
        EXPECT_TRUE(host.stream && host.stream->playing);
        EXPECT_FALSE(silent_requested());
    }
    {
        // GW_SILENT alone (an empty value counts): no output, the host is not asked.
        const Environment env;
        const test::ScopedVariable silent("GW_SILENT", "");
        FakeAudioHost host;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(start_audio_output(host).has_value());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(host.operations, 0);
        EXPECT_TRUE(silent_requested());
    }
    {
        // Both: the fixed-rate thread at 48000, and still no host operation.
        const Environment env;
        const test::ScopedVariable silent("GW_SILENT", "1");
        const test::ScopedVariable null_mixer("GW_NULL_MIXER", "1");
        FakeAudioHost host;
        std::expected<AudioOutput, NoOutputDevice> output = start_audio_output(host);
        ASSERT_TRUE(output.has_value());
        EXPECT_EQ(output->rate(), 48000u);
        EXPECT_EQ(host.operations, 0);
    }
}

TEST(AudioOutputGameSide, SendsInOrderAndKeepsTheMusicFlagAndPosition) {
    const Environment env;
    FakeAudioHost host;
    std::expected<AudioOutput, NoOutputDevice> output = start_audio_output(host);
    ASSERT_TRUE(output.has_value());
    test::MixBatch b;
    b.music_volume(1.0f).music_data(std::vector<StereoFrame>(1000, StereoFrame{100, 100}));
    output->send_batch(b.take());
    std::vector<float> device(300 * 2);
    host.pull(std::span<float>(device));
    const std::uint64_t played = output->music_position();
    EXPECT_NEAR(static_cast<double>(played), 200.0, 1.0);  // 300 output frames at 48000 are 200 at 32000
    output->set_music_paused(true);
    host.pull(std::span<float>(device));
    EXPECT_EQ(output->music_position(), played);
    output->set_music_paused(false);
    // One command at a time goes in the same order as a batch.
    output->send(MixCommand::MusicClear{});
    host.pull(std::span<float>(device));
    EXPECT_EQ(output->music_position(), 0u);
}

TEST(AudioOutputGameSide, AKeyOnDropsEveryPendingEndOfItsVoice) {
    const Environment env;
    FakeAudioHost host;
    std::expected<AudioOutput, NoOutputDevice> output = start_audio_output(host);
    ASSERT_TRUE(output.has_value());
    std::vector<float> device(64 * 2);
    for (int i = 0; i < 2; ++i) {  // voice 5 ends twice, voice 6 once, none taken
        test::MixBatch b;
        b.key_on(6, test::constant_sample(10, 100));
        output->send_batch(b.take());
        host.pull(std::span<float>(device));
        b.key_on(5, test::constant_sample(10, 100));
        output->send(std::move(b.take().front()));
        host.pull(std::span<float>(device));
    }
    test::MixBatch again;
    again.key_on(5, test::constant_sample(1000, 100));
    output->send_batch(again.take());
    EXPECT_EQ(output->take_ended(), std::vector<std::uint32_t>{6});
}

void key_on_with_a_pending_end() {
    ::setenv("GW_SOUND_LOG", "", 1);
    ::unsetenv("GW_SILENT");
    FakeAudioHost host;
    std::expected<AudioOutput, NoOutputDevice> output = start_audio_output(host);
    if (!output) std::exit(2);
    test::MixBatch b;
    b.key_on(3, test::constant_sample(10, 100));
    output->send_batch(b.take());
    std::vector<float> device(64 * 2);
    host.pull(std::span<float>(device));
    std::fputs("--\n", stderr);
    b.key_on(3, test::constant_sample(10, 100)).key_on(4, test::constant_sample(10, 100));
    output->send_batch(b.take());
    std::exit(0);
}

TEST(AudioOutputTraceDeathTest, AKeyOnThatDropsAnEndSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(key_on_with_a_pending_end(), testing::ExitedWithCode(0),
                testing::EndsWith("--\n[mix] key-on voice 3 drops a pending end flag\n"));
}

// A clock that moves only when the thread sleeps: each sleep jumps to its
// target and, once `allowed` sleeps are spent, waits for the test (as does
// the first pass). `late`
// adds time to chosen sleeps, as a system that suspended the thread.
class HandClock final : public MixerClock {
public:
    // The sleeps in all, kept past the clock's end with the thread.
    std::shared_ptr<std::size_t> sleeps_at_end = std::make_shared<std::size_t>(0);
    ~HandClock() override { *sleeps_at_end = targets_.size(); }

    time_point now() override {
        std::unique_lock lock(mutex_);
        // The first pass waits for the test, so commands can be queued before it.
        changed_.wait(lock, [&] { return released_ || allowed_ > 0; });
        ++nows_;
        return t_;
    }
    void sleep_until(time_point when) override {
        std::unique_lock lock(mutex_);
        targets_.push_back(when);
        nows_at_sleep_.push_back(nows_);
        t_ = std::max(t_, when);
        if (const auto it = late_.find(targets_.size()); it != late_.end()) t_ += it->second;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ || targets_.size() < allowed_; });
    }

    // Lets the thread sleep `n` times in all and waits until it has.
    void run_until_sleeps(std::size_t n) {
        std::unique_lock lock(mutex_);
        allowed_ = n;
        changed_.notify_all();
        changed_.wait(lock, [&] { return targets_.size() >= n; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    void late_after_sleep(std::size_t sleep, std::chrono::milliseconds by) { late_[sleep] = by; }

    std::vector<time_point> targets() {
        const std::lock_guard lock(mutex_);
        return targets_;
    }
    // Passes rendered before each sleep (the thread asks the time once a pass).
    std::vector<std::size_t> passes_at_sleep() {
        const std::lock_guard lock(mutex_);
        std::vector<std::size_t> out;
        for (std::size_t n : nows_at_sleep_) out.push_back(n - 1);  // the first ask sets the schedule
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    time_point t_{};
    std::size_t nows_ = 0, allowed_ = 0;
    bool released_ = false;
    std::vector<time_point> targets_;
    std::vector<std::size_t> nows_at_sleep_;
    std::map<std::size_t, std::chrono::milliseconds> late_;
};

TEST(MixerThread, RendersTenMillisecondsAPassOnAnAbsoluteSchedule) {
    auto owned = std::make_unique<HandClock>();
    HandClock& clock = *owned;
    AudioOutput output = AudioOutput::on_thread(std::move(owned));
    // Queued before the first render: music, so the frames rendered can be read back.
    test::MixBatch b;
    b.music_volume(1.0f).music_data(std::vector<StereoFrame>(40000, StereoFrame{1, 1}));
    output.send_batch(b.take());
    clock.run_until_sleeps(100);
    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(48000, 2, shared);
    shared->pending = b.music_volume(1.0f).music_data(std::vector<StereoFrame>(40000, StereoFrame{1, 1})).take();
    test::render_frames(mixer, 48000);
    EXPECT_EQ(output.music_position(), shared->music_position);
    EXPECT_NEAR(static_cast<double>(shared->music_position), 32000.0, 1.0);
    const std::vector<MixerClock::time_point> targets = clock.targets();
    for (std::size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ(targets[i].time_since_epoch(), std::chrono::milliseconds(10) * static_cast<int>(i + 1)) << i;
    clock.release();
}

TEST(MixerThread, CatchesUpAfterAStallWithoutSleeping) {
    auto owned = std::make_unique<HandClock>();
    HandClock& clock = *owned;
    clock.late_after_sleep(5, std::chrono::milliseconds(100));
    AudioOutput output = AudioOutput::on_thread(std::move(owned));
    clock.run_until_sleeps(7);
    const std::vector<std::size_t> passes = clock.passes_at_sleep();
    ASSERT_EQ(passes.size(), 7u);
    EXPECT_EQ(passes[4], 5u);
    // Woken 100 ms late: the pass due then and ten more back to back, then a sleep.
    EXPECT_EQ(passes[5], 5u + 11u);
    EXPECT_EQ(clock.targets()[5].time_since_epoch(), std::chrono::milliseconds(160));
    EXPECT_EQ(passes[6], passes[5] + 1);
    clock.release();
}

TEST(MixerThread, DropStopsAtTheNextPass) {
    auto owned = std::make_unique<HandClock>();
    HandClock& clock = *owned;
    std::optional<AudioOutput> output = AudioOutput::on_thread(std::move(owned));
    const std::shared_ptr<std::size_t> sleeps = clock.sleeps_at_end;
    clock.run_until_sleeps(3);
    // The thread sleeps until well after the drop has set its flag.
    std::thread waker([&clock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        clock.release();
    });
    output.reset();  // joins
    waker.join();
    EXPECT_EQ(*sleeps, 3u);  // no pass after the one it slept in
}

TEST(MixerThread, VoicesEndAtTheSameRenderAsOffline) {
    // Key-ons queued before the first pass, one more batch after five passes.
    const auto batch = [](std::uint32_t voice, std::size_t len) {
        test::MixBatch b;
        b.key_on(voice, test::constant_sample(len, 100));
        return b.take();
    };
    auto owned = std::make_unique<HandClock>();
    HandClock& clock = *owned;
    AudioOutput output = AudioOutput::on_thread(std::move(owned));
    output.send_batch(batch(1, 1000));
    output.send_batch(batch(2, 3000));
    clock.run_until_sleeps(1);  // one pass rendered, the thread waits before the second
    std::vector<std::vector<std::uint32_t>> thread_ends{output.take_ended()};
    output.send_batch(batch(3, 2000));
    for (std::size_t pass = 2; pass <= 8; ++pass) {
        clock.run_until_sleeps(pass);
        thread_ends.push_back(output.take_ended());
    }
    clock.release();

    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(48000, 2, shared);
    shared->pending = batch(1, 1000);
    for (MixCommand& c : batch(2, 3000)) shared->pending.push_back(std::move(c));
    std::vector<std::vector<std::uint32_t>> offline_ends;
    for (std::size_t pass = 1; pass <= 8; ++pass) {
        test::render_frames(mixer, 480);
        offline_ends.push_back(std::exchange(shared->ended, {}));
        if (pass == 1) shared->pending = batch(3, 2000);
    }
    EXPECT_EQ(thread_ends, offline_ends);
    EXPECT_THAT(offline_ends[2], testing::ElementsAre(1));  // something did end along the way
}

}  // namespace audio_output_test
}  // namespace gw::audio

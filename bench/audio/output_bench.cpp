// The audio output's costs, each against a yardstick timed in the same run:
// - the 16-bit device callback on a 512-frame stereo buffer against the float
//   render alone into a float buffer (target: ratio ≤ 1.15);
// - send_batch of 64 commands against 64 push_backs under one uncontended
//   lock (target: ratio ≤ 3);
// - the fixed-rate thread's processor time over 2 s of wall time, as a share.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_of.hpp"

#include "audio/audio_output.hpp"
#include "audio/mixer.hpp"
#include "support/audio/mix_kit.hpp"
#include "support/platform/fake_audio.hpp"

namespace {

using gw::bench::best_of;

using Clock = std::chrono::steady_clock;
using gw::audio::MixCommand;

constexpr std::size_t FRAMES = 512;

// Eight looping voices, so the render does real work.
void key_on_voices(gw::audio::MixerShared& shared) {
    gw::test::MixBatch b;
    for (std::uint32_t v = 0; v < 8; ++v)
        b.key_on(v, gw::test::constant_sample(4096, static_cast<std::int16_t>(9000 + v), 0), {.pitch = 0x1234 + v, .left = 0.3f, .right = 0.2f});
    b.submit(shared);
}

void BM_SixteenBitCallback(benchmark::State& state) {
    auto shared = std::make_shared<gw::audio::MixerShared>();
    gw::audio::Mixer mixer(48000, 2, shared);
    key_on_voices(*shared);
    std::vector<float> floats(2 * FRAMES), scratch;
    std::vector<std::int16_t> shorts(2 * FRAMES);
    gw::audio::render_i16(mixer, scratch, shorts);
    double callback = std::numeric_limits<double>::max(), plain = callback;
    for (auto _ : state) {
        plain = std::min(plain, best_of(50, [&] {
            gw::audio::render_locked(mixer, floats);
            benchmark::DoNotOptimize(floats.data());
        }));
        callback = std::min(callback, best_of(50, [&] {
            gw::audio::render_i16(mixer, scratch, shorts);
            benchmark::DoNotOptimize(shorts.data());
        }));
    }
    state.counters["callback_us"] = callback * 1e6;
    state.counters["render_us"] = plain * 1e6;
    state.counters["ratio"] = callback / plain;  // target ≤ 1.15
}

std::vector<MixCommand> batch_of_64(const std::shared_ptr<const gw::audio::Sample>& sample) {
    std::vector<MixCommand> out;
    out.reserve(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
        if (i % 4 == 0)
            out.emplace_back(MixCommand::KeyOn{0, i, 0x1000, 0.5f, 0.5f, 0.0f, sample});
        else
            out.emplace_back(MixCommand::SetVoice{i, 0x1000, 0.5f, 0.5f});
    }
    return out;
}

void BM_SendBatch(benchmark::State& state) {
    gw::test::FakeAudioHost host;
    std::expected<gw::audio::AudioOutput, gw::audio::NoOutputDevice> output = gw::audio::start_audio_output(host);
    if (!output) {
        state.SkipWithError("no output on the fake host");
        return;
    }
    const std::shared_ptr<const gw::audio::Sample> sample = gw::test::constant_sample(16, 1);
    std::vector<float> buffer(2 * 16);
    std::mutex mutex;
    std::vector<MixCommand> pending;
    double sent = std::numeric_limits<double>::max(), plain = sent;
    for (auto _ : state) {
        // The batches are built outside the timing; each run ends with the
        // queue emptied as a render would.
        for (int r = 0; r < 50; ++r) {
            std::vector<MixCommand> batch = batch_of_64(sample);
            const auto start = Clock::now();
            output->send_batch(std::move(batch));
            sent = std::min(sent, std::chrono::duration<double>(Clock::now() - start).count());
            host.pull(std::span<float>(buffer));

            std::vector<MixCommand> copy = batch_of_64(sample);
            const auto plain_start = Clock::now();
            {
                const std::lock_guard lock(mutex);
                for (MixCommand& c : copy) pending.push_back(std::move(c));
            }
            plain = std::min(plain, std::chrono::duration<double>(Clock::now() - plain_start).count());
            benchmark::DoNotOptimize(pending.data());
            pending.clear();
        }
    }
    state.counters["send_batch_us"] = sent * 1e6;
    state.counters["push_back_us"] = plain * 1e6;
    state.counters["ratio"] = sent / plain;  // target ≤ 3
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The whole process's processor time while the main thread only sleeps: the
// fixed-rate thread's, with eight voices and music playing.
void BM_FixedRateThreadShare(benchmark::State& state) {
    for (auto _ : state) {
        gw::audio::AudioOutput output = gw::audio::AudioOutput::on_thread(gw::audio::system_mixer_clock());
        gw::test::MixBatch b;
        for (std::uint32_t v = 0; v < 8; ++v)
            b.key_on(v, gw::test::constant_sample(4096, static_cast<std::int16_t>(9000 + v), 0), {.pitch = 0x1234 + v, .left = 0.3f});
        b.music_volume(0.5f).music_data(std::vector<gw::audio::StereoFrame>(70000, {100, -100}));
        output.send_batch(b.take());
        const double cpu = thread_cpu_seconds();
        const auto wall = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double seconds = std::chrono::duration<double>(Clock::now() - wall).count();
        state.counters["cpu_share_percent"] = (thread_cpu_seconds() - cpu) / seconds * 100.0;
        state.counters["music_frames"] = static_cast<double>(output.music_position());
    }
}

}  // namespace

BENCHMARK(BM_SixteenBitCallback)->Iterations(20);
BENCHMARK(BM_SendBatch)->Iterations(20);
BENCHMARK(BM_FixedRateThreadShare)->Iterations(1)->Unit(benchmark::kMillisecond);

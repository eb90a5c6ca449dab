// The output on real SDL2 with its disk driver, which writes what the device
// plays into a file at real-time pace: a tone queued on a started output
// must appear in the file sample for sample as a mixer of our own renders it,
// after whole buffers of silence rendered before the tone was queued. sox,
// when installed, reads the file independently.
//
// SDL reads its driver and file from the environment, which the tests set
// with setenv() through ScopedVariable: each suite runs in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "audio/audio_output.hpp"
#include "platform/audio.hpp"
#include "support/audio/mix_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::audio {
namespace sdl_output_test {

constexpr std::size_t BUFFER_FRAMES = 512;

// One second of a 1 kHz sine at 48000 samples per second.
std::vector<MixCommand> tone_batch() {
    std::vector<std::int16_t> samples(48000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            std::lround(16000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0)));
    test::MixBatch b;
    b.key_on(1, test::make_sample(std::move(samples)), {.left = 0.8f, .right = 0.5f});
    return b.take();
}

template <class T>
std::vector<T> samples_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

struct DiskRun {
    platform::AudioConfig config;
    std::vector<std::uint8_t> bytes;
    std::filesystem::path file;
};

// Starts an output on the disk driver, queues the tone, plays ~0.3 s, drops it.
std::optional<DiskRun> play_tone_to_disk(const test::TempDir& dir, platform::SdlAudioOptions options) {
    DiskRun run;
    run.file = dir.path() / "out.raw";
    const test::ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    const test::ScopedVariable file("SDL_DISKAUDIOFILE", run.file.c_str());
    const test::ScopedVariable silent("GW_SILENT", nullptr);
    std::unique_ptr<platform::AudioHost> host = platform::open_sdl_audio_host(options);
    if (!host->default_device()) return std::nullopt;
    std::optional<platform::AudioConfig> config = host->default_config();
    if (!config) return std::nullopt;
    run.config = *config;
    {
        std::expected<AudioOutput, NoOutputDevice> output = start_audio_output(*host);
        if (!output) return std::nullopt;
        EXPECT_EQ(output->rate(), config->rate);
        output->send_batch(tone_batch());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    host.reset();
    run.bytes = test::read_bytes(run.file);
    return run;
}

// The file is silence for whole buffers, then the offline render from its first frame.
template <class T, class Convert>
void expect_silence_then_render(const std::vector<T>& file, const platform::AudioConfig& config, Convert convert) {
    const std::size_t channels = config.channels;
    const auto first = std::ranges::find_if(file, [](T x) { return x != T{}; });
    ASSERT_NE(first, file.end()) << "the tone never reached the file";
    const auto first_frame = static_cast<std::size_t>(first - file.begin()) / channels;
    const std::size_t start = first_frame / BUFFER_FRAMES * BUFFER_FRAMES * channels;
    const std::size_t frames = (file.size() - start) / channels;
    ASSERT_GE(frames, BUFFER_FRAMES * 4) << "too little was played";

    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(config.rate, config.channels, shared);
    shared->pending = tone_batch();
    std::vector<float> offline;
    for (std::size_t done = 0; done < frames; done += BUFFER_FRAMES) {
        std::vector<float> part = test::render_frames(mixer, std::min(BUFFER_FRAMES, frames - done));
        offline.insert(offline.end(), part.begin(), part.end());
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < offline.size(); ++i)
        if (file[start + i] != convert(offline[i])) ++differing;
    EXPECT_EQ(differing, 0u) << "of " << offline.size() << " samples from frame " << start / channels;
}

// sox's reading of the played part: the rough frequency of the tone.
void expect_sox_hears_a_kilohertz(const DiskRun& run, const char* encoding, int bits) {
    if (!test::have_program("sox")) {
        GTEST_SKIP() << "sox is not installed: the file is not read independently";
    }
    int status = 0;
    const std::string out = test::run_command(
        fmt::format("sox -t raw -r {} -e {} -b {} -c {} {} -n trim 0.1 0.15 remix 1 stat 2>&1", run.config.rate, encoding,
                    bits, run.config.channels, test::quoted(run.file)),
        &status);
    ASSERT_EQ(status, 0) << out;
    const std::size_t at = out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << out;
    const double hz = std::stod(out.substr(at + std::strlen("Rough   frequency:")));
    EXPECT_NEAR(hz, 1000.0, 50.0) << out;
}

TEST(SdlDiskOutputFloat, WritesTheMixerRenderSampleForSample) {
    const test::TempDir dir;
    const std::optional<DiskRun> run = play_tone_to_disk(dir, {});
    if (!run) GTEST_SKIP() << "SDL's disk audio driver is not available";
    ASSERT_EQ(run->config.format, platform::SampleType::F32);
    expect_silence_then_render(samples_of<float>(run->bytes), run->config, [](float x) { return x; });
    expect_sox_hears_a_kilohertz(*run, "floating-point", 32);
}

TEST(SdlDiskOutputSixteenBit, WritesTheConvertedRenderSampleForSample) {
    const test::TempDir dir;
    const std::optional<DiskRun> run = play_tone_to_disk(dir, {.force_i16 = true});
    if (!run) GTEST_SKIP() << "SDL's disk audio driver is not available";
    ASSERT_EQ(run->config.format, platform::SampleType::I16);
    expect_silence_then_render(samples_of<std::int16_t>(run->bytes), run->config, to_i16);
    expect_sox_hears_a_kilohertz(*run, "signed-integer", 16);
}

}  // namespace sdl_output_test
}  // namespace gw::audio

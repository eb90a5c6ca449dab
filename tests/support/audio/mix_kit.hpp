// Samples of the shapes the mixer's tests play (constant, impulse, ramp,
// square tone), a batch of mixer commands built a call at a time, and a
// render of a given number of frames.
//
//   test::MixBatch().key_on(1, test::constant_sample(100, 32767)).key_off(1).submit(shared);
//   std::vector<float> out = test::render_frames(mixer, 512, 2);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/mixer.hpp"

namespace gw::test {

using SampleRef = std::shared_ptr<const audio::Sample>;

SampleRef make_sample(std::vector<std::int16_t> samples, std::optional<std::uint64_t> loop_start = std::nullopt);
// `len` samples of `value`.
SampleRef constant_sample(std::size_t len, std::int16_t value, std::optional<std::uint64_t> loop_start = std::nullopt);
// `len` zeros but `value` at index `at`.
SampleRef impulse_sample(std::size_t len, std::size_t at, std::int16_t value);
// start, start + step, start + 2 step, … (wrapping as 16-bit values).
SampleRef ramp_sample(std::size_t len, std::int16_t start, std::int16_t step);
// +amplitude for the first half of every `period` samples, -amplitude for the second.
SampleRef square_sample(std::size_t len, std::size_t period, std::int16_t amplitude);

// The fields of a key-on besides the voice id and the sample.
struct KeyOnOptions {
    std::uint32_t pitch = 0x1000;
    float left = 1.0f, right = 1.0f;
    float delay = 0.0f;
    bool reverb = false;
};

class MixBatch {
public:
    MixBatch& key_on(std::uint32_t voice, SampleRef sample, KeyOnOptions options = {});
    MixBatch& set_voice(std::uint32_t voice, std::uint32_t pitch, float left, float right);
    MixBatch& key_off(std::uint32_t voice);
    MixBatch& key_off_all();
    MixBatch& music_data(std::vector<audio::StereoFrame> frames);
    MixBatch& music_truncate(std::uint64_t position);
    MixBatch& music_volume(float volume);
    MixBatch& music_clear();
    MixBatch& reverb_level(float level);

    // Appends the commands to the shared pending list, under its lock, and empties the batch.
    void submit(audio::MixerShared& shared);
    std::vector<audio::MixCommand> take() { return std::move(commands_); }

private:
    std::vector<audio::MixCommand> commands_;
};

// Renders `frames` frames of `channels` interleaved samples through render_locked.
std::vector<float> render_frames(audio::Mixer& mixer, std::size_t frames, std::size_t channels);
// The same on the mixer's own channel count.
inline std::vector<float> render_frames(audio::Mixer& mixer, std::size_t frames) {
    return render_frames(mixer, frames, mixer.channels());
}

}  // namespace gw::test

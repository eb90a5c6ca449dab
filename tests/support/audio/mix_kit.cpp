/*
 * Builds in-memory samples and batches of mixer commands, and renders a mixer into a plain float
 * buffer. The shape builders fill a 16-bit vector and hand it to make_sample, which moves it into
 * a shared, constant Sample. Each MixBatch call appends one command and returns the batch, so the
 * order of a chain is the order of the commands. Nothing reaches the shared state before submit.
 */
#include "support/audio/mix_kit.hpp"

#include <mutex>
#include <utility>

namespace gw::test {

SampleRef make_sample(std::vector<std::int16_t> samples, std::optional<std::uint64_t> loop_start) {
    return std::make_shared<const audio::Sample>(audio::Sample{loop_start, std::move(samples)});
}

SampleRef constant_sample(std::size_t len, std::int16_t value, std::optional<std::uint64_t> loop_start) {
    return make_sample(std::vector<std::int16_t>(len, value), loop_start);
}

SampleRef impulse_sample(std::size_t len, std::size_t at, std::int16_t value) {
    std::vector<std::int16_t> s(len, 0);
    // An index at or past the end leaves the sample all zeros instead of writing out of range.
    if (at < len) s[at] = value;
    return make_sample(std::move(s));
}

SampleRef ramp_sample(std::size_t len, std::int16_t start, std::int16_t step) {
    std::vector<std::int16_t> s(len);
    // Counting in unsigned 16-bit values gives the wrap: 32767 with step 1 is followed by -32768,
    // and step -1 is added as 65535, which subtracts one.
    std::uint16_t v = static_cast<std::uint16_t>(start);
    for (std::int16_t& x : s) {
        x = static_cast<std::int16_t>(v);
        v = static_cast<std::uint16_t>(v + static_cast<std::uint16_t>(step));
    }
    return make_sample(std::move(s));
}

SampleRef square_sample(std::size_t len, std::size_t period, std::int16_t amplitude) {
    std::vector<std::int16_t> s(len);
    // `period` must not be zero. An odd period has the shorter part positive: 5 gives two samples
    // up and three down.
    for (std::size_t i = 0; i < len; ++i)
        s[i] = i % period < period / 2 ? amplitude : static_cast<std::int16_t>(-amplitude);
    return make_sample(std::move(s));
}

MixBatch& MixBatch::key_on(std::uint32_t voice, SampleRef sample, KeyOnOptions o) {
    commands_.emplace_back(audio::MixCommand::KeyOn{
        .reverb = static_cast<std::uint8_t>(o.reverb ? 1 : 0),
        .voice = voice,
        .pitch = o.pitch,
        .volume_left = o.left,
        .volume_right = o.right,
        .delay = o.delay,
        .sample = std::move(sample),
    });
    return *this;
}

MixBatch& MixBatch::set_voice(std::uint32_t voice, std::uint32_t pitch, float left, float right) {
    commands_.emplace_back(audio::MixCommand::SetVoice{voice, pitch, left, right});
    return *this;
}

MixBatch& MixBatch::key_off(std::uint32_t voice) {
    commands_.emplace_back(audio::MixCommand::KeyOff{voice});
    return *this;
}

MixBatch& MixBatch::key_off_all() {
    commands_.emplace_back(audio::MixCommand::KeyOffAll{});
    return *this;
}

MixBatch& MixBatch::music_data(std::vector<audio::StereoFrame> frames) {
    commands_.emplace_back(audio::MixCommand::MusicData{std::move(frames)});
    return *this;
}

MixBatch& MixBatch::music_truncate(std::uint64_t position) {
    commands_.emplace_back(audio::MixCommand::MusicTruncate{position});
    return *this;
}

MixBatch& MixBatch::music_volume(float volume) {
    commands_.emplace_back(audio::MixCommand::SetMusicVolume{volume});
    return *this;
}

MixBatch& MixBatch::music_clear() {
    commands_.emplace_back(audio::MixCommand::MusicClear{});
    return *this;
}

MixBatch& MixBatch::reverb_level(float level) {
    commands_.emplace_back(audio::MixCommand::SetReverbLevel{level});
    return *this;
}

void MixBatch::submit(audio::MixerShared& shared) {
    // One lock covers the whole loop, so the batch lands in the pending list as one unbroken run
    // for everyone who takes this mutex.
    const std::lock_guard lock(shared.mutex);
    for (audio::MixCommand& c : commands_) shared.pending.push_back(std::move(c));
    commands_.clear();
}

std::vector<float> render_frames(audio::Mixer& mixer, std::size_t frames, std::size_t channels) {
    // The render receives only the flat buffer, so `channels` just sizes it: 512 frames of 2
    // channels make 1024 floats.
    std::vector<float> out(frames * channels, -7.0f);  // render must overwrite every sample
    audio::render_locked(mixer, out);
    return out;
}

}  // namespace gw::test

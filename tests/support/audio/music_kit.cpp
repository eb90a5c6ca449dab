/*
 * Makes encoded music and tracks around it, prints command batches as short text, and works out
 * the frames or bytes a stream should yield. The data builders encode whole channels as ADPCM
 * blocks and let ssd_chunks combine them. MusicQueue passes commands through a real mixer, so its
 * frames can be compared with those decode_frames gets straight from the bytes.
 */
#include "support/audio/music_kit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>

#include "support/sound/sound_builders.hpp"

namespace gw::test {

ByteVec music_data(std::size_t chunks, std::uint32_t seed) {
    // Eight blocks per channel fill a chunk, and at 28 samples a block that is 224 frames.
    const ByteVec left = adpcm_blocks(8 * chunks, seed), right = adpcm_blocks(8 * chunks, seed + 1);
    return ssd_chunks(left, right);
}

ByteVec tone_data(std::size_t chunks, double hz) {
    ByteVec channel;
    for (std::size_t b = 0; b < 8 * chunks; ++b) {
        std::array<std::uint8_t, 28> nibbles{};
        for (std::size_t n = 0; n < 28; ++n) {
            // The sample index runs on across blocks, so the phase never restarts at a block edge.
            const double t = static_cast<double>(28 * b + n) / 32000.0;
            const double step = std::floor(8.0 * std::sin(2.0 * std::numbers::pi * hz * t));
            // A signed nibble holds -8 to 7, so the peak value 8 is cut to 7, and the mask keeps
            // the two's complement bits. At 1000 Hz, sample 8 gives 8 and is stored as 7; sample
            // 24 gives -8 and is stored as 0x8.
            nibbles[n] = static_cast<std::uint8_t>(static_cast<int>(std::min(step, 7.0)) & 0x0F);
        }
        const auto block = adpcm_block(0, 0, 0, nibbles);
        channel.insert(channel.end(), block.begin(), block.end());
    }
    return ssd_chunks(channel, channel);
}

audio::MusicTrack music_track(std::vector<audio::MusicSection> sections, std::vector<audio::MusicMarker> markers,
                              std::size_t chunks, std::uint32_t seed, std::int32_t volume) {
    audio::MusicTrack t;
    t.sections = std::move(sections);
    t.markers = std::move(markers);
    t.volume = volume;
    // Copies of the track share these constant bytes.
    t.data = std::make_shared<const std::vector<std::uint8_t>>(music_data(chunks, seed));
    return t;
}

std::string describe(std::span<const audio::MixCommand> commands) {
    using audio::MixCommand;
    std::string out;
    for (const MixCommand& command : commands) {
        if (!out.empty()) out += ' ';
        // The last branch takes every kind not named before it and reads `level`, so a new command
        // without that field stops the build here.
        std::visit(
            [&]<class C>(const C& c) {
                if constexpr (std::is_same_v<C, MixCommand::KeyOn>) {
                    out += fmt::format("on({})", c.voice);
                } else if constexpr (std::is_same_v<C, MixCommand::SetVoice>) {
                    out += fmt::format("set({})", c.voice);
                } else if constexpr (std::is_same_v<C, MixCommand::KeyOff>) {
                    out += fmt::format("off({})", c.voice);
                } else if constexpr (std::is_same_v<C, MixCommand::KeyOffAll>) {
                    out += "offall";
                } else if constexpr (std::is_same_v<C, MixCommand::MusicData>) {
                    out += fmt::format("data({})", c.frames.size());
                } else if constexpr (std::is_same_v<C, MixCommand::MusicTruncate>) {
                    out += fmt::format("trunc({})", c.position);
                } else if constexpr (std::is_same_v<C, MixCommand::SetMusicVolume>) {
                    out += fmt::format("vol({})", c.volume);
                } else if constexpr (std::is_same_v<C, MixCommand::MusicClear>) {
                    out += "clear";
                } else {
                    out += fmt::format("reverb({})", c.level);
                }
            },
            command.op);
    }
    return out;
}

// The mixer is built from `shared_`, which therefore has to stay declared before `mixer_`.
MusicQueue::MusicQueue() : shared_(std::make_shared<audio::MixerShared>()), mixer_(48000, 2, shared_) {
    shared_->music_paused = true;
}

// The render call takes in the pending commands, so frames() shows their effect once this returns.
void MusicQueue::apply(std::vector<audio::MixCommand> commands) {
    for (audio::MixCommand& c : commands) shared_->pending.push_back(std::move(c));
    audio::render_locked(mixer_, {});  // no frames: only the commands
}

std::vector<audio::StereoFrame> decode_frames(MusicDecodeState& state, std::span<const std::uint8_t> bytes) {
    std::vector<audio::StereoFrame> out;
    // Each decoded word packs one frame, low half first: 0xFFFF0001 becomes {1, -1}.
    for (const std::uint32_t f : decode_music_chunks(state, bytes))
        out.push_back({static_cast<std::int16_t>(f & 0xFFFF), static_cast<std::int16_t>(f >> 16)});
    return out;
}

ByteVec looped_bytes(std::span<const std::uint8_t> data, std::size_t start, std::size_t from, std::size_t to,
                     std::size_t count) {
    ByteVec out;
    out.reserve(count);
    for (std::size_t at = start; out.size() < count;) {
        // The test comes before the read, so `start` may lie before `from` as a lead-in, or at
        // `to`, which begins at `from`. With start 0, from 2, to 5 and count 7 the indices are 0 1
        // 2 3 4 2 3. `from` must be below `to`, and `to` within the data.
        if (at >= to) at = from;
        out.push_back(data[at++]);
    }
    return out;
}

}  // namespace gw::test

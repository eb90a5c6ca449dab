// Music tracks for the stream's tests and benchmarks, the music queue as the
// real mixer holds it, and a compact print of a command batch.
//
//   audio::MusicTrack t = test::music_track({{0, 0, 0}}, {{512, 5, 0, 0}}, 4);
//   test::MusicQueue queue;  // a real mixer that never plays, so nothing is consumed
//   queue.apply(commands);   // queue.frames() holds every frame still queued
//   EXPECT_EQ(test::describe(commands), "clear data(448)");
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/mixer.hpp"
#include "audio/music_stream.hpp"
#include "support/bytes.hpp"

namespace gw::test {

// `chunks` 256-byte chunks of stereo music: adpcm_blocks of `seed` on the left
// channel and of `seed` + 1 on the right.
ByteVec music_data(std::size_t chunks, std::uint32_t seed);
// `chunks` chunks of a sine of `hz` at 32000 frames per second on both
// channels, in blocks that predict nothing (filter 0, shift 0): each sample is
// floor(8 sin) steps of 4096, at most 7. A tone whose period divides 224
// frames loops on any chunk without a jump in phase.
ByteVec tone_data(std::size_t chunks, double hz);
// A track of the given sections and markers over music_data(chunks, seed).
audio::MusicTrack music_track(std::vector<audio::MusicSection> sections, std::vector<audio::MusicMarker> markers,
                              std::size_t chunks, std::uint32_t seed = 1, std::int32_t volume = 100);

// One line per batch: "clear", "data(N)" (N frames), "trunc(P)", "vol(G)",
// "on(id)", "off(id)", "offall", "set(id)", "reverb(L)", separated by spaces.
std::string describe(std::span<const audio::MixCommand> commands);

// The mixer's music queue, with the music paused so that nothing is consumed:
// what every MusicData, MusicTruncate and MusicClear it was given leaves.
class MusicQueue {
public:
    MusicQueue();
    void apply(std::vector<audio::MixCommand> commands);
    const std::deque<audio::StereoFrame>& frames() const { return mixer_.music_queue(); }

private:
    std::shared_ptr<audio::MixerShared> shared_;
    audio::Mixer mixer_;
};

// The frames of `bytes` decoded with a carried state, continuing `state`.
std::vector<audio::StereoFrame> decode_frames(MusicDecodeState& state, std::span<const std::uint8_t> bytes);

// The bytes of `data` from `from` for `count` bytes, taken again from `from`
// each time `to` is reached: a loop of data[from, to) started at `start`.
ByteVec looped_bytes(std::span<const std::uint8_t> data, std::size_t start, std::size_t from, std::size_t to,
                     std::size_t count);

}  // namespace gw::test

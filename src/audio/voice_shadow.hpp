// The game side's own model of the mixer. The mixer runs at the device's pace
// or not at all; the shadow, advanced exactly one game frame at a time, says
// which voices still sound and how far the music has played, so the game
// sounds the same with or without an audio device.
//
// It counts 48000 voice frames and 32000 music frames per second whatever the
// device's rate: one tick is 800 voice frames and 533 1/3 music frames.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/mixer.hpp"

namespace gw::audio {

struct ShadowVoice {
    std::uint64_t sample_length = 0;  // samples in the voice's Sample
    double position = 0.0;            // sample index with fraction, 0 at key-on
    std::uint64_t delay = 0;          // 48000-per-second frames still to wait
    double release_count = 0.0;       // frames played since the release began
    std::uint32_t id = 0;
    std::uint32_t pitch = 0x1000;
    bool loops = false;  // the sample's loop start lies inside it
    bool released = false;
    bool operator==(const ShadowVoice&) const = default;
};

// Voice frames in one game tick.
inline constexpr std::uint64_t SHADOW_TICK_FRAMES = 800;
// Music frames in one game tick: 32000 / 60 as the nearest double.
inline constexpr double SHADOW_TICK_MUSIC_FRAMES = 533.3333333333334;

class VoiceShadow {
public:
    // Applies the commands in order, as the mixer will.
    void apply(std::span<const MixCommand> commands);
    // Advances one game tick; returns the ids of the voices that ended in it,
    // in voice order, and removes them.
    std::vector<std::uint32_t> tick();

    const std::vector<ShadowVoice>& voices() const { return voices_; }
    // The modelled music play position, in music frames since the last MusicClear.
    std::uint64_t music_consumed() const { return music_consumed_; }
    // Music frames sent since the last MusicClear: where the queue runs dry.
    std::uint64_t music_queued_end() const { return music_queued_end_; }
    double music_fraction() const { return music_fraction_; }

private:
    std::vector<ShadowVoice> voices_;  // in key-on order, at most one per id
    std::uint64_t music_consumed_ = 0;
    std::uint64_t music_queued_end_ = 0;
    double music_fraction_ = 0.0;  // in [0, 1)
};

}  // namespace gw::audio

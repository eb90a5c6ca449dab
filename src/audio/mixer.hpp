// The voice mixer: a software model of the console's sound processor. It plays
// 16-bit sample voices at any pitch with the chip's four-point interpolation,
// a left and a right gain per voice, a fixed 192-frame release fade and an
// optional send into the reverb unit, plus one streamed stereo music track.
//
// Its two sides meet in one locked record, MixerShared. The game side only
// appends commands and reads back which voices ended, which are active and how
// far the music has played. The render side, Mixer, applies every pending
// command at the start of each buffer it renders, so a command takes effect
// with the next buffer; the mixer knows nothing of game frames.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "audio/reverb.hpp"

namespace gw::audio {

// Mono 16-bit sample data, shared read-only between the sound banks and every
// voice that plays it. At pitch 0x1000 one sample plays per output frame at
// 48000 frames per second.
struct Sample {
    std::optional<std::uint64_t> loop_start;
    std::vector<std::int16_t> samples;

    // Only a loop start inside the sample makes it loop.
    bool loops() const { return loop_start.has_value() && *loop_start < samples.size(); }
};

struct StereoFrame {
    std::int16_t left = 0, right = 0;
    bool operator==(const StereoFrame&) const = default;
};

// One command of the game side to the mixer. Its kind number is the index of
// its alternative in `Op`. A command owns its sample reference or frame list,
// so dropping one that was never applied releases them.
struct MixCommand {
    struct KeyOn {
        std::uint8_t reverb = 0;  // nonzero: the voice also feeds the reverb
        std::uint32_t voice = 0;
        std::uint32_t pitch = 0x1000;  // 0x1000 plays the sample at its own speed
        float volume_left = 0.0f, volume_right = 0.0f;
        float delay = 0.0f;                    // seconds before the voice sounds
        std::shared_ptr<const Sample> sample;  // never null
    };
    struct SetVoice {
        std::uint32_t voice = 0, pitch = 0x1000;
        float volume_left = 0.0f, volume_right = 0.0f;
    };
    struct KeyOff {
        std::uint32_t voice = 0;
    };
    struct KeyOffAll {};
    struct MusicData {
        std::vector<StereoFrame> frames;
    };
    // Keeps the queued music up to `position`, in music frames counted from the last MusicClear.
    struct MusicTruncate {
        std::uint64_t position = 0;
    };
    struct SetMusicVolume {
        float volume = 0.0f;
    };
    struct MusicClear {};
    struct SetReverbLevel {
        float level = 0.0f;
    };
    using Op = std::variant<KeyOn, SetVoice, KeyOff, KeyOffAll, MusicData, MusicTruncate, SetMusicVolume, MusicClear,
                            SetReverbLevel>;

    // Any one of the commands above becomes a MixCommand.
    template <std::convertible_to<Op> T>
    MixCommand(T&& command) : op(std::forward<T>(command)) {}

    std::size_t kind() const { return op.index(); }

    Op op;
};

// The record both sides hold the mutex for while they touch it.
struct MixerShared {
    std::mutex mutex;
    std::vector<MixCommand> pending;    // appended by the game side, emptied by each render
    std::vector<std::uint32_t> ended;   // voices that ended since the game side last took the list
    std::vector<std::uint32_t> active;  // the voices after the last render, in voice order
    std::uint64_t music_position = 0;   // music frames consumed, after the last render
    bool music_paused = false;          // set: renders neither mix nor advance the music
};

// One sounding voice. At most one voice per id exists.
struct Voice {
    double position = 0.0;       // sample index with fraction
    std::uint64_t delay = 0;     // output frames still to wait
    double release_count = 0.0;  // frames rendered since the release began
    std::shared_ptr<const Sample> sample;
    std::uint32_t id = 0;
    std::uint32_t pitch = 0x1000;
    float volume_left = 0.0f, volume_right = 0.0f;
    float envelope = 1.0f;
    bool released = false;  // final: nothing clears it
    bool reverb = false;
};

// The frames of one release fade.
inline constexpr double RELEASE_FRAMES = 192.0;

class Mixer {
public:
    // A mixer for an output of `rate` frames per second (at least 1) and
    // `channels` interleaved channels (at least 1); it serves `shared`.
    Mixer(std::uint32_t rate, std::uint32_t channels, std::shared_ptr<MixerShared> shared);

    // Applies every pending command, renders `out` (interleaved frames of
    // `channels()` samples; its length a multiple of that) and publishes the
    // reports. The caller holds the shared mutex. A failure here stops the
    // program: the render side never leaves the shared record half-written.
    void render(std::span<float> out) noexcept;

    MixerShared& shared() { return *shared_; }
    const std::vector<Voice>& voices() const { return voices_; }
    const std::deque<StereoFrame>& music_queue() const { return music_queue_; }
    std::uint64_t music_consumed() const { return music_consumed_; }
    double music_phase() const { return music_phase_; }
    float music_volume() const { return music_volume_; }
    float reverb_level() const { return reverb_level_; }
    const Reverb& reverb() const { return reverb_; }
    std::uint64_t frames_rendered() const { return frames_rendered_; }
    std::uint32_t rate() const { return rate_; }
    std::uint32_t channels() const { return channels_; }

private:
    void apply(MixCommand& command, bool trace);
    // `send`: the voices that send to the reverb add into its input.
    void render_voices(std::size_t frames, std::span<float> out, bool send);
    void render_reverb(std::size_t frames, std::span<float> out);
    void render_music(std::size_t frames, std::span<float> out);

    std::vector<Voice> voices_;  // in key-on order
    std::deque<StereoFrame> music_queue_;
    std::uint64_t music_consumed_ = 0;  // frames popped since the last MusicClear
    double music_phase_ = 0.0;          // in [0, 1): between the first two queued frames
    float music_volume_ = 0.0f;         // silent until a SetMusicVolume
    Reverb reverb_;
    double reverb_step_;
    double reverb_phase_ = 0.0;
    std::array<float, 2> reverb_previous_{}, reverb_current_{};
    float reverb_level_ = 0.0f;  // 0: the reverb neither sounds nor advances
    std::uint32_t channels_;
    double music_step_;
    double pitch_factor_;  // samples a voice advances per output frame at pitch 1
    std::uint64_t frames_rendered_ = 0;
    std::uint32_t rate_;
    std::shared_ptr<MixerShared> shared_;

    // Kept from render to render (grown, never shrunk) so that a warmed-up
    // render allocates nothing.
    std::vector<MixCommand> commands_;
    std::vector<std::array<float, 2>> reverb_input_;
    std::vector<std::uint32_t> ended_now_;
};

// Takes the shared mutex, renders `out` and lets the mutex go: what the device
// callbacks and the fixed-rate thread call.
void render_locked(Mixer& mixer, std::span<float> out) noexcept;

}  // namespace gw::audio

// The output the sound system plays through: the mixer rendered by the
// default audio device's callbacks, or by a fixed-rate thread that discards
// what it renders (so voices end and music advances as with a device), or
// nothing. Holding the handle keeps the output running; dropping it stops it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <thread>
#include <variant>
#include <vector>

#include "audio/mixer.hpp"
#include "platform/audio.hpp"

namespace gw::audio {

// The fixed-rate thread's time: a monotonic clock and a sleep until a point
// of it. Tests move it by hand.
class MixerClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~MixerClock() = default;
    virtual time_point now() = 0;
    virtual void sleep_until(time_point when) = 0;
};

// The steady clock and the system's sleep.
std::unique_ptr<MixerClock> system_mixer_clock();

// The fixed-rate mixer: 480 stereo frames every 10 ms at 48000 frames per
// second on an absolute schedule, so a late pass is followed by passes
// without sleep until the thread has caught up. Dropping it stops and joins
// the thread; the drop waits about one pass at most.
class MixerThread {
public:
    static constexpr std::uint32_t RATE = 48000;
    static constexpr std::uint32_t FRAMES = 480;

    // Starts the thread; the program stops with "failed to spawn thread" when
    // the system cannot start one.
    MixerThread(std::shared_ptr<MixerShared> shared, std::unique_ptr<MixerClock> clock);
    ~MixerThread();
    MixerThread(const MixerThread&) = delete;
    MixerThread& operator=(const MixerThread&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread thread_;
};

class AudioOutput {
public:
    AudioOutput(AudioOutput&&) noexcept = default;
    AudioOutput& operator=(AudioOutput&&) noexcept = default;
    ~AudioOutput() = default;

    // The output frames per second the mixer renders at.
    std::uint32_t rate() const { return rate_; }

    // Queue commands for the next render, in order, under one lock each
    // call. A key-on first clears every pending end report of its voice id,
    // so a stale end of an earlier sound on that id never follows it.
    void send(MixCommand command);
    void send_batch(std::vector<MixCommand> commands);
    void set_music_paused(bool paused);
    // The voices that ended since the last call (an id may repeat).
    std::vector<std::uint32_t> take_ended();
    // Music frames consumed as of the last render.
    std::uint64_t music_position();

    // The output on a device stream that is already playing.
    static AudioOutput on_stream(std::unique_ptr<platform::AudioStream> stream, std::shared_ptr<MixerShared> shared,
                                 std::uint32_t rate);
    // The output on the fixed-rate thread, timed by `clock`.
    static AudioOutput on_thread(std::unique_ptr<MixerClock> clock);

private:
    AudioOutput(std::shared_ptr<MixerShared> shared, std::uint32_t rate) : shared_(std::move(shared)), rate_(rate) {}

    std::shared_ptr<MixerShared> shared_;
    // Dropped before the shared record: the render side stops first.
    std::variant<std::unique_ptr<platform::AudioStream>, std::unique_ptr<MixerThread>> output_;
    std::uint32_t rate_ = 0;
};

// Every way there is to have no output; the game then runs silent, its voice
// shadow standing in for the mixer.
struct NoOutputDevice {};

// With GW_SILENT: the fixed-rate thread when GW_NULL_MIXER is also present,
// else no output, and `host` is not asked. Otherwise the host's default
// device at its own rate and channel count, with 16-bit or float samples.
// Failures print their "audio: …" line here; the caller adds its own.
std::expected<AudioOutput, NoOutputDevice> start_audio_output(platform::AudioHost& host);

// True when GW_SILENT is present (an empty value counts): no audio device is opened.
bool silent_requested();

// The device callbacks' work on one buffer: the float render goes straight
// into the buffer; the 16-bit render goes through `scratch` (resized to the
// buffer, grown only when a buffer is larger than any before) and converts
// each sample to clamp(round(x × 32767)), half away from zero.
void render_f32(Mixer& mixer, std::span<float> out) noexcept;
void render_i16(Mixer& mixer, std::vector<float>& scratch, std::span<std::int16_t> out) noexcept;
// One mixed sample as a 16-bit one, as the 16-bit callback converts it.
std::int16_t to_i16(float x) noexcept;

}  // namespace gw::audio

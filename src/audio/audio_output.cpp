/*
 * Connects the game side to a `Mixer` through a shared record guarded by one mutex.
 * `start_audio_output` picks what drives the rendering: device callbacks, or a thread that renders
 * by a clock and throws the samples away. Commands go into the record's pending list for the next
 * render, which leaves end reports and the music position there for the game to collect. On the
 * device path the mixer is built before the stream, because the callback owns it.
 */
#include "audio/audio_output.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "platform/thread.hpp"

namespace gw::audio {
namespace {

// 480 frames at 48000 per second: 10 ms, exactly.
constexpr std::chrono::nanoseconds MIXER_PERIOD =
    std::chrono::nanoseconds(std::chrono::seconds(MixerThread::FRAMES)) / MixerThread::RATE;
static_assert(MIXER_PERIOD == std::chrono::milliseconds(10));

class SystemClock final : public MixerClock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep_until(time_point when) override { std::this_thread::sleep_until(when); }
};

void mixer_loop(const std::atomic<bool>& stop, MixerClock& clock, std::shared_ptr<MixerShared> shared) {
    Mixer mixer(MixerThread::RATE, 2, std::move(shared));
    std::vector<float> buffer(std::size_t{MixerThread::FRAMES} * 2);
    MixerClock::time_point next = clock.now();
    while (!stop.load(std::memory_order_acquire)) {
        render_locked(mixer, buffer);
        // The deadline advances from the previous deadline, not from the current time, so
        // oversleeping does not add up. If the first pass starts at 0 ms and ends at 25 ms,
        // deadlines 10 and 20 bring no sleep and the third pass sleeps until 30.
        next += MIXER_PERIOD;
        if (next > clock.now()) clock.sleep_until(next);
    }
}

// The caller must hold `shared.mutex`: both lists are changed here without locking.
void queue(MixerShared& shared, MixCommand&& command) {
    if (const auto* key_on = std::get_if<MixCommand::KeyOn>(&command.op)) {
        // The erase must stay first in the condition, since it has to run whether or not tracing
        // is on. The mixer drops a replaced voice without an end report, so the next report for
        // this id belongs to the new sound.
        if (std::erase(shared.ended, key_on->voice) > 0 && mix_trace_on())
            diag_line(fmt::format("[mix] key-on voice {} drops a pending end flag", key_on->voice));
    }
    shared.pending.push_back(std::move(command));
}

void print_audio_error(std::string_view error) noexcept { diag_line(fmt::format("audio: {}", error)); }

}  // namespace

std::unique_ptr<MixerClock> system_mixer_clock() { return std::make_unique<SystemClock>(); }

MixerThread::MixerThread(std::shared_ptr<MixerShared> shared, std::unique_ptr<MixerClock> clock)
    : stop_(std::make_shared<std::atomic<bool>>(false)) {
    try {
        // The thread gets its own references to the flag and the record and takes over the clock,
        // so it uses nothing of the `MixerThread` object itself.
        thread_ = std::thread([stop = stop_, clock = std::move(clock), shared = std::move(shared)]() mutable {
            platform::set_thread_name("gw-mixer");
            // A failure on the thread ends the thread alone: the game goes on
            // with its voice shadow.
            try {
                mixer_loop(*stop, *clock, std::move(shared));
            } catch (...) {
            }
        });
    } catch (const std::system_error&) {
        fatal_error("failed to spawn thread");
    }
}

MixerThread::~MixerThread() {
    stop_->store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

void AudioOutput::send(MixCommand command) {
    const std::lock_guard lock(shared_->mutex);
    queue(*shared_, std::move(command));
}

void AudioOutput::send_batch(std::vector<MixCommand> commands) {
    // One lock covers the whole list, so no render can come between two of its commands and they
    // take effect in the same buffer.
    const std::lock_guard lock(shared_->mutex);
    for (MixCommand& command : commands) queue(*shared_, std::move(command));
}

void AudioOutput::set_music_paused(bool paused) {
    const std::lock_guard lock(shared_->mutex);
    shared_->music_paused = paused;
}

std::vector<std::uint32_t> AudioOutput::take_ended() {
    const std::lock_guard lock(shared_->mutex);
    // Leaves an empty list behind, so a report is handed out once.
    return std::exchange(shared_->ended, {});
}

std::uint64_t AudioOutput::music_position() {
    const std::lock_guard lock(shared_->mutex);
    return shared_->music_position;
}

AudioOutput AudioOutput::on_stream(std::unique_ptr<platform::AudioStream> stream, std::shared_ptr<MixerShared> shared,
                                   std::uint32_t rate) {
    AudioOutput out(std::move(shared), rate);
    out.output_ = std::move(stream);
    return out;
}

AudioOutput AudioOutput::on_thread(std::unique_ptr<MixerClock> clock) {
    AudioOutput out(std::make_shared<MixerShared>(), MixerThread::RATE);
    // The thread starts inside this constructor. It gets a copy of the shared pointer, so
    // `out.shared_` stays set for later commands.
    out.output_ = std::make_unique<MixerThread>(out.shared_, std::move(clock));
    return out;
}

std::int16_t to_i16(float x) noexcept {
    const float scaled = std::round(x * 32767.0f);
    // The limits are tested before the cast, because converting an out-of-range float to an
    // integer is undefined. NaN fails both comparisons and is caught after them. 1.0 gives 32767,
    // -1.0 gives -32767 and 0.5 gives 16384.
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    if (std::isnan(scaled)) return 0;
    return static_cast<std::int16_t>(scaled);
}

void render_f32(Mixer& mixer, std::span<float> out) noexcept { render_locked(mixer, out); }

void render_i16(Mixer& mixer, std::vector<float>& scratch, std::span<std::int16_t> out) noexcept {
    // The lengths must match, since the transform writes one output sample for each scratch
    // sample.
    scratch.resize(out.size(), 0.0f);
    render_locked(mixer, scratch);
    std::ranges::transform(scratch, out.begin(), to_i16);
}

std::expected<AudioOutput, NoOutputDevice> start_audio_output(platform::AudioHost& host) {
    if (silent_requested()) {
        if (switch_present("GW_NULL_MIXER")) return AudioOutput::on_thread(system_mixer_clock());
        return std::unexpected(NoOutputDevice{});
    }
    if (!host.default_device()) return std::unexpected(NoOutputDevice{});
    const std::optional<platform::AudioConfig> config = host.default_config();
    // The mixer needs at least one channel and one frame per second.
    if (!config || config->channels == 0 || config->rate == 0) return std::unexpected(NoOutputDevice{});

    auto shared = std::make_shared<MixerShared>();
    auto mixer = std::make_unique<Mixer>(config->rate, config->channels, shared);
    platform::AudioDataCallback data;
    // A missing format equals neither type and ends in the last branch, so the dereference at
    // `build_stream` is reached only with a format present.
    if (config->format == platform::SampleType::I16) {
        data = [mixer = std::move(mixer), scratch = std::vector<float>()](platform::AudioBuffer buffer) mutable noexcept {
            if (auto* out = std::get_if<std::span<std::int16_t>>(&buffer)) render_i16(*mixer, scratch, *out);
        };
    } else if (config->format == platform::SampleType::F32) {
        data = [mixer = std::move(mixer)](platform::AudioBuffer buffer) noexcept {
            if (auto* out = std::get_if<std::span<float>>(&buffer)) render_f32(*mixer, *out);
        };
    } else {
        diag_line(fmt::format("audio: unsupported device sample format {}", config->format_name));
        return std::unexpected(NoOutputDevice{});
    }

    std::expected<std::unique_ptr<platform::AudioStream>, std::string> stream =
        host.build_stream(*config, *config->format, std::move(data), print_audio_error);
    if (!stream) {
        print_audio_error(stream.error());
        return std::unexpected(NoOutputDevice{});
    }
    if (std::expected<void, std::string> played = (*stream)->play(); !played) {
        print_audio_error(played.error());
        return std::unexpected(NoOutputDevice{});
    }
    return AudioOutput::on_stream(std::move(*stream), std::move(shared), config->rate);
}

bool silent_requested() { return switch_present("GW_SILENT"); }

}  // namespace gw::audio

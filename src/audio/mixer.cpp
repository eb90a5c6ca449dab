/*
 * Turns queued commands into interleaved float output, one buffer at a time. `render` takes the
 * pending commands, applies them to the voice list and the music queue, then adds voices, reverb
 * and music into a zeroed buffer, scales it and publishes its reports in the shared record. Voices
 * go first because they also fill the input that the reverb pass reads. Voices that finish are
 * noted during mixing and removed afterwards. The shared mutex must be held throughout, which
 * `render_locked` sees to.
 */
#include "audio/mixer.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "audio/interpolation_table.hpp"
#include "core/console_convert.hpp"
#include "core/diag.hpp"
#include "core/switches.hpp"

namespace gw::audio {

bool mix_trace_on() {
    static constinit const FastSwitch SOUND_LOG("GW_SOUND_LOG");
    return SOUND_LOG.on();
}

namespace {

constexpr float ONE_OVER_32768 = 1.0f / 32768.0f;

// The four-point interpolation at `position`, which lies inside the sample
// (so at or above 0, and never NaN). Each product is shifted on its own, as the
// chip does, so the weights' sum of about 32640 leaves a full-scale input just
// below full scale.
std::int32_t interpolate(const std::int16_t* data, std::int64_t n, double position) {
    const auto i = static_cast<std::int64_t>(position);
    // The fraction picks one of 256 phases. At position 10.25, `i` is 10 and `g` is 64, so the
    // table is read at 191, 447, 320 and 64, for the oldest tap to the newest.
    const auto g = static_cast<std::size_t>(
        std::clamp(static_cast<std::int32_t>((position - static_cast<double>(i)) * 256.0), 0, 255));
    std::int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    if (i >= 3) [[likely]] {  // and below n: all four taps inside
        s0 = data[i];
        s1 = data[i - 1];
        s2 = data[i - 2];
        s3 = data[i - 3];
    } else {
        // Taps before the start count as silence: at position 1.5 they are data[1], data[0], 0 and
        // 0.
        const auto read = [&](std::int64_t k) { return k >= 0 && k < n ? std::int32_t{data[k]} : 0; };
        s0 = read(i);
        s1 = read(i - 1);
        s2 = read(i - 2);
        s3 = read(i - 3);
    }
    const auto& G = INTERPOLATION_TABLE;
    const std::int32_t v =
        (G[255 - g] * s3 >> 15) + (G[511 - g] * s2 >> 15) + (G[256 + g] * s1 >> 15) + (G[g] * s0 >> 15);
    return std::clamp(v, -32768, 32767);
}

auto first_voice(std::vector<Voice>& voices, std::uint32_t id) {
    return std::find_if(voices.begin(), voices.end(), [id](const Voice& v) { return v.id == id; });
}

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The steps are ratios to the output rate. At 24000 frames per second a voice at pitch 0x1000
// advances 2 samples per output frame, the reverb runs twice and the music moves 4/3 of a frame.
Mixer::Mixer(std::uint32_t rate, std::uint32_t channels, std::shared_ptr<MixerShared> shared)
    : reverb_(Reverb::create(MIXER_REVERB_PRESET)),
      // A rate of 0 never comes from an output; taken as 1 it cannot make a
      // looping voice's position infinite and its wrap endless.
      reverb_step_(48000.0 / std::max(rate, 1u)),
      channels_(std::max(channels, 1u)),
      music_step_(32000.0 / std::max(rate, 1u)),
      pitch_factor_(48000.0 / std::max(rate, 1u) * 0x1p-12),
      rate_(rate),
      shared_(std::move(shared)) {}

// Uses the command up: a key-on's sample is moved into its voice, so a command can be applied just
// once.
void Mixer::apply(MixCommand& command, bool trace) {
    const std::uint64_t t = frames_rendered_;
    std::visit(
        [&]<class C>(C& c) {
            if constexpr (std::is_same_v<C, MixCommand::KeyOn>) {
                // The trace reads the old voice and `c.sample` before the lines below erase the
                // one and move the other away.
                if (trace) {
                    if (const auto old = first_voice(voices_, c.voice); old != voices_.end())
                        diag_line(fmt::format("[mix] t{} voice {} replaced at {:.0f}/{} releasing {}", t, c.voice,
                                              old->position, old->sample->samples.size(), old->released));
                    diag_line(fmt::format("[mix] t{} key-on voice {} len {} pitch {:#x}", t, c.voice,
                                          c.sample->samples.size(), c.pitch));
                }
                // Keeps ids unique, which lookup and removal by id rely on. The replaced voice
                // stops without a fade or an end report.
                std::erase_if(voices_, [&](const Voice& v) { return v.id == c.voice; });
                voices_.push_back(Voice{
                    .delay = saturate_to<std::uint64_t>(std::round(static_cast<float>(rate_) * c.delay)),
                    .sample = std::move(c.sample),
                    .id = c.voice,
                    .pitch = c.pitch,
                    .volume_left = c.volume_left,
                    .volume_right = c.volume_right,
                    .reverb = c.reverb != 0,
                });
            } else if constexpr (std::is_same_v<C, MixCommand::SetVoice>) {
                // An id without a voice is ignored: the voice may have ended before the game side
                // has read the report.
                if (const auto v = first_voice(voices_, c.voice); v != voices_.end()) {
                    v->pitch = c.pitch;
                    v->volume_left = c.volume_left;
                    v->volume_right = c.volume_right;
                }
            } else if constexpr (std::is_same_v<C, MixCommand::KeyOff>) {
                if (const auto v = first_voice(voices_, c.voice); v != voices_.end()) {
                    if (trace && !v->released)
                        diag_line(fmt::format("[mix] t{} key-off voice {} at {:.0f}/{}", t, c.voice, v->position,
                                              v->sample->samples.size()));
                    // Only marks the voice; the fade itself runs in `render_voices`. A second
                    // key-off does not restart it, as `release_count` is left alone.
                    v->released = true;
                }
            } else if constexpr (std::is_same_v<C, MixCommand::KeyOffAll>) {
                // This includes voices still waiting out their delay. Their fade starts counting
                // only once they sound.
                for (Voice& v : voices_) v.released = true;
            } else if constexpr (std::is_same_v<C, MixCommand::MusicData>) {
                music_queue_.insert(music_queue_.end(), c.frames.begin(), c.frames.end());
            } else if constexpr (std::is_same_v<C, MixCommand::MusicTruncate>) {
                // `position` counts from the last clear, but the queue starts at
                // `music_consumed_`: position 1000 with 400 consumed keeps 600 frames. A position
                // already passed keeps none, where a plain unsigned subtraction would wrap.
                const std::uint64_t keep = c.position > music_consumed_ ? c.position - music_consumed_ : 0;
                if (keep < music_queue_.size())
                    music_queue_.erase(music_queue_.begin() + static_cast<std::ptrdiff_t>(keep), music_queue_.end());
            } else if constexpr (std::is_same_v<C, MixCommand::SetMusicVolume>) {
                music_volume_ = c.volume;
            } else if constexpr (std::is_same_v<C, MixCommand::MusicClear>) {
                music_queue_ = std::deque<StereoFrame>();  // lets the old storage go
                music_consumed_ = 0;
                music_phase_ = 0.0;
            } else {
                // A command type added to `Op` without a branch above fails to compile here
                // instead of being taken for a reverb level.
                static_assert(std::is_same_v<C, MixCommand::SetReverbLevel>);
                reverb_level_ = c.level;
            }
        },
        command.op);
}

// Adds to `out`, so the buffer must be zeroed beforehand. With `send`, `reverb_input_` must
// already hold `frames` entries.
void Mixer::render_voices(std::size_t frames, std::span<float> out, bool send) {
    const std::size_t ch = channels_;
    for (Voice& v : voices_) {
        const std::int16_t* data = v.sample->samples.data();
        const auto len = static_cast<std::int64_t>(v.sample->samples.size());
        const auto end = static_cast<double>(len);
        const bool loops = v.sample->loops();
        const double loop_start = loops ? static_cast<double>(*v.sample->loop_start) : 0.0;
        const double step = static_cast<double>(v.pitch) * pitch_factor_;
        const float left = v.volume_left, right = v.volume_right;
        const bool to_reverb = send && v.reverb;
        // The position never becomes NaN (it starts at 0 and moves by finite
        // steps), so comparing it with the length is the same test as
        // comparing its whole part.
        double position = v.position;
        float envelope = v.envelope;
        double release_count = v.release_count;
        // A delay of 480 with buffers of 256 frames skips the first buffer whole and lets the
        // voice start at frame 224 of the second.
        std::size_t f = std::min<std::uint64_t>(v.delay, frames);  // frames still waiting are silent
        v.delay -= f;
        for (; f < frames; ++f) {
            bool past_end = false;
            if (position >= end) [[unlikely]] {
                // The wrap keeps the fraction: in a 1000-sample voice looping from 600, 1000.5
                // becomes 600.5. `loops()` guarantees a loop at least one sample long, so the
                // wrapping ends; a step longer than the loop takes several rounds.
                if (loops) {
                    while (position >= end) position = position - end + loop_start;
                } else if (!v.released) {
                    // An empty sample also ends here, on its first sounding frame. Leaving the
                    // loop at once keeps a voice from being listed twice.
                    ended_now_.push_back(v.id);  // "sample end"
                    break;
                } else {
                    past_end = true;
                }
            }
            if (v.released && envelope <= 0.0f) {
                ended_now_.push_back(v.id);  // "released"
                break;
            }
            // A released one-shot voice goes on past its end reading silence
            // until its fade is over.
            const std::int32_t s = past_end ? 0 : interpolate(data, len, position);
            const float x = static_cast<float>(s) * ONE_OVER_32768 * envelope;
            if (ch == 1) {
                out[f] += (left + right) * x * 0.5f;
            } else {
                // With more than two channels the others keep the zeros that `render` filled in.
                out[f * ch] += left * x;
                out[f * ch + 1] += right * x;
            }
            if (to_reverb) {
                // The input is taken after gain and envelope, so the reverb send fades along with
                // the voice.
                reverb_input_[f][0] += left * x;
                reverb_input_[f][1] += right * x;
            }
            if (v.released) {
                // The first released frame still plays at the old envelope. After 96 frames it is
                // 0.5 and after 192 it is 0, so the check at the top ends the voice on the
                // following frame.
                release_count += 1.0;
                envelope = static_cast<float>(std::max(1.0 + release_count / -RELEASE_FRAMES, 0.0));
            }
            position += step;
        }
        // Reached after a break too, so the trace in `render` sees where the voice stopped.
        v.position = position;
        v.envelope = envelope;
        v.release_count = release_count;
    }
}

// Writes two channels per frame, so it must not run on mono output; `render` checks this.
void Mixer::render_reverb(std::size_t frames, std::span<float> out) {
    const std::size_t ch = channels_;
    const double span = std::max(reverb_step_, 1.0);
    for (std::size_t f = 0; f < frames; ++f) {
        reverb_phase_ += reverb_step_;
        // Runs the reverb once for each whole unit of phase: every frame at an output rate of
        // 48000, every second frame at 96000, and now and then twice in one frame at 44100.
        while (reverb_phase_ >= 1.0) {
            reverb_phase_ -= 1.0;
            const auto [l, r] = reverb_.process(saturate_to<std::int16_t>(reverb_input_[f][0] * 32767.0f),
                                                saturate_to<std::int16_t>(reverb_input_[f][1] * 32767.0f));
            reverb_previous_ = reverb_current_;
            reverb_current_ = {static_cast<float>(l) * ONE_OVER_32768, static_cast<float>(r) * ONE_OVER_32768};
        }
        const auto t = static_cast<float>(std::clamp(1.0 - reverb_phase_ / span, 0.0, 1.0));
        for (std::size_t c = 0; c < 2; ++c)
            out[f * ch + c] += (reverb_previous_[c] + (reverb_current_[c] - reverb_previous_[c]) * t) * reverb_level_;
    }
}

void Mixer::render_music(std::size_t frames, std::span<float> out) {
    const std::size_t ch = channels_;
    for (std::size_t f = 0; f < frames && !music_queue_.empty(); ++f) {
        const StereoFrame s0 = music_queue_[0];
        // The last queued frame has no follower, so it is blended with itself and holds its level.
        const StereoFrame s1 = music_queue_.size() > 1 ? music_queue_[1] : s0;
        const auto a = static_cast<float>(music_phase_);
        const auto blend = [&](std::int16_t v0, std::int16_t v1) {
            const float f0 = v0, f1 = v1;
            return (f0 + (f1 - f0) * a) * ONE_OVER_32768 * music_volume_;
        };
        const float l = blend(s0.left, s1.left), r = blend(s0.right, s1.right);
        if (ch == 1) {
            out[f] += (l + r) * 0.5f;
        } else {
            out[f * ch] += l;
            out[f * ch + 1] += r;
        }
        // At 48000 the phase moves by 2/3 per output frame: 0, 0.667, then 1.333, which pops one
        // music frame and leaves 0.333.
        music_phase_ += music_step_;
        while (music_phase_ >= 1.0 && !music_queue_.empty()) {
            music_queue_.pop_front();
            ++music_consumed_;
            music_phase_ -= 1.0;
        }
    }
}

void Mixer::render(std::span<float> out) noexcept {
    const bool trace = mix_trace_on();
    MixerShared& shared = *shared_;

    // `commands_` is empty here, so the swap also empties the pending list and hands it storage
    // that has already grown.
    commands_.swap(shared.pending);
    for (MixCommand& c : commands_) apply(c, trace);
    commands_.clear();  // releases the samples and frames the commands held

    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / channels_;
    // The reverb's input is summed only when the reverb runs: nothing else reads it.
    const bool reverb_runs = channels_ != 1 && reverb_level_ > 0.0f;
    if (reverb_runs) reverb_input_.assign(frames, {0.0f, 0.0f});
    ended_now_.clear();

    render_voices(frames, out, reverb_runs);

    // Must come before the frame counter moves on and the ended voices are erased, as it reads
    // both.
    if (trace)
        for (const Voice& v : voices_)
            if (contains(ended_now_, v.id))
                diag_line(fmt::format("[mix] t{} voice {} ended at {:.0f}/{} ({})", frames_rendered_, v.id, v.position,
                                      v.sample->samples.size(), v.released ? "released" : "sample end"));
    frames_rendered_ += frames;
    std::erase_if(voices_, [&](const Voice& v) { return contains(ended_now_, v.id); });

    if (reverb_runs) render_reverb(frames, out);
    // A pause stops playback only: music data queued meanwhile was already stored by the commands
    // above.
    if (!shared.music_paused) render_music(frames, out);

    // The quarter gain leaves headroom: four full-scale voices at gain 1 sum to about 4.0 and just
    // reach full scale. Louder sums are clipped.
    for (float& s : out) s = std::clamp(s * 0.25f, -1.0f, 1.0f);

    // End reports are appended, because the game side may not have taken the earlier ones yet. The
    // active list is a snapshot and is rebuilt.
    shared.ended.insert(shared.ended.end(), ended_now_.begin(), ended_now_.end());
    shared.active.clear();
    for (const Voice& v : voices_) shared.active.push_back(v.id);
    shared.music_position = music_consumed_;
}

void render_locked(Mixer& mixer, std::span<float> out) noexcept {
    const std::lock_guard lock(mixer.shared().mutex);
    mixer.render(out);
}

}  // namespace gw::audio

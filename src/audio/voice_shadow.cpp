/*
 * Models voices and music as plain numbers kept in step with a stream of mixer commands. apply
 * folds each command into the voice list or the music counters and moves no time; tick then spends
 * one game frame on every voice and on the music. A voice leaves the list when advance says it
 * ended or when a new key-on takes its id.
 */
#include "audio/voice_shadow.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "core/console_convert.hpp"

namespace gw::audio {

namespace {

auto first_voice(std::vector<ShadowVoice>& voices, std::uint32_t id) {
    return std::ranges::find(voices, id, &ShadowVoice::id);
}

// Whether the voice ends in this tick; otherwise it is advanced by it.
bool advance(ShadowVoice& v) {
    // The delay is paid first and the rest of the tick is played. A delay of 1000 takes 800 now
    // and 200 in the next tick, which then plays 600 frames; a delay of exactly 800 plays nothing
    // until the next tick.
    const std::uint64_t used = std::min(v.delay, SHADOW_TICK_FRAMES);
    const bool waits_whole_tick = v.delay >= SHADOW_TICK_FRAMES;
    v.delay -= used;
    if (waits_whole_tick) return false;
    const auto play = static_cast<double>(SHADOW_TICK_FRAMES - used);
    // Pitch has 12 fraction bits: 0x1000 is one sample per frame, 0x800 half a sample.
    const double step = static_cast<double>(v.pitch) * 0x1p-12;
    if (v.released) {
        // The mixer renders 192 frames of fade and finds the voice silent at the 193rd.
        const double remaining = std::ceil(std::max(RELEASE_FRAMES - v.release_count, 0.0));
        if (remaining < play) return true;
        v.release_count += play;
        v.position += step * play;
        return false;
    }
    if (v.loops) {
        v.position += step * play;
        return false;
    }
    const double left = static_cast<double>(v.sample_length) - v.position;
    if (left <= 0.0) return true;
    if (step <= 0.0) return false;  // a one-shot voice at pitch 0 holds its place until released
    // A one-shot voice that runs out exactly at the tick's end stays until the next: at pitch
    // 0x1000, 1600 samples last two full ticks and the third finds none left.
    if (std::ceil(left / step) < play) return true;
    v.position += step * play;
    return false;
}

}  // namespace

void VoiceShadow::apply(std::span<const MixCommand> commands) {
    for (const MixCommand& command : commands) {
        std::visit(
            [&]<class C>(const C& c) {
                if constexpr (std::is_same_v<C, MixCommand::KeyOn>) {
                    // Dropping the old voice first keeps ids unique and moves a restarted voice to
                    // the end of the key-on order.
                    std::erase_if(voices_, [&](const ShadowVoice& v) { return v.id == c.voice; });
                    // The mixer's own rounding at the fixed rate of the model.
                    const float frames = std::round(48000.0f * c.delay);
                    voices_.push_back(ShadowVoice{
                        .sample_length = c.sample ? c.sample->samples.size() : 0,
                        .delay = saturate_to<std::uint64_t>(frames),
                        .id = c.voice,
                        .pitch = c.pitch,
                        .loops = c.sample && c.sample->loops(),
                    });
                } else if constexpr (std::is_same_v<C, MixCommand::SetVoice>) {
                    if (const auto v = first_voice(voices_, c.voice); v != voices_.end()) v->pitch = c.pitch;
                } else if constexpr (std::is_same_v<C, MixCommand::KeyOff>) {
                    if (const auto v = first_voice(voices_, c.voice); v != voices_.end()) v->released = true;
                } else if constexpr (std::is_same_v<C, MixCommand::KeyOffAll>) {
                    for (ShadowVoice& v : voices_) v.released = true;
                } else if constexpr (std::is_same_v<C, MixCommand::MusicData>) {
                    music_queued_end_ += c.frames.size();
                } else if constexpr (std::is_same_v<C, MixCommand::MusicTruncate>) {
                    // The end never falls behind what was played and never grows: with 1000
                    // consumed and 5000 queued, position 400 gives 1000 and 9000 gives 5000.
                    music_queued_end_ = std::min(std::max(c.position, music_consumed_), music_queued_end_);
                } else if constexpr (std::is_same_v<C, MixCommand::MusicClear>) {
                    music_consumed_ = 0;
                    music_queued_end_ = 0;
                    music_fraction_ = 0.0;
                } else {
                    // A command type added to the variant fails to compile here until it gets a
                    // branch.
                    static_assert(std::is_same_v<C, MixCommand::SetMusicVolume> ||
                                  std::is_same_v<C, MixCommand::SetReverbLevel>);
                }
            },
            command.op);
    }
}

std::vector<std::uint32_t> VoiceShadow::tick() {
    std::vector<std::uint32_t> ended;
    std::size_t kept = 0;
    for (ShadowVoice& v : voices_) {
        if (advance(v))
            ended.push_back(v.id);
        else
            voices_[kept++] = v;
    }
    voices_.resize(kept);
    music_fraction_ += SHADOW_TICK_MUSIC_FRAMES;
    const double whole = std::floor(music_fraction_);
    music_fraction_ -= whole;
    // From a zero fraction, three ticks count 533, 533 and 534 frames; a dry queue holds the
    // position at its end.
    music_consumed_ = std::min(music_consumed_ + static_cast<std::uint64_t>(whole), music_queued_end_);
    return ended;
}

}  // namespace gw::audio

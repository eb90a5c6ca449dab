#include "game/objects/sound_emitters.hpp"

namespace gw::objects {

namespace {

constexpr std::uint16_t MODE_ONE_SHOT = 1;
constexpr std::uint16_t NO_SOUND = 0xFFFF;

// Ended: the handle is past the voice list, the voice is free, or it is
// stopping.
bool voice_ended(const SoundEvents& sounds, std::uint32_t v) {
    return v >= sounds.voices.size() || !sounds.voices[v] || sounds.voices[v]->phase == VoicePhase::Stopping;
}

}  // namespace

bool emitter_keep(const Channels& channels, std::uint32_t& emitter_slot, SoundEvents& sounds, SoundEmitter& e) {
    // A channel number past the channel list reads as clear.
    const bool off = channels.is_set(e.off_channel);
    const bool on = channels.is_set(e.on_channel);
    const bool one_shot = e.mode == MODE_ONE_SHOT;

    if (e.voice != 0) {
        const std::uint32_t v = e.voice - 1;
        if (voice_ended(sounds, v)) {
            e.voice = 0;
            if (e.shared != 0) emitter_slot = 0;
            return !one_shot;
        }
        // The off-channel beats `keep_on`.
        if (!off && (e.keep_on != 0 || on)) return true;
        sounds.voices[v]->phase = VoicePhase::Stopping;
        e.voice = 0;
        if (e.shared != 0) {
            emitter_slot = 0;
            return false;
        }
        return !one_shot;
    }

    if (off) return false;
    if (!on) return true;
    if (e.shared != 0 && emitter_slot != 0) return false;
    std::uint32_t handle = 0;
    if (e.looping != 0) {
        if (e.sound == NO_SOUND) return true;
        // Not positional: the request and the voice carry the sound alone.
        handle = sounds.play(e.sound);
    } else {
        handle = sounds.play_at(e.sound, e.position);
    }
    e.voice = handle;
    if (e.shared != 0 && handle != 0) emitter_slot = handle;
    return true;
}

}  // namespace gw::objects

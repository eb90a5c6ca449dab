/*
 * Builds the list of channel-switched emitters from placements and decides, tick by tick, whether
 * each one starts, goes on, stops or leaves. An emitter holds the handle of a voice in the sound
 * events and finds out there that its sound has ended. Shared emitters also coordinate through one
 * slot handle passed by reference, which must be the same variable for all of them.
 */
#include "game/objects/sound_emitters.hpp"

namespace gw::objects {

namespace {

constexpr std::uint16_t MODE_ONE_SHOT = 1;
constexpr std::uint16_t NO_EMITTER_SOUND = 0xFFFF;

// Ended: the handle is past the voice list, the voice is free, or it is
// stopping.
bool voice_ended(const SoundEvents& sounds, std::uint32_t v) {
    return v >= sounds.voices.size() || !sounds.voices[v] || sounds.voices[v]->phase == VoicePhase::Stopping;
}

constexpr std::uint32_t EMITTER_KIND = 0xF9;
// Bit 15 (cel placements) and bit 13 take a placement out of the kind.
constexpr std::uint32_t EMITTER_KIND_MASK = 0xA0FF;

}  // namespace

bool emitter_in_difficulty(std::uint32_t m, std::uint32_t difficulty) {
    if (m == 0) return true;
    if (m < difficulty) return false;
    // Value 6 at difficulty 2 plays, as 6 - 4 = 2; at difficulty 1 or 3 it does not.
    if (m >= 5 && m <= 7) return m - 4 == difficulty;
    return true;
}

KindF9List build_sound_emitters(std::span<const Placement> placements, std::uint32_t difficulty) {
    KindF9List list;
    for (const Placement& p : placements) {
        if ((p.kind_word & EMITTER_KIND_MASK) != EMITTER_KIND) continue;
        const std::uint32_t sound = p.param(2);
        if (p.param(0) == 0 || sound == 0 || sound == NO_EMITTER_SOUND) continue;
        if (!emitter_in_difficulty(p.param(6), difficulty)) continue;
        SoundEmitter e;
        e.position = p.position;
        e.on_channel = static_cast<std::uint16_t>(p.param(0));
        e.off_channel = static_cast<std::uint16_t>(p.param(4));
        e.mode = static_cast<std::uint16_t>(p.param(1));
        e.sound = static_cast<std::uint16_t>(sound);
        e.looping = static_cast<std::uint16_t>(p.param(3));
        e.keep_on = static_cast<std::uint8_t>(p.param(7));
        e.shared = static_cast<std::uint8_t>(p.param(5));
        list.records.push_back(e);
    }
    return list;
}

bool emitter_keep(const Channels& channels, std::uint32_t& emitter_slot, SoundEvents& sounds, SoundEmitter& e) {
    // A channel number past the channel list reads as clear.
    const bool off = channels.is_set(e.off_channel);
    const bool on = channels.is_set(e.on_channel);
    const bool one_shot = e.mode == MODE_ONE_SHOT;

    if (e.voice != 0) {
        const std::uint32_t v = e.voice - 1;
        // The end of the voice is noticed before the channels are looked at. An emitter that is
        // not one-shot goes idle here and can start again on its next tick; a shared one first
        // gives the slot back.
        if (voice_ended(sounds, v)) {
            e.voice = 0;
            if (e.shared != 0) emitter_slot = 0;
            return !one_shot;
        }
        // The off-channel beats `keep_on`.
        if (!off && (e.keep_on != 0 || on)) return true;
        // The voice is only marked; the stop command goes out with the next build of commands,
        // which also frees the entry.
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
    // Another shared emitter holds the voice, so this one leaves for good instead of waiting its
    // turn.
    if (e.shared != 0 && emitter_slot != 0) return false;
    std::uint32_t handle = 0;
    if (e.looping != 0) {
        // Can be met although the build refuses 0xFFFF, because 0x0001FFFF passes there and is
        // stored as its low half. The emitter stays listed without a voice.
        if (e.sound == NO_EMITTER_SOUND) return true;
        // Not positional: the request and the voice carry the sound alone.
        handle = sounds.play(e.sound);
    } else {
        handle = sounds.play_at(e.sound, e.position);
    }
    // Handle 0 means no voice was made. The emitter then still counts as idle and tries again on
    // its next tick if its channels allow it.
    e.voice = handle;
    if (e.shared != 0 && handle != 0) emitter_slot = handle;
    return true;
}

}  // namespace gw::objects

/*
 * Keeps the list of voices the game has asked for and turns it into commands for the audio step. A
 * play call queues a voice and returns its handle, and the next build of commands starts it. Later
 * builds send its position and poll for its end, then a stop command releases the entry. Stopping
 * from the game's side only changes the voice's phase, so both ways of ending go through that same
 * release. Ambient sounds use these voices too, switched by the listener's distance.
 */
#include "game/objects/sound_events.hpp"

#include <cmath>

#include <fmt/core.h>

namespace gw::objects {

SoundCommand SoundCommand::start(std::uint32_t handle, std::uint32_t sound, bool positional, Vec3 position,
                                 std::optional<SoundRange> range) {
    SoundCommand c;
    c.kind = Kind::Start;
    c.handle = handle;
    c.sound = sound;
    c.positional = positional ? 1 : 0;
    // Position and range stay at their defaults for a sound without a place, so two such starts
    // compare equal whatever the caller passed.
    if (positional) {
        c.position = position;
        c.range = range;
    }
    return c;
}

SoundCommand SoundCommand::move(std::uint32_t handle, Vec3 position) {
    SoundCommand c;
    c.kind = Kind::Move;
    c.handle = handle;
    c.position = position;
    return c;
}

SoundCommand SoundCommand::stop(std::uint32_t handle) {
    SoundCommand c;
    c.kind = Kind::Stop;
    c.handle = handle;
    return c;
}

SoundCommand SoundCommand::listener_at(const std::array<Vec3, 4>& listener) {
    SoundCommand c;
    c.kind = Kind::Listener;
    c.listener = listener;
    return c;
}

std::string SoundCommand::describe() const {
    auto v = [](Vec3 p) { return fmt::format("({},{},{})", p.x, p.y, p.z); };
    switch (kind) {
        case Kind::Start:
            return fmt::format("start #{} sound {:#x} positional {} at {} range {}", handle, sound, positional,
                               v(position),
                               range ? fmt::format("({},{})", range->near_distance, range->far_distance) : "none");
        case Kind::Move: return fmt::format("move #{} to {}", handle, v(position));
        case Kind::Stop: return fmt::format("stop #{}", handle);
        case Kind::Listener: return fmt::format("listener at {}", v(listener[0]));
        case Kind::Span: return fmt::format("span {} {}", handle, sound);
    }
    return "?";
}

AmbientSound AmbientSound::from_map_sound(const MapSound& sound) {
    return {sound.sound,
            {sound.values[0], sound.values[1], sound.values[2]},
            sound.values[3],
            sound.values[4],
            sound.values[5]};
}

Ambients Ambients::from_map_sounds(std::span<const MapSound> sounds) {
    Ambients out;
    for (const MapSound& s : sounds) out.sounds.push_back(AmbientSound::from_map_sound(s));
    // One state per sound, paired by index; update_ambients relies on that pairing.
    out.states.assign(out.sounds.size(), AmbientState{});
    return out;
}

std::uint32_t SoundEvents::queue(std::uint32_t id, bool positional, Vec3 position, std::optional<SoundRange> range) {
    // Only the low 20 bits are tested for the "no sound" value: 0x0010FFFF is refused as well,
    // 0x0001FFFF is accepted.
    if ((id & 0xFFFFFu) == 0xFFFFu) return 0;
    // The request is recorded even when no voice is free below. Once 256 requests are pending,
    // further ones are dropped, though their voices are still made.
    if (requests.size() <= MAX_REQUESTS - 1)
        requests.push_back({id, positional ? 1u : 0u, positional ? position : Vec3{}});
    const SoundVoice voice{range, id, positional ? position : Vec3{}, 0, 0, positional, VoicePhase::Queued};
    // The list first grows to 256 entries, and released ones are reused only after that, lowest
    // index first. An entry's index must not change while it is in use, because the handle is
    // index + 1.
    if (voices.size() < MAX_VOICES) {
        voices.emplace_back(voice);
        return static_cast<std::uint32_t>(voices.size());
    }
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (!voices[i]) {
            voices[i] = voice;
            return static_cast<std::uint32_t>(i + 1);
        }
    }
    return 0;
}

std::uint32_t SoundEvents::play(std::uint32_t id) { return queue(id, false, {}, std::nullopt); }

std::uint32_t SoundEvents::play_at(std::uint32_t id, Vec3 position, std::optional<SoundRange> range) {
    return queue(id, true, position, range);
}

std::uint32_t SoundEvents::play_at_once(std::uint32_t id, Vec3 position) {
    if ((id & 0xFFFFFu) == 0xFFFFu) return 0;
    // A match keeps the position of the first call; the new position is ignored. A voice that has
    // already started does not match, so a new one is queued beside it.
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i] && voices[i]->id == id && voices[i]->phase == VoicePhase::Queued)
            return static_cast<std::uint32_t>(i + 1);
    return play_at(id, position, std::nullopt);
}

void SoundEvents::stop(std::uint32_t id) {
    // Compares all 32 bits of the id and marks every voice that has it. One that is still queued
    // goes straight to stopping and is never started.
    for (std::optional<SoundVoice>& v : voices)
        if (v && v->id == id) v->phase = VoicePhase::Stopping;
}

void SoundEvents::update_ambients(Ambients& ambients, Vec3 listener_position) {
    const std::size_t count = std::min(ambients.sounds.size(), ambients.states.size());
    for (std::size_t i = 0; i < count; ++i) {
        const AmbientSound& sound = ambients.sounds[i];
        AmbientState& state = ambients.states[i];
        const float dx = sound.position.x - listener_position.x;
        const float dy = sound.position.y - listener_position.y;
        const float dz = sound.position.z - listener_position.z;
        const float d2 = (dx * dx + dy * dy) + dz * dz;
        const float r2 = sound.radius * sound.radius;
        // Starts inside the radius, stops only beyond √1.2 of it: no flapping at the edge.
        if (state.playing != 0 && d2 > r2 * 1.2f) {
            // The handle may be 0 from a failed start, and the entry may have been released since,
            // so both are checked before the voice is touched.
            if (state.handle != 0 && state.handle - 1 < voices.size() && voices[state.handle - 1])
                voices[state.handle - 1]->phase = VoicePhase::Stopping;
            state.playing = 0;
        }
        // With radius 10 the sound starts below a squared distance of 100 and stops above 120, at
        // about 10.95 units; between the two it keeps its state.
        if (state.playing == 0 && r2 > d2) {
            std::optional<SoundRange> range;
            if (sound.radius > 0.0f || sound.near_distance > 0.0f)
                range = SoundRange{sound.near_distance, sound.radius};
            state.handle = play_at(sound.id, sound.position, range);
            // Set even when no handle came back, and not cleared when the voice ends by itself.
            // The sound is therefore tried again only after the listener has gone beyond the
            // stopping distance and returned.
            state.playing = 1;
        }
    }
}

void SoundEvents::build_commands_with(std::span<const SfxOutput> table, const std::array<Vec3, 4>& listener_vectors,
                                      void* context, bool (*still_playing)(void*, std::uint32_t)) {
    listener = listener_vectors[0];
    // Goes in ahead of this frame's voice commands, so they follow the listener's new position in
    // the list.
    commands.push_back(SoundCommand::listener_at(listener_vectors));
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (!voices[i]) continue;
        SoundVoice& v = *voices[i];
        const std::uint32_t handle = static_cast<std::uint32_t>(i + 1);
        ++v.age;
        // Present: the whole id lies inside the table and at most at its last readable entry.
        const SfxOutput* entry = v.id < table.size() && v.id <= LAST_TABLE_ID ? &table[v.id] : nullptr;
        // The row's flag word marks a looping sound; its second flag byte
        // switches the distance cull on; noise_b is the distance.
        const bool looping = entry != nullptr && entry->quiet;
        switch (v.phase) {
            case VoicePhase::Queued: {
                // The phase changes before the distance test, so a culled voice still counts as
                // started: it gets no start command, but it is polled and released like the
                // others.
                v.phase = VoicePhase::Started;
                v.poll_counter = 0;
                if (v.positional) {
                    bool culled = false;
                    // Looping sounds and ids without a table entry are not culled. With noise_b 20
                    // the limit is 22 units, and a voice exactly at the limit still starts.
                    if (entry != nullptr && !entry->quiet && entry->flag_b) {
                        const float dx = v.position.x - listener.x;
                        const float dy = v.position.y - listener.y;
                        const float dz = v.position.z - listener.z;
                        culled = std::sqrt((dx * dx + dy * dy) + dz * dz) > 1.1f * entry->noise_b;
                    }
                    if (!culled)
                        commands.push_back(SoundCommand::start(handle, v.id & 0xFFFFFu, true, v.position, v.range));
                } else {
                    commands.push_back(SoundCommand::start(handle, v.id & 0xFFFFFu, false, {}, std::nullopt));
                }
                break;
            }
            case VoicePhase::Started:
                ++v.poll_counter;
                // The counter is 0 on the starting frame, so the sound system is first asked on
                // the sixth frame after it. Looping voices are not asked at all and end only when
                // marked from outside. The stop command follows on the next frame.
                if (v.poll_counter >= 6 && !looping && !still_playing(context, handle)) v.phase = VoicePhase::Stopping;
                break;
            case VoicePhase::Stopping:
                commands.push_back(SoundCommand::stop(handle));
                // The reset destroys the voice that `v` refers to, so the loop must go on to the
                // next entry without reaching the position update below.
                voices[i].reset();
                continue;
        }
        // A voice culled at its start still follows its source.
        if (v.positional && v.phase == VoicePhase::Started) commands.push_back(SoundCommand::move(handle, v.position));
    }
}

}  // namespace gw::objects

/*
 * Plays a match's positional sounds and the bots' pain and death lines, and keeps a record of them
 * in sim.mp_fx. mp_sound_at plays through sim.drones.sound_events first, then hands the same id
 * and position to keep_mp_sound. bot_bark takes those two steps itself, since it needs the voice
 * handle that play_at returns to cut the bot's bark at its next one. It also moves the
 * simulation's generator and the speech memory, so the order of its tests decides what changes
 * even when nothing is heard.
 */
#include "game/sim/mp_fx.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "game/objects/sound_events.hpp"
#include "game/sim/mp_fx_shared.hpp"

namespace gw::sim {
namespace {

constexpr std::uint32_t NO_SOUND_LOW_BITS = 0xFFFFF;
// The record keeps between 2049 and 4096 of the newest sounds: it is cut
// in one go rather than by one entry per sound.
constexpr std::size_t SOUND_RECORD_LIMIT = 4096, SOUND_RECORD_CUT = 2048;
constexpr std::uint64_t HURT_LINES = 333, DEATH_LINES = 340;
constexpr std::uint32_t HURT_CHOICES = 5, DEATH_CHOICES = 3;
constexpr std::uint64_t VOICED_BOTS = 16;  // bots whose previous bark is cut short

// The local player's eye point; the origin without a body.
Vec3 local_eye(const Sim& sim) {
    if (!sim.local_slot.body) return {};
    return sim.local_slot.body->eye_point();
}

void stop_voice(objects::SoundEvents& sounds, std::uint32_t handle) {
    // A handle is a one-based index into voices, and 0 is none. The voice is marked and left in
    // its place, as erasing it would shift the voices that later handles point to.
    if (handle == 0 || handle > sounds.voices.size()) return;
    std::optional<objects::SoundVoice>& voice = sounds.voices[handle - 1];
    if (voice && voice->phase != objects::VoicePhase::Stopping) voice->phase = objects::VoicePhase::Stopping;
}

}  // namespace

void keep_mp_sound(mp::MpFxState& fx, const mp::MpSoundEntry& entry) {
    std::vector<mp::MpSoundEntry>& record = fx.sound_record;
    if (record.size() >= SOUND_RECORD_LIMIT)
        record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(SOUND_RECORD_CUT));
    record.push_back(entry);
}

std::optional<std::uint32_t> speech_line_ready(std::span<const ai::SpeechLine> lines,
                                               std::vector<ai::CuePlayed>& memory, std::uint64_t line,
                                               std::uint32_t frame) {
    if (line >= lines.size()) return std::nullopt;
    const ai::SpeechLine& row = lines[static_cast<std::size_t>(line)];
    if (row.sound == 0) return std::nullopt;
    if (memory.size() < lines.size()) memory.resize(lines.size());
    // The played mark tells a line never said from one said at tick 0.
    ai::CuePlayed& said = memory[static_cast<std::size_t>(line)];
    // The cooldown's end wraps in 32 bits as the frame counter does.
    if (said.played != 0 && frame < said.tick + row.cooldown) return std::nullopt;
    // Marked before the caller decides whether to play it, so a muted bot_bark still starts the
    // cooldown. With a cooldown of 60, a line said at frame 100 is refused through 159 and ready
    // at 160.
    said = {1, frame};
    return row.sound;
}

void mp_sound_at(Sim& sim, std::uint32_t id, Vec3 position, std::optional<std::uint64_t> slot) {
    mp_sound_at(sim, id, position, slot, mpfx_log_on());
}

void mp_sound_at(Sim& sim, std::uint32_t id, Vec3 position, std::optional<std::uint64_t> slot, bool log) {
    if (id == 0 || (id & NO_SOUND_LOW_BITS) == NO_SOUND_LOW_BITS) return;
    sim.drones.sound_events.play_at(id, position);
    const std::uint64_t owner = slot.value_or(NO_SLOT);
    keep_mp_sound(sim.mp_fx, {sim.drones.frame, id, position, owner});
    if (!log) return;
    const Vec3 eye = local_eye(sim);
    const float dx = position.x - eye.x, dy = position.y - eye.y, dz = position.z - eye.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    fmt::print(stderr, "[mpfx] f{} sound {:#x} at ({:.2f}, {:.2f}, {:.2f}) slot {} dist {:.1f}\n", sim.drones.frame,
               id, position.x, position.y, position.z, owner, distance);
}

void bot_bark(Sim& sim, std::span<const ai::SpeechLine> speech_lines, std::uint64_t bot, std::uint32_t trigger) {
    const bool hurt = trigger == BARK_HURT || trigger == BARK_HURT_ALT;
    if (!hurt && trigger != BARK_DEATH) return;
    Rng& rng = sim.drones.rng;
    // Stepped before the tests for a match, a speaker, the cooldown and the mute, so a pain or
    // death trigger moves the generator once whatever they find.
    rng.step();
    const std::uint32_t choices = hurt ? HURT_CHOICES : DEATH_CHOICES;
    const std::uint64_t line = (hurt ? HURT_LINES : DEATH_LINES) + ((choices * (rng.b & 0xFFFFu)) >> 16);
    if (!sim.mp) return;
    const mp::MpBot* speaker = nullptr;
    for (const mp::MpBot& b : sim.mp->bots)
        if (b.slot == bot) {
            speaker = &b;
            break;
        }
    if (speaker == nullptr) return;

    const std::uint32_t frame = sim.drones.frame;
    const std::optional<std::uint32_t> sound = speech_line_ready(speech_lines, sim.drones.cue_last_played, line, frame);
    mp::MpFxState& fx = sim.mp_fx;
    if (!sound || fx.mute != 0) return;
    objects::SoundEvents& sounds = sim.drones.sound_events;
    // The bound comes first because it guards the index. The old voice is stopped here, as its
    // handle is overwritten below.
    if (bot < VOICED_BOTS && fx.barks[bot].active != 0) stop_voice(sounds, fx.barks[bot].voice);
    const Vec3 at = speaker->position;
    const std::uint32_t voice = sounds.play_at(*sound, at);
    keep_mp_sound(fx, {frame, *sound, at, bot});
    if (bot < fx.barks.size()) fx.barks[bot] = {voice != 0 ? 1u : 0u, voice};
    if (mpfx_log_on())
        fmt::print(stderr, "[mpfx] f{} bot bark slot {} trigger {:#x} line {:#x} sfx {} at ({:.2f}, {:.2f}, {:.2f})\n",
                   frame, bot, trigger, line, *sound, at.x, at.y, at.z);
}

// The result points into sim.level_tables, so it must not outlive the simulation or a change of
// those tables.
MpFxTables mp_fx_tables(const Sim& sim) {
    const LevelTables& t = sim.level_tables;
    return {.sounds = t.sounds ? &*t.sounds : nullptr,
            .surfaces = t.surfaces ? &*t.surfaces : nullptr,
            .effect_info = t.effect_info,
            .casing_models = t.casing_models};
}

}  // namespace gw::sim

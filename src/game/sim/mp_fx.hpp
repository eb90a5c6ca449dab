// What the match makes heard and seen of the other slots and the bots: the
// positional sounds with the record of them that the effects keep, and the
// bots' pain and death lines. Every peer makes the same random draws here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/sfx.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

// Bark triggers of a bot.
inline constexpr std::uint32_t BARK_HURT = 31, BARK_HURT_ALT = 30, BARK_DEATH = 1;

// The sound of speech line `line` when it may be said at `frame`: the line
// exists, has a sound and is not cooling down since it was last said.
// `memory` is the level's speech memory, one entry per line; a line that is
// ready counts as said at `frame`.
std::optional<std::uint32_t> speech_line_ready(std::span<const ai::SpeechLine> lines,
                                               std::vector<ai::CuePlayed>& memory, std::uint64_t line,
                                               std::uint32_t frame);

// Plays sound `id` at `position` and keeps it in the effects' sound record
// with `slot` (none: no slot). Ids 0 and those whose low 20 bits are 0xFFFFF
// name no sound.
void mp_sound_at(Sim& sim, std::uint32_t id, Vec3 position, std::optional<std::uint64_t> slot);
// The same with the log switch as the caller read it: a step that plays many
// sounds reads it once.
void mp_sound_at(Sim& sim, std::uint32_t id, Vec3 position, std::optional<std::uint64_t> slot, bool log);

// A pain (triggers 30 and 31) or death (trigger 1) line of the bot with id
// `bot`, drawn from the level's speech lines with one step of the generator.
// Other triggers do nothing and draw nothing.
void bot_bark(Sim& sim, std::span<const ai::SpeechLine> speech_lines, std::uint64_t bot, std::uint32_t trigger);

// Appends one entry to the effects' sound record; a full record (4096)
// first drops its oldest 2048.
void keep_mp_sound(mp::MpFxState& fx, const mp::MpSoundEntry& entry);

// The generator of the effects of event `index` of the tick at `frame`, fired
// by `slot`: its own, so that effects never move the simulation's generator,
// and independent of the events before it but for their number.
Rng event_rng(std::uint32_t frame, std::uint64_t index, std::uint64_t slot);

// The weapon the body of `slot` holds: a bot's own, 2 past the sixteen
// slots, else the slot's drawn weapon or, while that reads 0, the last one
// it held.
std::uint8_t mp_slot_held_weapon(const Sim& sim, std::uint64_t slot);

// The level's tables the effects read; each may be absent, and what it
// would give is then left out.
struct MpFxTables {
    const std::vector<ai::SoundRow>* sounds = nullptr;         // looped gun sounds are not replayed per shot
    const std::array<ai::SurfaceRow, 64>* surfaces = nullptr;  // impact and footstep sounds by material
    std::span<const EffectInfo> effect_info;                   // impact effects by surface class
    std::span<const std::uint32_t> casing_models;              // by ammunition kind
};

// The match's effects of the tick, after every hit of the tick: the tick's
// events and sound requests are taken and become lights, sounds, tracers,
// smoke, impacts, flesh puffs and the local player's hurt marks; then the
// delayed gun sounds that are due, and the deaths and footsteps of the
// other slots. With the effects muted only the flesh puffs are made, as they
// draw from the simulation's generator.
void step_mp_fx(Sim& sim, const MpFxTables& tables = {});

// The level's tables of the simulation, as the effects read them.
MpFxTables mp_fx_tables(const Sim& sim);

}  // namespace gw::sim

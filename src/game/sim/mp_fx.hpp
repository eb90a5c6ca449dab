// What the match makes heard and seen of the other slots and the bots: the
// positional sounds with the record of them that the effects keep, and the
// bots' pain and death lines. Every peer makes the same random draws here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/guard_state.hpp"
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

// A pain (triggers 30 and 31) or death (trigger 1) line of the bot with id
// `bot`, drawn from the level's speech lines with one step of the generator.
// Other triggers do nothing and draw nothing.
void bot_bark(Sim& sim, std::span<const ai::SpeechLine> speech_lines, std::uint64_t bot, std::uint32_t trigger);

// The match's effects of the tick, after every hit of the tick.
void step_mp_fx(Sim& sim);

}  // namespace gw::sim

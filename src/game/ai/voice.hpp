// What guards say: cries by voice, barks by voice and level, conversation
// lines with lip animations, and the rule that keeps a guard from talking over
// itself. Nothing here plays a sound: every routine appends to the guard's
// `speech_requests`, which the tick plays.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rng.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// The speech line table seen by the guards: the second word of a line is the
// resource of its lip animation (0: none), the third the ticks a queued
// conversation line waits after the previous one.
inline std::uint32_t lip_anim(const SpeechLine& e) { return e.suppress_key; }
inline std::uint32_t line_gap(const SpeechLine& e) { return e.cooldown; }

// The speaking rule: false while the guard speaks a line it may not cut;
// a line it may cut is dropped (and true returned).
bool speech_gate(objects::Drone& guard);

// The sound of the first sound event (kind 1, frame and sound) of an animation; 0 when none.
std::uint16_t first_sound(const world::SequenceTables& records, std::uint32_t resource);

void death_cry(objects::Drone& guard, const TickRefs& refs);
void pain_cry(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now);
void idle_bark(objects::Drone& guard, const TickRefs& refs, Rng& rng);
void alert_bark(objects::Drone& guard, Rng& rng, std::uint32_t now);
void level_bark(objects::Drone& guard, const TickRefs& refs, Rng& rng);
// The line's sound id when it was queued directly; 0 otherwise (also when a
// lip animation took it).
std::uint32_t say_line(objects::Drone& guard, const TickRefs& refs, std::uint64_t line, std::uint32_t now);
std::uint32_t say_plain(objects::Drone& guard, const TickRefs& refs, std::uint64_t line);
std::uint32_t say_with_cooldown(objects::Drone& guard, const TickRefs& refs, std::uint32_t now, std::uint64_t line);
void talk_mark(objects::Drone& guard, const DroneTypes& types, std::uint32_t now, std::uint32_t duration);
void civilian_chatter(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now);

// The guard holds a firearm (weapons 2 to 70 and 106 to 113).
constexpr bool holds_firearm(std::uint32_t weapon) {
    return (weapon >= 2 && weapon <= 70) || (weapon >= 106 && weapon <= 113);
}

}  // namespace gw::ai

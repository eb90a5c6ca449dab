// The match's respawns as the simulation makes them: bodies placed at the
// chosen spawn points, the slots' vitals, the guns re-equipped, and the
// sounds the match rules queued handed to the level's sound events.
#pragma once

#include <cstdint>

#include "game/sim/sim.hpp"

namespace gw::objects {
struct SoundEvents;
}

namespace gw::sim {

// Frames from a bot's death to its respawn.
inline constexpr std::uint32_t BOT_RESPAWN_DELAY = 180;

// A bot's death: health 0, marked dead, one more death, its respawn due in
// BOT_RESPAWN_DELAY frames, and its pick-up claims given up. The caller
// registers the kill.
void kill_bot(Sim& sim, mp::MpBot& bot);

// Once per tick: a new round's respawns, the bots that died since the last
// tick, the per-slot death marks, then the equipment of every respawned slot.
// Nothing without a match or a world.
void respawn_slots(Sim& sim);

// The local player's death as the player tick sees it: registered with the
// match (unless `skip_registration`), and a respawn once it has been dead
// for 300 ticks.
void mp_local_death(Sim& sim, bool skip_registration);

// Places a late joiner's body into an empty slot 1..15; false (changing
// nothing) for slot 0, an occupied slot or a simulation without a match.
bool respawn_slot_at_join(Sim& sim, std::uint64_t slot);

// The local player's death sequence forgotten: its records and its count.
void clear_local_death(Sim& sim);

// The gun of `slot`, when the combat state keeps one, equipped afresh: the
// match's weapon set and the slot's weapon in its hands, no reload.
void reequip_slot_gun(Sim& sim, std::uint64_t slot);

// Plays every sound the match rules queued this tick and empties the queue.
void drain_match_sounds(Sim& sim, objects::SoundEvents& sounds);

}  // namespace gw::sim

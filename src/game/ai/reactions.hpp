// What a guard does with a bullet, a stun shot, area damage, a nearby event,
// the special event and a seen event whatever state it is in, before the
// state's own code sees the message; and the three stunned states 0x4A to
// 0x4C, which take every message themselves.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// Messages 6 to 9 and 23 to 25; true when the guard took the message.
bool message_reaction(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                      DroneMsg m);
// Messages 17 and 18.
bool nearby_event_reaction(objects::Drone& guard, const TickRefs& refs, DroneState s, DroneMsg m);
// Every message of the states 0x4A (down), 0x4B (kept down) and 0x4C (getting up).
void stunned_states(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, DroneMsg m);

// Whether a seen event (message 24) reaches a guard in state `s`.
bool reacts_to_seen_event(DroneState s);
// Whether a stun hit of the second kind (message 25) knocks a guard in state `s` down.
bool reacts_to_stun_hit(DroneState s);

}  // namespace gw::ai

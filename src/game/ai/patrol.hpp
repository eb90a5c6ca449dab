// Walking the patrol route with the matching animation, standing with
// fidgets at stops, and choosing the move animation (forward, backward or a
// side-step) from the bearing of the player against the way ahead.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// Requests animation state `a` unless it plays already (then the pending
// request is dropped) or another request is pending or the guard lacks it.
void play_state_anim(objects::Drone& guard, const TickRefs& refs, std::uint16_t a);

void walk_patrol(objects::Drone& guard, const TickRefs& refs, std::uint32_t now);
// True when the patrol route reached its end.
bool walk_patrol_as(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, std::uint16_t anim);
void idle_fidget(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, bool force);

// The move mode from the current side σ and the bearing B: 0 forward, 1 or 3
// a side-step to that side, 2 backward.
std::uint8_t move_mode(std::uint8_t side, float bearing);
// `dist`: the remaining length of `move_route` as the caller read it.
void choose_move_anim(objects::Drone& guard, const TickRefs& refs, Rng& rng, float dist);

}  // namespace gw::ai

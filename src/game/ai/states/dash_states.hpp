// The dash: a guard leaps off, lands, and runs to random points inside the
// level's AI volumes, or dies in mid-leap. States 0xBD to 0xC1.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/rng.hpp"
#include "core/console_math.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"
#include "game/nav/ai_volumes.hpp"

namespace gw::ai {

inline constexpr std::uint16_t DASH_VOLUME_KIND = 3;

// Group handler: 2 for a state that is not a dash state, 1 handled, 0 not.
std::uint8_t drone_state_dash(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                              DroneMsg m);

// Picks `dash_target` inside a kind-3 volume and requests 0xC1, or requests
// 0xC0 near the target while no new pick is due. Four draws for a candidate,
// a fifth when one is taken.
void pick_dash_point(objects::Drone& guard, std::span<const nav::AiVolume> volumes, Rng& rng, std::uint32_t now);

// One component of a dash direction from a unit value: in [-1, 1).
float dash_axis(float u);

// Requests the animation state that turns the guard toward `dash_target`.
void dash_turn_anim(objects::Drone& guard, const TickRefs& refs);

}  // namespace gw::ai

// The calm guard's states: the base state and the start of a guard's life,
// the dormant guard, the script stand, the watchful stands and patrol, the
// talking pair and the escort that leads the player; the answers of every
// calm state to sounds, alarms and the level event; and the small routines
// that the other state families share.
#pragma once

#include <cstdint>
#include <optional>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// The code of the calm states for (state, message): none when the state is
// not one of them and the message is none of their shared reactions.
std::optional<bool> calm_state_code(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                    DroneState s, DroneMsg m);

// The group handler of state 0x2D (turn to the player, then fight): 2 for any other state.
std::uint8_t drone_state_0x2d(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                              DroneMsg m);

// random_timer = now + (base + below(spread)) × 60. One draw.
void arm_random_timer(objects::Drone& guard, Rng& rng, std::uint32_t now, std::uint32_t base, std::uint32_t spread);
bool player_in_front(const objects::Drone& guard, float radius, float half_angle);
void conversation_step(objects::Drone& guard);
void type_idle_sound(objects::Drone& guard, Rng& rng);
void alert_sound(objects::Drone& guard, Rng& rng, std::uint32_t level);
void voice1_sound(objects::Drone& guard, std::uint8_t skip);
std::uint8_t change_back(objects::Drone& guard);
std::uint8_t nearest_marker_kind(const objects::Drone& guard);

}  // namespace gw::ai

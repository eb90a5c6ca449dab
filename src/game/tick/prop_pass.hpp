// What follows the pick-up pass each tick: the props that react to channels,
// their blasts, the props' shading, and the frame's actor spheres that the
// doors react to.
#pragma once

#include <span>
#include <vector>

#include "game/tick/tick.hpp"
#include "game/objects/doors.hpp"

namespace gw::ai {

inline constexpr float ACTOR_SPHERE_RADIUS = 0.4f;
inline constexpr std::uint32_t NEAR_OPEN_LEVEL = 0x7000016;
inline constexpr std::uint32_t PROP_SHOTS_LEVEL = 0x7000002;  // a destroyed special prop takes back a shot
inline constexpr std::int64_t PROP_BLAST_OWNER = -2;

// One sphere per active taker in list order at its body point.
std::vector<objects::NearActor> taker_spheres(std::span<const PlayerPresence> takers, std::uint8_t ignore);
// `spheres` followed by one sphere per guard that takes part in the level and
// is not out of action; a guard that has not had its first update is ignored
// by the doors.
std::vector<objects::NearActor> actor_spheres(std::vector<objects::NearActor> spheres, std::span<const Drone> guards);

}  // namespace gw::ai

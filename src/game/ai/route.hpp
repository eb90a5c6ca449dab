// A guard's side of route following: when a route to a goal or to the target
// point is planned and re-planned, how arrival is decided, how flagged nodes
// are answered, and the clearance of a straight move against the network's
// walls. The network's planner and walker are the guard set-up's services.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

using objects::NavRoute;

// Settles `nav_area_state` and `nav_area` while the state is 2.
void find_nav_area(objects::Drone& guard, const NavGraph& nav);

std::uint8_t move_to_goal(objects::Drone& guard, const TickRefs& refs, float arrive_radius);
std::uint8_t move_to_target(objects::Drone& guard, const TickRefs& refs, bool walk);
bool on_route_node(objects::Drone& guard, const NavGraph& nav, std::uint64_t area, std::uint16_t node,
                   std::optional<std::uint16_t> next);
// `default_state`: the guard's default state for its behaviour kind (0: none).
void walk_to_goal(objects::Drone& guard, const TickRefs& refs, std::uint8_t default_state);
bool try_goal_near_target(objects::Drone& guard, const TickRefs& refs);
bool try_goal_at_ally(objects::Drone& guard, const TickRefs& refs, Rng& rng);
bool rejoin_patrol(objects::Drone& guard, const TickRefs& refs);
float patrol_offset_to(const objects::Drone& guard, const NavGraph& nav, float x, float z);

}  // namespace gw::ai

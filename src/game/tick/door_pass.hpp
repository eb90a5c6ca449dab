// The tick's door pass: the actors the doors react to (the player while alive,
// then every guard in play), one door step against them, the doors' sounds as
// noises, grouped doors kept in step and the door logs.
#pragma once

#include <vector>

#include "game/objects/doors.hpp"

namespace gw::ai {

struct Drones;
struct PlayerView;

// The actor list of this tick: the player first while its health is above 0,
// then one entry per guard in play, in guard order.
std::vector<objects::DoorActor> door_actors(const Drones& d, const PlayerView& view);

}  // namespace gw::ai

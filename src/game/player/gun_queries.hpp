// Queries about the player's gun that the tick and its entry ask: whether the
// trigger may fire now, which sounds a weapon's fire scripts start, and the
// points of the player's body the guards aim at.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"

namespace gw::player {

struct PlayerSim;

// Once per tick before the tick itself: steps a running wind-up or wind-down
// and answers whether the held trigger may fire now.
bool fire_trigger_gate(PlayerSim& sim, bool trigger_held);
// The sound ids that the fire scripts of `weapon` start.
std::vector<std::uint32_t> fire_script_sounds(const PlayerSim& sim, std::uint8_t weapon);
// Seven points of the player's posed body (single player, on foot); none otherwise.
std::optional<std::array<Vec3, 7>> player_body_points(const PlayerSim& sim);

}  // namespace gw::player

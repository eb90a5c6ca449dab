#include "game/player/gun_queries.hpp"

#include "game/player/player_state.hpp"

namespace gw::player {

bool fire_trigger_gate(PlayerSim&, bool trigger_held) { return trigger_held; }

std::vector<std::uint32_t> fire_script_sounds(const PlayerSim&, std::uint8_t) { return {}; }

std::optional<std::array<Vec3, 7>> player_body_points(const PlayerSim&) { return std::nullopt; }

}  // namespace gw::player

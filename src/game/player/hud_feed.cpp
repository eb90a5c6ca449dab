#include "game/player/hud_feed.hpp"

#include "game/player/player_state.hpp"

namespace gw::player {

void hud_feed_tick(PlayerSim& /*sim*/) {}

void drive_handover(PlayerSim& /*sim*/, std::uint32_t /*level*/) {}

std::vector<std::uint64_t> collect_values_for_key(std::span<const std::pair<std::uint64_t, std::uint64_t>> /*pairs*/,
                                                  std::uint64_t /*key*/) {
    return {};
}

std::vector<std::string> one_char_strings(std::span<const std::uint8_t> /*bytes*/) { return {}; }

std::optional<ScreenPoint> project_to_screen(const PlayerSim& /*sim*/) { return std::nullopt; }

}  // namespace gw::player

#include "game/sim/mp_bots_step.hpp"

namespace gw::sim {

void resolve_bot_shots(Sim&, std::size_t, std::span<const mp::BotShot>, std::span<const mp::BotTarget>, bool) {}

}  // namespace gw::sim

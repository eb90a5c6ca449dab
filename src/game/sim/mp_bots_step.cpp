#include "game/sim/mp_bots_step.hpp"

namespace gw::sim {

void step_mp_bots(Sim&) {}
std::array<mp::BotTarget, SLOT_COUNT> build_bot_targets(const Sim&) { return {}; }
void collect_bot_pickups(const Sim&, std::vector<mp::BotPickupEntry>&) {}

}  // namespace gw::sim

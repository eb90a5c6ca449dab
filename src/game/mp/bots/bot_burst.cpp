#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

void MpBot::start_burst(Rng&) {}
std::uint32_t MpBot::restart_burst(Rng&, bool) { return 0; }

}  // namespace gw::mp

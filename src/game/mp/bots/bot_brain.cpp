#include "game/mp/bots/bot_brain.hpp"

namespace gw::mp {

std::uint8_t bot_state_class(std::uint32_t) { return 0; }
void BotBrain::step(MpBot&, BotContext&, Rng&, bool) {}
std::uint8_t evasive_move(MpBot&, const BotContext&, Rng&, std::uint8_t) { return 0; }

}  // namespace gw::mp

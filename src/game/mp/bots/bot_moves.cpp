#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

bool MpBot::can_back_off(const BotContext&) const { return false; }
bool MpBot::side_step_clear(const world::World&, float, float) const { return false; }
BotMove MpBot::choose_attack_move(const BotContext&, Rng&) { return {}; }
void MpBot::aim_reaction(const BotContext&, Rng&) const {}

}  // namespace gw::mp

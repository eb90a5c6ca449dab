#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_objectives.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

bool MpBot::check_goal(const BotContext&) { return false; }
std::uint8_t MpBot::choose_role_target(const BotContext&) const { return 255; }
bool MpBot::choose_goal(const BotContext&, Rng&, std::size_t, bool) { return false; }
void MpBot::set_valuation(std::size_t, const BotContext&) {}
float MpBot::claim_pickup(std::uint64_t) { return 0.0f; }
ObjectiveGoal find_objective_goal(const MpBot&, const BotContext&, Rng&) { return {}; }

}  // namespace gw::mp

#include "game/mp/bots/bot_brain.hpp"

namespace gw::mp {

// Firing, walking and route planning come with the bots' combat; until then
// a bot stands, holds its fire, and a route counts as planned while the bot
// is not stuck.
void bot_fire_step(MpBot&, BotContext&, Rng&) {}
void bot_walk_step(MpBot&, BotContext&, Rng&) {}
bool plan_route(MpBot& bot, const BotContext&, Vec3, float) { return bot.stuck_count < 3; }

}  // namespace gw::mp

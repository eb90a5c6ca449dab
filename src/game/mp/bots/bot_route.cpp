#include "game/mp/bots/bot_brain.hpp"

namespace gw::mp {

// Until routes are planned a route counts as planned while the bot is not stuck.
bool plan_route(MpBot& bot, const BotContext&, Vec3, float) { return bot.stuck_count < 3; }

std::vector<NavCandidate> nav_point_candidates(const nav::NavPath&, const world::World&, Vec3) { return {}; }

}  // namespace gw::mp

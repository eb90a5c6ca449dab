#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

float bot_skill(std::uint8_t) { return 1.0f; }

void MpBot::mark_targets(std::uint64_t, std::uint32_t, bool, const world::World&, std::span<BotTarget>, bool) {}
void MpBot::perceive_opponent(const BotContext&) {}
void MpBot::find_opponent(const BotContext&) {}
void MpBot::weapon_bookkeeping(const BotContext&) {}

}  // namespace gw::mp

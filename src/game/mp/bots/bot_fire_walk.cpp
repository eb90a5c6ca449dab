#include "game/mp/bots/bot_brain.hpp"

namespace gw::mp {

// Firing and walking come with the bots' combat; until then a bot stands and
// holds its fire.
void bot_fire_step(MpBot&, BotContext&, Rng&) {}
void bot_walk_step(MpBot&, BotContext&, Rng&) {}

}  // namespace gw::mp

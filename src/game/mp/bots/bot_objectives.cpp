#include "game/mp/bots/bot_objectives.hpp"

namespace gw::mp {

BotObjectives build_bot_objectives(const MpState&) { return {}; }
std::optional<BotObjective> bot_objective_record(const BotObjectives&, std::uint16_t) { return std::nullopt; }

}  // namespace gw::mp

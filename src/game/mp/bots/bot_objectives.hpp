// The scenario items in the bots' form, taken from the match once per tick,
// and the search for a scenario item a bot should go for.
#pragma once

#include <cstdint>
#include <optional>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::mp {

// The tick's snapshot of the match for the bots.
BotObjectives build_bot_objectives(const MpState& mp);

// The record a goal's 16-bit item id names (category in bits 12-15); none
// for an unknown category, an index out of range or an absent item.
std::optional<BotObjective> bot_objective_record(const BotObjectives& objectives, std::uint16_t id);

// The scenario item a bot should go for.
struct ObjectiveGoal {
    static constexpr std::uint8_t FOUND = 0, AT_HILL = 1, NOTHING = 2;
    std::uint8_t result = NOTHING;
    std::uint8_t reason = 0;  // the goal's source
    Vec3 point;
    std::uint16_t id = 0;
    bool operator==(const ObjectiveGoal&) const = default;
};
ObjectiveGoal find_objective_goal(const MpBot& bot, const BotContext& ctx, Rng& rng);

// Makes `goal` a fresh scenario-item goal on what the search found.
void set_objective_goal(BotGoal& goal, const ObjectiveGoal& found);

}  // namespace gw::mp

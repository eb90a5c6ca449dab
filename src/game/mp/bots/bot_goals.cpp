#include <cstdint>

#include "game/mp/bots/bot_constants.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

namespace {

constexpr std::uint32_t LAST_SOURCE_FLAG = 1u << 2;  // goal flags: the last cleared goal came from source 1
constexpr std::uint8_t SCENARIO_ITEM_KIND = 2;
constexpr std::uint8_t SLOT_SOURCE = 9;
constexpr std::uint8_t ROLE_PATIENT = 5;  // a bot of this role never gives up goal 1 on team 0
constexpr std::uint8_t RETHINK_STATE = 0xF9;
constexpr float GOAL_DURATION = 300.0f;
constexpr std::uint32_t LONG_LIMIT = 1500;

bool leads_to(const BotGoal& g, std::uint64_t item) {
    return (g.kind == SCENARIO_ITEM_KIND && (g.target == 0 || g.target == item)) ||
           (g.kind == FOLLOW_KIND && g.target == item);
}

}  // namespace

void MpBot::clear_goal(std::size_t index) {
    BotGoal& g = goals[index];
    goal_flags = (goal_flags & ~LAST_SOURCE_FLAG) | (g.source == 1 ? LAST_SOURCE_FLAG : 0u);
    if (current_goal == index) current_goal = NO_GOAL;
    g.source = 0;
    g.mark = 0;
    g.kind = 0;
    g.status = 0;
    g.time_limit = 0.0f;
}

bool MpBot::activate_goal(Rng& rng, std::size_t index, std::uint8_t resume_state) {
    if (index >= goals.size()) return false;
    // The goal being activated was just filled in by the caller; emptying it
    // as the old goal would leave the bot on a goal of no kind.
    if (current_goal < goals.size() && current_goal != index) clear_goal(current_goal);

    BotGoal& g = goals[index];
    g.start_time = static_cast<float>(think_ticks) / TICKS_PER_SECOND;
    g.duration = GOAL_DURATION;
    g.resume_state = resume_state;
    if (g.kind == FOLLOW_KIND) g.source = SLOT_SOURCE;
    goal_start_state = brain_state;

    if (index == 1) {
        // Limit a serves team 0, b the other team; the patient role waits on team 0.
        std::uint32_t a = 0, b = 0;
        const auto drawn = [&rng](std::uint32_t base, std::uint32_t spread) {
            return base + rng.below_int(spread);
        };
        std::uint32_t x = 0;
        bool timed = true;
        switch (g.kind) {
            case 2:
            case 5:
                a = role == ROLE_PATIENT ? 0 : LONG_LIMIT;
                b = LONG_LIMIT;
                timed = false;
                break;
            case 1:
            case 3:
            case 4:
            case 6:
            case 7: x = drawn(500, 600); break;
            case 8: x = drawn(250, 600); break;
            case 9: x = drawn(250, 500); break;
            default: timed = false; break;
        }
        if (timed) {
            a = role == ROLE_PATIENT ? 0 : x;
            b = x;
        }
        g.time_limit = static_cast<float>(team != 0 ? b : a);
    }

    goal_flags &= ~LAST_SOURCE_FLAG;
    current_goal = static_cast<std::uint8_t>(index);
    return true;
}

bool MpBot::drop_goals_for_item(std::uint64_t item) {
    const std::uint8_t was_current = current_goal;
    bool dropped_current = false;
    for (std::size_t i = 0; i < goals.size(); ++i) {
        if (!leads_to(goals[i], item)) continue;
        clear_goal(i);
        if (was_current == i) dropped_current = true;
    }
    if (!dropped_current) return false;
    request_pending = 1;
    requested_state = RETHINK_STATE;
    forced_state = RETHINK_STATE;
    return true;
}

}  // namespace gw::mp

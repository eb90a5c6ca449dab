// A bot's tick: perception, opponent choice and weapons, then the state
// machine of its 55 states (class and state work, firing, the walk and the
// request loop).
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/nav/graph.hpp"

namespace gw::mp {

// Bot states with behaviour.
inline constexpr std::uint8_t BOT_INITIAL = 0xC3, BOT_ENGAGE = 0xCF, BOT_CHASE = 0xD0, BOT_FIGHT = 0xD2,
                              BOT_LOST = 0xD3, BOT_STRAFE_LEFT = 0xD4, BOT_STRAFE_RIGHT = 0xD5,
                              BOT_CHASE_VARIANT = 0xD6, BOT_CLOSE = 0xD7, BOT_DIAGONAL_LEFT = 0xDB,
                              BOT_DIAGONAL_RIGHT = 0xDC, BOT_RELOAD = 0xDD, BOT_SWITCH = 0xDE, BOT_GO_TO_GOAL = 0xEB,
                              BOT_GOAL_SIGHTING = 0xEC, BOT_OBJECTIVE_REACHED = 0xEE, BOT_TEAM_ATTACK = 0xF7,
                              BOT_THINK = 0xF9;

// The class of a state (0 outside 195..249).
std::uint8_t bot_state_class(std::uint32_t state);

// The state machine's limits on one step's chained transitions and on the
// records the bot keeps of them.
inline constexpr std::size_t BOT_CHAIN_LIMIT = 16;
inline constexpr std::size_t BOT_TRACE_LIMIT = 4096;

struct BotBrain {
    // One tick of a live bot; `fire` lets it shoot.
    static void step(MpBot& bot, BotContext& ctx, Rng& rng, bool fire);
};

// The parts of the step, in their order: the class work (false when a
// forced state took the tick over, which skips the state work), the state
// work, the weapon states' turn toward the opponent, and the request loop.
bool bot_class_work(MpBot& bot, BotContext& ctx, Rng& rng);
void bot_state_work(MpBot& bot, BotContext& ctx, Rng& rng);
void bot_face_opponent(MpBot& bot, const BotContext& ctx);
void bot_request_loop(MpBot& bot, BotContext& ctx, Rng& rng);

// One draw of the match generator: the low 16 bits of its new second word.
inline std::uint32_t bot_r16(Rng& rng) {
    rng.step();
    return rng.b & 0xFFFFu;
}

// Asks the state machine for `state`.
inline void request_state(MpBot& bot, std::uint8_t state) {
    bot.request_pending = 1;
    bot.requested_state = state;
}

// The evasive move of the zone rule: bit 0 of `mask` allows the +1 side,
// bit 1 the -1 side, bit 2 a close attack. 0: no move.
std::uint8_t evasive_move(MpBot& bot, const BotContext& ctx, Rng& rng, std::uint8_t mask);

// Runs the judge on each pending request, in turn; an accepted request's
// entry work may ask again. An entry that asks again and again would chain
// without end, so past `BOT_CHAIN_LIMIT` accepted transitions the request
// waits for the next step.
template <class Judge>
void bot_chain_requests(MpBot& bot, Judge&& judge) {
    std::size_t accepted = 0;
    while (bot.request_pending != 0 && accepted < BOT_CHAIN_LIMIT) {
        bot.request_pending = 0;
        if (judge(bot.requested_state)) ++accepted;
    }
}

// The steps of a bot's tick that fire and walk.
void bot_fire_step(MpBot& bot, BotContext& ctx, Rng& rng);
void bot_walk_step(MpBot& bot, BotContext& ctx, Rng& rng);

// Whether the bots' world has collision geometry to walk on and plan in;
// without it a bot slides straight toward where it is going.
bool bot_world_solid(const world::World* world);

// Moves the bot toward `target` (its feet's goal) along a route over the
// navigation areas, writing its steering request with `strength` and turning
// it; false while the bot is stuck, so callers give up what they chase.
bool plan_route(MpBot& bot, const BotContext& ctx, Vec3 target, float strength);
// How far the bot still has to go along its route: feet to the waypoint, on
// through the route's later points to the destination. 0 without a route.
float remaining_route_length(const MpBot& bot, const nav::NavGraph& graph);

// A navigation point near a position and its horizontal distance.
struct NavCandidate {
    std::uint16_t point = 0;
    float distance = 0.0f;
    bool operator==(const NavCandidate&) const = default;
};
// At most three points of `area` that a bot at `point` can walk to: the
// nearest ten within 30 m and 3 m of height are examined, nearest first.
std::vector<NavCandidate> nav_point_candidates(const nav::NavPath& area, const world::World& world, Vec3 point);

}  // namespace gw::mp

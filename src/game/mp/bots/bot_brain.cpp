/*
 * Runs a bot's think tick as a state machine: BotBrain::step refreshes perception, lets class_work
 * and state_work act on the current state, then turns, fires and walks the bot. The handlers do
 * not write brain_state themselves; they file a wish with request_state. At the end of the tick
 * request_loop hands the wishes to judge, which refuses them or calls accept, and accept sets the
 * state and runs its entry action, which may file another. What lasts between ticks lives in
 * MpBot, while BotContext supplies targets, world, weapons, objectives and pickups, whose pointers
 * may be null.
 */
#include "game/mp/bots/bot_brain.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "core/profiler.hpp"
#include "game/mp/bots/bot_constants.hpp"
#include "game/mp/bots/bot_math.hpp"
#include "game/mp/bots/bot_objectives.hpp"
#include "game/world/world.hpp"

namespace gw::mp {
namespace {

constexpr std::uint32_t SIGHTING = 1u << 2;
constexpr std::uint32_t NO_CHASE = 1u << 1;     // goal flags: the bot may not chase
constexpr std::uint32_t LAST_SOURCE = 1u << 2;  // goal flags: the last cleared goal was an enemy flag
constexpr std::uint8_t BLOCKS_CLASS_6 = 1u << 4;  // a goal's flags
constexpr std::uint32_t UNSEEN_STALE = 300;
constexpr std::size_t WEAPON_NUMBERS = BotInventory::WEAPONS;
// The order is the preference: review_weapon takes the first one that is owned, usable and has a
// blast radius below the opponent's distance.
constexpr std::array<std::uint8_t, 7> HEAVY_WEAPONS{45, 44, 42, 51, 43, 46, 47};

constexpr std::uint32_t SCENARIO_ITEM_DEFENCE_0 = 0x20000040, SCENARIO_ITEM_DEFENCE_1 = 0x20000080;

// Sixty ticks make a second, so tick 90 reads as 1.5.
float now_seconds(const MpBot& bot) { return static_cast<float>(bot.think_ticks) / 60.0f; }
bool sighting(const MpBot& bot) { return (bot.perception_flags & SIGHTING) != 0; }
bool may_walk(const BotContext& ctx) { return ctx.no_walk == 0; }

// An index past the target table counts as no entry, so a set bot.opponent does not promise a
// non-null result and callers must test the pointer.
const BotTarget* opponent_entry(const MpBot& bot, const BotContext& ctx) {
    if (!bot.opponent || *bot.opponent >= ctx.targets.size()) return nullptr;
    return &ctx.targets[*bot.opponent];
}
bool opponent_alive(const MpBot& bot, const BotContext& ctx) {
    const BotTarget* t = opponent_entry(bot, ctx);
    return t != nullptr && t->alive;
}

// The team the snapshot gives the bot's slot; the context's for a slot past the table.
std::uint32_t snapshot_team(const BotContext& ctx) {
    return ctx.slot < ctx.objectives->teams.size() ? ctx.objectives->teams[ctx.slot] : ctx.team;
}

// Whether the bot stands within 3 m of the destructible item's box, as its
// defending side sees it; none without such an item. A box given with a
// bound above its opposite is taken with each axis's bounds in order.
std::optional<bool> near_item(const MpBot& bot, const BotContext& ctx) {
    if (ctx.objectives == nullptr) return std::nullopt;
    const BotObjective& item = ctx.objectives->item;
    // Written as a negated comparison so that a NaN radius is turned away together with zero and
    // negative ones.
    if (item.state == 2 || !(item.radius > 0.0f)) return std::nullopt;
    const Vec3 p{bot.position.x, bot.position.y - MpBot::EYE_RAISE - 0.1267f, bot.position.z};
    // std::clamp requires its lower bound not to exceed the upper one, hence the min and max
    // around a and b.
    const auto clamp_axis = [](float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); };
    const Vec3 c{clamp_axis(p.x, item.box_min.x, item.box_max.x), clamp_axis(p.y, item.box_min.y, item.box_max.y),
                 clamp_axis(p.z, item.box_min.z, item.box_max.z)};
    const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    // Compares squares, 9 being 3 m squared. A point inside the box is its own nearest point and
    // gives 0.
    return (dx * dx + dy * dy) + dz * dz <= 9.0f;
}

// A weapon without a row, or with ammunition type 0, needs none, so review_weapon never treats it
// as empty, whatever bot.clip holds.
bool needs_ammunition(const BotWeaponInfo& info, std::uint8_t weapon) {
    const BotWeaponRow* row = info.row(weapon);
    return row != nullptr && row->ammo_type != 0;
}

// Keeps the arguments of the choice the same for review_weapon, which names a weapon when it asks
// for a switch, and change_weapon, which falls back on this when none was named.
std::uint8_t choose(const MpBot& bot, const BotWeaponInfo& info) {
    return bot.inventory.choose_weapon(info, true, bot.opponent_distance, bot.profile_byte, bot.weapon_choice);
}

// The number must be stored for change_weapon, which reads it when BOT_SWITCH is entered. It stays
// in place until then, and 0 means that no weapon was named.
void switch_to(MpBot& bot, std::uint8_t weapon) {
    bot.requested_weapon = weapon;
    request_state(bot, BOT_SWITCH);
}

float aim_factor_for(const MpBot& bot) {
    float factor = bot_skill(bot.aim_skill);
    // Closer than 2.5 the factor grows with nearness up to three times: distance 2.0 gives 1.5,
    // and 0.5 or less gives 3.
    if (bot.opponent && bot.opponent_distance < 2.5f) factor *= std::min(2.5f - bot.opponent_distance + 1.0f, 3.0f);
    return factor;
}

// The weapon review of the weapon states: reload or switch an empty weapon,
// put a weapon away that is dangerous at close range, and take a heavy
// weapon for a distant opponent.
void review_weapon(MpBot& bot, const BotContext& ctx, const BotWeaponInfo& info, Rng& rng) {
    BotInventory& inv = bot.inventory;
    const std::uint8_t w = bot.weapon;
    // An empty weapon is settled first and ends the review, so the range rules below see only
    // weapons that can still fire or need no ammunition.
    if (needs_ammunition(info, w) && bot.clip <= 0) {
        const std::uint8_t type = info.row(w)->ammo_type;
        // Some weapons keep their rounds in another weapon's clip entry. If that entry differs
        // from w and still holds rounds, a reload is asked for even with an empty pool.
        const std::size_t entry = BotInventory::clip_entry(info, w);
        if (inv.ammo[BotInventory::pool_of(type)] > 0 || w == inv.spawn_weapon)
            request_state(bot, BOT_RELOAD);
        else if (entry != w && entry < WEAPON_NUMBERS && inv.clip[entry] > 0)
            request_state(bot, BOT_RELOAD);
        else
            switch_to(bot, choose(bot, info));
        return;
    }
    const BotTarget* opp = opponent_entry(bot, ctx);
    if (!bot.opponent) return;
    const float d = bot.opponent_distance;
    bool in_front = false;
    if (opp != nullptr) {
        const SineCosine f = console_sin_cos(bot.yaw);
        // The dot product of the facing (cos, sin) and the offset to the opponent is positive when
        // the opponent is in the half plane ahead. At yaw 0 that means a larger x.
        in_front = f.cos * (opp->pos.x - bot.position.x) + f.sin * (opp->pos.z - bot.position.z) > 0.0f;
    }
    if (d <= 1.5f && in_front && w != 1) {
        if ((bot.perk & 0x04) != 0) return;
        // Drawn before the weapon test, so this branch uses one random number whichever weapon is
        // held.
        const std::uint32_t r = bot_r16(rng);
        const bool close_safe_lost = (w >= 52 && w <= 55) || (w >= 58 && w <= 64) || w == 82 || w == 83;
        // Scaling r by 200/65536 yields 199 only for r from 65209 to 65535, about one chance in
        // 200, so other weapons are seldom swapped for weapon 1. The listed ones are swapped at
        // once.
        if (close_safe_lost || ((r * 200u) >> 16) == 199u) switch_to(bot, 1);
        return;
    }
    // Undoes the close-range switch above: once the opponent is beyond 1.5, weapon 1 gives way to
    // the normal choice.
    if (w == 1 && d > 1.5f) {
        switch_to(bot, choose(bot, info));
        return;
    }
    const BotWeaponRow* row = info.row(w);
    // Rows of kind 4 stop here whatever the answer, so the heavy list is not searched for them.
    if (row != nullptr && row->kind == 4) {
        if (inv.prefers_other_for_range(info, w, d, bot.profile_byte)) switch_to(bot, choose(bot, info));
        return;
    }
    for (const std::uint8_t heavy : HEAVY_WEAPONS) {
        if (inv.owned[heavy] == 0 || !inv.usable(info, heavy)) continue;
        // Strictly below: with a blast radius of 5 the opponent must be farther than 5, which
        // keeps the bot out of its own blast.
        if (info.rows[heavy].blast_radius < d) {
            switch_to(bot, heavy);
            return;
        }
    }
}

// The class work of a tick; false when a forced state took the tick over.
bool class_work(MpBot& bot, BotContext& ctx, Rng& rng) {
    const std::uint8_t cls = bot_state_class(bot.brain_state);
    // A forced state is used once, so it is cleared before anything else. If it equals the current
    // state the tick goes on as usual; otherwise state_work is skipped, and a low byte of 0 does
    // so without filing a request.
    if (bot.forced_state != 0) {
        const std::uint32_t forced = bot.forced_state;
        bot.forced_state = 0;
        if (forced != bot.brain_state) {
            if ((forced & 0xFFu) != 0) request_state(bot, static_cast<std::uint8_t>(forced));
            return false;
        }
    }
    // With this perk bit a clear line to a living hostile opponent counts as a sighting, even
    // where perception set none this tick.
    if ((bot.perk & 0x08) != 0 && !sighting(bot) && bot.opponent && *bot.opponent < 16 && ctx.world != nullptr) {
        const BotTarget* t = opponent_entry(bot, ctx);
        if (t != nullptr && t->alive && (t->flags & TARGET_HOSTILE) != 0 &&
            !ctx.world->segment_blocked(bot.position, t->pos, false, false))
            bot.perception_flags |= SIGHTING;
    }
    if ((bot.perk & 0x10) != 0 && static_cast<float>(bot.think_ticks) >= static_cast<float>(bot.regen_tick)) {
        // Advancing from its own value rather than from think_ticks keeps the raises 60 ticks
        // apart.
        bot.regen_tick += 60;
        bot.health_override_flag = 1;
        const float raised = bot.health + 5.0f;
        // Health itself is not written here; the raised value waits in health_override. Health 98
        // with a maximum of 100 gives 100, and a NaN maximum means no cap.
        bot.health_override = std::isnan(bot.max_health) ? raised : std::min(raised, bot.max_health);
    }
    switch (cls) {
    case 1:
    case 2:
    case 10:
        return true;
    case 4:
        // Reload and switch are left out because a review there could file a second weapon request
        // while the first is being carried out.
        if (ctx.weapons != nullptr && bot.weapon_logic() && bot.brain_state != BOT_RELOAD &&
            bot.brain_state != BOT_SWITCH)
            review_weapon(bot, ctx, *ctx.weapons, rng);
        return true;
    // A member of the objective's team who comes within 3 m of a usable item breaks off to think,
    // and near_objective lets think hold the bot there.
    case 5:
        if (ctx.objectives != nullptr && ctx.objectives->item.state != 2 && ctx.objectives->item.radius > 0.0f &&
            snapshot_team(ctx) == ctx.objectives->objective_team && near_item(bot, ctx).value_or(false)) {
            bot.near_objective = 1;
            request_state(bot, BOT_THINK);
            return true;
        }
        break;
    default:
        break;
    }
    bot.goal_check = 0xFFFF;
    if (bot.check_goal(ctx)) return true;
    if (bot.opponent) {
        // A sighting stays good for five seconds: one made at second 10 still counts at 14.9 but
        // not at 15. On the way to a goal, judge weighs the request against the goal timer.
        if (now_seconds(bot) - bot.sighting_time < 5.0f) {
            bot.perception_flags |= SIGHTING;
            request_state(bot, BOT_GOAL_SIGHTING);
        } else if (sighting(bot)) {
            request_state(bot, BOT_GOAL_SIGHTING);
        }
    }
    return true;
}

void steer_along(MpBot& bot, float x, float z, float strength) {
    // The floor on the length avoids a division by zero; a zero vector gives a zero direction.
    const float length = std::max(std::sqrt(x * x + z * z), 1e-6f);
    bot.steer_flag = 1;
    bot.steer_x = x / length;
    bot.steer_z = z / length;
    bot.steer_strength = strength;
}

// With no fallback given, a failed search files nothing and the bot stays in its present state.
void request_attack_move(MpBot& bot, const BotContext& ctx, Rng& rng, std::optional<std::uint8_t> otherwise) {
    const BotMove m = bot.choose_attack_move(ctx, rng);
    if (m.found)
        request_state(bot, m.state);
    else if (otherwise)
        request_state(bot, *otherwise);
}

float arrival_radius(const MpBot& bot) { return bot.size == 0 ? 0.7f : bot.size == 1 ? 1.0f : 1.3f; }

// The floor under a goal point: where a route toward it should end.
Vec3 floor_point(const BotContext& ctx, Vec3 target) {
    // Without a world, or with no floor hit below, the end point is simply 0.6 above the goal.
    if (ctx.world == nullptr) return {target.x, target.y + 0.6f, target.z};
    const Vec3 from{target.x, target.y + 1.0f, target.z};
    const Vec3 to{target.x, target.y + 0.5f - 3.0f, target.z};
    const world::RayCast cast = ctx.world->cast_ray(from, to, true, false, false);
    if (!cast.nearest) return {target.x, target.y + 0.6f, target.z};
    // The ray runs from 1 above the goal to 2.5 below it and nearest is a fraction of that length.
    // For a goal and floor at height 10, the ray goes from 11 to 7.5, the fraction is 1/3.5, and
    // the result is 10 + 1.1 = 11.1.
    return {target.x, (from.y + *cast.nearest * (to.y - from.y)) + 1.1f, target.z};
}

// The arrival test of a scenario item goal, by the item's category.
bool item_reached(const MpBot& bot, std::uint16_t id, const BotObjective& item, Vec3 target) {
    const Vec3 feet{bot.position.x, bot.position.y - MpBot::EYE_RAISE, bot.position.z};
    switch (id & 0xF000u) {
    case 0x4000: {
        // Each side of the box is widened by 0.3, and its bounds are put in order first, as in
        // near_item.
        const auto inside = [](float v, float a, float b) {
            return v >= std::min(a, b) - 0.3f && v <= std::max(a, b) + 0.3f;
        };
        return inside(feet.x, item.box_min.x, item.box_max.x) && inside(feet.y, item.box_min.y, item.box_max.y) &&
               inside(feet.z, item.box_min.z, item.box_max.z);
    }
    case 0x5000:
        return horizontal_distance(bot.position, target) < 3.0f;
    default:
        // Adds 0.9076 to the item's radius, so a radius of 2 is reached within 2.9076.
        return horizontal_distance(bot.position, target) < item.radius + 1.0576f - 0.15f;
    }
}

void go_to_goal(MpBot& bot, BotContext& ctx, Rng& /*rng*/) {
    // An index past the goal array means that no goal is current.
    if (bot.current_goal >= bot.goals.size()) {
        request_state(bot, bot.forced_state != 0 ? static_cast<std::uint8_t>(bot.forced_state) : BOT_THINK);
        return;
    }
    BotGoal& g = bot.goals[bot.current_goal];
    if (g.kind == 0) {
        request_state(bot, BOT_THINK);
        return;
    }
    Vec3 target = g.point;
    std::optional<bool> reached;
    if (g.kind == 3) {
        // The target is looked up again on each call, so the goal moves with it. An index past the
        // table falls back to the bot's own position.
        target = g.target < ctx.targets.size() ? ctx.targets[g.target].pos : bot.position;
    } else if (g.kind == 2 && ctx.objectives != nullptr) {
        const auto id = static_cast<std::uint16_t>(g.target);
        // An item found here brings its own arrival test; without a record, the goal's stored
        // point and the general test below apply.
        if (const std::optional<BotObjective> item = bot_objective_record(*ctx.objectives, id)) {
            target = item->point;
            reached = item_reached(bot, id, *item, target);
        }
    }
    const float radius = arrival_radius(bot);
    if (!reached) {
        // Standing beside the goal with a wall between is not arriving: a
        // route that still leads there counts with its remaining length.
        float distance = horizontal_distance(bot.position, target);
        // Half a metre from the goal with 12 m of route left therefore counts as 12 m. The route
        // is trusted only if it ends within 3 m of the goal.
        if (bot.route_valid != 0 && ctx.nav != nullptr && horizontal_distance(bot.destination, target) <= 3.0f)
            distance = std::max(distance, remaining_route_length(bot, *ctx.nav));
        // The height limit keeps a bot on the floor above or below from arriving.
        reached = std::fabs(target.y - bot.position.y) < 2.0f && distance < radius;
    }
    if (*reached) {
        g.status = 3;
        return;
    }
    // Status 1 means under way, 3 arrived and 12 no route. It is set before the walking test, so a
    // bot that may not walk keeps its goal.
    g.status = 1;
    if (!may_walk(ctx)) return;
    // A target's position is at eye height and is lowered to its feet. A route that already ends
    // at the goal point keeps its destination, which spares another ray cast.
    Vec3 route_to;
    if (g.kind == 3)
        route_to = {target.x, target.y - MpBot::EYE_RAISE, target.z};
    else if (bot.route_valid != 0 && horizontal_distance(bot.destination, target) <= 0.01f &&
             std::fabs(bot.destination.y - target.y) <= 0.01f)
        route_to = bot.destination;
    else
        route_to = floor_point(ctx, target);
    if (plan_route(bot, ctx, route_to, std::min(radius, 1.0f))) return;
    // No route can be planned, so the goal is given up. For a pickup the claim is made before
    // thinking again, since think looks at the claims.
    g.status = 12;
    if (g.kind == 1) bot.claim_pickup(g.target);
    request_state(bot, BOT_THINK);
}

// Follows the nearest other live slot that is not a team-mate.
bool follow_nearest(MpBot& bot, const BotContext& ctx) {
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    for (std::size_t k = 0; k < ctx.targets.size(); ++k) {
        const BotTarget& t = ctx.targets[k];
        if (t.slot >= 16 || t.slot == ctx.slot || !t.alive || (t.flags & TARGET_TEAM_MATE) != 0) continue;
        // Height is added in full to the horizontal distance: a target 4 up and 3 away scores 7
        // and loses to one 6 away on the level. Ties keep the earlier entry.
        const float d = std::fabs(t.pos.y - bot.position.y) + horizontal_distance(t.pos, bot.position);
        if (!best || d < best_d) {
            best = k;
            best_d = d;
        }
    }
    if (!best) return false;
    const bool goal_1_current = bot.current_goal == 1;
    bot.clear_goal(0);
    // Clearing goal 1 would leave its own trace in goal_flags, where judge reads LAST_SOURCE. The
    // flags are saved here and put back afterwards, so they reflect the clearing of goal 0.
    const std::uint32_t flags_after_goal_0 = bot.goal_flags;
    BotGoal& g = bot.goals[0];
    g.kind = 3;
    g.target = *best;
    g.point = ctx.targets[*best].pos;
    g.mark = 0;
    g.status = 0;
    // With a limit of 0, goal_timer_passes does not make a sighting wait for the timer to fill.
    g.time_limit = 0.0f;
    g.source = 9;
    g.start_time = now_seconds(bot);
    g.duration = 300.0f;
    g.resume_state = BOT_THINK;
    if (goal_1_current) {
        bot.clear_goal(1);
        bot.goal_flags = flags_after_goal_0;
    }
    bot.current_goal = 0;
    bot.goal_start_state = bot.brain_state;
    request_state(bot, BOT_GO_TO_GOAL);
    return true;
}

// Tries its sources in a fixed order: the role target, holding at a nearby item, the scenario's
// objective, pickups, and last the nearest target to follow. A source that applies usually ends
// the search even if it yields no goal, so moving one changes what the bot prefers.
void think(MpBot& bot, BotContext& ctx, Rng& rng) {
    bot.think_result = bot.choose_role_target(ctx);
    if (bot.think_result != 255) {
        bot.set_valuation(0, ctx);
        if (bot.choose_goal(ctx, rng, 0, true)) {
            request_state(bot, BOT_GO_TO_GOAL);
            return;
        }
    }
    const std::uint32_t scenario = ctx.scenario;
    if (bot.near_objective != 0 && (scenario == SCENARIO_ITEM_DEFENCE_0 || scenario == SCENARIO_ITEM_DEFENCE_1)) {
        // Tested anew each time. When the bot has left the item the flag drops, but the search for
        // something else waits for the next call.
        bot.near_objective = near_item(bot, ctx).value_or(false) ? 1 : 0;
        if (bot.near_objective != 0) bot.objective_reached = 1;
        return;
    }
    if (ctx.objectives != nullptr) {
        bot.set_valuation(1, ctx);
        bot.clear_goal(1);
        const ObjectiveGoal found = find_objective_goal(bot, ctx, rng);
        if (found.result == ObjectiveGoal::FOUND) {
            set_objective_goal(bot.goals[1], found);
            if (bot.activate_goal(rng, 1, BOT_THINK)) request_state(bot, BOT_GO_TO_GOAL);
            return;
        }
        // A bot at the hill stays without a new goal. Other results without a find go on to the
        // pickups.
        if (found.result == ObjectiveGoal::AT_HILL) return;
    }
    if (ctx.pickups != nullptr && !ctx.pickups->empty() && bot.list_position < 16) {
        const float now = now_seconds(bot);
        for (const BotPickupEntry& e : *ctx.pickups) {
            // The claim is a time in seconds stored as float bits; 0 means unclaimed. A claim of
            // 12.0 has run out at tick 750, which is second 12.5.
            const float claim = std::bit_cast<float>(e.per_bot[bot.list_position]);
            if (claim == 0.0f || claim < now) {
                bot.set_valuation(1, ctx);
                // One free pickup is enough to start the search, and choose_goal does the picking.
                // Following a target is left for when every pickup is claimed.
                if (bot.choose_goal(ctx, rng, 1, false)) request_state(bot, BOT_GO_TO_GOAL);
                return;
            }
        }
    }
    follow_nearest(bot, ctx);
}

void state_work(MpBot& bot, BotContext& ctx, Rng& rng) {
    // Without an opponent entry this is the largest float, so the near-range tests below fail.
    const float d = bot.opponent_distance;
    const AimRanges& r = bot.ranges;
    switch (bot.brain_state) {
    case BOT_ENGAGE:
        if (!bot.opponent) {
            request_state(bot, BOT_LOST);
        } else if (bot.unseen < UNSEEN_FRESH && d < r.b) {
            // Near and freshly seen, the bot waits here for a sighting. Otherwise it chases, and
            // if it may not walk or chase it fights from where it stands.
            if (sighting(bot)) request_state(bot, BOT_FIGHT);
        } else if (may_walk(ctx) && (bot.goal_flags & NO_CHASE) == 0) {
            request_state(bot, BOT_CHASE);
        } else if (sighting(bot)) {
            request_state(bot, BOT_FIGHT);
        }
        break;
    case BOT_CHASE:
        if (!opponent_alive(bot, ctx)) {
            request_state(bot, BOT_THINK);
        } else if (d <= r.a && bot.can_back_off(ctx)) {
            request_state(bot, BOT_CLOSE);
        } else if (d < r.b && sighting(bot) && bot.unseen < UNSEEN_FRESH) {
            request_state(bot, BOT_ENGAGE);
        } else if (may_walk(ctx)) {
            // The entry cannot be null here, because opponent_alive has already been tested in
            // this state.
            const Vec3 p = opponent_entry(bot, ctx)->pos;
            if (!plan_route(bot, ctx, {p.x, p.y - MpBot::EYE_RAISE, p.z}, 1.0f)) {
                // An opponent that no route reaches is dropped, so the bot does not keep chasing
                // it.
                bot.opponent.reset();
                bot.stuck_count = 0;
                request_state(bot, BOT_THINK);
            }
        }
        break;
    case BOT_FIGHT:
        if (!bot.opponent) {
            request_state(bot, BOT_LOST);
        } else if (bot.fire_latch != 0 && bot.burst_finished == 0) {
            // While a burst runs, about one tick in three (21846 of 65536) looks for a move. Range
            // decides only once the burst is over.
            if (bot_r16(rng) < 21846u) request_attack_move(bot, ctx, rng, std::nullopt);
        } else if (may_walk(ctx)) {
            if (d <= r.a && bot.can_back_off(ctx))
                request_state(bot, BOT_CLOSE);
            else if (bot.unseen >= UNSEEN_FRESH)
                request_attack_move(bot, ctx, rng, std::nullopt);
            else if (d >= r.c)
                request_state(bot, BOT_CHASE);
        }
        break;
    case BOT_LOST:
        request_state(bot, BOT_THINK);
        break;
    case BOT_STRAFE_LEFT:
    case BOT_STRAFE_RIGHT: {
        if (!opponent_alive(bot, ctx)) {
            request_state(bot, BOT_LOST);
            break;
        }
        if (bot.state_timer <= bot.think_ticks) {
            request_state(bot, BOT_ENGAGE);
            break;
        }
        // Turning the facing (cos, sin) by a quarter gives (-sin, cos), the left side; the sign
        // flips it for the right. At yaw 0 left is +z.
        const float sign = bot.brain_state == BOT_STRAFE_LEFT ? 1.0f : -1.0f;
        if (ctx.world == nullptr || !bot.side_step_clear(*ctx.world, sign, 1.5f)) {
            request_attack_move(bot, ctx, rng, BOT_ENGAGE);
        } else if (bot.unseen < UNSEEN_FRESH) {
            const SineCosine f = console_sin_cos(bot.yaw);
            steer_along(bot, sign * -f.sin, sign * f.cos, 1.0f);
        } else {
            request_state(bot, BOT_CHASE);
        }
        break;
    }
    // Backs away from a near opponent: the steering below is the reverse of the facing, at 0.8
    // strength.
    case BOT_CLOSE:
        if (!opponent_alive(bot, ctx)) {
            request_state(bot, BOT_THINK);
        } else if (may_walk(ctx) && bot.stuck_count == 0) {
            if (bot.state_timer <= bot.think_ticks) {
                request_attack_move(bot, ctx, rng, BOT_ENGAGE);
            } else if (d <= r.b && bot.can_back_off(ctx)) {
                bot.aim_reaction(ctx, rng);
                bool requested = false;
                if (bot.burst_finished != 0 || bot.fire_latch == 0) {
                    // One bit of the draw gives an even chance of another move, tried only between
                    // bursts. If one is requested, the backward step is left out for this tick.
                    if ((bot_r16(rng) & 0x4000u) != 0) {
                        const BotMove m = bot.choose_attack_move(ctx, rng);
                        if (m.found) {
                            request_state(bot, m.state);
                            requested = true;
                        }
                    }
                }
                if (!requested) {
                    const SineCosine f = console_sin_cos(bot.yaw);
                    steer_along(bot, -f.cos, -f.sin, 0.8f);
                }
            } else {
                request_state(bot, BOT_ENGAGE);
            }
        } else {
            request_state(bot, BOT_ENGAGE);
        }
        break;
    case BOT_DIAGONAL_LEFT:
    case BOT_DIAGONAL_RIGHT: {
        if (!opponent_alive(bot, ctx)) {
            request_state(bot, BOT_LOST);
            break;
        }
        if (bot.state_timer <= bot.think_ticks) {
            request_state(bot, BOT_FIGHT);
            break;
        }
        const SineCosine f = console_sin_cos(bot.yaw);
        if (bot.brain_state == BOT_DIAGONAL_LEFT)
            steer_along(bot, f.cos, -f.sin, 0.8f);
        else
            steer_along(bot, -f.cos, f.sin, 0.8f);
        // One value in five, so on average every fifth tick looks for another move.
        if (rng.below_int(5) == 3u) request_attack_move(bot, ctx, rng, std::nullopt);
        break;
    }
    case BOT_RELOAD:
        if (bot.think_ticks >= bot.reload_until) request_state(bot, d <= r.a ? BOT_CLOSE : BOT_ENGAGE);
        break;
    case BOT_GO_TO_GOAL:
        go_to_goal(bot, ctx, rng);
        break;
    case BOT_THINK:
        think(bot, ctx, rng);
        break;
    default:
        break;
    }
}

// A stale opponent of a weapon state is dropped; a live one is turned to.
void face_opponent(MpBot& bot, const BotContext& ctx) {
    if (bot_state_class(bot.brain_state) != 4) return;
    // An unseen count of 300 still keeps the opponent and 301 drops it. The largest value is
    // exempt from the age test.
    if (bot.unseen > UNSEEN_STALE && bot.unseen != 0xFFFFFFFFu) {
        bot.opponent.reset();
        bot.fire_latch = 0;
        request_state(bot, BOT_THINK);
        return;
    }
    const BotTarget* t = opponent_entry(bot, ctx);
    if (t == nullptr) return;
    const float dx = t->pos.x - bot.position.x, dz = t->pos.z - bot.position.z;
    // At almost the same spot there is no direction to turn to; the negated form also stops on
    // NaN.
    if (!(std::sqrt(dx * dx + dz * dz) >= 0.001f)) return;
    const float turn =
        std::clamp(wrapped_angle_delta(bot.yaw, console_atan2(dz, dx)), -FIRING_TURN_LIMIT, FIRING_TURN_LIMIT);
    float yaw = bot.yaw + turn;
    // Brings the angle back into the range from -PI to PI: 3.1 plus a turn of 0.1 becomes about
    // -3.083.
    if (yaw > PI) yaw -= TWO_PI;
    if (yaw < -PI) yaw += TWO_PI;
    bot.yaw = yaw;
}

// reload gives these weapons no waiting time.
bool is_full_speed_weapon(std::uint8_t w) {
    return w == 1 || (w >= 52 && w <= 55) || (w >= 58 && w <= 65) || w == 69 || w == 82 || w == 83;
}

void reload(MpBot& bot, const BotContext& ctx) {
    bot.burst_left = 0;
    bot.fire_latch = 0;
    if (!bot.weapon_logic() || ctx.weapons == nullptr) {
        request_state(bot, BOT_ENGAGE);
        return;
    }
    const BotWeaponInfo& info = *ctx.weapons;
    BotInventory& inv = bot.inventory;
    const std::uint8_t w = bot.weapon;
    const BotWeaponRow* row = info.row(w);
    const std::size_t entry = BotInventory::clip_entry(info, w);
    if (row != nullptr && entry < WEAPON_NUMBERS) {
        std::int16_t& pool = inv.ammo[BotInventory::pool_of(row->ammo_type)];
        const std::int32_t space = static_cast<std::int32_t>(row->clip_size) - inv.clip[entry];
        // An empty pool gives nothing; a pool with rounds gives at least one.
        if (row->ammo_type != 0 && space > 0 && pool > 0) {
            // A clip of 30 with 10 rounds has space for 20; a pool of 7 gives 7, leaving 17 in the
            // clip and 0 in the pool.
            const std::int32_t taken = std::max(std::min<std::int32_t>(pool, space), 1);
            pool = static_cast<std::int16_t>(pool - taken);
            inv.clip[entry] = static_cast<std::int16_t>(inv.clip[entry] + taken);
        } else {
            // Nothing could be moved, because the weapon takes no ammunition, the clip is full or
            // the pool is empty, so another weapon is asked for.
            request_state(bot, BOT_SWITCH);
        }
    } else {
        request_state(bot, BOT_SWITCH);
    }
    bot.clip = static_cast<std::int16_t>(inv.clip_rounds(info, w));
    // The other weapons wait 45 ticks, three quarters of a second, which state_work checks before
    // leaving BOT_RELOAD.
    bot.reload_until = is_full_speed_weapon(w) ? bot.think_ticks : bot.think_ticks + 45;
}

void change_weapon(MpBot& bot, const BotContext& ctx) {
    bot.burst_left = 0;
    bot.fire_latch = 0;
    if (bot.weapon_logic() && ctx.weapons != nullptr) {
        const BotWeaponInfo& info = *ctx.weapons;
        const std::uint8_t wanted = bot.requested_weapon != 0 ? bot.requested_weapon : choose(bot, info);
        // The request is used up, so a later switch asks the weapon choice again.
        bot.requested_weapon = 0;
        // The current weapon, an unowned one or a number past the table changes nothing, and the
        // bot still goes back to engaging.
        if (wanted != bot.weapon && wanted < WEAPON_NUMBERS && bot.inventory.owned[wanted] != 0) {
            bot.weapon = wanted;
            bot.weapon_class = bot_weapon_class(wanted);
            const std::int32_t rounds = bot.inventory.clip_rounds(info, wanted);
            // An empty clip is entered as 1, because review_weapon takes 0 or less as a reason to
            // reload or switch.
            bot.clip = static_cast<std::int16_t>(rounds == 0 ? 1 : rounds);
            const BotWeaponRow& row = info.rows[wanted];
            bot.burst_interval = static_cast<std::int16_t>(row.interval);
            bot.burst_count = row.burst;
            bot.aim_factor = aim_factor_for(bot);
        }
    }
    request_state(bot, BOT_ENGAGE);
}

// Runs inside accept, so a request made here is filed while request_loop is still judging.
void enter_state(MpBot& bot, BotContext& ctx, Rng& rng) {
    switch (bot.brain_state) {
    case BOT_ENGAGE:
        if (bot_r16(rng) < 21846u) request_attack_move(bot, ctx, rng, std::nullopt);
        break;
    case BOT_FIGHT:
        bot.start_burst(rng);
        break;
    case BOT_STRAFE_LEFT:
    case BOT_STRAFE_RIGHT:
        if (bot.fire_latch == 0) bot.start_burst(rng);
        // The top three bits of a 16-bit draw add 0 to 7 seconds to a base of two. A draw of
        // 0xA000 gives 5, so the strafe lasts 420 ticks.
        bot.state_timer = bot.think_ticks + 120u + 60u * ((bot_r16(rng) >> 13) & 7u);
        break;
    case BOT_DIAGONAL_LEFT:
    case BOT_DIAGONAL_RIGHT:
        if (bot.fire_latch == 0) bot.start_burst(rng);
        bot.state_timer = bot.think_ticks + 30u;
        break;
    case BOT_CLOSE:
        if (bot.can_back_off(ctx)) {
            // The drawn value is dropped, but the generator still advances; without this step
            // later draws would shift.
            rng.step();
            bot.state_timer = bot.think_ticks + 120u;
            if (bot.fire_latch == 0) bot.start_burst(rng);
        }
        break;
    case BOT_RELOAD:
        reload(bot, ctx);
        break;
    case BOT_SWITCH:
        change_weapon(bot, ctx);
        break;
    case BOT_GOAL_SIGHTING:
        // A passing state: it leads straight on to engaging, once judge has let the sighting
        // interrupt the goal.
        request_state(bot, BOT_ENGAGE);
        break;
    case BOT_THINK:
        // A sighted opponent takes the bot back to engaging; any other is forgotten, so thinking
        // starts without one.
        if (bot.opponent && sighting(bot))
            request_state(bot, BOT_ENGAGE);
        else
            bot.opponent.reset();
        break;
    default:
        break;
    }
}

void accept(MpBot& bot, BotContext& ctx, Rng& rng, std::uint8_t state) {
    const std::uint8_t old = bot.brain_state;
    // Must be set before enter_state, which picks its entry action by brain_state.
    bot.brain_state = state;
    bot.state_class = bot_state_class(state);
    // Kept to its newest records: nothing reads further back than the log's top.
    if (bot.state_trace.size() >= BOT_TRACE_LIMIT)
        bot.state_trace.erase(bot.state_trace.begin(),
                              bot.state_trace.begin() +
                                  static_cast<std::ptrdiff_t>(bot.state_trace.size() - BOT_TRACE_LIMIT + 1));
    // Packs the tick from bit 0, the old state from bit 32 and the new one from bit 40.
    bot.state_trace.push_back(std::uint64_t{bot.think_ticks} | std::uint64_t{old} << 32 | std::uint64_t{state} << 40);
    enter_state(bot, ctx, rng);
}

// These are 239 to 241, which fall into classes 6 and 7, so the class rules cannot single them
// out.
bool is_never_entered(std::uint8_t s) { return s >= 0xEF && s <= 0xF1; }

// The goal timer of a goal on the way: refuses until the goal has run its
// time limit.
bool goal_timer_passes(MpBot& bot, float step) {
    if (bot.current_goal >= bot.goals.size() || bot.brain_state != BOT_GO_TO_GOAL)
        return (bot.goal_flags & LAST_SOURCE) == 0;
    const float limit = bot.goals[bot.current_goal].time_limit;
    bot.goal_timer += step;
    // A timer still negative after the step is raised to 0 and refuses this once, then counts
    // normally.
    if (bot.goal_timer < 0.0f) {
        bot.goal_timer = 0.0f;
        return false;
    }
    if (bot.goal_timer < limit) return false;
    // Held at the limit, so later requests pass at once. With a limit of 10 and steps of 1.7 from
    // 0, the sixth request reaches it.
    bot.goal_timer = limit;
    return (bot.goal_flags & LAST_SOURCE) == 0;
}

// Judges one request; true when a state was entered (a move of the zone
// rule is entered in place of the chase asked for).
bool judge(MpBot& bot, BotContext& ctx, Rng& rng, std::uint8_t s) {
    // The first state is taken without applying any of the rules below.
    if (bot.brain_state == 0) {
        accept(bot, ctx, rng, s);
        return true;
    }
    const auto objective_reached = [&] {
        if (!bot.opponent) bot.objective_reached = 1;
    };
    if (ctx.slot < 16 && ctx.objectives != nullptr && (ctx.objectives->slot_carry[ctx.slot] & CARRY_HILL) != 0) {
        if (s == BOT_CHASE || s == BOT_CHASE_VARIANT) {
            // A hill carrier does not chase. Mask 7 allows both sides and backing off, and if no
            // move is free the request is refused.
            const std::uint8_t move = evasive_move(bot, ctx, rng, 7);
            if (move == 0) return false;
            accept(bot, ctx, rng, move);
            return true;
        }
        if (s == BOT_OBJECTIVE_REACHED) {
            objective_reached();
            return false;
        }
        if (is_never_entered(s)) return false;
    }
    const std::uint8_t to = bot_state_class(s);
    // Past the first state, class 12 is never entered by request.
    if (to == 12 || is_never_entered(s)) return false;
    if (s == BOT_OBJECTIVE_REACHED) {
        objective_reached();
        return false;
    }
    const bool has_goal = bot.current_goal < bot.goals.size();
    if (bot.brain_state == BOT_GO_TO_GOAL && to == 6 && has_goal &&
        (bot.goals[bot.current_goal].flags & BLOCKS_CLASS_6) != 0)
        return false;
    if (s == BOT_CHASE && (bot.goal_flags & NO_CHASE) != 0) return false;
    if (to == 4) {
        if (bot.brain_state == BOT_GO_TO_GOAL) {
            // On the way to a goal, a weapon state needs a sighting, or a goal with a time limit
            // whose timer still stands at 0.
            const bool timed = has_goal && bot.goal_timer == 0.0f && bot.goals[bot.current_goal].time_limit > 0.0f;
            if ((bot.goal_flags & LAST_SOURCE) != 0 || !(sighting(bot) || timed)) return false;
        } else if ((bot.goal_flags & LAST_SOURCE) != 0) {
            return false;
        }
    }
    const std::uint8_t from = bot_state_class(bot.brain_state);
    if (from == 4 || from == 7 || from == 12) {
        if (s == BOT_GOAL_SIGHTING) return false;
    } else if (from == 5 && bot.brain_state == BOT_GO_TO_GOAL) {
        if (s == BOT_GOAL_SIGHTING) {
            const float d = bot.opponent_distance;
            // A nearer opponent fills the timer faster: at distance 6 the factor is 24/6 = 4 and
            // the step 6.8. From 24 outwards the step stays at 1.7.
            const float step = bot.opponent && d <= 30.0f
                                   ? 1.7f * std::max(1.0f, (30.0f - std::max(1.0f, d)) / 6.0f)
                                   : 1.7f;
            if (!goal_timer_passes(bot, step)) return false;
        } else if (to == 4) {
            if (!goal_timer_passes(bot, 1.0f)) return false;
        }
    } else if (from == 10) {
        // Class 10 can be left only for another class 10 state or for 0xC4.
        if (s != 0xC4 && to != 10) return false;
    }
    accept(bot, ctx, rng, s);
    return true;
}

void request_loop(MpBot& bot, BotContext& ctx, Rng& rng) {
    bot_chain_requests(bot, [&](std::uint8_t state) { return judge(bot, ctx, rng, state); });
}

}  // namespace

bool bot_class_work(MpBot& bot, BotContext& ctx, Rng& rng) { return class_work(bot, ctx, rng); }
void bot_state_work(MpBot& bot, BotContext& ctx, Rng& rng) { state_work(bot, ctx, rng); }
void bot_face_opponent(MpBot& bot, const BotContext& ctx) { face_opponent(bot, ctx); }
void bot_request_loop(MpBot& bot, BotContext& ctx, Rng& rng) { request_loop(bot, ctx, rng); }

bool bot_world_solid(const world::World* world) {
    // One triangle in either mesh is enough; a null world is not solid.
    return world != nullptr && (!world->static_mesh.triangles.empty() || !world->second_mesh.triangles.empty());
}

std::uint8_t bot_state_class(std::uint32_t state) {
    // The tests run upwards, so each bound closes the range the previous one left open: 236 gives
    // 5, 237 gives 6. State 246 is the exception and shares class 7 with 240 to 242.
    if (state < 195 || state > 249) return 0;
    if (state <= 196) return 1;
    if (state == 197) return 2;
    if (state <= 206) return 3;
    if (state <= 223) return 4;
    if (state <= 233) return 12;
    if (state <= 236) return 5;
    if (state <= 239) return 6;
    if (state <= 242 || state == 246) return 7;
    if (state <= 245) return 10;
    if (state == 247) return 8;
    return 13;
}

std::uint8_t evasive_move(MpBot& bot, const BotContext& ctx, Rng& rng, std::uint8_t mask) {
    struct Candidate {
        std::uint8_t state;
        float sign;
        float distance;
    };
    constexpr Candidate D4{BOT_STRAFE_LEFT, 1.0f, 1.5f}, DB{BOT_DIAGONAL_LEFT, 1.0f, 1.0f},
        D5{BOT_STRAFE_RIGHT, -1.0f, 1.5f}, DC{BOT_DIAGONAL_RIGHT, -1.0f, 1.0f};
    constexpr std::array<std::array<Candidate, 4>, 4> ORDERS{{
        {D4, D5, DB, DC},
        {DB, D4, D5, DC},
        {D5, DC, DB, D4},
        {D5, D4, DC, DB},
    }};
    // Draws 0 to 4 for four orders, so a 4 skips the sideways moves and goes straight to backing
    // off.
    const std::uint32_t k = rng.below_int(5);
    if (k < ORDERS.size() && ctx.world != nullptr) {
        for (const Candidate& c : ORDERS[k]) {
            // Mask bit 1 allows the left, bit 2 the right and bit 4 backing off. A result of 0
            // means that no move was found.
            const bool allowed = c.sign > 0.0f ? (mask & 1u) != 0 : (mask & 2u) != 0;
            if (allowed && bot.side_step_clear(*ctx.world, c.sign, c.distance)) return c.state;
        }
    }
    bot.aim_reaction(ctx, rng);
    return (mask & 4u) != 0 && bot.can_back_off(ctx) ? BOT_CLOSE : 0;
}

void BotBrain::step(MpBot& bot, BotContext& ctx, Rng& rng, bool fire) {
    // Counted first, so every timer set or compared in this tick uses the same number.
    ++bot.think_ticks;
    // A sighting lasts one tick and must be earned again by perception or class_work.
    bot.perception_flags &= ~SIGHTING;
    bot.perceive_opponent(ctx);
    bot.find_opponent(ctx);
    const BotTarget* opp = opponent_entry(bot, ctx);
    bot.opponent_distance = opp != nullptr ? std::sqrt(opp->dist2) : std::numeric_limits<float>::max();
    if (ctx.weapons != nullptr) bot.weapon_bookkeeping(ctx);

    if (bot.brain_state == 0) {
        // The first tick skips class and state work, as there is no state to act on yet.
        request_state(bot, BOT_THINK);
    } else if (class_work(bot, ctx, rng)) {
        state_work(bot, ctx, rng);
    }
    face_opponent(bot, ctx);
    if (fire) bot_fire_step(bot, ctx, rng);
    {
        ProfScope scope("bots: walk_body");
        bot_walk_step(bot, ctx, rng);
    }
    // Judged last, so the work above ran under the state the tick began with; a newly entered
    // state gets its first state_work on the next tick.
    request_loop(bot, ctx, rng);
}

}  // namespace gw::mp

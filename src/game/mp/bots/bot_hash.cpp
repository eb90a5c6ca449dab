/*
 * Feeds a bot's fields into a StateHash, so that two copies of a bot can be compared by one 64-bit
 * number. hash() does this for a single bot, while feed_hash() appends to a running hash that the
 * caller holds. Goals, aim ranges and the inventory go in through helpers, at their place among
 * the bot's own fields.
 */
#include "core/state_hash.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

namespace {

void feed_goal(StateHash& h, const BotGoal& g) {
    h.add(g.point).add(g.zero_word).add(g.target).add(g.time_limit).add(g.start_time).add(g.duration);
    h.add(g.health_need).add(g.ammo_need).add(g.ammo_need_again).add(g.weight);
    h.add(g.resume_state).add(g.mark).add(g.kind).add(g.flags).add(g.flags_mark).add(g.status).add(g.number).add(
        g.source);
}

void feed_ranges(StateHash& h, const AimRanges& r) { h.add(r.a).add(r.b).add(r.c); }

}  // namespace

// Starts from a fresh StateHash, so nothing fed earlier can affect the result.
std::uint64_t MpBot::hash() const {
    StateHash h;
    feed_hash(h);
    return h.value();
}

void MpBot::feed_hash(StateHash& h) const {
    h.add(opponent).add(previous_opponent);
    // Each slot is fed, emptied ones too. clear_goal() zeroes source, mark, kind, status and
    // time_limit but leaves fields such as target and start_time, so what an old goal left behind
    // still counts here.
    for (const BotGoal& g : goals) feed_goal(h, g);
    h.add(round_figure).add(max_round_figure).add(forced_state).add(goal_start_state).add(goal_flags).add(regen_tick);
    h.add(perception_flags).add(unseen).add(seen).add(sighting_time);
    feed_ranges(h, ranges);
    h.add(next_fire_time).add(burst_end_tick).add(burst_left).add(last_shot_tick).add(next_shot_tick).add(
        reload_until);
    h.add(opponent_distance).add(goal_timer);
    // Fed as well as ranges itself, so a copy that differs from it shows in the input.
    feed_ranges(h, ranges_copy);
    inventory.hash(h);
    h.add(profile_health).add(goal_check).add(slot_word).add(list_position).add(visibility).add(clip);
    h.add(sighted).add(weapon_review).add(memory_skill).add(aim_skill).add(size).add(weapon_choice).add(role).add(
        perk);
    h.add(current_goal).add(state_class).add(weapon).add(requested_weapon).add(think_result).add(count);
    h.add(objective_reached).add(targeted).add(sight_cursor).add(near_objective).add(fire_latch).add(
        burst_finished);
    h.add(weapon_set).add(character).add(profile_byte);
    h.add(body.position).add(body.previous_position).add(body.velocity).add(body.heading).add(body.pitch).add(
        body.grounded);
    h.add(route_area).add(route_cursor).add(destination).add(plan_tick).add(segment_start).add(segment_step);
    h.add(segment_steps).add(segment_index).add(waypoint).add(route_valid).add(steer_flag).add(steer_x).add(steer_z);
    h.add(steer_strength).add(health_override_flag).add(health_override).add(aim_factor).add(burst_interval).add(
        burst_count);
    h.add(pickup_claim).add(pickup_value).add(stuck_point).add(stuck_tick).add(position).add(yaw).add(think_ticks);
    h.add(state_timer).add(request_pending).add(requested_state).add(weapon_class).add(stuck_jump).add(
        brain_state).add(stuck_count);
}

}  // namespace gw::mp

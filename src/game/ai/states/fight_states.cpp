/*
 * Runs a guard's combat states: taking up the fight, aiming, firing, reloading, seeking, side
 * steps and walking back. fight_state_code picks the branch by state and message, and the longer
 * states have a function of their own. A handler writes the guard's fields and asks for its next
 * state through request_state, so the rest of the handler still runs in the old state. Enter
 * prepares a state, Update decides again each time it arrives, and StateTimer answers the tick
 * stored in state_timer. The firing states share aim_ready and burst_done, and the alert path
 * shares alert_done, fight_started and alarm_posted as marks that a step has been taken.
 */
#include "game/ai/states/fight_states.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "core/console_math.hpp"
#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states/calm_states.hpp"
#include "game/ai/combat.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/body/feet.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/route.hpp"
#include "game/ai/states/state_steps.hpp"
#include "game/ai/voice.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

using objects::Drone;
using steps::set_mode;

namespace {

constexpr std::uint32_t LINE_FLAGS = 0xA27;
// Written together with each move_route.reset() here, so no old node hint outlives the route it
// belonged to.
constexpr std::uint64_t NO_NODE = ~std::uint64_t{0};
constexpr std::uint32_t LEVEL_AMBUSH_5 = 0x7000005, LEVEL_AMBUSH_7 = 0x7000007, LEVEL_AMBUSH_41 = 0x7000041;
// Limits for turn_if_off in radians: TURN_STAND and TURN_HOLD are about 30 degrees, TURN_RELOAD
// about 52, so a reloading guard lets the player drift further before it turns.
constexpr float TURN_STAND = 0.524f;
constexpr float TURN_HOLD = 0.523599f;
constexpr float TURN_RELOAD = 0.9f;

bool has_prop(const Drone& g, const TickRefs& refs, std::uint32_t k) { return has_bits(g, refs, k); }

// On these levels a fight leads to 0x3E instead of 0x3C, the range and sight are not raised, and
// level_reset takes effect.
bool reset_level(std::uint32_t level) { return level == LEVEL_RESET_A || level == LEVEL_RESET_B; }

// Levels where property 26 lets a guard skip the usual alert and start its fight at once.
// 0x7000005 is not among them, although the first test in enter_alerted accepts it.
bool fight_level(std::uint32_t level) {
    return level == LEVEL_AMBUSH_7 || reset_level(level) || level == LEVEL_AMBUSH_41;
}

// The variant comes last here but before then_state in request_anim_state, so a caller must name
// the follow-ups to reach it. With the defaults nothing follows the animation.
void request_anim(Drone& g, const TickRefs& refs, std::uint16_t a, DroneState then_state = 0,
                  DroneMsg then_msg = DroneMsg::None, std::uint16_t variant = 0) {
    request_anim_state(g, refs, a, variant, then_state, then_msg);
}

// While this holds, the firing states put off their next decision. It ends when burst_done is set
// or aim_ready leaves 1.
bool mid_burst(const Drone& g) { return g.aim_ready == 1 && g.burst_done == 0; }

// The player is targetable, the guard has another opponent, or it saw the
// player within the last 30 ticks.
bool player_recent(const Drone& g, std::uint32_t now) {
    // A last_seen_tick of 0 means no sighting; without that test each guard would count as having
    // seen the player during the first 30 ticks. Seen at tick 100, the player is recent up to and
    // including 130.
    return g.view_on != 0 || g.opponent.has_value() ||
           (g.last_seen_tick != 0 && now <= g.last_seen_tick + 30u);
}

// Measures from facing_goal, not from the current facing, so a turn already under way is not asked
// for again. The wrapped difference keeps two angles on either side of the half turn close
// together.
void turn_if_off(Drone& g, float limit) {
    if (std::fabs(wrapped_angle_delta(g.angle_to_player, g.facing_goal)) > limit) g.facing_goal = g.angle_to_player;
}

// Lifts range_now to range_limit without lowering it: with range_now 15, a limit of 20 gives 20
// and a limit of 10 leaves 15. The timer restarts in both cases.
void raise_range(Drone& g) {
    // A NaN limit compares false and keeps the current range.
    g.range_now = g.range_limit > g.range_now ? g.range_limit : g.range_now;
    g.range_timer = 0;
}

// Does not test alarm_posted itself. Each caller does so first, so a guard that has posted one
// kind of alarm does not add another.
void post_alarm(Drone& g, std::uint32_t bit) {
    g.status_flags |= bit;
    g.alarm_posted = 1;
}

// Exchanges the sets instead of copying, so saved_bits then holds the former properties and a
// later swap brings them back. The bits_swapped test matters: a second exchange would undo the
// first.
void swap_in_alt_bits(Drone& g) {
    if (!g.saved_bits || g.bits_swapped != 0) return;
    std::swap(g.bit_words, *g.saved_bits);
    g.bits_swapped = 1;
}

// Exchanges the two sets whatever bits_swapped says, so the caller has to update that flag itself.
void swap_bits(Drone& g) {
    if (g.saved_bits) std::swap(g.bit_words, *g.saved_bits);
}

// Going alert widens the sight test to at least the engage range.
void widen_view(Drone& g) {
    if (g.engage_range > g.sight_range) g.sight_range = g.engage_range;
    g.view_range_extra = 0.0f;
}

void start_new_burst(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    start_burst(g, refs.weapons, rng, now);
}

// The levels on which a standing-fire guard holds its burst while it keeps the player.
bool burst_hold_level(std::uint32_t level) {
    // For ids below 0x7000000 the unsigned subtraction wraps to a huge number that matches
    // nothing. 0x700000A gives 0x0A and holds the burst; 0x7000008 gives 8 and does not.
    const std::uint32_t n = level - 0x7000000u;
    return (n >= 0x01 && n <= 0x07) || n == 0x09 || n == 0x0A || n == 0x0C || n == 0x0D || (n >= 0x11 && n <= 0x14) ||
           n == 0x16 || n == 0x1B;
}

const DroneTypes& types_of(const TickRefs& refs) {
    // Static because the function returns a reference, which must stay valid after the call when
    // the tick brings no type tables.
    static const DroneTypes none{};
    return refs.drone_types != nullptr ? *refs.drone_types : none;
}

StepContext step_context(const TickRefs& refs, const GuardWorld& world) {
    return StepContext{world, refs.nav, refs.level_id};
}

// Tests the ground for a step of length d to the guard's side; the sign of d picks the side. At
// facing 0 a d of 1.8 gives the offset (1.8, 0) and -1.8 gives (-1.8, 0). Without a world the
// neutral one answers.
bool side_step_clear(const Drone& g, const TickRefs& refs, float d) {
    const float dx = d * console_cos(g.facing), dz = -d * console_sin(g.facing);
    if (refs.world == nullptr) return step_supported(g, step_context(refs, GuardWorld::neutral()), dx, dz);
    const CollisionGuardWorld world(*refs.world);
    return step_supported(g, step_context(refs, world), dx, dz);
}

// Tries the special openings first, then the guard without a weapon, then go_alert, and last the
// plain choice of a firing state. The order matters because go_alert sets alert_done and an
// earlier return leaves that unset. Each path through here requests exactly one state, so 0x56 is
// passed through rather than stayed in.
void enter_alerted(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    const std::uint32_t level = refs.level_id;
    // Of the bits in the mask, 0x200000 must be set and the others clear. Flags 0x200001 pass,
    // since 0x01 lies outside the mask; 0x200010 fail, and 0x10 is the bit that go_alert's team
    // alarm posts.
    if (g.fight_started == 0 && g.engaged_seen == 0 && g.alert_causes != 0 &&
        (g.status_flags & 0x3E0032u) == 0x200000u &&
        (level == LEVEL_AMBUSH_5 || level == LEVEL_AMBUSH_7 || level == LEVEL_AMBUSH_41)) {
        request_state(g, 0x39);
        return;
    }
    if (g.fight_started == 0 && g.engaged_seen == 1) {
        if (has_prop(g, refs, 26) && fight_level(level)) {
            // start_fight sets fight_started, so entering 0x56 again skips this block until
            // level_reset clears the mark.
            request_state(g, start_fight(g, refs, now));
            return;
        }
        // Sets much the same fields as start_fight but leaves `engaged` alone and posts no alarm.
        if (player_behind(g, refs)) {
            g.fight_started = 1;
            g.alert = 1.0f;
            g.search_channel = 0;
            g.fight_counter = 0;
            if (g.alert_clock == 0) g.alert_clock = now;
            if (!reset_level(level)) raise_range(g);
            request_state(g, 0x3F);
            return;
        }
    }
    // Comes before go_alert, so alert_done stays as it was and a guard that has armed itself in
    // 0x66 can still go through its first alert on the next entry to 0x56.
    if (g.held_weapon <= 1) {
        g.fight_started = 1;
        g.alert = 1.0f;
        request_state(g, g.unarmed_kind > 1 ? 0x66 : 0x12);
        return;
    }
    if (const DroneState s = go_alert(g, refs, rng, now); s != 0) {
        request_state(g, s);
        return;
    }
    // Reached when go_alert has no state to offer, which includes each entry after the first
    // alert, since it then returns 0 at once.
    g.alert = 1.0f;
    if (g.swap_weapon == 1 && g.held_weapon == 0x19) g.held_weapon = 0x18;
    g.reaction_muted = 1;
    if (g.drone_type == 2 || g.drone_type == 0x19) {
        request_state(g, 0x2A);
        return;
    }
    g.sight_enabled = 1;
    g.move_route.reset();
    g.route_node_hint = NO_NODE;
    // A recent player within attack range sends the guard to 0x67. Otherwise 0x58 leaves the
    // choice to drone_aim_gate on its next Update.
    if (has_prop(g, refs, 24) && player_recent(g, now) && g.attack_range > g.dist_to_player) {
        g.after_arrival_state = 0x68;
        request_state(g, 0x67);
    } else {
        request_state(g, 0x58);
    }
}

// State 0x68. Update checks in order of urgency: a player within 4.0 or out of sight for 16 ticks
// ends the state even during a burst, while drone_aim_gate is asked only between bursts.
bool standing_fire(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneMsg m) {
    switch (m) {
        case DroneMsg::Enter:
            if (g.stay == 0) idle_bark(g, refs, rng);
            request_anim(g, refs, 0x0A);
            g.sight_enabled = 1;
            // With this animation still on, firing waits 60 ticks and the StateTimer branch starts
            // the burst.
            if (g.anim_id == 0x13) {
                g.aim_ready = 0;
                g.state_timer = now + 60;
            } else if (g.unseen_ticks >= 16) {
                request_state(g, 0x5C);
            } else {
                // A guard that arrives with aim_ready already set keeps its burst setup; clearing
                // burst_done is enough to let it fire on.
                if (g.aim_ready == 0) start_new_burst(g, refs, rng, now);
                g.aim_ready = 1;
                g.burst_done = 0;
            }
            return true;
        case DroneMsg::Update: {
            turn_if_off(g, TURN_STAND);
            if (g.dist_to_player <= 4.0f && drone_can_back_off(g, refs)) {
                request_state(g, 0x6D);
                return true;
            }
            if (g.unseen_ticks > 15) {
                request_state(g, 0x5C);
                return true;
            }
            // Stands before the mid-burst return so that the hold is also set while a burst is
            // running.
            if (burst_hold_level(refs.level_id) && player_recent(g, now) && g.anim_kind == 2) g.burst_hold = 1;
            if (mid_burst(g)) {
                if (g.grenades > 0 && ailog_on())
                    diag_line(
                        fmt::format("[ailog] guard {} AIM_STAND_FIRE UPDATE: firing={} burst_done={} -- "
                                    "combat_state skipped (mid-burst)",
                                    g.id, g.aim_ready, g.burst_done));
                return true;
            }
            // A 0 from the gate means stay here, and the guard then goes on to its next burst.
            if (const DroneState s = drone_aim_gate(g, refs, rng, now, 0x68); s != 0)
                request_state(g, s);
            else
                ensure_burst(g, refs, rng, now);
            return true;
        }
        case DroneMsg::StateTimer:
            g.aim_ready = 1;
            start_new_burst(g, refs, rng, now);
            return true;
        default: return false;
    }
}

// State 0x70, the crouched counterpart of standing_fire. It turns on every Update without a dead
// band, and an empty clip leads to 0x71, which refills it and comes back here.
bool crouched_fire(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneMsg m) {
    switch (m) {
        case DroneMsg::Enter:
            g.sight_enabled = 1;
            g.aim_ready = 1;
            request_anim(g, refs, 0x05);
            start_new_burst(g, refs, rng, now);
            return true;
        case DroneMsg::Update:
            g.facing_goal = g.angle_to_player;
            if (g.dist_to_player <= 4.0f && drone_can_back_off(g, refs)) {
                request_state(g, 0x6D);
                return true;
            }
            // Keeps the guard crouched for at least 60 ticks: entered at tick 500, it asks the
            // gate from 560 on. The back-off test above is not bound by this wait.
            if (mid_burst(g) || now < g.state_since + 60u) return true;
            if (const DroneState s = drone_aim_gate(g, refs, rng, now, 0x70); s != 0)
                request_state(g, s);
            else if (g.clip <= 0)
                request_state(g, 0x71);
            else
                ensure_burst(g, refs, rng, now);
            return true;
        case DroneMsg::StateTimer:
            g.aim_ready = 1;
            start_new_burst(g, refs, rng, now);
            return true;
        default: return false;
    }
}

// State 0x59, for a guard that keeps its place. It fires while it sees the player, goes to 0x60
// once the player is no longer recent, and leaves for 0x67 as soon as keeps_place fails.
bool holding(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneMsg m) {
    switch (m) {
        case DroneMsg::Enter:
            set_mode(g, 1, now);
            if (g.drone_type == 2) {
                request_state(g, 0x2B);
                return true;
            }
            g.sight_enabled = 1;
            request_anim(g, refs, 0x0A);
            idle_bark(g, refs, rng);
            if (g.weapon_class == 0x13)
                g.state_timer = now + 60;
            else
                g.aim_ready = 1;
            return true;
        case DroneMsg::Update:
            if (!keeps_place(g, types_of(refs))) {
                request_state(g, 0x67);
                return true;
            }
            turn_if_off(g, TURN_HOLD);
            if (player_in_reach(g, refs)) {
                request_state(g, 0x72);
            } else if (!player_recent(g, now)) {
                request_state(g, 0x60);
            } else {
                // aim_ready follows sight on each Update, so losing the player or an anim_hold
                // lowers it at once. Clearing burst_done along with it keeps the fire going
                // without a wait between bursts.
                g.aim_ready = g.seen != 0 && g.anim_hold == 0 ? 1 : 0;
                if (g.aim_ready == 1) g.burst_done = 0;
            }
            return true;
        case DroneMsg::StateTimer: g.aim_ready = 1; return true;
        default: return false;
    }
}

// Message 12 of 0x5F from its second step: a goal near the target, else wait again.
void seek_near_target(Drone& g, const TickRefs& refs, std::uint32_t now) {
    if (try_goal_near_target(g, refs)) {
        request_state(g, 0x63);
        return;
    }
    // Sets the timer again so that the next StateTimer makes another attempt 60 ticks later.
    request_anim(g, refs, 0x21);
    g.state_timer = now + 60;
}

// State 0x5F. Update fires from the spot while the player is seen and otherwise looks for a firing
// move; each StateTimer tries to find somewhere to go, with seek_near_target as the last resort.
bool seeking(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneMsg m) {
    switch (m) {
        case DroneMsg::Enter:
            g.sight_enabled = 1;
            g.seek_toggle = 0;
            request_anim(g, refs, 0x21);
            g.state_timer = now + 60;
            g.move_route.reset();
            g.route_node_hint = NO_NODE;
            if (g.aim_ready == 0) start_new_burst(g, refs, rng, now);
            // Holds fire whatever the burst setup did. Update raises aim_ready through
            // ensure_burst once the player is seen.
            g.aim_ready = 0;
            g.burst_done = 0;
            return true;
        case DroneMsg::Update:
            g.facing_goal = g.angle_to_player;
            if (g.seen != 0) {
                request_anim(g, refs, 0x0A);
                ensure_burst(g, refs, rng, now);
            } else if (const DroneState s = drone_pick_fire_move(g, refs, rng); s == 0 || s == 0x67 || s == 0x6F) {
                // The answers 0, 0x67 and 0x6F all count as no move, so the guard goes on waiting
                // here for its timer.
                request_anim(g, refs, 0x21);
            } else {
                request_state(g, s);
            }
            return true;
        case DroneMsg::StateTimer:
            if (keeps_place(g, types_of(refs))) {
                // The order of these tests decides whether a random number is drawn: an unseen
                // player costs none. Reordering them would shift each later draw from the same
                // generator.
                if (g.seen != 0 && rng.below_int(2) != 0 && g.attack_range > g.dist_to_player) {
                    request_state(g, 0x67);
                    return true;
                }
                seek_near_target(g, refs, now);
                return true;
            }
            if (claim_cover(g, refs, false)) {
                request_state(g, 0x8C);
                return true;
            }
            // Enter clears the toggle, so the first timer makes it 1 and tries move_to_target, the
            // second makes it 0 and tries an ally, and so on in turn.
            g.seek_toggle ^= 1u;
            if (g.seek_toggle == 0) {
                if (try_goal_at_ally(g, refs, rng)) {
                    request_state(g, 0x63);
                    return true;
                }
            } else {
                // A status below 3 hands over to 0x58 and 10 ends this step; any other falls
                // through to a goal near the target.
                const std::uint8_t status = move_to_target(g, refs, true);
                if (status < 3) {
                    request_state(g, 0x58);
                    return true;
                }
                if (status == 10) return true;
            }
            seek_near_target(g, refs, now);
            return true;
        default: return false;
    }
}

// Update of state 0x63: walks to the goal and, once there, enters after_arrival_state. A seen
// player breaks the walk off for 0x56 if look_for_opponent agrees, except on the reset levels.
bool going_back(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    (void)now;
    if (!reset_level(refs.level_id) && g.seen != 0 && (g.engaged_seen == 0 || g.dist_to_player < g.attack_range) &&
        look_for_opponent(g, refs)) {
        request_state(g, 0x56);
        return true;
    }
    // Below 3 the guard is still walking, 9 and 12 turn it to the player, and 10 changes nothing.
    // Any other status counts as the end of the walk and goes on to the cases below.
    const std::uint8_t s = move_to_goal(g, refs, 2.0f);
    if (s < 3) {
        request_anim(g, refs, 0x1E);
    } else if (s == 9 || s == 12) {
        drone_turn_to_player(g, refs);
    } else if (s == 10) {
    } else if (has_prop(g, refs, 89)) {
        g.awake = 0;
    } else if (g.drone_type == 7) {
        // Type 7 changes over several Updates. If its other property set is in, the first Update
        // puts the original back; the next asks change_back for a state. If there is none, the
        // other set goes in again and the guard becomes next_type, so a type other than 7 takes
        // the last branch from then on.
        if (g.bits_swapped != 0) {
            swap_bits(g);
            g.bits_swapped = 0;
        } else if (const DroneState back = change_back(g); back != 0) {
            request_state(g, back);
        } else {
            swap_bits(g);
            g.bits_swapped = 1;
            g.drone_type = g.next_type;
        }
    } else {
        // With no state set for arrival the guard falls back to its default one.
        request_state(g, g.after_arrival_state != 0 ? g.after_arrival_state : default_state(g, refs));
    }
    (void)rng;
    return true;
}

// States 0x75 to 0x78: step sideways for a while, then go to 0x67, which chooses how to fight on.
// All three ways out lead there.
bool side_move(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, DroneMsg m) {
    struct Move {
        std::uint16_t anim;
        float d;
        std::uint32_t n;
        bool fires;
    };
    // Indexed by s - 0x75, so the order of the rows is the order of the states and `s` must be one
    // of those four. The first two fire on the move; the last two test twice the distance and hold
    // fire.
    static constexpr Move MOVES[] = {
        {0x0C, 1.8f, 4, true}, {0x0D, -1.8f, 4, true}, {0x29, 3.6f, 2, false}, {0x0D, -3.6f, 2, false}};
    const Move& mv = MOVES[s - 0x75];
    switch (m) {
        case DroneMsg::Enter:
            g.sight_enabled = 1;
            request_anim(g, refs, mv.anim);
            // A factor below 4 gives 120, 180, 240 or 300 ticks, and one below 2 gives 120 or 180.
            g.state_timer = now + 120 + 60 * rng.below_int(mv.n);
            if (mv.fires)
                ensure_burst(g, refs, rng, now);
            else
                g.aim_ready = 0;
            return true;
        case DroneMsg::Update:
            g.facing_goal = g.angle_to_player;
            // The ground is tested on each Update with anim_kind 2, so the guard stops before
            // stepping where it has no support.
            if (g.anim_kind == 2 && !side_step_clear(g, refs, mv.d)) {
                request_state(g, 0x67);
                return true;
            }
            if (g.unseen_ticks >= 16) {
                request_state(g, 0x67);
                return true;
            }
            if (mv.fires && g.burst_done != 0) ensure_burst(g, refs, rng, now);
            return true;
        case DroneMsg::StateTimer: request_state(g, 0x67); return true;
        default: return false;
    }
}

}  // namespace

// Does nothing during a burst or an anim_hold, so it can be called on every Update. With aim_ready
// at 0 it sets up a new burst; with aim_ready already 1 it just clears burst_done, and the guard
// fires on with the setup it has.
void ensure_burst(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    if (guard.anim_hold != 0 || mid_burst(guard)) return;
    if (guard.aim_ready == 0) start_new_burst(guard, refs, rng, now);
    guard.aim_ready = 1;
    guard.burst_done = 0;
}

bool player_in_reach(const Drone& guard, const TickRefs& refs) {
    // Animation state 61 is 0x3D, the one that state 0x72 plays. The size test keeps that index
    // inside the table.
    return guard.melee_ok == 1 && refs.anim_tables != nullptr && refs.anim_tables->states.size() >= 62 &&
           anim_state_available(guard, refs, 61) && guard.dist_to_player <= 1.5f;
}

bool cannot_reach_player(const Drone& guard, const TickRefs& refs) {
    // The tests that need no world come first. An unarmed player at distance 5 is out of reach by
    // the second test, while at 1.5 the angle decides: more than a quarter turn off counts as out
    // of reach.
    if (guard.dist_to_player > 12.0f || (guard.dist_to_player > 2.0f && guard.player_armed == 0) ||
        std::fabs(guard.bearing_offset) > 1.5708f)
        return true;
    // With no world there is nothing to block the line, so the player counts as reachable.
    if (refs.world == nullptr) return false;
    const Vec3 from{guard.pos.x, guard.pos.y + 0.6f, guard.pos.z};
    return !refs.world->segment_clear(from, guard.aim_point, LINE_FLAGS, {}, false);
}

// Marks the fight as begun and returns the opening state; the caller still has to request it.
// alert_clock keeps the tick of the first alert if one is already stored.
DroneState start_fight(Drone& guard, const TickRefs& refs, std::uint32_t now) {
    guard.fight_started = 1;
    guard.alert = 1.0f;
    guard.fight_counter = 0;
    guard.search_channel = 0;
    if (guard.alert_clock == 0) guard.alert_clock = now;
    guard.engaged = 1;
    if (has_prop(guard, refs, 51) && guard.alarm_posted == 0) post_alarm(guard, 0x01);
    if (reset_level(refs.level_id)) return 0x3E;
    raise_range(guard);
    return 0x3C;
}

// Carries out the guard's first alert and returns the state to enter, or 0 when the caller should
// choose. alert_done lets this run once; later calls return 0 without touching anything.
DroneState go_alert(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    Drone& g = guard;
    const std::uint32_t level = refs.level_id;
    const auto B = [&](std::uint32_t n) { return has_prop(g, refs, n); };
    if (g.engaged_seen != 0 && g.alert_done == 0 && B(26) && fight_level(level)) {
        g.alert_done = 1;
        g.alert = 1.0f;
        g.calm_value = 0;
        g.alert_flag_b = 0;
        if (g.alert_since == 0) g.alert_since = now;
        g.engaged = 1;
        if (B(51) && g.alarm_posted == 0) post_alarm(g, 0x01);
        if (reset_level(level)) return 0x3E;
        widen_view(g);
        return 0x3C;
    }
    if (g.alert_done != 0) return 0;
    g.alert_done = 1;
    g.alert = 1.0f;
    g.alert_flag_b = 0;
    if (g.alert_since == 0) g.alert_since = now;
    g.engaged = 1;
    // Must run before team_alarm, which posts its own bit only if this one has not already set
    // alarm_posted.
    if (g.engaged_seen != 0 && B(51) && g.alarm_posted == 0) post_alarm(g, 0x01);
    if (!reset_level(level)) widen_view(g);
    const auto team_alarm = [&] {
        if (g.team == 1 && g.alarm_posted == 0) post_alarm(g, 0x10);
    };
    if (g.engaged_seen == 0) {
        idle_bark(g, refs, rng);
        team_alarm();
    } else {
        level_bark(g, refs, rng);
        DroneState move = 0;
        if (B(27)) {
            // Property 27 makes the firing move a matter of chance: the generator is stepped once
            // and a single bit decides. Property 25 without 24 tries for a move each time.
            rng.step();
            if ((rng.b & 0x8000u) != 0) move = drone_pick_fire_move(g, refs, rng);
        } else if (B(25) && !B(24)) {
            move = drone_pick_fire_move(g, refs, rng);
        }
        // Returning here leaves out the team alarm, the second bark, the mission event and
        // state_on_alert. As alert_done is already 1, a following call does not catch up on them.
        if (move != 0) return move;
        team_alarm();
        idle_bark(g, refs, rng);
    }
    if (B(82)) g.pending_mission_event = objects::MissionSignal{0x04000033, 99};
    if (g.state_on_alert == 0) return 0;
    // A walk that the alert state starts then ends in 0x56, where the guard takes up the fight.
    g.after_arrival_state = 0x56;
    if (g.type_on_alert != 0) g.drone_type = g.type_on_alert;
    if (g.drone_type != 2) {
        // Read before the field is cleared below; clearing makes the prepared state and type good
        // for one use.
        const DroneState s = g.state_on_alert;
        g.type_on_alert = 0;
        g.state_on_alert = 0;
        swap_in_alt_bits(g);
        return s == 0xB4 ? DroneState{0x56} : s;
    }
    // Type 2 does not use its prepared state: it becomes 0x19, keeps its place and enters 0x56
    // again. There go_alert returns 0, and enter_alerted sends type 0x19 on to 0x2A unless an
    // earlier test takes it.
    g.drone_type = 0x19;
    g.type_on_alert = 0;
    g.stay = 1;
    g.state_on_alert = 0;
    swap_in_alt_bits(g);
    return 0x56;
}

// Covers the fraction k of the remaining distance on each call and leaves the height alone. With k
// at 0.5 and 1.0 to go, seven calls leave about 0.008, and the eighth snaps to the slot. Without
// the snap the guard would creep closer without arriving.
void ease_to_slot(Drone& guard, float k) {
    const float dx = guard.cover_slot.x - guard.pos.x, dz = guard.cover_slot.z - guard.pos.z;
    if (std::sqrt(dx * dx + dz * dz) > 0.01f) {
        guard.pos.x = guard.pos.x + k * dx;
        guard.pos.z = guard.pos.z + k * dz;
    } else {
        guard.pos.x = guard.cover_slot.x;
        guard.pos.z = guard.cover_slot.z;
    }
}

// Turns an engaged guard on the reset levels back to type 9 with a cleared fight and chooses where
// it goes after a hit: 0x15 if it was engaged, otherwise 0x14. It clears `engaged`, so a second
// call in a row stores 0x14.
void level_reset(Drone& guard, std::uint32_t level_id) {
    if (!reset_level(level_id)) return;
    DroneState r = 0x14;
    if (guard.engaged == 1) {
        guard.fight_started = 0;
        guard.converted_state = 0x89;
        guard.alerted_mark = 0;
        guard.status_flags = 0;
        // Swaps back only if the other set is in; an unconditional swap would bring it in instead.
        if (guard.saved_bits && guard.bits_swapped != 0) {
            std::swap(guard.bit_words, *guard.saved_bits);
            guard.bits_swapped = 0;
        }
        guard.drone_type = 9;
        guard.base_type = 7;
        guard.engaged = 0;
        guard.after_arrival_state = 0x14;
        r = 0x15;
    }
    guard.hit_return_state = r;
}

// Remembers where to go on after a hit; 0 stands for the current state. States 0x53 to 0x55 are
// not stored, so a hit taken in one of them keeps the earlier return state.
void store_hit_return(Drone& guard, DroneState r, std::uint32_t level_id) {
    if (r == 0) r = guard.state;
    if (r != 0 && r != 0x53 && r != 0x54 && r != 0x55) guard.hit_return_state = r;
    // Runs last because on the reset levels it replaces the state just stored.
    level_reset(guard, level_id);
}

void stun_hit(Drone& guard, std::uint32_t level_id) {
    if (level_id == 0x7000007 && !holds_firearm(guard.held_weapon))
        guard.pending_mission_event = objects::MissionSignal{0x4000033, 99};
    // Stops at 0xFFFF, since wrapping to 0 would start the count over.
    if (guard.stun_hits != 0xFFFF) ++guard.stun_hits;
    const float h = guard.health;
    // Saturating as the console's conversion does; NaN reads as 0.
    const std::uint64_t whole = !(h > 0.0f) ? 0 : h >= 4294967295.0f ? 0xFFFFFFFFull : static_cast<std::uint64_t>(h);
    // The 64-bit product cannot overflow, even for the largest saturated health.
    if (2 * whole >= guard.stun_hits) return;
    level_reset(guard, level_id);
    request_state(guard, 0x4A);
}

// Replaces a state that should not simply be resumed after a flinch with the one to continue in. A
// 0 means no replacement, which store_hit_return reads as the guard's current state.
DroneState flinch_return(DroneState s) {
    switch (s) {
        case 0x0D: return 0x0E;
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x2F:
        case 0x34:
        case 0x35: return 0x12;
        case 0x14:
        case 0x16:
        case 0x17:
        case 0x30:
        case 0x31: return 0x56;
        case 0x32: return 0x33;
        case 0x3E: return 0x89;
        default: return 0;
    }
}

// Returns true when the message was handled, false when the state belongs here but does not take
// that message, and nullopt when the state is not one of these.
std::optional<bool> fight_state_code(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                     DroneMsg m) {
    Drone& g = guard;
    switch (s) {
        case 0x56:
            if (m != DroneMsg::Enter) return false;
            enter_alerted(g, refs, rng, now);
            return true;
        case 0x58:
        case 0x5A:
        case 0x5C:
            if (m == DroneMsg::Enter) {
                g.alert = 1.0f;
                g.sight_enabled = 1;
                return true;
            }
            if (m == DroneMsg::Update) {
                // The gate is told which state asks. If it answers 0, nothing is requested and the
                // guard asks again on the next Update.
                request_state(g, drone_aim_gate(g, refs, rng, now, s));
                return true;
            }
            return false;
        case 0x59: return holding(g, refs, rng, now, m);
        case 0x5B:
            if (m != DroneMsg::Enter) return false;
            g.sight_enabled = 1;
            level_bark(g, refs, rng);
            // Crouched fire needs property 17, the animation 0x05 that state 0x70 plays, a
            // distance of at least 6.0 and a random draw; failing any of these, the guard stands
            // and fires.
            request_state(g, has_prop(g, refs, 17) && anim_state_available(g, refs, 5) && g.dist_to_player >= 6.0f &&
                                     rng.below_int(2) != 0
                                 ? 0x70
                                 : 0x68);
            return true;
        case 0x5E:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    request_anim(g, refs, 0x21);
                    g.state_timer = now + 180;
                    if (g.aim_ready == 0) start_new_burst(g, refs, rng, now);
                    // Lowers the weapon on entry; Update raises it again while the player is seen.
                    g.aim_ready = 0;
                    g.burst_done = 0;
                    return true;
                case DroneMsg::Update:
                    turn_if_off(g, TURN_HOLD);
                    if (g.seen != 0) {
                        request_anim(g, refs, 0x0A);
                        if (g.anim_hold == 0) ensure_burst(g, refs, rng, now);
                    } else {
                        g.aim_ready = 0;
                        request_anim(g, refs, 0x21);
                    }
                    return true;
                case DroneMsg::StateTimer:
                    // Unlike the firing states, this one asks the gate on the timer and not on
                    // each Update, so it stays at least 180 ticks between decisions.
                    if (const DroneState to = drone_aim_gate(g, refs, rng, now, 0x5E); to != 0)
                        request_state(g, to);
                    else
                        g.state_timer = now + 180;
                    return true;
                default: return false;
            }
        case 0x5F: return seeking(g, refs, rng, now, m);
        case 0x60:
            switch (m) {
                case DroneMsg::Enter:
                    set_mode(g, 0, now);
                    request_anim(g, refs, 0x21);
                    g.state_timer = now + 60;
                    return true;
                case DroneMsg::Update:
                    // Waits here until there is someone to fight, then goes through 0x56 for a
                    // fresh choice.
                    if (g.view_on != 0 || g.opponent) request_state(g, 0x56);
                    return true;
                case DroneMsg::StateTimer:
                    if (g.view_on != 0 || g.opponent)
                        request_state(g, 0x56);
                    else
                        g.state_timer = now + 60;
                    return true;
                default: return false;
            }
        case 0x62:
            if (m == DroneMsg::Enter) {
                g.sight_enabled = 1;
                request_anim(g, refs, 0x0F);
                g.state_timer = now + 300;
                return true;
            }
            if (m == DroneMsg::Update) {
                if (look_for_opponent(g, refs))
                    request_state(g, 0x56);
                else
                    walk_to_goal(g, refs, default_state(g, refs));
                return true;
            }
            return false;
        case 0x63:
            if (m == DroneMsg::Enter) {
                g.sight_enabled = 1;
                return true;
            }
            if (m == DroneMsg::Update) return going_back(g, refs, rng, now);
            return false;
        case 0x64:
            if (m != DroneMsg::Update) return false;
            alert_sound(g, rng, refs.level_id);
            // Unlike going_back, this takes status 3 alone as arrival and ignores the ones it does
            // not name.
            if (const std::uint8_t st = move_to_goal(g, refs, 2.0f); st < 3)
                request_anim(g, refs, 0x1E);
            else if (st == 3)
                request_state(g, g.after_arrival_state);
            else if (st == 9 || st == 12)
                request_anim(g, refs, 0x21);
            return true;
        case 0x65:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    request_anim(g, refs, 0x22);
                    g.state_timer = now + 180;
                    return true;
                case DroneMsg::Update:
                    if (look_for_opponent(g, refs)) request_state(g, 0x56);
                    return true;
                // Starts a chain in which each animation posts the message that starts the next
                // step: 0x61 posts TurnDoneB, 0x0B then posts ActionDone, and that sends the guard
                // back to return_point through 0x63. Finding an opponent on an Update breaks the
                // chain off.
                case DroneMsg::StateTimer: request_anim(g, refs, 0x61, 0, DroneMsg::TurnDoneB); return true;
                case DroneMsg::TurnDoneB: request_anim(g, refs, 0x0B, 0, DroneMsg::ActionDone); return true;
                case DroneMsg::ActionDone:
                    g.alert = 0.0f;
                    g.looked_around = 0;
                    g.after_arrival_state = g.return_state != 0 ? g.return_state : default_state(g, refs);
                    g.goal = g.return_point;
                    g.move_route.reset();
                    g.route_node_hint = NO_NODE;
                    request_state(g, 0x63);
                    return true;
                default: return false;
            }
        case 0x66:
            switch (m) {
                case DroneMsg::Enter:
                    if (g.unarmed_kind < 2) {
                        request_state(g, 0x12);
                        return true;
                    }
                    g.sight_enabled = 1;
                    // The animation leads on to after_arrival_state; if that is 0, no state
                    // follows it.
                    request_anim(g, refs, 0x46, g.after_arrival_state);
                    return true;
                case DroneMsg::Update: g.facing_goal = g.angle_to_player; return true;
                case DroneMsg::Exit:
                    // The weapon is handed over on leaving, so the guard has it even if the
                    // animation is cut short. Testing held_weapon again spares one who already
                    // holds something.
                    if (g.unarmed_kind >= 2 && g.held_weapon <= 1) {
                        g.weapon_class = 4;
                        g.held_weapon = 6;
                        g.clip = 16;
                        g.clip_size = 16;
                    }
                    return true;
                default: return false;
            }
        case 0x67:
            if (m == DroneMsg::Enter) {
                // A guard that cannot shoot gets its weapon first in 0x66, before any aiming
                // animation is asked for.
                if (g.no_fire != 0 || !holds_firearm(g.held_weapon)) {
                    request_state(g, 0x66);
                    return true;
                }
                g.sight_enabled = 1;
                if (player_in_reach(g, refs)) {
                    request_state(g, 0x72);
                    return true;
                }
                if (g.held_weapon == 0x19 && g.swap_weapon != 0) g.held_weapon = 0x18;
                // The choice between firing in 0x68 and 0x5C waits for AnimDone, so it uses how
                // long the player has been unseen by then.
                request_anim(g, refs, 0x0A, 0, DroneMsg::AnimDone);
                g.aim_ready = 0;
                return true;
            }
            if (m == DroneMsg::AnimDone) {
                request_state(g, g.unseen_ticks >= 16 ? 0x5C : 0x68);
                return true;
            }
            return false;
        case 0x68: return standing_fire(g, refs, rng, now, m);
        case 0x69:
        case 0x71:
            if (m == DroneMsg::Enter) {
                g.sight_enabled = 1;
                g.aim_ready = 0;
                // Refilled on entry, so a reload that is interrupted still leaves a full clip. The
                // follow-up brings the guard back to the stance it came from, standing for 0x69
                // and crouched for 0x71.
                g.clip = static_cast<std::int32_t>(g.clip_size);
                request_anim(g, refs, 0x52, s == 0x69 ? 0x68 : 0x70);
                return true;
            }
            if (m == DroneMsg::Update) {
                turn_if_off(g, TURN_RELOAD);
                return true;
            }
            return false;
        case 0x6D:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    request_anim(g, refs, 0x04);
                    g.state_timer = now + 120 + 60 * rng.below_int(4);
                    ensure_burst(g, refs, rng, now);
                    return true;
                case DroneMsg::Update:
                    // Backing off ends when the player is beyond attack range, has been unseen for
                    // 16 ticks, or there is no more room behind.
                    if (g.dist_to_player > g.attack_range || g.unseen_ticks >= 16 || !drone_can_back_off(g, refs)) {
                        request_state(g, 0x67);
                        return true;
                    }
                    g.facing_goal = g.angle_to_player;
                    // drone_evade_fire comes first so that it is tried even during a burst. After
                    // a burst a 0 from drone_pick_fire_move requests nothing, and the guard keeps
                    // backing off.
                    if (drone_evade_fire(g, refs, rng) != 0 || mid_burst(g)) return true;
                    ensure_burst(g, refs, rng, now);
                    request_state(g, drone_pick_fire_move(g, refs, rng));
                    return true;
                case DroneMsg::StateTimer: request_state(g, 0x67); return true;
                default: return false;
            }
        case 0x6E:
        case 0x6F:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    if (s == 0x6E) {
                        set_mode(g, 0, now);
                        request_anim(g, refs, 0x11);
                        g.state_timer = now + 120 + rng.below_int(60);
                    } else if (g.drone_type == 0x11) {
                        // Type 0x11 is sent to 0x6E instead of going down to crouched fire in
                        // 0x70.
                        request_state(g, 0x6E);
                    } else {
                        request_anim(g, refs, 0x05, 0x70);
                    }
                    return true;
                case DroneMsg::Update:
                    if (g.voice != 12) g.facing_goal = g.angle_to_player;
                    return true;
                case DroneMsg::StateTimer:
                    // 0x6F sets no timer of its own, so it leaves this message untaken.
                    if (s != 0x6E) return false;
                    request_state(g, 0x67);
                    return true;
                default: return false;
            }
        case 0x70: return crouched_fire(g, refs, rng, now, m);
        case 0x72:
        case 0x73:
        case 0x74:
        case 0x79:
        case 0x7A:
            if (m == DroneMsg::Enter) {
                g.sight_enabled = 1;
                switch (s) {
                    case 0x72:
                        // The variant, drawn below 4, picks one of the forms of the close attack.
                        request_anim(g, refs, 0x3D, 0x68, DroneMsg::None, static_cast<std::uint16_t>(rng.below_int(4)));
                        break;
                    case 0x73:
                        request_anim(g, refs, 0x5A, 0x68);
                        g.aim_ready = 0;
                        break;
                    case 0x74:
                        request_anim(g, refs, 0x5B, 0x68);
                        g.aim_ready = 0;
                        break;
                    case 0x79: request_anim(g, refs, 0x53, 0x70); break;
                    default: request_anim(g, refs, 0x54, 0x70); break;
                }
                return true;
            }
            if (m == DroneMsg::Update) {
                g.facing_goal = g.angle_to_player;
                // Without the animation the follow-up to 0x68 might not come, so the guard asks
                // for that state itself rather than stay stuck here.
                if ((s == 0x73 || s == 0x74) && !anim_state_available(g, refs, s == 0x73 ? 0x5A : 0x5B))
                    request_state(g, 0x68);
                return true;
            }
            return false;
        case 0x75:
        case 0x76:
        case 0x77:
        case 0x78: return side_move(g, refs, rng, now, s, m);
        default: return std::nullopt;
    }
}

}  // namespace gw::ai

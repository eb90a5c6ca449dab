/*
 * Runs two groups of guard states: 0xA2 to 0xA5 answer something heard, and 0xA6 to 0xB3 fight
 * near the player. States do not call one another; each leaves a request through request_state or
 * names the state that follows an animation. The hearing states pass a guard along by its
 * hearing_stage, so repeated alarms get a stronger answer. The fight turns around 0xA7, which
 * hands the choice to drone_close_reaction and to which the others return when distance or
 * movement no longer suits them. The burst flags aim_ready and burst_done stay on the guard and
 * are shared by the firing states.
 */
#include <cmath>
#include <limits>

#include "game/ai/behaviour.hpp"
#include "game/ai/states/calm_states.hpp"
#include "game/ai/states/civilian_states.hpp"
#include "game/ai/combat.hpp"
#include "game/ai/states/fight_states.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/route.hpp"
#include "game/ai/states/state_steps.hpp"

namespace gw::ai {

using objects::Drone;
using steps::anim;
using steps::anim_then_msg;
using steps::arm_timer;
using steps::ENTER;
using steps::EXIT;
using steps::fire_step;
using steps::prop;
using steps::target_move;
using steps::UPDATE;

namespace {

constexpr float TURN_FIRST = 2.35619f;  // beyond three quarters of pi the guard plays its turn first

// A return_state of 0 means none was set, so the guard falls back to its default state.
DroneState return_choice(const Drone& g, const TickRefs& refs) {
    return g.return_state != 0 ? g.return_state : default_state(g, refs);
}
// Without the type table only the guard's own stay flag can be asked.
bool keeps(const Drone& g, const TickRefs& refs) {
    return refs.drone_types != nullptr ? keeps_place(g, *refs.drone_types) : g.stay != 0;
}
// Without a world every step counts as blocked, which also rules out the side step, the lunge and
// the step back.
bool step_clear(const Drone& g, const TickRefs& refs, float side, float forward) {
    return refs.world != nullptr && drone_step_test(g, *refs.world, side, forward);
}
// A burst is running while aim_ready is set and burst_done is not. Callers test this before
// fire_step so that a running burst is not restarted.
bool still_firing(const Drone& g) { return g.aim_ready != 0 && g.burst_done == 0; }
// True when it requested the side step.
bool side_step_try(Drone& g, const TickRefs& refs) {
    // One free side is enough here, and which one is not recorded. 0xAF tests both sides again and
    // picks.
    if (step_clear(g, refs, 3.0f, 0.0f) || step_clear(g, refs, -3.0f, 0.0f)) {
        request_state(g, 0xAF);
        return true;
    }
    return false;
}
bool lunge_test(const Drone& g, const TickRefs& refs) {
    return step_clear(g, refs, 0.0f, 5.0f) && g.dist_to_player > 5.0f && g.dist_to_player < 7.0f;
}
bool back_clear(const Drone& g, const TickRefs& refs) { return step_clear(g, refs, 0.0f, -5.0f); }
// The x difference goes first, so heading 0 points along +z: a start point straight along +x gives
// a quarter turn.
float heading_to_start(const Drone& g) { return console_atan2(g.start_point.x - g.pos.x, g.start_point.z - g.pos.z); }

// A float drawn below 120 as the console converts it to an unsigned tick count.
std::uint32_t to_u32_toward_zero(float x) {
    // The negated test also sends NaN to 0. Together with the upper bound it keeps the cast inside
    // the range where converting a float to an unsigned integer is defined.
    if (!(x > 0.0f)) return 0;
    if (x >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(x);
}

// Returns true when the message was taken and false when it is left to the caller. A guard with a
// stage below 2 that enters 0xA2 three times ends in 0xA3 with stage 2, then in 0xA4 with stage 3,
// then in 0xA5 with stage 4.
bool hearing(Drone& g, const TickRefs& refs, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0xA2:
            if (k != ENTER) return false;
            g.return_held = 1;
            request_state(g, 0xA3);
            return true;
        case 0xA3:
            if (k == ENTER) {
                g.return_held = 1;
                // The stage is tested before it is raised. Raising it first would make even a
                // first alarm skip to 0xA4.
                if (g.hearing_stage >= 2) {
                    request_state(g, 0xA4);
                    return true;
                }
                g.hearing_stage = 2;
                g.sight_enabled = 1;
                anim(g, refs, 0x22, return_choice(g, refs), 1);
            } else if (k == UPDATE) {
                if (look_for_opponent(g, refs)) request_state(g, 0x56);
            } else {
                return false;
            }
            return true;
        case 0xA4:
            if (k == ENTER) {
                // Stage 2 is what 0xA3 leaves behind and is handled here; 3 or more means this
                // answer was already given, so the guard moves on to 0xA5.
                if (g.hearing_stage > 2) {
                    request_state(g, 0xA5);
                    return true;
                }
                g.hearing_stage = 3;
                voice1_sound(g, g.voice_muted);
                g.return_held = 1;
                g.sight_enabled = 1;
                const DroneState c = return_choice(g, refs);
                // A guard that keeps its place plays the animation and goes back to its return
                // state, without being given a goal at the start point.
                if (keeps(g, refs)) {
                    anim(g, refs, 0x22, c, 1);
                    return true;
                }
                g.goal = g.start_point;
                g.goal_radius = 2.0f;
                // The goal has just changed, so a route planned for the old one must not be
                // followed.
                g.move_route.reset();
                // A guard that has already turned skips the turn and goes straight to 0x62. The
                // flag outlives this state, so it can be set on entry.
                if (g.turned != 0 && prop(g, refs, 33)) {
                    request_state(g, 0x62);
                    return true;
                }
                const float a = heading_to_start(g);
                // A large turn is played as an animation first. This path leaves before turned and
                // facing_goal are set; the branch for message 35 sets them. With a facing of 0 and
                // a start heading of 3.0 the turn is played, with a heading of 2.0 it is not.
                if (std::fabs(wrapped_angle_delta(g.facing, a)) > TURN_FIRST) {
                    anim_then_msg(g, refs, 0x61, DroneMsg::TurnDoneA);
                    return true;
                }
                g.turned = 1;
                g.facing_goal = a;
                if (prop(g, refs, 33)) {
                    // Set before 0x62 is asked for, so that the state to take after arrival is
                    // already in place when the guard sets off.
                    g.after_arrival_state = 0x65;
                    anim(g, refs, 0x22, 0x62);
                } else {
                    anim(g, refs, 0x22, c, 1);
                }
            } else if (k == UPDATE) {
                if (look_for_opponent(g, refs)) request_state(g, 0x56);
            } else if (k == 35) {
                // Tested again because turned may have been set since the state was entered.
                if (g.turned != 0 && prop(g, refs, 33)) {
                    request_state(g, 0x62);
                    return true;
                }
                g.turned = 1;
                g.facing_goal = heading_to_start(g);
                const DroneState c = return_choice(g, refs);
                if (prop(g, refs, 33)) {
                    g.after_arrival_state = 0x65;
                    // From animation state 0x21 the guard goes through 0x0B before 0x62; from any
                    // other it changes state at once.
                    if (g.anim_state == 0x21) {
                        anim(g, refs, 0x0B, 0x62);
                    } else {
                        request_state(g, 0x62);
                    }
                } else {
                    anim(g, refs, 0x22, c, 1);
                }
            } else {
                return false;
            }
            return true;
        default:  // 0xA5
            if (k == ENTER) {
                g.hearing_stage = 4;
                voice1_sound(g, g.voice_muted);
                g.return_held = 1;
                g.sight_enabled = 1;
                // This path leaves before the timer is armed, so only the end of the animation, or
                // sighting an opponent in the update, leads on to 0x56.
                if (keeps(g, refs)) {
                    anim(g, refs, 0x22, 0x56, 1);
                    return true;
                }
                // Armed before the turn is chosen, so the 60 ticks cover the turn as well. 0x56
                // comes from the timer, the sighting or the end of the animation, whichever is
                // first.
                arm_timer(g, now, 60);
                if (std::fabs(wrapped_angle_delta(g.facing, g.angle_to_player)) > TURN_FIRST) {
                    anim_then_msg(g, refs, 0x61, DroneMsg::TurnDoneA);
                } else {
                    g.turned = 1;
                    g.facing_goal = g.angle_to_player;
                    anim(g, refs, 0x0B, 0x56);
                }
            } else if (k == UPDATE) {
                if (look_for_opponent(g, refs)) request_state(g, 0x56);
            } else if (k == 12) {
                request_state(g, 0x56);
            } else if (k == 35) {
                g.turned = 1;
                g.facing_goal = g.angle_to_player;
                anim(g, refs, 0x0B, 0x56);
            } else {
                return false;
            }
            return true;
    }
}

// Update of 0xA8, the approach from beyond 12 units. At exactly 12.0 it already gives way to 0xA7,
// while 0xA9 still accepts that distance, so the two do not bounce the guard between them.
void walk_up_update(Drone& g, const TickRefs& refs, Rng& rng) {
    if (g.dist_to_player <= 12.0f) {
        request_state(g, 0xA7);
        return;
    }
    const std::uint8_t st = target_move(g, refs);
    // Results 0 to 2 keep the walk going, 3 leads to firing from the spot in 0xB2, and the rest
    // lead to 0xB3. Result 10 needs its own empty branch, because the test for more than 3 would
    // otherwise catch it.
    if (st == 3) {
        request_state(g, 0xB2);
    } else if (st == 10) {
    } else if (st > 3) {
        request_state(g, 0xB3);
    } else {
        anim(g, refs, 0x67);
        // The two draws make a side step attempt one update in twenty, and only once the guard has
        // been aimed at for more than 30 ticks. The draws are skipped otherwise, so reordering the
        // tests changes the random sequence.
        if (g.aimed_at_ticks > 30 && rng.below_int(2) != 0 && rng.below_int(10) == 0) side_step_try(g, refs);
    }
}

// Timer of 0xA9. Every path either requests a state or arms the timer again; a path that did
// neither would end these periodic decisions until the state is entered anew.
void middle_timer(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    if (g.player_los != 0 && rng.below_int(3) == 0) {
        request_state(g, 0xB2);
        return;
    }
    if (g.aimed_at_ticks > 30) {
        if (lunge_test(g, refs)) {
            request_state(g, 0xAD);
            return;
        }
        if (rng.below_int(10) == 0 && side_step_try(g, refs)) return;
    }
    arm_timer(g, now, 30);
}

// Update of 0xAA, which holds for distances above 2 and up to 6. Moving away from a player who is
// too near comes before firing, and a dodge before the next burst.
void close_fire_update(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    g.facing_goal = g.angle_to_player;
    if (g.dist_to_player > 6.0f || g.dist_to_player <= 2.0f) {
        request_state(g, 0xA7);
        return;
    }
    if (g.dist_to_player < g.close_range) {
        const std::uint32_t d = rng.below_int(10);
        // A draw of 0 with both sides blocked still falls through to the step back. With a
        // close_range of 4 and the player at 3, nine updates in ten go straight to the step back
        // if the ground behind is free.
        const bool stepped = d == 0 && side_step_try(g, refs);
        if (!stepped && back_clear(g, refs)) request_state(g, 0xAE);
    }
    // Reads the request itself, because the step back or side step may have been asked for just
    // above. Going on could replace it with another request.
    if (g.state_request || still_firing(g)) return;
    if (g.aimed_at_ticks != 0 && rng.below_int(2) != 0) {
        if (side_step_try(g, refs)) return;
        if (back_clear(g, refs)) {
            request_state(g, 0xAE);
            return;
        }
    }
    fire_step(g, refs, rng, now);
}

// Timer of 0xAA. Half the time the guard advances in 0xAB. Otherwise one draw in ten tries a side
// step, and what remains is a step back, or the advance again if the ground behind is blocked.
void close_fire_timer(Drone& g, const TickRefs& refs, Rng& rng) {
    if (rng.below_int(2) != 0) {
        request_state(g, 0xAB);
        return;
    }
    const std::uint32_t d = rng.below_int(10);
    if (d == 0 && side_step_try(g, refs)) return;
    request_state(g, back_clear(g, refs) ? 0xAE : 0xAB);
}

bool close_quarters(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    // Taken before the message is handled, so it tells only of requests made earlier. Most update
    // and timer branches respect it, so as not to overwrite a change of state that is already due.
    const bool pending = g.state_request.has_value();
    switch (s) {
        case 0xA6:
            if (k != ENTER) return false;
            request_state(g, 0xA7);
            return true;
        case 0xA7:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.walk_check = 1;
                g.alert = 1.0f;
                // The last argument tells the entry reaction from the repeated one in the update.
                drone_close_reaction(g, refs, rng, true);
            } else if (k == UPDATE) {
                if (!pending) drone_close_reaction(g, refs, rng, false);
            } else {
                return false;
            }
            return true;
        case 0xA8:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.alert = 1.0f;
                anim(g, refs, 0x67);
                fire_step(g, refs, rng, now);
            } else if (k == UPDATE) {
                if (!pending) walk_up_update(g, refs, rng);
            } else {
                return false;
            }
            return true;
        case 0xA9:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.alert = 1.0f;
                arm_timer(g, now, 60);
                fire_step(g, refs, rng, now);
            } else if (k == UPDATE) {
                if (pending) return true;
                // The band is above 6 and up to 12. At exactly 6.0 the guard leaves for 0xA7, and
                // 0xAA accepts that distance.
                if (g.dist_to_player <= 6.0f || g.dist_to_player > 12.0f) {
                    request_state(g, 0xA7);
                    return true;
                }
                const std::uint8_t st = target_move(g, refs);
                if (st < 3) {
                    anim(g, refs, 0x67);
                } else if (st == 3) {
                    request_state(g, 0xB2);
                } else if (st != 10) {
                    request_state(g, 0xB3);
                }
            } else if (k == 12) {
                if (!pending) middle_timer(g, refs, rng, now);
            } else {
                return false;
            }
            return true;
        case 0xAA:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.alert = 1.0f;
                anim(g, refs, 0x6B);
                // Gives 120 to 239 ticks: a draw of 45.7 is cut to 45 and the timer runs for 165.
                arm_timer(g, now, 120 + to_u32_toward_zero(rng.below(120.0f)));
                fire_step(g, refs, rng, now);
                // One entry in three asks for the advance at once, after the first burst has been
                // set going.
                if (rng.below_int(3) == 0) request_state(g, 0xAB);
            } else if (k == UPDATE) {
                if (!pending) close_fire_update(g, refs, rng, now);
            } else if (k == 12) {
                if (!pending) close_fire_timer(g, refs, rng);
            } else if (k == EXIT) {
                // Ends the burst with the state, so still_firing is false for whatever comes next.
                g.aim_ready = 0;
            } else {
                return false;
            }
            return true;
        case 0xAB:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x6B);
                arm_timer(g, now, 180);
                fire_step(g, refs, rng, now);
            } else if (k == UPDATE) {
                if (pending) return true;
                g.facing_goal = g.angle_to_player;
                // A distance of 0 does not count as near, here or on entry to 0xAC. If only one of
                // them took it, the guard would be sent back and forth.
                if (g.dist_to_player > 0.0f && g.dist_to_player <= 2.0f) {
                    request_state(g, 0xAC);
                    return true;
                }
                const std::uint8_t st = target_move(g, refs);
                // The lunge is tried only on result 2. Results 0 and 1, and a failed lunge test,
                // keep the guard walking and firing; 10 changes nothing.
                if (st == 2 && lunge_test(g, refs)) {
                    request_state(g, 0xAD);
                } else if (st <= 2) {
                    anim(g, refs, 0x67);
                    ensure_burst(g, refs, rng, now);
                } else if (st != 10) {
                    request_state(g, 0xA7);
                }
            } else if (k == 12) {
                // 0xAA and 0xAB hand over to each other by timer, so the guard alternates between
                // standing fire and advancing.
                request_state(g, 0xAA);
            } else {
                return false;
            }
            return true;
        case 0xAC:
            if (k == ENTER) {
                g.sight_enabled = 1;
                // The distance is checked again, since 0xAD comes here after an animation during
                // which the player may have moved off.
                if (g.dist_to_player > 0.0f && g.dist_to_player <= 2.0f) {
                    anim(g, refs, 0x6D, 0xA7);
                } else {
                    request_state(g, 0xA7);
                }
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
            } else {
                return false;
            }
            return true;
        case 0xAD:
            if (k == ENTER) {
                g.sight_enabled = 1;
                // The old route is dropped, so movement after the lunge does not resume a path
                // planned from the earlier position.
                g.move_route.reset();
                anim(g, refs, 0x6A, 0xAC);
                fire_step(g, refs, rng, now);
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
                if (!still_firing(g)) fire_step(g, refs, rng, now);
            } else {
                return false;
            }
            return true;
        case 0xAE:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.move_route.reset();
                // Variant 1 comes up two times in three.
                const std::uint16_t v = rng.below_int(3) != 0 ? 1 : 0;
                anim(g, refs, 0x66, 0xA7, v);
                fire_step(g, refs, rng, now);
            } else if (k == UPDATE) {
                if (!still_firing(g)) fire_step(g, refs, rng, now);
            } else {
                return false;
            }
            return true;
        case 0xAF: {
            if (k != ENTER) return false;
            g.sight_enabled = 1;
            const bool a = step_clear(g, refs, 3.0f, 0.0f);
            const bool b = step_clear(g, refs, -3.0f, 0.0f);
            // Both sides are measured anew, since the request came from an earlier step. If
            // neither is free any longer, 0xA7 decides again; Update is not handled here, so each
            // path must request a state.
            if (a && b) {
                request_state(g, rng.below_int(2) == 0 ? 0xB0 : 0xB1);
            } else if (a) {
                request_state(g, 0xB0);
            } else if (b) {
                request_state(g, 0xB1);
            } else {
                request_state(g, 0xA7);
            }
            return true;
        }
        case 0xB0:
        case 0xB1:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.move_route.reset();
                const bool zero = rng.below_int(3) == 0;
                // The odds are mirrored: variant 1 is played one time in three for 0xB0 and two
                // times in three for 0xB1.
                const std::uint16_t v = (s == 0xB0 ? zero : !zero) ? 1 : 0;
                anim(g, refs, s == 0xB0 ? 0x68 : 0x69, 0xA7, v);
                fire_step(g, refs, rng, now);
            } else if (k == UPDATE) {
                if (!still_firing(g)) fire_step(g, refs, rng, now);
            } else if (k == EXIT) {
                g.aim_ready = 0;
            } else {
                return false;
            }
            return true;
        case 0xB2:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x6B);
                arm_timer(g, now, 180);
                fire_step(g, refs, rng, now);
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
                // While a burst runs the guard only keeps facing the player; dodges and new bursts
                // wait for its end.
                if (still_firing(g)) return true;
                // A guard nobody aims at just fires again. Lunge and side step are considered only
                // under aim, in that order.
                if (g.aimed_at_ticks == 0) {
                    fire_step(g, refs, rng, now);
                    return true;
                }
                if (lunge_test(g, refs)) {
                    request_state(g, 0xAD);
                    return true;
                }
                if (rng.below_int(10) == 0 && side_step_try(g, refs)) return true;
                fire_step(g, refs, rng, now);
            } else if (k == 12) {
                request_state(g, 0xA7);
            } else {
                return false;
            }
            return true;
        default:  // 0xB3
            if (k == ENTER) {
                g.alert = 1.0f;
                arm_timer(g, now, 30);
                g.sight_enabled = 1;
                anim(g, refs, 0x6B);
                if (g.aim_ready == 0) start_burst(g, refs.weapons, rng, now);
                g.burst_done = 0;
                // aim_ready follows the line of sight. Without sight it becomes 0, still_firing is
                // then false, and the next update starts a burst again.
                g.aim_ready = g.player_los;
            } else if (k == UPDATE) {
                if (still_firing(g)) return true;
                if (g.aim_ready == 0) start_burst(g, refs.weapons, rng, now);
                g.burst_done = 0;
                g.facing_goal = g.angle_to_player;
                g.aim_ready = g.player_los;
            } else if (k == 12) {
                if (pending) return true;
                // Tries the way to the player every 30 ticks. Results below 4 return the guard to
                // 0xA7; any other, 10 included, waits another round.
                if (target_move(g, refs) < 4) {
                    request_state(g, 0xA7);
                } else {
                    arm_timer(g, now, 30);
                }
            } else {
                return false;
            }
            return true;
    }
}

}  // namespace

// None means the state belongs to another family; a contained false means the state is from here
// but did not take the message. The ownership test must come first, because both helpers treat any
// state they do not list as their last one, 0xA5 or 0xB3.
std::optional<bool> close_state_code(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                     DroneMsg m) {
    if (state_owner(s) != StateOwner::CloseQuarter) return std::nullopt;
    const std::uint8_t k = msg_kind(m);
    if (s <= 0xA5) return hearing(guard, refs, now, s, k);
    return close_quarters(guard, refs, rng, now, s, k);
}

}  // namespace gw::ai

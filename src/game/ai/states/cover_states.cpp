/*
 * Runs the guard's cover and retreat states, answering 1 for a message taken, 0 for one left to
 * the caller and 2 for a state that is not handled here. In cover the guard walks to a claimed
 * point (0x8C), settles (0x93), crouches (0x94), rises (0x95), fires (0x96 or 0x97) and ducks
 * again (0x99, 0x9A), until 0x9C gives the point up. The claim on the point has to survive the
 * steps between these states and be released on the ways out, which the exit branches take care
 * of. Retreat runs to a goal or waits until a shared deadline, then ends in 0x88.
 */
#include "game/ai/states/cover_states.hpp"

#include <cmath>

#include "game/ai/behaviour.hpp"
#include "game/ai/combat.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/cover_point.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/fight_states.hpp"
#include "game/ai/patrol.hpp"
#include "game/ai/route.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {

using objects::Drone;

namespace {

constexpr std::uint32_t BIT_HOLD = 16;  // the guard waits in ambush or keeps its crouch
// COVER_LOST is noted while ducking in 0x99 and acted on in 0x9A; LEFT_COVER is set when 0x9C
// begins.
constexpr std::uint8_t COVER_LOST = 0x04, LEFT_COVER = 0x08;
constexpr std::uint32_t MAX_FAILED_SEARCHES = 3;
// A quarter of pi, 45 degrees.
constexpr float EIGHTH_TURN = 0.7853982f;

void play_anim(Drone& g, const TickRefs& refs, std::uint16_t a, DroneState then_state = 0) {
    request_anim_state(g, refs, a, 0, then_state, DroneMsg::None);
}

bool bit(const Drone& g, const TickRefs& refs, std::uint32_t k) { return has_bits(g, refs, k); }
// Does nothing without the type table, since the table is needed to find the field.
void clear_bit(Drone& g, const TickRefs& refs, std::uint32_t k) {
    if (refs.drone_types != nullptr) set_bit_field(*refs.drone_types, k, g.bit_words, 0);
}

float flat_dist(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The claim is tested first because reading an empty optional is undefined. strict is passed on:
// rising and firing ask for the strict test, while walking and crouching accept the looser one.
bool usable(const Drone& g, const TickRefs& refs, bool strict) {
    return g.cover_claim && cover_usable(g, refs, *g.cover_claim, g.cover_move, strict) != 0;
}

// The held point is an ordinary one (not a corner).
bool ordinary_point(const Drone& g, const TickRefs& refs) {
    return g.cover_claim && refs.cover_points != nullptr && *g.cover_claim < refs.cover_points->size() &&
           (*refs.cover_points)[*g.cover_claim].corner == 0;
}

// Ducking is for an ordinary point in postures 0 and 2; elsewhere the guard leaves.
DroneState duck_or_leave(const Drone& g, const TickRefs& refs) {
    return ordinary_point(g, refs) && (g.posture == 0 || g.posture == 2) ? DroneState{0x99} : DroneState{0x9C};
}

// The guard holds its point, may use it and stands near its goal.
bool settled(const Drone& g, const TickRefs& refs) {
    // Height is ignored in the distance, and a guard without a goal is not settled.
    return g.cover_claim && usable(g, refs, false) && g.goal && flat_dist(*g.goal, g.pos) <= 1.5f;
}

// Rng::below(150.0) as a tick count: negative gives 0, too large the largest count.
std::uint32_t crouch_ticks(Rng& rng) {
    const float t = rng.below(150.0f);
    if (!(t > 0.0f)) return 0;
    // The literal has no exact float and rounds to 4294967296, so the largest value that reaches
    // the cast is 4294967040, which fits.
    if (t >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(t);
}

// Starts a burst only if none is set up, and clears aim_wanted so that 0x96 does not ask again
// until it is set anew.
void aim_from_cover(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    if (g.aim_ready == 0) start_burst(g, refs.weapons, rng, now);
    g.aim_ready = 1;
    g.aim_wanted = 0;
}

// Messages 2 and 3 of the family that the table does not list are taken; any other is not.
std::uint8_t unlisted(DroneMsg m) { return m == DroneMsg::Exit || m == DroneMsg::Update ? 1 : 0; }

// State 0x94. With BIT_HOLD set the guard arms no timer and stays down until it is seen or the
// target point is near; without it the timer decides when to rise or change points.
std::uint8_t crouch(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneMsg m) {
    switch (m) {
        case DroneMsg::Enter:
            g.sight_enabled = 1;
            cover_action(g, refs, rng, 1, 0);
            g.clip = static_cast<std::int32_t>(g.clip_size);
            // The timer holds an absolute tick: entered at 1000 with a draw of 42.9, it is due at
            // 1042.
            if (!bit(g, refs, BIT_HOLD)) g.state_timer = now + crouch_ticks(rng);
            g.attempts = 0;
            return 1;
        case DroneMsg::Exit: clear_bit(g, refs, BIT_HOLD); return 1;
        case DroneMsg::Update:
            if (!bit(g, refs, BIT_HOLD)) {
                ease_to_slot(g, 0.08f);
                face_cover(g, refs.cover_points);
                // Being pushed off the point or losing its use ends the crouch even before the
                // timer is due.
                if (!settled(g, refs)) request_state(g, 0x9C);
            } else if (g.seen != 0 || flat_dist(g.target_point, g.pos) < 3.0f) {
                clear_bit(g, refs, BIT_HOLD);
                request_state(g, 0x9C);
            }
            return 1;
        case DroneMsg::StateTimer:
            // One time in five the guard looks for another point although its own may still serve.
            // If that search fails it goes on to the checks below, which may search a second time.
            if (rng.below_int(5) == 0 && claim_cover(g, refs, true)) {
                request_state(g, 0x8C);
                return 1;
            }
            // The strict test comes before rising; a point that fails it is exchanged for a new
            // one if there is one.
            if (usable(g, refs, true)) {
                request_state(g, 0x95);
                return 1;
            }
            if (claim_cover(g, refs, true)) {
                request_state(g, 0x8C);
                return 1;
            }
            // Two failed searches wait again; from the third on the message
            // is left to the base state.
            if (++g.attempts >= MAX_FAILED_SEARCHES) return 0;
            g.state_timer = now + crouch_ticks(rng);
            return 1;
        default: return unlisted(m);
    }
}

}  // namespace

std::uint8_t cover_states(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, DroneMsg m) {
    Drone& g = guard;
    switch (s) {
        case 0x37:
            if (m != DroneMsg::Enter) return unlisted(m);
            g.sight_enabled = 1;
            // A point found nearby is taken up directly in 0x93, without the walk of 0x8C.
            // Otherwise the guard waits in 0x38.
            if (claim_cover_nearby(g, refs)) {
                request_state(g, 0x93);
            } else {
                play_anim(g, refs, 0x05);
                request_state(g, 0x38);
            }
            return 1;
        case 0x38:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    g.point_run = 0;
                    return 1;
                case DroneMsg::Exit: clear_bit(g, refs, BIT_HOLD); return 1;
                case DroneMsg::Update:
                    // The wait goes on only while the target point is at least 3 units away and
                    // the guard is unseen; either change ends it.
                    if (flat_dist(g.target_point, g.pos) >= 3.0f && g.seen == 0) return 1;
                    clear_bit(g, refs, BIT_HOLD);
                    request_state(g, 0x56);
                    return 1;
                case DroneMsg::FleeExplosive: flee_explosive(g, refs, 0x56); return 1;
                default: return unlisted(m);
            }
        case 0x8C:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    // Without a goal there is nowhere to walk, so the guard returns to 0x56.
                    if (!g.goal) request_state(g, 0x56);
                    return 1;
                case DroneMsg::Exit:
                    // Only 0x93 inherits the claim; leaving for any other state frees the point.
                    // This relies on entering_state already naming the next state when Exit
                    // arrives.
                    if (g.entering_state != 0x93) release_cover(g);
                    g.point_run = 0;
                    return 1;
                case DroneMsg::Update: {
                    // The walk is given up if the claim is gone, the point can no longer be used,
                    // or the player is closer than 4 units with the guard seen.
                    if (!g.cover_claim || !usable(g, refs, false) || (g.seen != 0 && g.dist_to_player < 4.0f)) {
                        request_state(g, 0x56);
                        return 1;
                    }
                    const std::uint8_t st = move_to_goal(g, refs, 2.0f);
                    if (st == 0 || st == 2) {
                        // Over the last unit, or without a route, the guard is also drawn to its
                        // slot. The rate is 0.025 here against 0.08 once it has arrived, so the
                        // pull stays weak during the walk.
                        if (!g.move_route || g.move_route->remaining < 1.0f) ease_to_slot(g, 0.025f);
                        choose_move_anim(g, refs, rng, g.move_route ? g.move_route->remaining : 0.0f);
                    } else if (st == 3) {
                        request_state(g, 0x93);
                    } else if (st == 12) {
                        // Result 12 turns the guard without leaving the state. Result 10 is left
                        // alone, and any result not named here gives up the walk.
                        drone_turn_to_player(g, refs);
                    } else if (st != 10) {
                        request_state(g, 0x56);
                    }
                    return 1;
                }
                default: return unlisted(m);
            }
        case 0x93:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    g.point_run = 0;
                    cover_action(g, refs, rng, 6, 0x94);
                    return 1;
                case DroneMsg::Exit:
                    // The claim passes on to the crouch only. An interruption on the way down
                    // releases the point.
                    if (g.entering_state != 0x94) release_cover(g);
                    return 1;
                case DroneMsg::Update:
                    ease_to_slot(g, 0.08f);
                    face_cover(g, refs.cover_points);
                    return 1;
                default: return unlisted(m);
            }
        case 0x94: return crouch(g, refs, rng, now, m);
        case 0x95:
            if (m != DroneMsg::Enter) return unlisted(m);
            g.sight_enabled = 1;
            // If the rise cannot be played, the guard leaves cover instead of staying in a state
            // that has no way on.
            if (!cover_action(g, refs, rng, 2, 0x96)) request_state(g, 0x9C);
            return 1;
        case 0x96:
            switch (m) {
                case DroneMsg::Enter:
                    // This weapon class has its own firing state on levels up to this id. The
                    // branch returns before a burst is started, because 0x97 delays its first one.
                    if (g.weapon_class == 0x13 && refs.level_id <= 0x700000D) {
                        request_state(g, 0x97);
                        return 1;
                    }
                    g.sight_enabled = 1;
                    aim_from_cover(g, refs, rng, now);
                    idle_bark(g, refs, rng);
                    return 1;
                case DroneMsg::Update:
                    if (!usable(g, refs, true)) {
                        // The point is judged before anything else. An ordinary point in posture 0
                        // or 2 lets the guard duck to 0x99; a corner or another posture sends it
                        // to 0x9C.
                        request_state(g, duck_or_leave(g, refs));
                    } else if (g.aimed_at != 0 && rng.below_int(3) == 0) {
                        request_state(g, 0x99);
                    } else if (g.seen != 0 && g.aim_wanted != 0) {
                        aim_from_cover(g, refs, rng, now);
                    }
                    return 1;
                case DroneMsg::FleeExplosive: flee_explosive(g, refs, 0x9C); return 1;
                default: return unlisted(m);
            }
        case 0x97:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    idle_bark(g, refs, rng);
                    g.point_run = 0;
                    // Two deadlines run side by side: entered at tick 1000, the guard opens fire
                    // at 1060 and ducks at 1360 at the latest.
                    g.state_timer = now + 60;
                    g.second_timer = now + 360;
                    return 1;
                case DroneMsg::Update:
                    if (g.clip <= 0) {
                        // The guard stays up only if both parts hold. Aimed at from 5 units it
                        // ducks at once. Not aimed at, with a player_facing_delta of 1.0, it
                        // stays; with 0.3 it ducks one time in three. The draw is made only in
                        // that last case.
                        request_state(g, 0x98);
                    } else if ((g.aimed_at == 0 || g.dist_to_player >= 7.5f) &&
                               (std::fabs(g.player_facing_delta) >= EIGHTH_TURN || rng.below_int(3) != 0)) {
                        // Checked only on the path that stays up, since ducking asks for no usable
                        // point at this stage.
                        if (!usable(g, refs, true)) request_state(g, duck_or_leave(g, refs));
                    } else {
                        request_state(g, 0x99);
                    }
                    return 1;
                case DroneMsg::StateTimer: aim_from_cover(g, refs, rng, now); return 1;
                case DroneMsg::SecondTimer: request_state(g, 0x99); return 1;
                case DroneMsg::FleeExplosive: flee_explosive(g, refs, 0x9C); return 1;
                default: return unlisted(m);
            }
        case 0x98:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    g.point_run = 0;
                    // The follow-up state enters 0x97 afresh, so both of its timers start over
                    // after the reload.
                    play_anim(g, refs, 0x52, 0x97);
                    g.clip = static_cast<std::int32_t>(g.clip_size);
                    return 1;
                case DroneMsg::FleeExplosive: flee_explosive(g, refs, 0); return 1;
                default: return unlisted(m);
            }
        case 0x99:
            if (m == DroneMsg::Enter) {
                // If the duck cannot be played, 0x9B leads on to 0x9C.
                if (!cover_action(g, refs, rng, 4, 0x9A)) request_state(g, 0x9B);
                return 1;
            }
            if (m == DroneMsg::Update) {
                // A lost point is only noted here, so the duck can play to its end. 0x9A then
                // reads the flag and leaves cover.
                if (!settled(g, refs)) g.cover_flags |= COVER_LOST;
                return 1;
            }
            return unlisted(m);
        case 0x9A:
            if (m != DroneMsg::Enter) return unlisted(m);
            // The flag outranks the point's present state: a guard that was off its point during
            // the duck leaves even if the point is usable again.
            if ((g.cover_flags & COVER_LOST) != 0) {
                request_state(g, 0x9C);
            } else if (!usable(g, refs, true)) {
                if (claim_cover(g, refs, true)) request_state(g, 0x8C);
            } else if (!cover_action(g, refs, rng, 7, 0x94)) {
                request_state(g, 0x94);
            }
            return 1;
        case 0x9B:
            if (m != DroneMsg::Enter) return unlisted(m);
            g.sight_enabled = 1;
            request_state(g, 0x9C);
            return 1;
        case 0x9C:
            if (m == DroneMsg::Enter) {
                g.sight_enabled = 1;
                g.cover_flags |= LEFT_COVER;
                // Released before the animation, so the point is free while the guard is still
                // walking out. Exit releases again, covering a claim made in between.
                release_cover(g);
                play_anim(g, refs, 0x0A, 0x56);
                return 1;
            }
            if (m == DroneMsg::Exit) {
                release_cover(g);
                return 1;
            }
            return unlisted(m);
        default: return 2;
    }
}

std::uint8_t retreat_states(Drone& guard, const TickRefs& refs, std::uint32_t now, DroneState s, DroneMsg m) {
    Drone& g = guard;
    // The deadline has come once the tick reaches it, as the state timers fire.
    const bool timed_out = g.retreat_timer && now >= *g.retreat_timer;
    switch (s) {
        case 0x86:
            switch (m) {
                case DroneMsg::Enter: {
                    g.sight_enabled = 1;
                    death_cry(g, refs);
                    const Vec3 d{g.pos.x - g.retreat_from.x, g.pos.y - g.retreat_from.y, g.pos.z - g.retreat_from.z};
                    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                    // Standing on the danger point gives no direction and would divide by nearly
                    // zero. The negated test also catches NaN.
                    if (!(len >= 0.001f)) {
                        request_state(g, 0x88);
                        return 1;
                    }
                    // The goal lies on the line from retreat_from through the guard, at
                    // retreat_dist from the former. From (0, 0, 0) with the guard at (3, 0, 4) the
                    // length is 5, and a retreat_dist of 10 gives (6, 0.5, 8). The length includes
                    // height, so a guard standing higher or lower gets a goal nearer than
                    // retreat_dist on the ground.
                    g.goal = Vec3{g.retreat_from.x + d.x / len * g.retreat_dist, g.retreat_from.y + 0.5f,
                                  g.retreat_from.z + d.z / len * g.retreat_dist};
                    g.goal_radius = 1.0f;
                    g.move_route.reset();
                    move_to_goal(g, refs, 2.0f);
                    return 1;
                }
                case DroneMsg::Exit: g.retreat_cover = 0; return 1;
                case DroneMsg::Update: {
                    // The deadline is tested before moving, so it wins over an arrival in the same
                    // tick.
                    if (timed_out) {
                        request_state(g, 0x88);
                        return 1;
                    }
                    const std::uint8_t st = move_to_goal(g, refs, 2.0f);
                    if (st == 3)
                        request_state(g, g.retreat_next_state != 0 ? g.retreat_next_state : DroneState{0x56});
                    else if (st == 9 || st == 12)
                        play_anim(g, refs, 0x11);
                    else
                        play_anim(g, refs, 0x1E);
                    return 1;
                }
                default: return 0;
            }
        case 0x87:
            switch (m) {
                case DroneMsg::Enter:
                    g.sight_enabled = 1;
                    // Set only while the guard waits here; Exit clears it whatever the next state
                    // is.
                    g.retreat_cover = 1;
                    play_anim(g, refs,
                              anim_state_available(g, refs, 0x11)   ? 0x11
                              : anim_state_available(g, refs, 0x19) ? 0x19
                                                                    : 0x21);
                    return 1;
                case DroneMsg::Exit: g.retreat_cover = 0; return 1;
                case DroneMsg::Update:
                    if (timed_out) request_state(g, 0x88);
                    return 1;
                default: return 0;
            }
        case 0x88:
            if (m != DroneMsg::Enter) return 0;
            // Drones of type 12 go back to their patrol in 0x20, or to 0x63 if rejoining fails.
            // Others return to 0x56.
            if (g.drone_type == 12) {
                request_state(g, rejoin_patrol(g, refs) ? 0x20 : 0x63);
            } else {
                g.retreat_cover = 0;
                request_state(g, 0x56);
            }
            return 1;
        default: return 2;
    }
}

}  // namespace gw::ai

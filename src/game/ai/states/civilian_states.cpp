/*
 * Runs the civilian-owned guard states as one step per (state, message) pair. civilian_state_code
 * checks the owner, reduces the message to its kind and picks one of five handler groups;
 * family_state_code chooses between this family and three others. A handler works by writing
 * fields of the guard and asking for the next state through request_state. It returns true when
 * the state answered the message and false when it has no answer for it. States hand data on
 * through guard fields such as after_arrival_state, patrol_route and script_id, so these must be
 * set before the state that reads them runs.
 */
#include "game/ai/states/civilian_states.hpp"

#include <cmath>

#include "game/ai/body/anim_request.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states/calm_states.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/fight_states.hpp"
#include "game/ai/patrol.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/route.hpp"
#include "game/ai/states/state_steps.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {

using objects::Drone;
using steps::alarm_post;
using steps::anim;
using steps::arm_timer;
using steps::ENTER;
using steps::EXIT;
using steps::goal_move;
using steps::prop;
using steps::set_mode;
using steps::set_prop;
using steps::UPDATE;

namespace {

// On these levels a converted guard does not change back at the end of its path. State 0x16 checks
// the first and 0x1B the second, each by plain equality with refs.level_id.
constexpr std::uint32_t LEVEL_NO_CHANGE_BACK_16 = 0x7000012;
constexpr std::uint32_t LEVEL_NO_CHANGE_BACK_1B = 0x7000006;

// Without a type table the answer is false, so states that leave only on this test stay calm.
bool is_alerted(const Drone& g, const TickRefs& refs) {
    return refs.drone_types != nullptr && alerted(g, *refs.drone_types, refs.level_id);
}
// walk_cycle takes its tables by reference, so a missing table set is replaced by an empty one
// that lives as long as the program.
std::uint16_t walk_anim(const Drone& g, const TickRefs& refs) {
    static const DroneAnimTables none;
    return walk_cycle(g.walk_variant, g.weapon_class, refs.anim_tables ? *refs.anim_tables : none, refs.level_id);
}
// Puts the chatter fields back to their start values. States that run civilian_chatter on update
// call this on entry, so talk starts afresh; 0x11 leaves the fields alone for two voices.
void reset_talk(Drone& g) {
    g.talk_count = 255;
    g.next_talk = 0;
}
// Posts the alarm at the target point, then picks the reaction by voice. Voice 0x10 joins team 1
// and goes to 0x56; other voices go to 0x12, which may still send them elsewhere through go_alert.
void call_for_help(Drone& g, const TickRefs& refs) {
    alarm_post(g, refs, g.target_point, true);
    if (g.voice == 0x10) {
        g.team = 1;
        request_state(g, 0x56);
    } else {
        request_state(g, 0x12);
    }
}
// True when the guard changes back into its old type at the end of its path.
bool change_back_at_end(Drone& g, const TickRefs& refs, std::uint32_t excluded_level) {
    // A false return has requested nothing, so the caller must then request its own next state.
    if (g.converted_state == 0 || g.search_channel != 0 || refs.level_id == excluded_level) return false;
    // change_back can write to the guard, so it runs only once the three conditions above have
    // passed.
    request_state(g, change_back(g));
    return true;
}
// Takes the guard to then_state, by way of an AI point when one is found. For example, 0x0C passes
// 0x0E: with a point the guard goes to 0x64 and 0x0E waits in after_arrival_state; without one it
// goes to 0x0E at once.
void ai_point_step(Drone& g, const TickRefs& refs, DroneState then_state) {
    if (seek_ai_point(g, refs)) {
        g.after_arrival_state = then_state;
        request_state(g, 0x64);
    } else {
        request_state(g, then_state);
    }
}
// The callers clear script_id whether or not the script could play, so an id is spent once and not
// tried again.
void play_script(Drone& g, const TickRefs& refs, std::uint32_t id, std::uint16_t state) {
    // A level without animation tables has no body to play the script on.
    if (refs.anim_tables != nullptr) play_anim_resource(g, refs, id, state, 0x11A, 0);
}

// Handles 0x0A to 0x0F. 0x0C is a junction that leaves on entry, 0x0D and 0x0E swap with each
// other, and 0x0F is where the guard drops its weapon and leaves play.
bool idle_states(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x0A:
            if (k == ENTER) {
                set_mode(g, 2, now);
                anim(g, refs, 0x19);
            } else if (k == 5) {
                // The pending request loses its follow-up state and message before the blend, so
                // it can no longer send the guard on.
                if (g.anim_request) {
                    g.anim_request->then_state = 0;
                    g.anim_request->then_msg = 0;
                }
                // anim_reached is set only when the blend was accepted; without animation tables
                // the blend is not even asked for.
                if (refs.anim_tables != nullptr && request_anim_blend(g, refs, 244, 0)) g.anim_reached = 1;
            } else if (k == 11) {
                request_state(g, 0x0B);
            } else if (k == 26) {
                type_idle_sound(g, rng);
            } else {
                return false;
            }
            return true;
        case 0x0B:
            if (k != ENTER) return false;
            set_mode(g, 3, now);
            g.sound_requests.push_back(10);
            anim(g, refs, 0x40, 0x0F);
            return true;
        case 0x0C:
            if (k != ENTER) return false;
            set_mode(g, 0, now);
            g.search_tag.reset();
            g.event_flag_requests.push_back(16);
            g.level_fx_request = 1;
            // Three ways out. A guard with a search channel, or one that was never converted,
            // looks for an AI point and ends in 0x0E. A converted guard without a channel skips
            // the point and goes by its alert state.
            if (g.search_channel != 0) {
                // A channel that is already pending wins. With search_channel 5, an empty
                // pending_channel becomes 5, but a pending 7 stays 7.
                if (!g.pending_channel) g.pending_channel = g.search_channel;
                ai_point_step(g, refs, 0x0E);
            } else if (g.converted_state == 0) {
                ai_point_step(g, refs, 0x0E);
            } else {
                request_state(g, is_alerted(g, refs) ? 0x0E : 0x0D);
            }
            return true;
        // The calm half of a pair with 0x0E. sees_armed_partner flips the guard between them, and
        // each entry rewrites alert and engaged: 0 and 0 here, 1 and 1 in 0x0E.
        case 0x0D:
            if (k == ENTER) {
                g.reaction_zero = 1;
                set_prop(g, refs, 76, 1);
                g.alert = 0.0f;
                g.engaged = 0;
                set_mode(g, 0, now);
                g.facing_goal = g.angle_to_player;
                anim(g, refs, 0x24);
            } else if (k == UPDATE) {
                if (g.sees_armed_partner != 0) request_state(g, 0x0E);
            } else {
                return false;
            }
            return true;
        case 0x0E:
            if (k == ENTER) {
                g.awake = 1;
                g.engaged = 1;
                g.alert = 1.0f;
                set_mode(g, 2, now);
                anim(g, refs, 0x19);
            } else if (k == UPDATE) {
                if (g.sees_armed_partner == 0) request_state(g, 0x0D);
            } else {
                return false;
            }
            return true;
        case 0x0F:
            if (k == ENTER) {
                set_mode(g, 3, now);
                drop_weapon(g, refs, rng);
                g.out_of_play = 1;
                g.health = 0.0f;
                g.sight_enabled = 0;
                g.aim_ready = 0;
                // The mission event is posted only for guards with property 83, and replaces an
                // event that is still pending.
                if (prop(g, refs, 83)) g.pending_mission_event = objects::MissionSignal{0x4000034, 96};
                arm_timer(g, now, 600);
            } else if (k == UPDATE) {
                // Two ways out of this state: a chosen waiter leads to 0x49, while message 12
                // leads to 0x48.
                if (g.chosen_waiter != 0) request_state(g, 0x49);
            } else if (k == 12) {
                request_state(g, 0x48);
            } else {
                return false;
            }
            return true;
        default: return false;
    }
}

bool civilians(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x10:
            if (k != ENTER) return false;
            // Voice 0x0D skips both path attempts here, but 0x2F makes its own attempt with kind
            // 4.
            if (g.voice == 0x0D) {
                request_state(g, 0x2F);
            } else if (prop(g, refs, 29) && join_path_here(g, refs, 8)) {
                request_state(g, 0x16);
            } else {
                set_prop(g, refs, 29, 0);
                request_state(g, join_path_here(g, refs, 4) ? 0x14 : 0x11);
            }
            return true;
        case 0x11:
            if (k == ENTER) {
                g.sight_enabled = 1;
                // Setting bit 1 folds two voices into one test: 0x0D | 2 and 0x0F | 2 both give
                // 0x0F, so these two keep their chatter fields. 0x0E | 2 stays 0x0E and is reset.
                if ((g.voice | 2u) != 0x0F) reset_talk(g);
                idle_fidget(g, refs, rng, now, true);
            } else if (k == UPDATE) {
                if (is_alerted(g, refs)) {
                    g.engaged = 1;
                    g.engaged_seen = 1;
                    call_for_help(g, refs);
                } else {
                    civilian_chatter(g, refs, rng, now);
                }
            } else {
                return false;
            }
            return true;
        case 0x12:
            if (k != ENTER) return false;
            // go_alert has the first say. A nonzero result is the state to take, and the sight,
            // mode and sound steps below are then skipped.
            if (const DroneState to = go_alert(g, refs, rng, now); to != 0) {
                request_state(g, to);
                return true;
            }
            g.sight_enabled = 1;
            set_mode(g, 2, now);
            alert_sound(g, rng, refs.level_id);
            // Base type 7 tries for an AI point first; both branches lead on to 0x13.
            if (g.base_type == 7) {
                ai_point_step(g, refs, 0x13);
            } else {
                request_state(g, 0x13);
            }
            return true;
        case 0x13:
            if (k != ENTER) return false;
            g.sight_enabled = 1;
            set_mode(g, 2, now);
            anim(g, refs, 0x19);
            return true;
        case 0x14:
            if (k == ENTER) {
                g.sight_enabled = 1;
                play_state_anim(g, refs, 0x37);
            } else if (k == UPDATE) {
                // The patrol step comes before the alert check, so the guard still takes its step
                // on the tick it is alerted.
                walk_patrol(g, refs, now);
                if (is_alerted(g, refs)) {
                    g.engaged = 1;
                    g.engaged_seen = 1;
                    // Differs from call_for_help: the last argument is false, and every voice goes
                    // to 0x56 rather than some to 0x12.
                    alarm_post(g, refs, g.target_point, false);
                    if (g.voice == 0x10) {
                        g.team = 1;
                    } else if (g.fight_cry != 0) {
                        g.sound_requests.push_back(72);
                    }
                    request_state(g, 0x56);
                }
            } else {
                return false;
            }
            return true;
        case 0x15:
            if (k != ENTER) return false;
            // The way back to the patrol: the guard moves in 0x63, with 0x14 stored as the state
            // to take on arrival.
            rejoin_patrol(g, refs);
            g.after_arrival_state = 0x14;
            request_state(g, 0x63);
            return true;
        case 0x16:
            if (k == ENTER) {
                // Voice 0x13 is sent on before any field is set, because 0x19 does its own setup.
                // 0x1B has the same detour.
                if (g.voice == 0x13) {
                    request_state(g, 0x19);
                    return true;
                }
                g.sight_enabled = 1;
                anim(g, refs, 0x37);
                reset_talk(g);
            } else if (k == UPDATE) {
                if (is_alerted(g, refs)) {
                    g.engaged = 1;
                    g.engaged_seen = 1;
                    call_for_help(g, refs);
                } else if (!g.patrol_route) {
                    set_prop(g, refs, 29, 0);
                    request_state(g, 0x11);
                } else {
                    civilian_chatter(g, refs, rng, now);
                    // The walk step may itself have requested a state. The end of the path is
                    // acted on only when it has not, so that such a request is not replaced.
                    if (walk_patrol_as(g, refs, rng, now, walk_anim(g, refs)) && !g.state_request) {
                        set_prop(g, refs, 29, 0);
                        // Changing back into the old type has priority; 0x11 is the fallback when
                        // it is refused.
                        if (!change_back_at_end(g, refs, LEVEL_NO_CHANGE_BACK_16)) request_state(g, 0x11);
                    }
                }
            } else if (k == 34) {
                request_state(g, 0x17);
            } else {
                return false;
            }
            return true;
        case 0x17:
            if (k == ENTER) {
                g.sight_enabled = 1;
                // 0.66 is the alert level at which several states here switch poses. Exactly 0.66
                // counts as the high side.
                if (g.alert < 0.66f) {
                    idle_fidget(g, refs, rng, now, true);
                } else {
                    anim(g, refs, 0x21);
                }
                arm_timer(g, now, 120);
                g.marker_value = 0xFF;
            } else if (k == UPDATE) {
                if (is_alerted(g, refs)) {
                    g.engaged_seen = 1;
                    call_for_help(g, refs);
                }
            } else if (k == 12) {
                // Message 12 lets the guard walk on only when the player is no longer in front of
                // it within 3.0. Otherwise the timer is armed again, so the guard waits as long as
                // the player stands there.
                if (player_in_front(g, 3.0f, 0.525f)) {
                    arm_timer(g, now, 120);
                } else {
                    request_state(g, 0x16);
                }
            } else if (k == 34) {
                // Message 34, which brought the guard here from 0x16, starts the wait over.
                arm_timer(g, now, 120);
            } else {
                return false;
            }
            return true;
        case 0x2E:
            if (k != ENTER) return false;
            // The same choice as in 0x10, but without the try for kind 4, since 0x2F makes it on
            // entry.
            if (prop(g, refs, 29) && join_path_here(g, refs, 8)) {
                request_state(g, 0x16);
            } else {
                set_prop(g, refs, 29, 0);
                request_state(g, 0x2F);
            }
            return true;
        case 0x2F:
            if (k == ENTER) {
                if (g.voice == 0x12) {
                    request_state(g, 0x11);
                    return true;
                }
                g.sight_enabled = 1;
                // Chatter is reset only when the guard stays in this state; one that joins a path
                // leaves for 0x14.
                if (join_path_here(g, refs, 4)) {
                    request_state(g, 0x14);
                } else {
                    reset_talk(g);
                }
            } else if (k == UPDATE) {
                if (is_alerted(g, refs)) {
                    g.engaged = 1;
                    alarm_post(g, refs, g.target_point, false);
                    if (prop(g, refs, 82)) g.pending_mission_event = objects::MissionSignal{0x4000033, 99};
                    request_state(g, 0x12);
                } else {
                    idle_fidget(g, refs, rng, now, true);
                    civilian_chatter(g, refs, rng, now);
                }
            } else {
                return false;
            }
            return true;
        case 0x30:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.after_arrival_state = 0x56;
                anim(g, refs, g.alert < 0.66f ? 0x24 : 0x21);
                reset_talk(g);
            } else if (k == EXIT) {
                // Done on exit, so the guard changes to team 1 whichever way it leaves this state.
                g.team = 1;
            } else if (k == UPDATE) {
                // A held firearm together with sight is enough here, even when the guard is not
                // alerted. The alarm is posted at the guard's own position, not at the target
                // point.
                if (is_alerted(g, refs) || (holds_firearm(g.held_weapon) && g.seen != 0)) {
                    g.engaged_seen = 1;
                    alarm_post(g, refs, g.pos, true);
                    request_state(g, 0x56);
                } else {
                    civilian_chatter(g, refs, rng, now);
                }
            } else {
                return false;
            }
            return true;
        case 0x34:
            if (k == ENTER) {
                g.sight_enabled = 1;
                idle_fidget(g, refs, rng, now, true);
            } else if (k == UPDATE) {
                if (may_take_cover(g, refs)) {
                    g.engaged = 1;
                    request_state(g, 0x12);
                }
            } else {
                return false;
            }
            return true;
        case 0x35:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x37);
            } else if (k == UPDATE) {
                // A missing route ends the walk at once, and the order of the tests keeps
                // walk_patrol_as from running without one.
                if (!g.patrol_route || (walk_patrol_as(g, refs, rng, now, walk_anim(g, refs)) && !g.state_request)) {
                    set_prop(g, refs, 29, 0);
                    request_state(g, 0x34);
                }
            } else {
                return false;
            }
            return true;
        default: return false;
    }
}

// One step of 0x1B along the joined path.
void walk_joined_path(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    // The search comes first, so a guard that finds an opponent does not take another step along
    // the path.
    if (look_for_opponent(g, refs)) {
        request_state(g, 0x56);
        return;
    }
    // With no route or no navigation data the guard stays in 0x1B and does nothing on this update.
    if (!g.patrol_route || refs.nav == nullptr) return;
    objects::NavRoute& route = *g.patrol_route;
    const WalkParams params{g.other_guards, g.id, g.player_pos};
    const Occupancy taken{params};
    // The walk is computed from a point 0.6 below the guard's position: a pos.y of 1.6 gives 1.0.
    const Vec3 feet{g.pos.x, g.pos.y - 0.6f, g.pos.z};
    const WalkResult w =
        refs.setup->nav_path_walk(route, *refs.nav, feet, params, taken, static_cast<std::uint8_t>(g.walk_mode & 0xFF));
    if (w.node_reached) {
        // Finds the node that follows the one reached. With nodes 4, 9, 2, reaching 9 gives 2,
        // while reaching 2, the last, gives none. A node that is not in the list also gives none,
        // and the first match decides.
        std::optional<std::uint16_t> next;
        for (std::size_t i = 0; i < route.nodes.size(); ++i) {
            if (route.nodes[i] != w.node) continue;
            if (i + 1 < route.nodes.size()) next = route.nodes[i + 1];
            break;
        }
        on_route_node(g, *refs.nav, route.path_index, w.node, next);
    }
    // Status 3 ends the path. From here on go through g.patrol_route and not the reference taken
    // above, because on_route_node may have dropped the route.
    if (w.status == 3) {
        set_prop(g, refs, 29, 0);
        g.patrol_route.reset();
        if (!change_back_at_end(g, refs, LEVEL_NO_CHANGE_BACK_1B)) request_state(g, 0x04);
        return;
    }
    // The node answer may have dropped the route.
    if (g.patrol_route)
        g.facing_goal = console_atan2(g.patrol_route->steer_point.x - g.pos.x, g.patrol_route->steer_point.z - g.pos.z);
    // Other statuses keep the facing toward the steer point. Status 12 goes on to choose a
    // standing pose, and at high alert turns the guard to the player instead.
    if (w.status != 12) return;
    if (g.alert < 0.66f) {
        idle_fidget(g, refs, rng, now, false);
    } else {
        // Aiming needs both a line of sight to the player and no animation hold.
        g.aim_ready = g.player_los != 0 && g.anim_hold == 0 ? 1 : 0;
        g.facing_goal = g.angle_to_player;
        anim(g, refs, 0x0A);
    }
}

bool path_states(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x18:
            if (k != ENTER) return false;
            anim(g, refs, 0x24);
            return true;
        case 0x19:
        case 0x1A: {
            // The two states share one walk and differ in animation and ending: 0x19 clears
            // property 29 and goes to 0x18, while 0x1A leaves the property alone and goes to 0x89.
            const std::uint16_t a = s == 0x19 ? 0x34 : 0x1E;
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, a);
            } else if (k == UPDATE) {
                if (walk_patrol_as(g, refs, rng, now, a) && !g.state_request) {
                    if (s == 0x19) {
                        set_prop(g, refs, 29, 0);
                        request_state(g, 0x18);
                    } else {
                        request_state(g, 0x89);
                    }
                }
            } else {
                return false;
            }
            return true;
        }
        case 0x1B:
            if (k == ENTER) {
                if (g.voice == 0x13) {
                    request_state(g, 0x19);
                    return true;
                }
                g.sight_enabled = 1;
                g.watchful = 1;
                anim(g, refs, g.alert >= 0.66f ? 0x35 : 0x37);
            } else if (k == UPDATE) {
                walk_joined_path(g, refs, rng, now);
            } else {
                return false;
            }
            return true;
        case 0x1C:
            if (k == ENTER) {
                g.sight_enabled = 1;
                if (prop(g, refs, 29)) join_path_here(g, refs, 8);
                // Tests the route itself and not the result of the join, so a route the guard
                // already had counts too.
                if (g.patrol_route) {
                    anim(g, refs, 0x21);
                } else {
                    idle_fidget(g, refs, rng, now, true);
                }
            } else if (k == UPDATE) {
                if (g.dist_to_player < 3.0f) request_state(g, 0x20);
            } else {
                return false;
            }
            return true;
        default: return false;
    }
}

bool waiting_states(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x24:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x21);
            } else if (k == UPDATE) {
                if (g.seen != 0) request_state(g, 0x25);
            } else {
                return false;
            }
            return true;
        case 0x25:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, walk_anim(g, refs));
            } else if (k == UPDATE) {
                // Beyond 8.0 the guard turns to the player and plays its walk; at 8.0 or nearer it
                // idles. It stays in this state either way, so the walk starts again when the
                // player moves off.
                if (g.dist_to_player > 8.0f) {
                    g.facing_goal = g.angle_to_player;
                    play_state_anim(g, refs, walk_anim(g, refs));
                } else {
                    idle_fidget(g, refs, rng, now, false);
                }
            } else {
                return false;
            }
            return true;
        case 0x26:
            if (k == ENTER) {
                g.sight_enabled = 1;
            } else if (k == UPDATE) {
                if (g.dist_to_player <= 6.0f) request_state(g, 0x25);
            } else {
                return false;
            }
            return true;
        case 0x27:
            if (k != ENTER) return false;
            idle_fidget(g, refs, rng, now, true);
            return true;
        // Does its work on update alone, and after_arrival_state must be set before the guard
        // comes here. Move results 0 to 2 keep the run going with animation 0x1E, 10 changes
        // nothing until the next update, and other results count as the end of the move.
        case 0x28: {
            if (k != UPDATE) return false;
            g.sight_enabled = 1;
            set_mode(g, 2, now);
            const std::uint8_t st = goal_move(g, refs, 2.0f);
            if (st < 3) {
                anim(g, refs, 0x1E);
            } else if (st != 10) {
                request_state(g, g.after_arrival_state);
            }
            return true;
        }
        case 0x32:
            if (k == ENTER) {
                if (prop(g, refs, 29)) join_path_here(g, refs, 8);
                if (g.script_id != 0) {
                    // The id is copied first because the field is cleared before the script
                    // starts.
                    const std::uint32_t id = g.script_id;
                    // The scale stays at 0.2 while the script runs. Messages 5 and 30 both put it
                    // back to 1.0, and a new way out of this state must do the same.
                    g.scale_value = 0.2f;
                    g.script_id = 0;
                    play_script(g, refs, id, 0x24);
                } else {
                    set_prop(g, refs, 29, 0);
                    request_state(g, 0x34);
                }
            } else if (k == 5) {
                g.scale_value = 1.0f;
                // The route joined on entry decides what follows the script: walk it in 0x35 or
                // stand in 0x34.
                request_state(g, g.patrol_route ? 0x35 : 0x34);
            } else if (k == 30) {
                g.scale_value = 1.0f;
                request_state(g, 0x33);
            } else {
                return false;
            }
            return true;
        case 0x33:
            if (k != 5) return false;
            request_state(g, 0x12);
            return true;
        case 0x36:
            if (k == ENTER) {
                g.sight_enabled = 1;
                if (g.alert >= 0.66f) {
                    anim(g, refs, 0x21);
                } else {
                    idle_fidget(g, refs, rng, now, false);
                }
            } else if (k == UPDATE) {
                // The script needs both an id and the go signal. Clearing the id keeps it from
                // starting again on the next update.
                if (g.script_id != 0 && g.script_go != 0) {
                    play_script(g, refs, g.script_id, 0);
                    g.script_id = 0;
                }
                if (look_for_opponent(g, refs)) request_state(g, 0x56);
            } else if (k == EXIT) {
                // An id that is still set on exit means the script was never started, and channel
                // 26 is then made pending.
                if (g.script_id != 0) g.pending_channel = 26;
            } else if (k == 5) {
                if (g.alert >= 0.66f) {
                    anim(g, refs, 0x21, 0x04);
                } else {
                    idle_fidget(g, refs, rng, now, false);
                }
            } else {
                return false;
            }
            return true;
        case 0xB4:
            if (k != ENTER) return false;
            g.in_play = 0;
            g.awake = 0;
            g.retired = 1;
            return true;
        case 0xB6:
            if (k != ENTER) return false;
            anim(g, refs, 0x24);
            return true;
        case 0xC2:
            if (k == ENTER) {
                g.health = 10.0f;
                g.sight_enabled = 1;
                g.watchful = 1;
                play_state_anim(g, refs, 0x24);
                // The delay is 45 to 49 times 60, so 2700 to 2940 after now. Guards without
                // property 70 do not arm it.
                if (prop(g, refs, 70)) arm_random_timer(g, rng, now, 45, 5);
            } else if (k == UPDATE) {
                if (g.release_flag != 0) request_state(g, 0xB4);
            } else if (k == 4) {
                if (prop(g, refs, 70)) {
                    // Draws the variant, 0 to 2, before the draw for the next delay. Swapping the
                    // two would change what the shared generator yields for each.
                    const auto v = static_cast<std::uint16_t>(rng.below_int(3));
                    anim(g, refs, 0x4B, 0, v);
                    arm_random_timer(g, rng, now, 45, 5);
                }
            } else if (k == 5) {
                play_state_anim(g, refs, 0x24);
            } else {
                return false;
            }
            return true;
        default: return false;
    }
}

// Handles 0x29 to 0x2C, where the guard keeps its place. 0x2A waits for sight of the player, 0x2B
// aims, and 0x2C refills the clip.
bool standing_post(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x29:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.stay = 1;
                anim(g, refs, 0x0E);
            } else if (k == UPDATE) {
                if (look_for_opponent(g, refs)) request_state(g, 0x56);
            } else {
                return false;
            }
            return true;
        case 0x2A:
            if (k == ENTER) {
                idle_bark(g, refs, rng);
                g.sight_enabled = 1;
                g.stay = 1;
                anim(g, refs, 0x0A);
                g.range_now = g.range_limit = 1000.0f;
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
                if (g.seen == 1) request_state(g, 0x2B);
            } else {
                return false;
            }
            return true;
        case 0x2B:
            if (k == ENTER) {
                g.stay = 1;
                g.facing_goal = g.angle_to_player;
                anim(g, refs, 0x0A);
                g.sight_enabled = 1;
                // Aiming stays off until message 12 arrives, and exit turns it off again, so it
                // does not carry over into the next state.
                g.aim_ready = 0;
                arm_timer(g, now, 60);
            } else if (k == UPDATE) {
                idle_bark(g, refs, rng);
                g.facing_goal = g.angle_to_player;
                // The empty clip is checked first, so the guard goes to refill even when the
                // player is out of sight. Otherwise it falls back to 0x2A from the 16th unseen
                // tick on.
                if (g.clip <= 0) {
                    request_state(g, 0x2C);
                } else if (g.unseen_ticks > 15) {
                    request_state(g, 0x2A);
                }
            } else if (k == 12) {
                g.aim_ready = 1;
            } else if (k == EXIT) {
                g.aim_ready = 0;
            } else {
                return false;
            }
            return true;
        case 0x2C:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.stay = 1;
                g.aim_ready = 0;
                arm_timer(g, now, 20);
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
            } else if (k == 12) {
                anim(g, refs, 0x52, 0x2B);
            } else if (k == EXIT) {
                // The clip is filled on exit, however the state is left. If it were still empty,
                // 0x2B would send the guard straight back here on its first update.
                g.clip = static_cast<std::int32_t>(g.clip_size);
            } else {
                return false;
            }
            return true;
        default: return false;
    }
}

}  // namespace

std::optional<bool> civilian_state_code(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                        DroneMsg m) {
    // None means the state belongs to another family, which differs from false, where the state is
    // ours but has no answer to the message.
    if (state_owner(s) != StateOwner::Civilian) return std::nullopt;
    const std::uint8_t k = msg_kind(m);
    // The order of these tests matters: the later s <= 0x17 means 0x10 to 0x17 only because lower
    // states have already returned.
    if (s <= 0x0F) return idle_states(guard, refs, rng, now, s, k);
    if (s == 0x18 || s == 0x19 || s == 0x1A || s == 0x1B || s == 0x1C) return path_states(guard, refs, rng, now, s, k);
    if (s >= 0x29 && s <= 0x2C) return standing_post(guard, refs, rng, now, s, k);
    if (s <= 0x17 || s == 0x2E || s == 0x2F || s == 0x30 || s == 0x34 || s == 0x35)
        return civilians(guard, refs, rng, now, s, k);
    // Takes whatever is left. A new state needs a case in its group and, unless that group is this
    // one, a place in the tests above; otherwise it ends here and answers false.
    return waiting_states(guard, refs, rng, now, s, k);
}

std::optional<bool> family_state_code(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                      DroneMsg m) {
    switch (state_owner(s)) {
        case StateOwner::Civilian: return civilian_state_code(guard, refs, rng, now, s, m);
        case StateOwner::Warning: return warning_state_code(guard, refs, rng, now, s, m);
        case StateOwner::Line: return line_state_code(guard, refs, rng, now, s, m);
        case StateOwner::CloseQuarter: return close_state_code(guard, refs, rng, now, s, m);
        // Owners outside these four give none, so the caller can tell that no family here handled
        // the state.
        default: return std::nullopt;
    }
}

}  // namespace gw::ai

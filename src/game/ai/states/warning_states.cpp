/*
 * Runs the guard states in which a guard holds or warns the player, surrenders, works a door or
 * visits an AI point. warning_state_code takes one message for one state, checks who owns that
 * state and routes it to a helper that covers a few related states. The helpers keep no data of
 * their own: progress lives in the Drone's fields, so a timer step or an update picks up what
 * ENTER or an earlier message left there. They change state through request_state, and their bool
 * tells the caller whether the message was handled.
 */
#include <cmath>

#include "game/ai/body/anim_request.hpp"
#include "game/ai/states/calm_states.hpp"
#include "game/ai/states/civilian_states.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/fight_states.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/route.hpp"
#include "game/ai/states/state_steps.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {

using objects::Drone;
using steps::anim;
using steps::arm_timer;
using steps::ENTER;
using steps::EXIT;
using steps::goal_move;
using steps::has_target;
using steps::prop;
using steps::set_mode;
using steps::set_prop;
using steps::unarmed;
using steps::UPDATE;

namespace {

constexpr std::uint32_t LEVEL_SPOKEN_WARNING = 0x7000007;
constexpr std::uint32_t SURRENDER_DEATH = 0x600021F;
// Bits of status_flags. The holding bit is raised on ENTER of 0x39, 0x3A and 0x3C; the EXIT of
// 0x3A and 0x3C swaps it for the held bit, so 0x20 becomes 0x10.
constexpr std::uint32_t STATUS_HOLDING = 0x20, STATUS_HELD = 0x10, STATUS_GAVE_UP = 0x04, STATUS_HOLD_B = 0x200000;

void holding_player(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k,
                    bool& took) {
    // Assume the message is handled; the branches that don't know the kind withdraw this at the
    // end.
    took = true;
    if (s == 0x39) {
        if (k == ENTER) {
            if (!has_target(g)) {
                request_state(g, 0x60);
                return;
            }
            g.status_flags |= STATUS_HOLDING;
            // A random wait before the approach. Kind 12 is the step that follows an armed timer
            // here and in the other states.
            arm_timer(g, now, rng.below_int(120));
        } else if (k == 12) {
            // Asked again because the target can be lost during the wait that ENTER started.
            if (!has_target(g)) {
                request_state(g, 0x60);
                return;
            }
            // Drop the old route before a new goal is set.
            g.move_route.reset();
            // Already within 10 units: the goal is the guard's own position, so there is no
            // distance to cover.
            if (g.dist_to_player <= 10.0f) {
                g.goal = g.pos;
            } else {
                // Otherwise the goal is a point 10 units from the target, on the line towards the
                // guard and at the target's height. With the target at x 0, z 0 and the guard at x
                // 30, z 40, len is 50 and the goal is x 6, z 8. When the two nearly coincide, the
                // target point itself is used, which avoids dividing by zero.
                const Vec3 p = g.target_point;
                const float dx = g.pos.x - p.x, dz = g.pos.z - p.z;
                const float len = std::sqrt(dx * dx + dz * dz);
                g.goal = len > 0.0001f ? Vec3{p.x + 10.0f * dx / len, p.y, p.z + 10.0f * dz / len} : p;
            }
            g.goal_radius = 10.0f;
            // A result below 4 sends the guard through 0x63 with 0x3A noted as the state to
            // follow; 4 or more goes to 0x3A directly.
            if (goal_move(g, refs, 2.0f) < 4) {
                g.after_arrival_state = 0x3A;
                request_state(g, 0x63);
            } else {
                request_state(g, 0x3A);
            }
        } else {
            // UPDATE and EXIT need no work in 0x39 but still count as handled; other kinds are
            // passed back as not handled.
            took = k == UPDATE || k == EXIT;
        }
        return;
    }
    // 0x3A
    if (k == ENTER) {
        g.sight_enabled = 1;
        g.status_flags |= STATUS_HOLDING;
        anim(g, refs, unarmed(g) ? 0x21 : 0x0A);
    } else if (k == UPDATE) {
        // A missing target is tested first, so it leads to 0x60 even when the hold slot is gone
        // too.
        if (!has_target(g)) {
            request_state(g, 0x60);
        } else if (!g.hold_slot || g.hold_break != 0) {
            request_state(g, 0x56);
        } else {
            g.facing_goal = g.angle_to_player;
        }
    } else if (k == EXIT) {
        // The slot is given up on every EXIT. Entering 0x3A again without a new slot would end in
        // 0x56 at the first UPDATE.
        g.hold_slot.reset();
        g.status_flags &= ~(STATUS_HOLDING | STATUS_HOLD_B);
        g.status_flags |= STATUS_HELD;
    } else {
        took = false;
    }
}

// The armed-player test of the warning: true when the guard attacks.
bool player_drew(Drone& g) {
    // Only a change from unarmed to armed counts. A player who was armed from the start is
    // tolerated; once the weapon is away, the next line lowers the mark, and drawing again returns
    // true.
    if (g.player_was_armed == 0 && g.player_armed != 0) return true;
    if (g.player_was_armed != 0 && g.player_armed == 0) g.player_was_armed = 0;
    return false;
}

// The two states share player_was_armed and closest_dist. ENTER of 0x3C sets both, while 0x3D sets
// neither on ENTER and goes on with the values already in the guard.
bool warning(Drone& g, const TickRefs& refs, std::uint32_t now, DroneState s, std::uint8_t k) {
    if (s == 0x3D) {
        if (k == ENTER) {
            g.sight_enabled = 1;
            anim(g, refs, 0x35);
        } else if (k == UPDATE) {
            g.facing_goal = g.angle_to_player;
            if (player_drew(g)) {
                request_state(g, 0x56);
                return true;
            }
            // closest_dist only shrinks here, so the test below measures how far the player has
            // backed off from the nearest approach. If the player came to 6 units and is now at
            // 10.5, the difference is 4.5 and the guard goes to 0x56. Coming nearer than 4 units
            // leads to 0x3C instead.
            g.closest_dist = std::min(g.closest_dist, g.dist_to_player);
            if (g.dist_to_player < 4.0f) {
                request_state(g, 0x3C);
            } else if (g.dist_to_player - g.closest_dist > 4.0f) {
                request_state(g, 0x56);
            }
        } else {
            return false;
        }
        return true;
    }
    // 0x3C
    switch (k) {
        case ENTER:
            if (!has_target(g)) {
                request_state(g, 0x60);
                return true;
            }
            // The warning is given only by an armed guard of team 1; others go straight to 0x56
            // before any warning field is touched.
            if (g.team != 1 || unarmed(g)) {
                request_state(g, 0x56);
                return true;
            }
            g.status_flags |= STATUS_HOLDING;
            g.report_byte = 1;
            g.sight_enabled = 1;
            set_mode(g, 1, now);
            // Take the starting values for the draw and retreat tests; UPDATE compares against
            // them from here on.
            g.player_was_armed = g.player_armed;
            g.closest_dist = g.dist_to_player;
            // First wait of the warning. Uninterrupted, the steps below take 60 + 180 + 180 + 60 =
            // 480 timer units to reach 0x56, or 60 + 180 = 240 on the spoken-warning level.
            arm_timer(g, now, 60);
            g.warn_count = 0;
            anim(g, refs, 0x21);
            return true;
        case UPDATE:
            g.facing_goal = g.angle_to_player;
            // Same rule as player_drew, written out because a drawn weapon also queues sound 74
            // here before the state changes.
            if (g.player_was_armed == 0 && g.player_armed != 0) {
                g.sound_requests.push_back(74);
                request_state(g, 0x56);
                return true;
            }
            if (g.player_was_armed != 0 && g.player_armed == 0) g.player_was_armed = 0;
            g.closest_dist = std::min(g.closest_dist, g.dist_to_player);
            if (g.dist_to_player - g.closest_dist > 4.0f) {
                say_line(g, refs, 74, now);
                request_state(g, 0x56);
            }
            return true;
        case 12: {
            if (!has_target(g)) {
                request_state(g, 0x60);
                return true;
            }
            // step is the count before the increment, so the first timer message sees 0.
            const std::uint32_t step = g.warn_count++;
            if (refs.level_id == LEVEL_SPOKEN_WARNING) {
                if (step == 0) {
                    anim(g, refs, 0x0A);
                    say_line(g, refs, 81, now);
                    arm_timer(g, now, 180);
                } else if (step == 1) {
                    // Later steps do nothing on this level; the return below keeps them out of the
                    // longer sequence.
                    request_state(g, 0x56);
                }
                return true;
            }
            switch (step) {
                case 0:
                    anim(g, refs, 0x0A);
                    arm_timer(g, now, 180);
                    break;
                case 1:
                    anim(g, refs, 0x0B);
                    arm_timer(g, now, 180);
                    break;
                case 2:
                    anim(g, refs, 0x0A);
                    arm_timer(g, now, 60);
                    break;
                case 3: request_state(g, 0x56); break;
                // No timer is armed at step 3, and a further message falls through here without
                // effect.
                default: break;
            }
            return true;
        }
        case EXIT:
            g.status_flags &= ~STATUS_HOLDING;
            g.status_flags |= STATUS_HELD;
            // On the spoken-warning level report_byte keeps the 1 that ENTER wrote.
            if (refs.level_id != LEVEL_SPOKEN_WARNING) g.report_byte = 0;
            return true;
        default: return false;
    }
}

// No request_state here leads from 0x3F to 0x40; that number appears only as the last argument of
// the anim call.
bool giving_up(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x3F:
            if (k == ENTER) {
                g.aim_ready = 0;
                g.sight_enabled = 1;
                anim(g, refs, 0x5C, 0x40);
                // Keep this call ahead of the four assignments below: it is handed the whole guard
                // and must see the weapon fields before they are overwritten.
                drop_weapon(g, refs, rng);
                g.weapon_class = 12;
                g.held_weapon = 1;
                g.clip = 0;
                g.clip_size = 0;
                arm_timer(g, now, 15);
                g.surrendered = 1;
                // Only this one special death is cancelled by the surrender; any other value stays
                // in place.
                if (g.special_death == SURRENDER_DEATH) {
                    g.special_death = 0;
                    g.death_channel = 0;
                }
            } else if (k == UPDATE) {
                // The plain literal, unwrapped: the body turns its back to the player.
                g.facing_goal = g.angle_to_player + 3.14159f;
            } else if (k == 12) {
                // The gave-up bit is set at the first timer step, 15 units after ENTER, not at
                // once. The timer is armed again each time, and setting the bit twice changes
                // nothing.
                g.status_flags |= STATUS_GAVE_UP;
                arm_timer(g, now, 15);
            } else {
                return false;
            }
            return true;
        case 0x40:
            if (k == ENTER) {
                g.sight_enabled = 1;
                // 0x40 turns to the player once, on ENTER, whereas 0x41 keeps turning on every
                // UPDATE.
                g.facing_goal = g.angle_to_player;
            } else if (k == UPDATE) {
                if (cannot_reach_player(g, refs)) request_state(g, 0x41);
            } else {
                return false;
            }
            return true;
        default:  // 0x41
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.facing_goal = g.angle_to_player;
                anim(g, refs, 0x0A, 0x56);
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
            } else {
                return false;
            }
            return true;
    }
}

bool singles(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x3E:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x3E, 0x89);
                // With a draw from 0 to 8, the first value runs from 195 to 203.
                g.speech_requests.push_back({195 + rng.below_int(9), 0});
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
            } else {
                return false;
            }
            return true;
        case 0x7E:
            if (k == ENTER) {
                g.sight_enabled = 1;
                set_mode(g, 2, now);
                anim(g, refs, 0x21);
            } else if (k == UPDATE) {
                // An opponent found takes precedence over a fallen alert. With none found, alert
                // 0.7 stays in this state and 0.5 goes to 0x04.
                if (look_for_opponent(g, refs)) {
                    request_state(g, 0x56);
                } else if (g.alert < 0.66f) {
                    request_state(g, 0x04);
                }
            } else {
                return false;
            }
            return true;
        default:  // 0x7F
            // 0x7F is a pass-through: ENTER asks for 0x5F at once and no other message is handled.
            if (k != ENTER) return false;
            g.sight_enabled = 1;
            request_state(g, 0x5F);
            return true;
    }
}

void work_door(Drone& g) { g.door_request.flag = 1; }

bool doors(Drone& g, const TickRefs& refs, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x81:
            if (k == ENTER) {
                g.sight_enabled = 1;
                // With flag2_node set, the guard stays in the state with no animation, door
                // request or timer; the UPDATE test can still end it.
                if (g.flag2_node) return true;
                if (g.skip_door_use != 0) {
                    request_state(g, g.previous_state);
                    return true;
                }
                // Any one of the three props selects 0x4E; without them the choice depends on
                // whether alert has reached 1.
                if (prop(g, refs, 20) || prop(g, refs, 21) || prop(g, refs, 22)) {
                    anim(g, refs, 0x4E);
                } else {
                    anim(g, refs, g.alert < 1.0f ? 0x24 : 0x21);
                }
                work_door(g);
                arm_timer(g, now, 2);
            } else if (k == UPDATE) {
                // This is how 0x81 ends after a normal ENTER. Until skip_door_use is set, the
                // timer step repeats the door request every 2 units.
                if (g.skip_door_use != 0) request_state(g, g.previous_state);
            } else if (k == 12) {
                work_door(g);
                arm_timer(g, now, 2);
            } else if (k == 32) {
                work_door(g);
            } else {
                return false;
            }
            return true;
        case 0x82:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x4E);
                arm_timer(g, now, 2);
            } else if (k == 12) {
                // Asked again at each timer step until kind 32 ends the state.
                g.wake_object = 1;
                arm_timer(g, now, 2);
            } else if (k == 32) {
                g.wake_object = 1;
                request_state(g, g.previous_state);
            } else {
                return false;
            }
            return true;
        case 0x83:
            if (k == ENTER) {
                g.sight_enabled = 1;
                // Without a script id or animation tables the state is still entered, just with no
                // animation started.
                if (g.script_id != 0 && refs.anim_tables != nullptr)
                    play_anim_resource(g, refs, g.script_id, 0x0A, 0x32, 0);
            } else if (k == 5) {
                // Kind 5 leaves for 0x6F, not for the previous state, and lifts the mute first.
                g.reaction_muted = 0;
                request_state(g, 0x6F);
            } else if (k == 12) {
                arm_timer(g, now, 2);
            } else if (k == 32) {
                request_state(g, g.previous_state);
            } else {
                return false;
            }
            return true;
        case 0x84:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x23);
                arm_timer(g, now, 5);
            } else if (k == 12 || k == 32) {
                request_state(g, g.previous_state);
            } else {
                return false;
            }
            return true;
        default:  // 0x8D
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 0x21);
                g.door_search = 1;
                g.door_passed = 0;
                work_door(g);
            } else if (k == UPDATE) {
                // door_passed makes this happen once. Without it, each UPDATE with skip_door_use
                // still set would start the animation and the 30-unit timer afresh.
                if (g.door_passed == 0 && g.skip_door_use != 0) {
                    g.door_passed = 1;
                    anim(g, refs, 0x1E);
                    arm_timer(g, now, 30);
                }
            } else if (k == 12) {
                request_state(g, 0x56);
            } else {
                return false;
            }
            return true;
    }
}

bool ai_points(Drone& g, const TickRefs& refs, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (s) {
        case 0x85: {
            if (k != ENTER) return false;
            g.sight_enabled = 1;
            // Prop 86 overrides the choice below and sends the guard to 0x89.
            if (prop(g, refs, 86)) {
                request_state(g, 0x89);
                return true;
            }
            DroneState to = 0x56;
            const std::uint32_t lv = refs.level_id;
            // On these four levels a guard who is not engaged gets a state by alert: 0.5 gives
            // 0x04, 0.8 gives 0x05, 1.0 gives 0x56. Everyone else keeps 0x56.
            if ((lv == 0x7000011 || lv == 0x7000012 || lv == 0x7000013 || lv == 0x7000041) && g.engaged == 0)
                to = g.alert < 0.66f ? 0x04 : g.alert < 1.0f ? 0x05 : 0x56;
            // Written before the search, so it stays set even when no point is found and the state
            // is requested directly.
            g.after_arrival_state = to;
            if (seek_ai_point(g, refs)) {
                g.converted_state = to;
                request_state(g, g.team == 1 ? 0x63 : 0x64);
            } else {
                request_state(g, to);
            }
            return true;
        }
        case 0x89:
            if (k != ENTER) return false;
            g.sight_enabled = 1;
            if (go_to_ai_point(g, refs)) {
                // Marks the visit as running; the second timer step of 0x8A clears it.
                g.point_visit = 1;
                g.after_arrival_state = 0x8A;
                g.return_state = 0x56;
                request_state(g, 0x63);
            } else {
                request_state(g, 0x04);
            }
            return true;
        case 0x8A:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.facing_goal = g.point_facing;
                arm_timer(g, now, 180);
                g.look_step = 0;
                anim(g, refs, refs.level_id == 0x7000009 || refs.level_id == 0x700000A ? 0x21 : 0x22);
            } else if (k == 12) {
                // look_step splits the stay in two: 180 units in the first pose, then 30 after the
                // second animation starts.
                if (g.look_step == 0) {
                    g.look_step = 1;
                    arm_timer(g, now, 30);
                    anim(g, refs, 0x3C, 0x8B);
                } else {
                    // Clears the timer, as there is no third step to wait for.
                    g.state_timer.reset();
                    const std::uint8_t kind = nearest_marker_kind(g);
                    // Kind 0x61 carries its own event number, other non-zero kinds are sent with
                    // 0, and kind 0 leaves pending_mission_event as it was.
                    if (kind == 0x61) {
                        g.pending_mission_event = objects::MissionSignal{0x4000032, 0x61};
                    } else if (kind > 0) {
                        g.pending_mission_event = objects::MissionSignal{0, kind};
                    }
                    g.point_visit = 0;
                }
            } else {
                return false;
            }
            return true;
        default:  // 0x8B
            if (k != ENTER) return false;
            // Order matters: voice 0x13 wins over the weapon and fight-level test, and both return
            // before prop 86 is changed.
            if (g.voice == 0x13) {
                request_state(g, 0xB6);
                return true;
            }
            if (g.held_weapon > 1 || g.fight_level >= 2) {
                request_state(g, 0x56);
                return true;
            }
            // 0x85 tests this prop to choose 0x89, so writing 0 affects where a later 0x85 goes.
            set_prop(g, refs, 86, 0);
            if (seek_ai_point(g, refs)) {
                g.after_arrival_state = 0x12;
                request_state(g, 0x64);
            } else {
                request_state(g, 0x12);
            }
            return true;
    }
}

}  // namespace

std::optional<bool> warning_state_code(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                       DroneMsg m) {
    // An empty result means the state belongs to another owner; false means it belongs here but
    // the message kind was not handled.
    if (state_owner(s) != StateOwner::Warning) return std::nullopt;
    const std::uint8_t k = msg_kind(m);
    if (s == 0x39 || s == 0x3A) {
        bool took = false;
        holding_player(guard, refs, rng, now, s, k, took);
        return took;
    }
    if (s == 0x3C || s == 0x3D) return warning(guard, refs, now, s, k);
    if (s >= 0x3F && s <= 0x41) return giving_up(guard, refs, rng, now, s, k);
    if (s == 0x3E || s == 0x7E || s == 0x7F) return singles(guard, refs, rng, now, s, k);
    if ((s >= 0x81 && s <= 0x84) || s == 0x8D) return doors(guard, refs, now, s, k);
    // Takes every owned state not matched above, and the helper's default branch treats an
    // unlisted number as 0x8B. A state newly given to this owner therefore needs its own routing
    // here.
    return ai_points(guard, refs, now, s, k);
}

}  // namespace gw::ai

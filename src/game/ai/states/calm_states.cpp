/*
 * Answers the messages that reach a guard in its calm states. calm_state_code picks a handler by
 * state; the handler goes by the message kind, changes the guard's fields, and asks for a change
 * of state through request_state. States without a handler here still get messages 20, 21, 22, 30
 * and 31 through two shared tables, which some of the handlers call too. State 0x56 is where a
 * guard goes from nearly all of them once it is roused. The functions after calm_state_code are
 * steps that other code can call as well; drone_state_0x2d is a whole state with its own return
 * codes.
 */
#include "game/ai/states/calm_states.hpp"

#include <cmath>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/patrol.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/route.hpp"
#include "game/ai/states/state_steps.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {

using objects::Drone;
using steps::anim;
using steps::prop;

namespace {

constexpr std::uint32_t SCRIPT_TALK_A = 0x6000168;
constexpr std::uint32_t SCRIPT_TALK_B = 0x6000169;
constexpr std::uint32_t SCRIPT_STAND = 0x60007AC;
// A single bit, so it can be or-ed into alert_causes beside the other causes.
constexpr std::uint32_t CAUSE_LEVEL_EVENT = 0x20000000u;
constexpr std::uint8_t K_ENTER = 1, K_UPDATE = 3;  // 2 is the exit, which no calm state answers

// Notes where the guard should come back to: the state and a point 0.6 below its position. A
// nonzero return_held protects what is already noted. This function does not set that flag, so
// until it is set a later call replaces both values.
void hold_return(Drone& guard, DroneState s) {
    if (guard.return_held != 0) return;
    guard.return_state = s;
    guard.return_point = {guard.pos.x, guard.pos.y - 0.6f, guard.pos.z};
}
// hear_or_alarm decides whether and where the guard goes; an empty answer leaves it in its state.
// Callers report the message as taken either way.
void answer(Drone& guard, const TickRefs& refs, DroneState s, std::uint8_t k) {
    if (const auto to = hear_or_alarm(guard, refs, s, k)) request_state(guard, *to);
}
// Queues a sound with 0 as its second value, where conversation_step puts 26. An entry waiting in
// this queue holds conversation_step in its phase 1.
void direct_sound(Drone& guard, std::uint64_t n) { guard.speech_requests.push_back({n, 0}); }
// Height is ignored: a player straight above counts as 0 away. With dx 3 and dz 4 the result is 5,
// which already meets the escort's >= 5 test.
float horizontal_to_player(const Drone& guard) {
    const float dx = guard.player_pos.x - guard.pos.x, dz = guard.player_pos.z - guard.pos.z;
    return std::sqrt(dx * dx + dz * dz);
}
bool script_talks(std::uint32_t id) { return id == SCRIPT_TALK_A || id == SCRIPT_TALK_B; }

// Messages 20 and 30 (and 21, 22 where named) in the calm states of other
// families; true when taken.
bool sound_or_alarm(Drone& guard, const TickRefs& refs, DroneState s, std::uint8_t k) {
    // Kinds 21 and 22 are taken in 0x3D, 0x19 and 0x36 alone; the other states here return false
    // for them.
    const bool sound = k == 20, alarm = k == 30, script_sound = k == 21 || k == 22;
    switch (s) {
        case 0x04:
        case 0x05:
        case 0x07:
        case 0x08:
        case 0x11:
        case 0x14:
        case 0x16:
        case 0x17:
        case 0x1B:
        case 0x29:
        case 0x2F:
        case 0x30:
        case 0x3A:
        case 0x3C:
            if (!sound && !alarm) return false;
            answer(guard, refs, s, k);
            return true;
        case 0x3D:
            if (!sound && !alarm && !script_sound) return false;
            answer(guard, refs, s, k);
            return true;
        case 0x34:
        case 0x35:
        case 0xA5:
            // A sound is left untaken in these three states; only the alarm moves them.
            if (!alarm) return false;
            answer(guard, refs, s, k);
            return true;
        case 0x7E:
            if (sound) {
                answer(guard, refs, s, k);
                return true;
            }
            if (alarm) {
                // The way back is noted before the change, so that 0x7E is the state held.
                hold_return(guard, 0x7E);
                request_state(guard, 0x56);
                return true;
            }
            return false;
        case 0x62:
        case 0x65:
            // A sound above 0.2 sends a guard that is not yet engaged straight to 0x56 without
            // asking hear_or_alarm. A gain of exactly 0.2, or a guard already engaged, falls
            // through to answer.
            if (sound && guard.hearing_gain > 0.2f && guard.engaged == 0) {
                guard.engaged = 1;
                guard.alert_causes |= CAUSE_SOUND;
                request_state(guard, 0x56);
                return true;
            }
            if (!sound && !alarm) return false;
            answer(guard, refs, s, k);
            return true;
        case 0xA3:
            if (sound) {
                // First of two steps: a sound above 0.1 leads to 0xA4, and a sound heard there
                // leads to 0x56. A fainter one is taken here without effect.
                if (guard.hearing_gain > 0.1f) request_state(guard, 0xA4);
                return true;
            }
            if (!alarm) return false;
            answer(guard, refs, s, k);
            return true;
        case 0xA4:
            if (sound) {
                // The gain decides only whether the guard counts as engaged by sound; even a faint
                // sound sends it on to 0x56.
                if (guard.hearing_gain > 0.1f) {
                    guard.engaged = 1;
                    guard.alert_causes |= CAUSE_SOUND;
                }
                request_state(guard, 0x56);
                return true;
            }
            if (!alarm) return false;
            answer(guard, refs, s, k);
            return true;
        case 0x19:
            if (!sound && !alarm && !script_sound) return false;
            // The answer of hear_or_alarm serves as a yes or no; the state it names is dropped for
            // 0x1A. On level 0x7000016 it is not called at all, and the message is taken with no
            // effect.
            if (refs.level_id != 0x7000016 && hear_or_alarm(guard, refs, 0x19, k)) request_state(guard, 0x1A);
            return true;
        case 0x36:
            if (!sound && !alarm && !script_sound) return false;
            if (const auto to = hear_or_alarm(guard, refs, 0x36, k)) {
                request_state(guard, *to);
            } else if (guard.return_held == 0) {
                // With nowhere to go now, 0x04 becomes the state to return to, unless a return is
                // already held. The return point is left as it was.
                guard.return_state = 0x04;
            }
            return true;
        case 0x32:
            if (!alarm) return false;
            guard.scale_value = 1.0f;
            request_state(guard, 0x33);
            return true;
        default: return false;
    }
}

// Message 31, the level event; true when taken.
bool level_event(Drone& guard, DroneState s) {
    switch (s) {
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x07:
        case 0x1B:
            // The flag is used up by the change, so a repeated message 31 does nothing until it is
            // 1 again. If the fight has already started the flag stays set. The message counts as
            // taken in each case.
            if (guard.level_event_flag == 1 && guard.fight_started == 0) {
                guard.level_event_flag = 0;
                guard.alert_causes |= CAUSE_LEVEL_EVENT;
                request_state(guard, 0x56);
            }
            return true;
        case 0x11:
        case 0x14:
        case 0x16:
        case 0x17:
        case 0x29:
        case 0x2F:
        case 0x30:
        case 0x34:
        case 0x35:
        case 0x36:
        case 0x3A:
        case 0x3C:
        case 0x3D:
        // Unlike the group above, these states go to 0x56 whatever the flag says, and leave the
        // flag and the causes alone.
        case 0x7E: request_state(guard, 0x56); return true;
        default: return false;
    }
}

// Chooses a guard's first state, on entry only. The order of the tests matters: a dormant guard
// goes to 0x01 even if its type is 0x17 or it has a script. after_arrival_state is filled in
// whichever way the choice falls.
bool state_00(Drone& guard, const TickRefs& refs, std::uint8_t k) {
    if (k != K_ENTER) return false;
    guard.after_arrival_state = default_state(guard, refs);
    if (guard.starts_dormant != 0 && guard.activated == 0) {
        request_state(guard, 0x01);
    } else if (guard.drone_type == 0x17) {
        request_state(guard, 0x32);
    } else if (guard.script_id != 0) {
        request_state(guard, 0x03);
    } else {
        request_state(guard, default_state(guard, refs));
    }
    return true;
}

// Sleeps until `activated` is seen on an update or message 14 arrives, which wakes the guard
// whatever `activated` holds. Waking restores only `awake`; sight_enabled stays 0 until another
// state turns it on, as 0x04 does on entry.
bool state_01(Drone& guard, const TickRefs& refs, std::uint8_t k) {
    switch (k) {
        case K_ENTER:
            guard.awake = 0;
            guard.sight_enabled = 0;
            guard.watchful = 0;
            return true;
        case K_UPDATE:
            if (guard.activated != 0) {
                guard.awake = 1;
                request_state(guard, default_state(guard, refs));
            }
            return true;
        case 14:
            guard.awake = 1;
            request_state(guard, default_state(guard, refs));
            return true;
        default: return false;
    }
}

// Plays the guard's script and leaves on message 5, an opponent, a sound or an alarm. Type 0x18 is
// passed on to 0x36 at entry, before anything is played.
bool state_03(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, std::uint8_t k) {
    switch (k) {
        case K_ENTER: {
            guard.sight_enabled = 1;
            if (guard.drone_type == 0x18) {
                request_state(guard, 0x36);
                return true;
            }
            const std::uint32_t id = guard.script_id;
            // The pair handed to play_anim_resource with the script. Three scripts replace it:
            // 0x6000169, for example, gives 0x05 and 0x32.
            std::uint16_t state = 0x24, next = 0x11A;
            if (id == SCRIPT_STAND || id == SCRIPT_TALK_A) {
                state = 0x0A;
                next = 0x32;
            } else if (id == SCRIPT_TALK_B) {
                state = 0x05;
                next = 0x32;
            }
            // A level without animation tables has no body to play the script on.
            if (refs.anim_tables != nullptr) play_anim_resource(guard, refs, id, state, next, 0);
            // Talking scripts bark at once, even on a level without animation tables, and again
            // from the first update later than now + 30.
            if (script_talks(id)) {
                idle_bark(guard, refs, rng);
                guard.speech_at = now + 30;
            }
            return true;
        }
        case K_UPDATE:
            if (look_for_opponent(guard, refs)) request_state(guard, 0x56);
            // A speech_at of 0 means no bark is due. Nothing in this handler moves the time on, so
            // unless idle_bark does, each later update calls it again.
            if (script_talks(guard.script_id) && guard.speech_at != 0 && now > guard.speech_at)
                idle_bark(guard, refs, rng);
            return true;
        case 5:
            // Clearing the id stops the barks on update and lets the guard react to sounds again.
            // The test below must therefore look at anim_resource to learn whether the script was
            // a talking one.
            guard.script_id = 0;
            if (guard.anim_present != 0 && script_talks(guard.anim_resource)) {
                anim(guard, refs, 0x0A, 0x68);
                idle_bark(guard, refs, rng);
            } else {
                request_state(guard, default_state(guard, refs));
            }
            return true;
        case 20: {
            const std::uint32_t id = guard.script_id;
            // Guards on these three scripts take the sound and do nothing. Message 30 has no such
            // test, so an alarm still reaches them.
            if (script_talks(id) || id == SCRIPT_STAND) {
                if (ailog_on())
                    diag_line(
                        fmt::format("[ailog] guard {} PlayScript SOUND: script {:#x} — deaf to gunfire", guard.id, id));
                return true;
            }
            if (ailog_on())
                diag_line(fmt::format(
                    "[ailog] guard {} PlayScript SOUND: mode {:#x} alert {:.2f} dist {:.1f} share {:.2f} prop1f {} "
                    "script {:#x}",
                    guard.id, guard.drone_type, guard.alert, guard.dist_to_player, guard.hearing_gain,
                    prop(guard, refs, 31), id));
            const std::uint8_t t = guard.drone_type;
            // These four types go by distance and their own alert instead of hear_or_alarm. Type
            // 0x09 at 40 with alert 0.8 goes to 0x56; with alert 0.7, or at 51, it stays with its
            // script.
            if (t == 0x09 || t == 0x12 || t == 0x13 || t == 0x16) {
                if (guard.dist_to_player <= 50.0f && guard.engaged == 0 && guard.alert > 0.7f) {
                    hold_return(guard, 0x03);
                    guard.engaged = 1;
                    guard.alert_causes |= CAUSE_SOUND;
                    request_state(guard, 0x56);
                }
            } else {
                answer(guard, refs, 0x03, 20);
            }
            return true;
        }
        case 30: {
            if (ailog_on())
                diag_line(fmt::format("[ailog] guard {} PlayScript ALARM: mode {:#x} alert {:.2f} script {:#x}",
                                      guard.id, guard.drone_type, guard.alert, guard.script_id));
            const std::uint8_t t = guard.drone_type;
            // The list differs from the one for sounds: 0x13 and 0x16 do leave on an alarm, and
            // 0x1E does not.
            if (t == 0x09 || t == 0x12 || t == 0x1E) return true;
            hold_return(guard, 0x03);
            request_state(guard, 0x56);
            return true;
        }
        case 31: return level_event(guard, 0x03);
        default: return false;
    }
}

// The fidget of message 4 in the watchful stands (property 70).
void stand_timer(Drone& guard, const TickRefs& refs, Rng& rng, DroneState s) {
    // The same 0.66 at which watch_stand moves 0x04 on to 0x05.
    const bool alert = guard.alert >= 0.66f;
    const auto variant_anim = [&](DroneState back) {
        // The variant is drawn only when the animation is there to take it.
        if (anim_state_available(guard, refs, 0x4B)) {
            const auto v = static_cast<std::uint16_t>(rng.below_int(3));
            anim(guard, refs, 0x4B, back, v);
        }
    };
    const auto plain = [&](std::uint16_t a, DroneState back) {
        if (anim_state_available(guard, refs, a)) anim(guard, refs, a, back);
    };
    if (s == 0x04) {
        if (alert) {
            plain(0x22, 0x04);
        } else {
            variant_anim(0x04);
        }
    } else if (s == 0x05) {
        // In 0x05 the alert level makes no difference.
        plain(0x22, 0x05);
    } else if (alert && prop(guard, refs, 37)) {
        // Only 0x07 is left here, since watch_stand, the one caller, serves just 0x04, 0x05 and
        // 0x07.
        plain(0x36, 0x07);
    } else {
        variant_anim(0x07);
    }
}

// Serves the standing states 0x04 and 0x05 and the patrol 0x07. All three look for an opponent on
// each update and share the property 70 timer, whose message 4 starts a fidget.
bool watch_stand(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (k) {
        case K_ENTER:
            guard.sight_enabled = 1;
            guard.watchful = 1;
            if (s == 0x07) {
                if (prop(guard, refs, 70)) {
                    // An alert guard with property 37 fidgets much sooner: its wait starts from 5
                    // seconds at 60 ticks each, not from 45.
                    if (prop(guard, refs, 37) && guard.alert >= 0.66f) {
                        arm_random_timer(guard, rng, now, 5, 10);
                    } else {
                        arm_random_timer(guard, rng, now, 45, 10);
                    }
                }
                return true;
            }
            if (prop(guard, refs, 29)) {
                if (join_path_here(guard, refs, 8)) {
                    request_state(guard, 0x1B);
                } else if (refs.drone_types != nullptr) {
                    // A failed attempt clears property 29, so later entries do not search for a
                    // path again. Without the type table the bit cannot be located and stays set.
                    set_bit_field(*refs.drone_types, 29, guard.bit_words, 0);
                }
            }
            if (s == 0x04) {
                if (guard.alert >= 0.66f) {
                    // Leaves before the animation and the timer are set up; the entry of 0x05 does
                    // both for itself.
                    request_state(guard, 0x05);
                    return true;
                }
                idle_fidget(guard, refs, rng, now, true);
            } else {
                play_state_anim(guard, refs, 0x21);
            }
            if (prop(guard, refs, 70)) arm_random_timer(guard, rng, now, 45, 5);
            return true;
        case K_UPDATE:
            if (s == 0x07) {
                alert_bark(guard, rng, now);
                walk_patrol(guard, refs, now);
            }
            // An opponent comes first: the standing animation is kept up only on updates that find
            // none.
            if (look_for_opponent(guard, refs)) {
                request_state(guard, 0x56);
            } else if (s == 0x04) {
                idle_fidget(guard, refs, rng, now, false);
            } else if (s == 0x05) {
                play_state_anim(guard, refs, 0x21);
            }
            return true;
        case 4:
            if (!prop(guard, refs, 70)) return false;
            stand_timer(guard, refs, rng, s);
            // For 0x07 the timer is armed on entry alone, not after each fidget.
            if (s != 0x07) arm_random_timer(guard, rng, now, 45, 5);
            return true;
        case 20:
        case 30: return sound_or_alarm(guard, refs, s, k);
        case 31: return level_event(guard, s);
        default: return false;
    }
}

// A junction that lasts no longer than its entry. The path is searched for only with property 36
// or 37, and a guard that finds none stands in 0x04 instead of patrolling in 0x07.
bool state_06(Drone& guard, const TickRefs& refs, std::uint8_t k) {
    if (k != K_ENTER) return false;
    const bool path = (prop(guard, refs, 36) || prop(guard, refs, 37)) && join_path_here(guard, refs, 4);
    request_state(guard, path ? 0x07 : 0x04);
    return true;
}

// 0x08 holds a conversation turn by turn; 0x09 has one line to deliver before going to 0x56. Being
// seen to have `seen` set on an update ends either.
bool talking(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    switch (k) {
        case K_ENTER:
            guard.sight_enabled = 1;
            if (s == 0x08) {
                anim(guard, refs, 0x09);
            } else if (!guard.talk_line) {
                // Without a line there is nothing to wait for, so 0x09 goes on at once.
                request_state(guard, 0x56);
            } else {
                guard.state_timer = now + 60;
                anim(guard, refs, 0x09);
            }
            return true;
        case K_UPDATE:
            if (s == 0x08 && guard.talk_line) conversation_step(guard);
            if (guard.seen != 0) request_state(guard, 0x56);
            return true;
        case 5:
            // The line is queued as a timed event before the change of state is requested; a guard
            // without one just goes to 0x56.
            if (guard.talk_line) guard.timed_events.push_back({*guard.talk_line, 11, 10});
            request_state(guard, 0x56);
            return true;
        case 26:
            if (s != 0x08) return false;
            type_idle_sound(guard, rng);
            return true;
        case 20:
        case 30:
            if (s != 0x08) return false;
            return sound_or_alarm(guard, refs, s, k);
        default: return false;
    }
}

// The lead-hide test of the escort; true when the guard went to hide.
bool lead_hide(Drone& guard, const TickRefs& refs, DroneState s) {
    // The negated <= also turns away a distance that is not a number. Callers must return when
    // this is true, or their own requests would follow the search begun here.
    if (!prop(guard, refs, 80) || !(guard.near_guard_dist <= 10.0f)) return false;
    if (s == 0x1D && ailog_on())
        diag_line(fmt::format("[ailog] escort {} → LeadHide (peer {:.1f})", guard.id, guard.near_guard_dist));
    begin_ai_point_search(guard, refs);
    return true;
}

// Gives 0 without navigation data. 0x1D and 0x20 do not rely on a 0 and go by the straight
// distance to the player instead.
float offset_to_player(const Drone& guard, const TickRefs& refs) {
    return refs.nav != nullptr ? patrol_offset_to(guard, *refs.nav, guard.player_pos.x, guard.player_pos.z) : 0.0f;
}

// Leads the player along a route: 0x1D walks, 0x1E halts while the player is in front, 0x20 waits
// for a player who has fallen behind. 0x21 and 0x22 hold until a flag or the player's offset lets
// them go on to 0x1D. 0x23 takes updates and does nothing.
bool escort(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, std::uint8_t k) {
    if (k == K_ENTER) {
        if (s != 0x23) guard.sight_enabled = 1;
        if (s == 0x1D) {
            anim(guard, refs, 0x1E);
        } else if (s == 0x1F) {
            anim(guard, refs, 0x19);
        } else {
            if (s == 0x21)
                guard.marker_value =
                    guard.marker_word != 0 ? static_cast<std::uint16_t>(guard.marker_word) : std::uint16_t{0x99};
            anim(guard, refs, 0x21);
        }
        return true;
    }
    if (k == 12 && s == 0x1F) {
        // If the patrol cannot be rejoined the guard stays in 0x1F, with the message taken.
        if (rejoin_patrol(guard, refs)) request_state(guard, 0x20);
        return true;
    }
    if (k != K_UPDATE) return false;
    switch (s) {
        case 0x1D: {
            if (lead_hide(guard, refs, s)) return true;
            if (walk_patrol_as(guard, refs, rng, now, 0x1E)) {
                request_state(guard, 0x23);
                return true;
            }
            // A request already pending, such as one the walk may have made, must stand; the tests
            // below could replace it.
            if (guard.state_request) return true;
            if (player_in_front(guard, 3.0f, 0.523599f)) {
                request_state(guard, 0x1E);
                return true;
            }
            guard.path_offset = offset_to_player(guard, refs);
            // Waiting starts below -9 but ends only above -7, so the guard does not flicker
            // between the states. At -9.5 it goes to 0x20, at -8 it still waits, at -6.5 it walks
            // again. At exactly 0 the distance decides, with 5 as the limit both ways.
            if (guard.path_offset < -9.0f || (guard.path_offset == 0.0f && horizontal_to_player(guard) >= 5.0f)) {
                if (ailog_on())
                    diag_line(fmt::format("[ailog] escort {} → LeadWait (path {:.1f})", guard.id, guard.path_offset));
                request_state(guard, 0x20);
            }
            return true;
        }
        case 0x1E:
            if (lead_hide(guard, refs, s)) return true;
            // Wider than the 3.0 and 0.523599 that lead into 0x1E, for the same steadiness: a
            // player 3.2 straight ahead does not stop a walking guard, but keeps a stopped one
            // waiting.
            if (!player_in_front(guard, 3.5f, 1.0472f)) request_state(guard, 0x1D);
            return true;
        case 0x1F:
            // Set once, two ticks ahead; later updates find it set and do not push it back.
            if (guard.near_guard_min > 14.0f && !guard.state_timer) guard.state_timer = now + 2;
            return true;
        case 0x20:
            if (lead_hide(guard, refs, s)) return true;
            guard.path_offset = offset_to_player(guard, refs);
            if (guard.path_offset <= -7.0f) return true;
            if (guard.path_offset != 0.0f || horizontal_to_player(guard) < 5.0f) request_state(guard, 0x1D);
            return true;
        case 0x21:
            if (guard.release_flag != 0) request_state(guard, 0x1D);
            return true;
        case 0x22:
            if (lead_hide(guard, refs, s)) return true;
            guard.path_offset = offset_to_player(guard, refs);
            // Here 0 is enough, so without navigation data the guard moves on at the first update
            // that does not send it to hide.
            if (guard.path_offset >= 0.0f) request_state(guard, 0x1D);
            return true;
        default: return true;
    }
}

}  // namespace

// Has three answers: true when the message was taken, false when the state's own handler declined
// it, and empty when the state has no handler here and the tables did not take it. An empty answer
// lets the caller tell a foreign state from a refusal.
std::optional<bool> calm_state_code(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                    DroneMsg m) {
    const std::uint8_t k = msg_kind(m);
    switch (s) {
        case 0x00: return state_00(guard, refs, k);
        case 0x01: return state_01(guard, refs, k);
        case 0x03: return state_03(guard, refs, rng, now, k);
        case 0x04:
        case 0x05:
        case 0x07: return watch_stand(guard, refs, rng, now, s, k);
        case 0x06: return state_06(guard, refs, k);
        case 0x08:
        case 0x09: return talking(guard, refs, rng, now, s, k);
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23: return escort(guard, refs, rng, now, s, k);
        default: break;
    }
    if (k == 31 && level_event(guard, s)) return true;
    if ((k == 20 || k == 21 || k == 22 || k == 30) && sound_or_alarm(guard, refs, s, k)) return true;
    return std::nullopt;
}

// Returns 2 when the state is not 0x2D, and 1 otherwise, even for messages it ignores. Each update
// turns the facing goal to the player.
std::uint8_t drone_state_0x2d(Drone& guard, const TickRefs& refs, Rng&, std::uint32_t, DroneState s, DroneMsg m) {
    if (s != 0x2D) return 2;
    switch (msg_kind(m)) {
        case K_ENTER:
            guard.sight_enabled = 1;
            anim(guard, refs, 0x49, 0x56);
            break;
        case K_UPDATE: guard.facing_goal = guard.angle_to_player; break;
        case 33: flee_explosive(guard, refs, 0x56); break;
        default: break;
    }
    return 1;
}

// The base and spread are in units of 60 ticks. With base 45 and a draw of 3 the timer is now + 48
// * 60, or 2880 ticks ahead.
void arm_random_timer(Drone& guard, Rng& rng, std::uint32_t now, std::uint32_t base, std::uint32_t spread) {
    guard.random_timer = now + (base + rng.below_int(spread)) * 60u;
}

// Height is ignored. With facing 0, a player at dx 1, dz 2 is about 2.24 away at 0.46 radians, so
// in front for 3.0 and 0.523599. The difference is wrapped so that angles either side of the half
// turn compare as close.
bool player_in_front(const Drone& guard, float radius, float half_angle) {
    const float dx = guard.player_pos.x - guard.pos.x, dz = guard.player_pos.z - guard.pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d >= radius) return false;
    return std::fabs(wrapped_angle_delta(guard.facing, console_atan2(dx, dz))) <= half_angle;
}

// One step of a conversation, run on the updates of 0x08 while there is a line. Phase 0 posts the
// first TalkTurn, phase 1 waits for its chance to speak, and phase 2 waits for the partner before
// handing the turn over and going back to 1.
void conversation_step(Drone& guard) {
    switch (guard.talk_phase) {
        case 0:
            guard.posted_msg = msg_kind(DroneMsg::TalkTurn);
            guard.talk_phase = 1;
            break;
        case 1:
            // The queue must be empty too, so the line is not put behind another sound still
            // waiting.
            if (speech_gate(guard) && guard.speech_requests.empty()) {
                if (guard.talk_line) guard.speech_requests.push_back({*guard.talk_line, 26});
                guard.talk_phase = 2;
            }
            break;
        case 2:
            // A partner_speech of 1 keeps the guard waiting. Any other value passes the turn on,
            // and 2 also marks the conversation as ended.
            if (guard.pair.partner_speech != 1) {
                if (guard.pair.partner_speech == 2) guard.conversation_ended = 1;
                guard.posted_msg = msg_kind(DroneMsg::TalkTurn);
                guard.talk_phase = 1;
            }
            break;
        default: break;
    }
}

// Other types make no draw, so the generator's sequence does not move for them.
void type_idle_sound(Drone& guard, Rng& rng) {
    if (guard.drone_type == 5) {
        rng.step();
        // The step must come first, or the bits of an earlier draw would be read again. Bits 14
        // and 15 choose among 47 to 50: with both set the sound is 50.
        direct_sound(guard, 47 + ((rng.b >> 14) & 3u));
    } else if (guard.drone_type == 4) {
        direct_sound(guard, 41 + rng.below_int(6));
    }
}

void alert_sound(Drone& guard, Rng& rng, std::uint32_t level) {
    if (!speech_gate(guard) || !(guard.health > 0.0f) || guard.voice_flag == 0) return;
    // On these levels an extra sound is queued ahead of 72, so the guard gets two requests; the
    // random draw is made there only.
    if ((level >= 0x7000009 && level <= 0x700000B) || (level >= 0x7000011 && level <= 0x7000013) || level == 0x700004A)
        direct_sound(guard, 159 + rng.below_int(3));
    direct_sound(guard, 72);
}

void voice1_sound(Drone& guard, std::uint8_t skip) {
    if (skip == 0 && speech_gate(guard) && guard.health > 0.0f && guard.voice == 1) direct_sound(guard, 38);
}

// Undoes a conversion and returns the state to go back to, or 0 when the guard was not converted.
// The stored state is copied first because it is cleared on the way.
std::uint8_t change_back(Drone& guard) {
    if (guard.converted_state == 0) return 0;
    std::uint8_t c = guard.converted_state;
    if (guard.base_type != 0) guard.drone_type = guard.base_type;
    // Tested after the base type is restored, so it catches a guard whose base type is 2. Such a
    // guard becomes type 25, is told to stay, and goes to 0x56 instead of its stored state.
    if (guard.drone_type == 2) {
        guard.drone_type = 25;
        guard.stay = 1;
        c = 0x56;
    }
    guard.base_type = 0;
    guard.converted_state = 0;
    if (guard.saved_bits && guard.bits_swapped == 0) {
        // A swap keeps the converted words in saved_bits. A second one would bring them back,
        // which bits_swapped prevents.
        std::swap(guard.bit_words, *guard.saved_bits);
        guard.bits_swapped = 1;
    }
    return c;
}

// Gives the kind of the closest marker, height included, or 0 without markers. Squared distances
// are enough to compare: 4 beats 9. At equal distance the earlier marker wins.
std::uint8_t nearest_marker_kind(const Drone& guard) {
    std::uint8_t kind = 0;
    float best = 0.0f;
    bool any = false;
    for (const objects::StateMarker& mk : guard.markers) {
        const float dx = mk.point.x - guard.pos.x, dy = mk.point.y - guard.pos.y, dz = mk.point.z - guard.pos.z;
        const float d = dx * dx + dy * dy + dz * dz;
        // `any` lets the first marker in; against the starting best of 0 no marker could ever be
        // nearer.
        if (!any || d < best) {
            best = d;
            kind = mk.kind;
            any = true;
        }
    }
    return kind;
}

}  // namespace gw::ai

/*
 * Decides when a sighting turns into an attack or an alert. look_for_opponent compares the guard's
 * count of seen ticks with reaction_time, then applies type properties, alertness and status
 * flags, and latches the first yes in the guard's engaged fields. The handler of state 0x31
 * instead asks alerted on Update: a yes requests state 0x56, otherwise the idle mode picks facing,
 * animation and speech. Both read sight fields such as player_los and seen, which must be up to
 * date before they run.
 */
#include "game/ai/senses/perception.hpp"

#include <cmath>
#include <string>
#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

constexpr std::uint32_t PROP_ALARM = 51;
constexpr std::uint32_t PROP_REACTS = 60;
constexpr std::uint32_t PROP_LOW_ALERT_ATTACK = 81;
constexpr std::uint32_t PROP_TYPE_ATTACK = 87;
// While this bit of status_flags is set, look_for_opponent does not answer true for any team.
constexpr std::uint32_t HOLDING = 0x20;

bool uses_computed_reaction(std::uint32_t level) {
    return level == 0x7000002 || level == 0x7000003 || level == 0x7000005 || level == 0x7000009 || level == 0x700000A;
}

bool two_level_team(std::uint32_t level) { return level == 0x7000009 || level == 0x700000A; }

// Without a type table every property reads as absent. Both attack branches need property 60, so
// look_for_opponent then answers false.
bool prop(const Drone& g, const TickRefs& refs, std::uint32_t k) {
    return refs.drone_types != nullptr && has_bits(g, *refs.drone_types, k);
}

std::string optional_text(const std::optional<std::uint64_t>& v) {
    return v ? fmt::format("Some({})", *v) : std::string("None");
}

const char* verdict(bool attack) { return attack ? "ATTACK" : "none"; }

void request_idle(Drone& g, const TickRefs& refs, std::uint16_t anim, std::uint16_t variant) {
    request_anim_state(g, refs, anim, variant, 0, DroneMsg::None);  // none: no animation
}

}  // namespace

std::uint32_t reaction_time(const Drone& guard, std::uint32_t level) {
    // This test comes first, so on the other levels the wait stays 10 even at full alertness or
    // with reaction_zero set.
    if (!uses_computed_reaction(level)) return 10;
    if (guard.reaction_zero != 0 || guard.alert >= 1.0f) return 0;
    const float t = console_sub(1.0f, guard.alert);
    const float m = rtz_mul(rtz_mul(t, 30.0f), 0.01f);
    const float s = console_sub(200.0f, static_cast<float>(guard.reaction_skill));
    const float r = rtz_mul(m, s);
    // A NaN alertness gives 0: the conversion has no value for it.
    if (!(r > 0.0f)) return 0;
    // The largest float below 2^32; converting anything greater to 32 bits would be undefined, so
    // it saturates instead.
    if (r > 4294967040.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(r);
}

// Team 3 has an opponent only on the two-team levels, team 2 goes by its drone opponent, and the
// others go by the player. The early exits leave the guard unchanged.
bool look_for_opponent(Drone& guard, const TickRefs& refs) {
    const std::uint32_t level = refs.level_id;
    const bool log = ailog_on();
    bool answer = false;
    if (guard.team == 3 && !two_level_team(level)) {
        if (log)
            diag_line(
                fmt::format("[ailog] guard {} look_for_opponent: team {} — no player opponent", guard.id, guard.team));
        return false;
    }
    if (guard.team == 2) {
        if (!guard.opponent) {
            if (log) diag_line(fmt::format("[ailog] guard {} look_for_opponent: team 2 — no drone opponent", guard.id));
            return false;
        }
        // Against a drone the guard needs a firearm, but alertness sets no threshold here; it only
        // shortens the reaction time on the levels that compute one.
        answer = guard.opponent_los == 1 && guard.seen_ticks >= reaction_time(guard, level) &&
                 prop(guard, refs, PROP_REACTS) && holds_firearm(guard.held_weapon) &&
                 (guard.status_flags & HOLDING) == 0;
        if (log)
            diag_line(fmt::format("[ailog] guard {} look_for_opponent: team 2 opp {} los {} seen {} -> {}", guard.id,
                                  optional_text(guard.opponent), guard.opponent_los, guard.seen, verdict(answer)));
    } else {
        if (guard.state == 0x03 && guard.alert >= 1.0f) {
            if (log)
                diag_line(fmt::format(
                    "[ailog] guard {} look_for_opponent: state 3 at alert {:.2f} — the script is not interrupted",
                    guard.id, guard.alert));
            return false;
        }
        // Types 7 and 14 hold back in states 0x63 and 0x85 unless property 87 lifts the
        // restriction.
        const bool permits =
            !(!prop(guard, refs, PROP_TYPE_ATTACK) && (guard.drone_type == 7 || guard.drone_type == 14) &&
              (guard.state == 0x63 || guard.state == 0x85));
        const std::uint32_t rt = reaction_time(guard, level);
        const bool sight_now = guard.player_los == 1 && guard.seen_ticks >= rt;
        const bool reacts = prop(guard, refs, PROP_REACTS);
        const bool low_alert = prop(guard, refs, PROP_LOW_ALERT_ATTACK);
        // Property 81 waives the alertness threshold: at alert 0.5 a guard with it can attack and
        // one without it cannot. A point run in progress still blocks the attack.
        if (sight_now && reacts && (guard.alert >= 0.66f || low_alert))
            answer = guard.point_run == 0 && permits && (guard.status_flags & HOLDING) == 0;
        if (log)
            diag_line(
                fmt::format("[ailog] guard {} look_for_opponent: sight_now={} los={} hold={} prop_3c={} "
                            "alert={:.2f} prop_51={} -> {}",
                            guard.id, sight_now, guard.player_los, guard.seen_ticks, reacts, guard.alert, low_alert,
                            verdict(answer)));
    }
    // Both fields are written only on the change from 0, so later true answers leave engaged_seen
    // as other code has set it.
    if (answer && guard.engaged == 0) {
        guard.engaged = 1;
        guard.engaged_seen = 1;
    }
    return answer;
}

bool alerted(const Drone& guard, const DroneTypes& types, std::uint32_t level) {
    const bool reacts = has_bits(guard, types, PROP_REACTS);
    // On these two levels being seen is enough, whether or not the player is armed. The test
    // precedes the voice check, so voice 13 is alerted here although it never is on other levels.
    if (two_level_team(level)) return reacts && guard.seen == 1;
    if (guard.voice == 13) return false;
    return reacts && guard.seen == 1 && guard.player_armed == 1;
}

std::uint8_t drone_state_watch(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState state,
                               DroneMsg message) {
    if (state != 0x31) return 2;
    switch (message) {
        case DroneMsg::Enter:
            guard.state_entry = {1, now};
            guard.sight_enabled = 1;
            guard.after_arrival_state = 0x56;
            guard.idle_anim = 0x24;
            // 4 matches none of the idle modes 0 to 2, so the first Update that reaches the mode
            // switch requests that mode's animation.
            guard.idle_applied = 4;
            request_idle(guard, refs, 0x24, 0);
            guard.idle_cycle = 1;
            guard.state_timer = now + rng.below_int(25) * 60;
            return 1;
        case DroneMsg::Exit: return 1;
        case DroneMsg::Update:
            // The alert is checked before the idle modes and returns, so a guard that notices the
            // player neither speaks an idle line nor changes its idle animation in that update.
            if (refs.drone_types != nullptr && alerted(guard, *refs.drone_types, refs.level_id)) {
                guard.engaged_seen = 1;
                // alarm_posted lets this state raise the event once. It waits in pending_event
                // until take_guard_alerts collects it; shouts then sends it to the guards in play
                // and awake within 20 units of the position stored here, this guard included.
                if (prop(guard, refs, PROP_ALARM) && guard.alarm_posted == 0) {
                    guard.status_flags |= 0x01;
                    guard.pending_event = objects::PendingEvent{17, guard.pos};
                    guard.alarm_posted = 1;
                }
                guard.after_arrival_state = 0x56;
                request_state(guard, 0x56);  // logs the change
                return 1;
            }
            // idle_applied holds the mode whose animation was last requested. Modes 0 to 2 compare
            // against it, so the facing goal is refreshed on every update but the animation is
            // requested only on a change of mode.
            switch (guard.idle_mode) {
                case 0:
                    guard.facing_goal = guard.idle_heading;
                    if (guard.idle_applied != 0) {
                        guard.idle_applied = 0;
                        request_idle(guard, refs, guard.idle_anim, 0);
                    }
                    break;
                case 1:
                    guard.facing_goal = guard.angle_to_player;
                    if (guard.idle_applied != 1) {
                        guard.idle_applied = 1;
                        request_idle(guard, refs, guard.idle_anim, 0);
                    }
                    break;
                case 2:
                    if (guard.idle_applied != 2) {
                        guard.idle_applied = 2;
                        request_idle(guard, refs, 0x5F, 1);
                        if (guard.line_set != 0xFF) {
                            rng.step();
                            say_line(guard, refs, 79 + ((rng.b >> 15) & 1u), now);
                        }
                    }
                    guard.facing_goal = guard.angle_to_player;
                    break;
                case 3:
                    rng.step();
                    say_line(guard, refs, 143 + ((rng.b >> 14) & 3u), now);
                    guard.pending_mission_event = objects::MissionSignal{0x04000033, 99};
                    request_state(guard, 0x56);
                    break;
                default: break;
            }
            return 1;
        case DroneMsg::StateTimer: {
            // Enter shows 0x24 and leaves the cycle at 1, so successive timers show 0x25, 0x26,
            // then 0x24 again. The default pair here serves cycle value 2 and any unexpected
            // value, which returns the cycle to 0.
            std::uint16_t anim = 0x26;
            std::uint8_t next = 0;
            if (guard.idle_cycle == 0) {
                anim = 0x24;
                next = 1;
            } else if (guard.idle_cycle == 1) {
                anim = 0x25;
                next = 2;
            }
            guard.idle_cycle = next;
            guard.idle_anim = anim;
            request_idle(guard, refs, anim, 0);
            // A draw of 3 sets the next change 3 * 60 + 300 = 480 ticks ahead; the 300 keeps
            // changes from following too closely.
            guard.state_timer = now + rng.below_int(20) * 60 + 300;
            return 1;
        }
        case DroneMsg::SoundHeard:
        case DroneMsg::Alarm: {
            // The state changes only when hear_or_alarm names a new one; the message counts as
            // handled either way.
            if (const auto s = hear_or_alarm(guard, refs, 0x31, msg_kind(message))) request_state(guard, *s);
            return 1;
        }
        default: return 0;
    }
}

}  // namespace gw::ai

/*
 * Takes a guard from its last hit to a faded body, or down into a stun and up again. A common
 * death starts in 0x44, which may pass the guard to a special state; 0x46 leads on to 0x47, and
 * from there 0x48 and 0x49 fade the glow. Both stuns run in three steps, fall, lie and stand up,
 * where the fall's animation request carries the next state and the lying state ends on its timer.
 * The dying flag marks a death channel that 0x44 still owes, so that it goes out once, on the
 * timer or on exit.
 */
#include "game/ai/states/death_states.hpp"

#include <bit>
#include <cmath>

#include "game/ai/body/anim_request.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/body/feet.hpp"
#include "game/ai/states/state_steps.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using steps::set_mode;

constexpr std::uint32_t OWN_DEATH_EFFECT = 0x600021F;  // plays where it falls and starts effect 328
constexpr std::uint32_t DOWN_AGAIN_TICKS = 300;
constexpr float QUARTER_TURN = 1.5707964f;

// A stun factor just below 18, 72, 6 or 36, as the table holds them.
const float STUN_18 = std::bit_cast<float>(0x418FFFFFu);
const float STUN_72 = std::bit_cast<float>(0x428FFFFFu);
const float STUN_6 = std::bit_cast<float>(0x40BFFFFFu);
const float STUN_36 = std::bit_cast<float>(0x420FFFFFu);

void go_blind(Drone& g) {
    g.sight_enabled = 0;
    g.aim_ready = 0;
}

// A guard that aims a weapon of another class than 4 or 9 keeps it this tick.
void drop_unless_aiming(Drone& g, const TickRefs& refs, Rng& rng) {
    // Entry has cleared aim_ready through go_blind, so a weapon is kept only if the flag was set
    // again since. The test runs on each update of 0x44 and 0x46.
    if (g.aim_ready != 0 && g.weapon_class != 4 && g.weapon_class != 9) return;
    drop_weapon(g, refs, rng);
}

// A stunned guard lets go of a long weapon and is left unarmed.
void disarm(Drone& g, const TickRefs& refs, Rng& rng) {
    // The drop runs while the class and clip fields still describe the weapon in hand; the lines
    // below overwrite them.
    drop_weapon(g, refs, rng);
    g.weapon_class = 12;
    g.held_weapon = 1;
    g.clip = 0;
    g.clip_size = 0;
}

// The player stands close enough over the stunned guard to keep it down.
bool kept_down(const Drone& g) {
    // Height may differ by 3 either way, and the level distance must be under 4: offsets of 3 and
    // 2 give 13, below 16, and keep the guard down.
    const float dy = g.player_pos.y - g.pos.y;
    const float dx = g.player_pos.x - g.pos.x, dz = g.player_pos.z - g.pos.z;
    return std::fabs(dy) <= 3.0f && dx * dx + dz * dz < 16.0f;
}

DroneState stand_up_state(const Drone& g) { return g.team == 1 ? DroneState{0x56} : g.hit_return_state; }

// Entry of 0x44: the common death.
void enter_death(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    g.dead = 1;
    go_blind(g);
    // These redirects leave before dying is set, so the exit from 0x44 delivers no channel for
    // them.
    if (g.drone_type == 27 || g.drone_type == 28) {
        request_state(g, 0x92);
        return;
    }
    if (g.drone_type == 29) {
        request_state(g, 0xBF);
        return;
    }
    if (g.special_death != 0) {
        request_state(g, 0x46);
        return;
    }
    g.dying = 1;
    death_event_choice(g, refs);
    if (g.no_death_cry == 0) death_cry(g, refs);
    drop_death_item(g, refs);
    // On this level the channel goes out after 90 ticks. Elsewhere this entry arms no timer, and
    // the exit from 0x44 delivers it.
    if (refs.level_id == 0x7000002) g.state_timer = now + 90;
    death_anim(g, refs, rng);
}

// Entry of 0x46: the guard's own death animation, or the common death when it
// stands too far from its death point or faces away.
void enter_own_death(Drone& g, const TickRefs& refs, std::uint32_t now) {
    g.dead = 1;
    go_blind(g);
    const float dx = g.death_point.x - g.pos.x, dz = g.death_point.z - g.pos.z;
    const bool far = std::sqrt(dx * dx + dz * dz) >= 1.0f;
    const bool turned = std::fabs(wrapped_angle_delta(g.death_heading, g.facing)) >= QUARTER_TURN;
    // Both cases need the guard near its death point and facing the right way; the own-death
    // effect also needs the player at least 2 units off.
    if (g.special_death != OWN_DEATH_EFFECT ? (far || turned) : (turned || far || g.dist_to_player < 2.0f)) {
        if (g.special_death == OWN_DEATH_EFFECT) g.death_channel = 0;
        // Must be cleared before going back: 0x44 sends a guard with a special death here, and the
        // two states would pass it to and fro.
        g.special_death = 0;
        request_state(g, 0x44);
        return;
    }
    death_event_choice(g, refs);
    deliver_death_channel(g);
    g.dying = 0;
    // Shifts the guard by the animation's root height less 1, with a floor: a root y of 0.92 gives
    // 0.9 and lowers it by 0.1, while 0.1 is raised to 0.2 and lowers it by 0.8. A missing or zero
    // height changes nothing.
    if (const std::optional<Vec3> root = root_offset(g, refs); root && root->y != 0.0f)
        g.pos.y = g.pos.y + (std::max(root->y - 0.02f, 0.2f) - 1.0f);
    g.body_still = 1;
    g.feet_on = 0;
    play_anim_resource(g, refs, g.special_death, 0x40, 0xBF, g.drone_type == 5 ? DroneState{0x0F} : DroneState{0x47});
    g.state_timer = now + 60;
}

void fade_glow(Drone& g, DroneState s) {
    if (g.glowing != 0 && g.body_glow > 0.0f) {
        // The step is per update: a glow of 24 is gone after 3 updates in 0x49 but takes about 40
        // in 0x48. The flags below are cleared on the update after it reaches zero.
        g.body_glow = std::max(g.body_glow - (s == 0x48 ? 0.6f : 8.0f), 0.0f);
        if (s == 0x48 && g.fast_fade != 0) request_state(g, 0x49);
    } else {
        g.flag_a = 0;
        g.flag_b = 0;
    }
}

// Counts afresh from now instead of adding to what is left, so a weaker hit can shorten a stun.
void restun(Drone& g, std::uint32_t now) { g.state_timer = now + stun_duration(g.stamina, stun_factor(g)); }

}  // namespace

void death_event_choice(Drone& guard, const TickRefs& refs) {
    if (guard.team == 1 && guard.death_props_only != 0) return;
    bool p = has_bits(guard, refs, 83);
    // Bit 84 counts only with a hit pending, while bit 83 is enough by itself. For team 1 a
    // pending hit also sets death_flag_b, even when neither bit asks for an event.
    if (guard.hit_pending != 0) p = p || has_bits(guard, refs, 84);
    if (guard.team == 1) {
        if (p) guard.pending_mission_event = objects::MissionSignal{0x04000033, 99};
        if (guard.hit_pending != 0) guard.death_flag_b = 1;
    } else if (p) {
        guard.pending_mission_event = objects::MissionSignal{0x04000034, 96};
    }
}

void deliver_death_channel(Drone& guard) {
    // The channel is not cleared here, so a second call would deliver it again; callers have to
    // see to it that it goes out once.
    const std::uint8_t c = guard.death_channel;
    if (c == 0) return;
    if (c == 99) {
        guard.pending_mission_event =
            guard.team == 1 ? objects::MissionSignal{0x04000033, 99} : objects::MissionSignal{0x04000034, 96};
        return;
    }
    guard.pending_channel = c;
}

float stun_factor(const Drone& guard) {
    if (guard.last_hit.kind != 1) return STUN_36;
    switch (guard.last_hit.weapon) {
        case 53: return STUN_18;
        case 68: return STUN_72;
        case 74:
        case 76: return STUN_6;
        default: return STUN_36;
    }
}

std::uint32_t stun_duration(std::uint8_t stamina, float factor) {
    // A stamina above 200 makes the product negative: no stun at all.
    const float t = rtz_mul(static_cast<float>(200 - static_cast<int>(stamina)), factor);
    // The factors sit one float step below whole numbers, which costs a tick: stamina 100 with
    // STUN_36 gives 3599, not 3600. The test also keeps a negative float from being converted to
    // unsigned, which is undefined.
    return t >= 1.0f ? static_cast<std::uint32_t>(t) : 0u;
}

std::uint8_t drone_state_death(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                               DroneMsg m) {
    if (s != 0x44 && (s < 0x46 || s > 0x49)) return 2;
    switch (m) {
        case DroneMsg::Enter:
            if (s == 0x44) {
                enter_death(guard, refs, rng, now);
            } else if (s == 0x46) {
                enter_own_death(guard, refs, now);
            } else if (s == 0x47) {
                drop_weapon(guard, refs, rng);
                guard.dead = 1;
                guard.health = 0.0f;
                go_blind(guard);
                guard.state_timer = now + 600;
                if (has_bits(guard, refs, 49) && guard.no_death_cry == 0) guard.status_flags |= 0x08u;
            } else {
                guard.dead = 1;
            }
            return 1;
        case DroneMsg::Exit:
            // Covers a guard that leaves 0x44 before its timer has delivered the channel; the
            // timer clears dying, so it cannot go out twice.
            if (s == 0x44 && guard.dying != 0) deliver_death_channel(guard);
            return 1;
        case DroneMsg::Update:
            if (s == 0x44) {
                drop_unless_aiming(guard, refs, rng);
            } else if (s == 0x46) {
                ease_to(guard, guard.death_point);
                drop_unless_aiming(guard, refs, rng);
            } else if (s == 0x47) {
                // A glowing body waits here for the 600 tick timer, or leaves at once for 0x49 on
                // a fast fade. One without a glow has nothing to fade and is done.
                if (guard.glowing != 0) {
                    if (guard.fast_fade == 1) request_state(guard, 0x49);
                } else {
                    guard.body_done = 1;
                    guard.flag_a = 0;
                    guard.flag_b = 0;
                }
            } else {
                fade_glow(guard, s);
            }
            return 1;
        case DroneMsg::AnimDone:
            // Answering 0 makes dispatch_at offer the message to state 0 next.
            if (s != 0x46) return 0;
            if (guard.special_death == OWN_DEATH_EFFECT) guard.spawn_requests.push_back({328, guard.player_pos});
            request_state(guard, 0x47);
            return 1;
        case DroneMsg::StateTimer:
            if (s == 0x44) {
                if (guard.dying != 0) {
                    deliver_death_channel(guard);
                    guard.dying = 0;
                }
                return 1;
            }
            if (s == 0x46) {
                guard.dying = 1;
                return 1;
            }
            if (s == 0x47) {
                request_state(guard, 0x48);
                return 1;
            }
            return 0;
        default: return msg_kind(m) == 0 || msg_kind(m) == 10 ? 1 : 0;
    }
}

std::uint8_t drone_state_stun_a(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                DroneMsg m) {
    // Taken before the range check because it also covers lying states of other groups. A guard
    // lying down has its stun restarted, one still falling ignores the hit, and one standing up is
    // sent back to the fall.
    if (m == DroneMsg::StunHit && s >= 0x4B && s <= 0x52) {
        switch (s) {
            case 0x4B:
            case 0x4E:
            case 0x51: restun(guard, now); return 1;
            case 0x50: return 1;
            case 0x52: request_state(guard, 0x50); return 1;
            default: return 2;
        }
    }
    if (s < 0x50 || s > 0x52) return 2;
    if (m == DroneMsg::Enter) {
        if (s == 0x50) {
            // Only stored here, since the change to 0x51 resets state_timer; the lying state arms
            // the timer from it, so the fall does not shorten the stun.
            guard.stun_time = stun_duration(guard.stamina, stun_factor(guard));
            if (guard.weapon_class == 5 || guard.weapon_class == 6 || guard.weapon_class == 9) disarm(guard, refs, rng);
            if (guard.drone_type == 12 || guard.drone_type == 17)
                guard.pending_mission_event = objects::MissionSignal{0, 99};
            set_mode(guard, 0, now);
            go_blind(guard);
            request_anim_state(guard, refs, rng.coin() == 1 ? 0x2B : 0x2C, 0, 0x51, DroneMsg::None);
        } else if (s == 0x51) {
            guard.state_timer = now + guard.stun_time;
            guard.low_step = 1;
        } else {
            guard.sight_enabled = 1;
            request_anim_state(guard, refs, 0x76, 0, stand_up_state(guard), DroneMsg::None);
        }
        return 1;
    }
    if (s == 0x51) {
        if (m == DroneMsg::Exit) guard.low_step = 0;
        if (m == DroneMsg::StunShot) restun(guard, now);
        if (m == DroneMsg::StateTimer) {
            // The player's distance is tested only when the timer runs out, so a guard kept down
            // stays at least another 300 ticks, even if the player walks off at once.
            if (kept_down(guard))
                guard.state_timer = now + DOWN_AGAIN_TICKS;
            else
                request_state(guard, 0x52);
        }
    }
    if (s == 0x52 && m == DroneMsg::StunShot) return 2;
    return 1;
}

std::uint8_t drone_state_stun_b(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                DroneMsg m) {
    if (s < 0x4D || s > 0x4F) return 2;
    if (m == DroneMsg::Enter) {
        if (s == 0x4D) {
            // This stun has a fixed factor, whatever weapon hit: stamina 100 gives 1799 ticks.
            // stun_until counts them from the start of the fall, the timer in 0x4E from lying
            // down.
            guard.stun_time_b = stun_duration(guard.stamina, STUN_18);
            guard.stun_until = now + guard.stun_time_b;
            if (guard.weapon_class != 4) disarm(guard, refs, rng);
            set_mode(guard, 2, now);
            go_blind(guard);
            request_anim_state(guard, refs, rng.coin() == 1 ? 0x2D : 0x2E, 0, 0x4E, DroneMsg::None);
        } else if (s == 0x4E) {
            go_blind(guard);
            guard.state_timer = now + guard.stun_time_b;
            guard.low_step = 1;
        } else {
            guard.sight_enabled = 1;
            guard.state_timer.reset();
            request_anim_state(guard, refs, 0x76, 0, stand_up_state(guard), DroneMsg::None);
        }
        return 1;
    }
    if (s == 0x4E && m == DroneMsg::Exit) guard.low_step = 0;
    if (s == 0x4E && m == DroneMsg::StateTimer) {
        if (kept_down(guard))
            guard.state_timer = now + DOWN_AGAIN_TICKS;
        else
            request_state(guard, 0x4F);
    }
    return 1;
}

std::uint8_t drone_state_collapse(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                  DroneMsg m) {
    if (s != 0x42 && s != 0x43 && s != 0x53) return 2;
    if (s == 0x53 && m == DroneMsg::Enter) {
        guard.sight_enabled = 1;
        flinch(guard, refs, rng, now, 0, 1);
    } else if (s == 0x53 && m == DroneMsg::Update) {
        guard.facing_goal = guard.angle_to_player;
    } else if (s == 0x42 && m == DroneMsg::Enter) {
        guard.dead = 1;
        go_blind(guard);
        guard.health = 0.0f;
        // Keeps death_event_choice silent for a team 1 guard from here on.
        guard.death_props_only = 1;
        request_anim_state(guard, refs, 0x50, 0, 0x47, DroneMsg::None);
        drop_weapon(guard, refs, rng);
        if (guard.team == 1) guard.collapse_flag = 1;
    } else if (s == 0x42 && m == DroneMsg::Exit) {
        // The path from 0x42 to 0x47 never enters 0x44, so this exit is where its channel goes
        // out, except on these two levels.
        if (refs.level_id != 0x7000009 && refs.level_id != 0x700000A) deliver_death_channel(guard);
    } else if (s == 0x43 && m == DroneMsg::Update) {
        request_state(guard, 0x44);
    }
    return 1;
}

}  // namespace gw::ai

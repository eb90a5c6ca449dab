/*
 * Drives a guard on a line: it waits in 0x8E, descends in 0x8F, hangs in 0x90, leaves the line in
 * 0x91 and falls dead in 0x92. The states do not move the guard along the line themselves; they
 * set `line_mode`, `line_target` and `line_speed`, and read `line_landed` to learn that the ground
 * is reached. 0x8F and 0x90 can alternate as the height above the player changes. A living guard
 * goes on to 0x67, a dead one to 0x47.
 */
#include "game/ai/body/anim_request.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states/civilian_states.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/death_states.hpp"
#include "game/ai/states/state_steps.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {

using objects::Drone;
using steps::anim;
using steps::arm_timer;
using steps::ENTER;
using steps::EXIT;
using steps::fire_step;
using steps::has_target;
using steps::set_mode;
using steps::UPDATE;

namespace {

constexpr std::uint32_t LEVEL_HELD_FALL = 0x700004A;
constexpr std::uint8_t TYPE_DEEP_LINE = 0x1B;  // comes down to the ground, never stops above the player
constexpr std::uint8_t TYPE_STOPPING_LINE = 0x1C;

// Gives back the weapon class and type saved for the time on the line. Afterwards `drone_type` no
// longer tells which kind of line guard this was, so tests on it must come first.
void leave_line(Drone& g) {
    g.line_mode = 0;
    g.weapon_class = g.saved_class;
    g.drone_type = g.saved_type;
}

}  // namespace

// Answers none for a state outside 0x8E to 0x92, so the caller can try elsewhere, and false for a
// message that the line state declines. The ownership test also guarantees that the default case
// below is 0x92.
std::optional<bool> line_state_code(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                    DroneMsg m) {
    if (state_owner(s) != StateOwner::Line) return std::nullopt;
    const std::uint8_t k = msg_kind(m);
    switch (s) {
        case 0x8E:
            if (k == ENTER) {
                g.sight_enabled = 1;
                if (refs.anim_tables != nullptr) request_anim_blend(g, refs, 11, 0);
                // Message 12, the state timer, starts the descent, so the random draw with bound
                // 60 decides how long the guard waits.
                arm_timer(g, now, rng.below_int(60));
                g.line_mode = 1;
                // Aiming at its own position keeps the target level with the guard until a later
                // state lowers it.
                g.line_target = g.pos;
            } else if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
            } else if (k == 12) {
                request_state(g, 0x8F);
            } else {
                return false;
            }
            return true;
        case 0x8F:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 3);
                g.line_mode = 1;
                g.line_speed = 6.9f;
                if (g.drone_type == TYPE_DEEP_LINE) g.line_target.y = -1000.0f;
                return true;
            }
            if (k != UPDATE) return false;
            idle_bark(g, refs, rng);
            // Landing is tested before anything else, and the return matters: `leave_line` has
            // just replaced the type that the code below compares.
            if (g.line_landed != 0) {
                leave_line(g);
                anim(g, refs, 0x21, 0x67);
                return true;
            }
            g.aim_ready = g.player_los;
            if (g.drone_type == TYPE_STOPPING_LINE) {
                if (!has_target(g)) {
                    request_state(g, 0x90);
                    return true;
                }
                // The minimum lets the target follow the player down but never back up. With the
                // player at height 10, the guard stops for 0x90 once it is below 13.
                g.line_target.y = std::min(g.line_target.y, g.player_pos.y);
                if (g.pos.y < g.player_pos.y + 3.0f) {
                    request_state(g, 0x90);
                    return true;
                }
            }
            g.facing_goal = g.angle_to_player;
            return true;
        case 0x90:
            if (k == ENTER) {
                g.sight_enabled = 1;
                anim(g, refs, 2);
                g.line_mode = 1;
                g.line_margin = 0;
                g.line_speed = 0.0f;
                fire_step(g, refs, rng, now);
                return true;
            }
            if (k != UPDATE) return false;
            idle_bark(g, refs, rng);
            g.facing_goal = g.angle_to_player;
            // Entry sets `line_speed` to 0, but the remaining velocity fades by 2 percent an
            // update, to about half after 34 updates.
            g.velocity = {g.velocity.x * 0.98f, g.velocity.y * 0.98f, g.velocity.z * 0.98f};
            g.aim_ready = g.player_los;
            if (has_target(g)) {
                g.line_target.y = std::min(g.line_target.y, g.player_pos.y);
                // The way back to 0x8F once the player is far enough below. With the player at 10
                // and the margin at its entry value of 0, the limit is 13; a margin of 2 would
                // make it 15. Without a target the guard keeps hanging.
                if (g.pos.y > g.player_pos.y + 3.0f + static_cast<float>(g.line_margin)) request_state(g, 0x8F);
            }
            return true;
        case 0x91:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.anim_state = 0;
                leave_line(g);
                anim(g, refs, 0x21, 0x67);
            } else if (k == UPDATE) {
                g.aim_ready = 0;
            } else {
                return false;
            }
            return true;
        default:  // 0x92
            if (k == ENTER) {
                // On this level the guard is marked as held instead of out of play, and the update
                // below retires it when `gone_check` reaches 0, without waiting for a landing.
                if (refs.level_id == LEVEL_HELD_FALL) {
                    g.walk_check = 0;
                    g.hold_mark = 1;
                } else {
                    g.out_of_play = 1;
                }
                g.channel_on_retire = 1;
                set_mode(g, 3, now);
                if (g.team == 1 && g.death_props_only == 0 && g.hit_pending != 0) g.death_flag_b = 1;
                g.fall_started = 0;
                g.line_mode = 0;
                anim(g, refs, 0x40);
                drop_weapon(g, refs, rng);
            } else if (k == UPDATE) {
                if (refs.level_id == LEVEL_HELD_FALL) {
                    if (g.gone_check == 0) {
                        g.retired = 1;
                        g.in_play = 0;
                        g.awake = 0;
                    }
                } else if (g.fall_started == 0 && g.line_landed != 0) {
                    // Kept because the request is replaced below: the new one carries the same
                    // animation state, or 0 if there was none, but leads to 0x47 instead of the
                    // old follow-up.
                    const std::uint16_t pending = g.anim_request ? g.anim_request->state : std::uint16_t{0};
                    if (g.anim_request) {
                        g.anim_request->then_state = 0;
                        g.anim_request->then_msg = 0;
                    }
                    if (refs.anim_tables != nullptr && request_anim_blend(g, refs, 10, 0)) g.anim_reached = 1;
                    g.fall_started = 1;
                    // The landing animation's end sends the guard to the death state.
                    g.anim_request = objects::AnimRequest{pending, 0x47, 0};
                }
            } else if (k == EXIT) {
                deliver_death_channel(g);
            } else {
                return false;
            }
            return true;
    }
}

}  // namespace gw::ai

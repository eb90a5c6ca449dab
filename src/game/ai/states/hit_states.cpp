/*
 * Runs the dying state 0x45, the area hit reaction 0x54 and the chain 0x7B, 0x7C, 0x7D.
 * `drone_state_hit` sorts by state, then by message, and hands the dying state's remaining
 * messages to `dying_state`. Most steps end in an animation request that also names the state to
 * follow. The `dying` flag ties Enter, StateTimer and Exit together, so that the death channel is
 * delivered only for a death that started here.
 */
#include "game/ai/states/hit_states.hpp"

#include "game/ai/damage.hpp"
#include "game/ai/states/death_states.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/voice.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

std::uint8_t dying_state(Drone& g, const TickRefs& refs, std::uint32_t now, DroneMsg m) {
    switch (m) {
        case DroneMsg::Enter:
            g.dead = 1;
            g.sight_enabled = 0;
            g.aim_ready = 0;
            // A special death leaves for 0x46 before `dying` is set here, so the cry, the item
            // drop and the animation below are skipped.
            if (g.special_death != 0) {
                request_state(g, 0x46);
                return 1;
            }
            g.dying = 1;
            death_event_choice(g, refs);
            if (g.no_death_cry == 0) death_cry(g, refs);
            drop_death_item(g, refs);
            if (refs.level_id == 0x7000002) g.state_timer = now + 90;
            request_anim_state(g, refs, 0x44, threat_quadrant(g), 0x47, DroneMsg::None);
            return 1;
        case DroneMsg::Exit:
            if (g.dying != 0) deliver_death_channel(g);
            return 1;
        case DroneMsg::StateTimer:
            if (g.dying != 0) {
                deliver_death_channel(g);
                // Cleared after delivery, or the Exit that follows would deliver the channel a
                // second time.
                g.dying = 0;
            }
            return 1;
        default: return 0;
    }
}

}  // namespace

std::uint8_t drone_state_hit(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                             DroneMsg m) {
    if (s == 0x45) {
        if (m == DroneMsg::None) return 1;
        if (m == DroneMsg::Update) {
            // Enter has cleared `aim_ready`, so the next update drops the weapon unless something
            // set the flag again; classes 4 and 9 ignore the flag.
            if (guard.aim_ready == 0 || guard.weapon_class == 4 || guard.weapon_class == 9)
                drop_weapon(guard, refs, rng);
            return 1;
        }
        return dying_state(guard, refs, now, m);
    }
    if (s != 0x54 && (s < 0x7B || s > 0x7D)) return 2;
    if (m == DroneMsg::Exit || m == DroneMsg::Update) return 1;
    if (s == 0x7C && m == DroneMsg::StateTimer) {
        request_state(guard, 0x7D);
        return 1;
    }
    if (m != DroneMsg::Enter) return 0;
    switch (s) {
        case 0x54:
            guard.sight_enabled = 1;
            area_hit_reaction(guard, refs, rng, now, 0, 1);
            break;
        case 0x7B:
            // Without this test a guard already in mode 2 would get 2 as its `mode_prev` and lose
            // the mode it had before.
            if (guard.mode != 2) {
                guard.mode_prev = guard.mode;
                guard.mode = 2;
                guard.mode_tick = now;
            }
            request_anim_state(guard, refs, 0x20, 0, 0x7C, DroneMsg::None);
            break;
        case 0x7C:
            request_anim_state(guard, refs, 0x20, 0, 0, DroneMsg::None);
            // The animation request of 0x7C names no next state, so this timer moves the chain on:
            // entered at tick 100, it is due at 105 and leads to 0x7D.
            guard.state_timer = now + 5;
            break;
        default:
            guard.sight_enabled = 1;
            request_anim_state(guard, refs, 0x0A, 0, guard.hit_return_state, DroneMsg::None);
            break;
    }
    return 1;
}

}  // namespace gw::ai

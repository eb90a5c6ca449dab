/*
 * Sorts a message first by its kind and then by the guard's state, and turns it into a state
 * request, a restarted timer, or a refusal that leaves the message to the state's own code. Paths
 * that interrupt a state mostly store where to come back to before they request the hit or stun
 * state. The fall is a chain driven by state_timer: 0x4A draws down_anim and down_ticks, 0x4B
 * reads both, and 0x4C ends in hit_return_state or, for team 1, in 0x56. The two state sets serve
 * the reactions here and the two public queries alike.
 */
#include "game/ai/reactions.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/death_states.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/fight_states.hpp"

namespace gw::ai {

using objects::Drone;

namespace {

// The stun factors of the fall and of the seen event, as the table holds
// them: just below 6 and 18.
const float DOWN_FACTOR = std::bit_cast<float>(0x40BFFFFFu);
const float SEEN_FACTOR = std::bit_cast<float>(0x418FFFFFu);
// The wait before the next look at whether the player still stands over the guard.
constexpr std::uint32_t KEEP_DOWN_TICKS = 300;

using StateSet = std::array<bool, 256>;

// Both ends of a range count: {0x03, 0x05} marks 3, 4 and 5. The sets are built at compile time,
// so a range that leaves 0 to 255 does not compile.
constexpr StateSet make_set(std::initializer_list<std::pair<int, int>> ranges) {
    StateSet set{};
    for (const auto& [first, last] : ranges)
        for (int s = first; s <= last; ++s) set[static_cast<std::size_t>(s)] = true;
    return set;
}

// The 116 states in which a seen event is taken; the last eight name states
// the code never enters, which is harmless.
constexpr StateSet SEEN_EVENT_STATES = make_set({
    {0x03, 0x05}, {0x07, 0x0A}, {0x0C, 0x0E}, {0x11, 0x14}, {0x16, 0x17}, {0x19, 0x2C}, {0x2F, 0x36}, {0x38, 0x38},
    {0x3A, 0x3A}, {0x3C, 0x3E}, {0x41, 0x41}, {0x4B, 0x4B}, {0x4E, 0x4F}, {0x51, 0x52}, {0x59, 0x5A}, {0x5C, 0x5C},
    {0x5E, 0x5F}, {0x62, 0x7A}, {0x7E, 0x7F}, {0x81, 0x84}, {0x86, 0x87}, {0x8A, 0x8A}, {0x8C, 0x8C}, {0x93, 0x99},
    {0x9C, 0x9C}, {0x9E, 0x9F}, {0xA3, 0xA5}, {0xC5, 0xC5}, {0xE1, 0xE5}, {0xE7, 0xE8},
});

// Not a subset of the seen event's states: 0x53 is only here, 0x4E only there.
constexpr StateSet STUN_HIT_STATES = make_set({
    {0x03, 0x05}, {0x07, 0x07}, {0x0D, 0x0D}, {0x11, 0x14}, {0x16, 0x16}, {0x1B, 0x2C}, {0x2F, 0x35},
    {0x38, 0x38}, {0x3E, 0x41}, {0x4C, 0x4C}, {0x4F, 0x4F}, {0x53, 0x53}, {0x59, 0x5A}, {0x5C, 0x5C},
    {0x5E, 0x5F}, {0x62, 0x63}, {0x65, 0x69}, {0x6D, 0x6D}, {0x6F, 0x7A}, {0x7F, 0x7F}, {0x81, 0x84},
    {0x86, 0x87}, {0x8C, 0x8C}, {0x93, 0x99}, {0x9C, 0x9C}, {0xA3, 0xA5},
});

// States whose bullet hit is a flinch back to a fixed state.
constexpr StateSet FLINCH_STATES = make_set({{0x0D, 0x0D}, {0x11, 0x14}, {0x16, 0x17}, {0x2F, 0x35}, {0x3E, 0x3E}});

// Kind-0 states whose area hit is the plain hit reaction 0x54.
constexpr StateSet AREA_TO_0x54 = make_set(
    {{0x04, 0x05}, {0x07, 0x09}, {0x1B, 0x28}, {0x3C, 0x3C}, {0x5A, 0x5A}, {0x5C, 0x5C}, {0x62, 0x62}, {0x86, 0x87}});

bool in(const StateSet& set, DroneState s) { return set[s]; }

// Asking for the mode already held changes nothing, so mode_tick keeps the tick at which the mode
// began. Both 0x4A and 0x4B ask for mode 2, and the second request leaves the time of the fall in
// place.
void set_mode(Drone& g, std::uint8_t mode, std::uint32_t now) {
    if (g.mode == mode) return;
    g.mode_prev = g.mode;
    g.mode = mode;
    g.mode_tick = now;
}

// Remembers r (0: the current state) as the state to come back to.
void remember(Drone& g, DroneState r) {
    if (r == 0) r = g.state;
    // 0x53 to 0x55 are never stored. A guard hit again while in one of them keeps the earlier
    // return state instead of coming back to a hit reaction.
    if (r != 0 && r != 0x53 && r != 0x54 && r != 0x55) g.hit_return_state = r;
}

// Fixed answers for single states come first, then the ranges from 0xA6 up, then the general rule
// from state_resume. False means the state itself gets the message.
bool area_damage(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s) {
    if (s == 0) return false;
    switch (s) {
        case 0x0D:
            // 0x0D does not come back to itself but goes on to 0x0E.
            g.hit_return_state = 0x0E;
            request_state(g, 0x54);
            return true;
        case 0x0E:
            remember(g, 0);
            request_state(g, 0x54);
            return true;
        case 0x53:
        case 0x55: request_state(g, 0x54); return true;
        case 0x3F:
        case 0x40:
        case 0x42:
        case 0x43:
        case 0x4A:
        case 0x4B:
        case 0x4C:
        case 0x4D:
        case 0x4E:
        case 0x4F: request_state(g, 0x44); return true;
        case 0x54:
        case 0x7B:
        case 0x7C:
        case 0x7D: area_hit_reaction(g, refs, rng, now, 0, 0); return true;
        default: break;
    }
    // 0xAB and 0xAF are left out of the ranges and fall through to the general rule.
    if ((s >= 0xA6 && s <= 0xAA) || (s >= 0xAC && s <= 0xAE) || (s >= 0xB0 && s <= 0xB3)) {
        area_hit_reaction(g, refs, rng, now, 0, 1);
        return true;
    }
    const StateResume resume = state_resume(s);
    if (resume.kind == 2) return false;
    // Kind 1 always takes the plain reaction; the other kinds take it only for states in the set.
    // A resume state of 0 makes remember store the current state.
    if (resume.kind == 1 || in(AREA_TO_0x54, s)) {
        remember(g, resume.state);
        request_state(g, 0x54);
    } else {
        area_hit_reaction(g, refs, rng, now, resume.state, 0);
    }
    return true;
}

// Takes the message on every path. Bits 54 or 52 make it do nothing, as do 0x7B and 0x7D, while
// 0x7C only has its timer set to 5 ticks from now.
bool special_event(Drone& g, const TickRefs& refs, std::uint32_t now, DroneState s) {
    if (has_bits(g, refs, 54) || has_bits(g, refs, 52)) return true;
    if (s == 0x7B || s == 0x7D) return true;
    if (s == 0x7C) {
        g.state_timer = now + 5;
        return true;
    }
    store_hit_return(g, state_resume(s).state, refs.level_id);
    request_state(g, 0x7B);
    return true;
}

bool seen_event(Drone& g, const TickRefs& refs, std::uint32_t now, DroneState s) {
    if (s == 0x4E) {
        // A guard already in 0x4E stays there, and its time starts afresh from its stamina.
        g.state_timer = now + stun_duration(g.stamina, SEEN_FACTOR);
        return true;
    }
    if (s == 0) return true;
    if (!in(SEEN_EVENT_STATES, s)) return false;
    // With bit 28 the guard is not sent to 0x4D. At most it plays an animation, and with a weapon
    // class other than 5 the message is swallowed without effect.
    if (has_bits(g, refs, 28)) {
        if (g.weapon_class != 5) return true;
        std::uint16_t a = 0x19;
        if (anim_state_available(g, refs, 0x57))
            a = 0x57;
        else if (anim_state_available(g, refs, 0x11))
            a = 0x11;
        // 0x57 is preferred, then 0x11; 0x19 is the last resort and is requested without asking
        // whether it is available.
        request_anim_state(g, refs, a, 0, 0, DroneMsg::None);
        return true;
    }
    store_hit_return(g, state_resume(s).state, refs.level_id);
    g.awake = 1;
    request_state(g, 0x4D);
    return true;
}

bool stun_hit_b(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s) {
    // drone_state_stun_a goes first, and only its answer 2 lets the rest run.
    if (drone_state_stun_a(g, refs, rng, now, s, DroneMsg::StunHit) != 2) return true;
    if (!in(STUN_HIT_STATES, s)) return false;
    // The count stops at its largest value instead of wrapping to 0.
    if (g.stun_hits_25 != 0xFFFFFFFFu) ++g.stun_hits_25;
    store_hit_return(g, 0, refs.level_id);
    request_state(g, 0x50);
    return true;
}

bool stun_shot(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s) {
    if (drone_state_stun_a(g, refs, rng, now, s, DroneMsg::StunShot) != 2) return true;
    if (s == 0x4A) {
        g.state_timer = now + 30;
    } else if (s == 0x4B) {
        // With down_anim 0x32 the whole down time starts again; with 0x31 the guard goes back to
        // 0x4A, whose Enter draws animation and duration anew.
        if (g.down_anim == 0x32)
            g.state_timer = now + g.down_ticks;
        else
            request_state(g, 0x4A);
    } else {
        stun_hit(g, refs.level_id);
    }
    return true;
}

void enter_down(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    g.down_ticks = stun_duration(g.stamina, DOWN_FACTOR);
    // The weapon is dropped while the fields still describe it, and only then are they
    // overwritten. Class 4 is what 0x4C hands out, so a team 1 guard who falls again with it keeps
    // weapon and clip.
    if (g.team == 1 && g.weapon_class != 4) {
        drop_weapon(g, refs, rng);
        g.weapon_class = 12;
        g.held_weapon = 1;
        g.clip = 0;
        g.clip_size = 0;
    }
    if (g.drone_type == 0x11 || g.drone_type == 0x0C) g.pending_mission_event = objects::MissionSignal{0, 99};
    set_mode(g, 2, now);
    g.sight_enabled = 0;
    g.aim_ready = 0;
    rng.step();
    // Bit 15 of one generator step picks the animation. The choice is kept because 0x4B and a
    // later stun shot depend on it.
    g.down_anim = ((rng.b >> 15) & 1u) != 0 ? std::uint16_t{0x31} : std::uint16_t{0x32};
    request_anim_state(g, refs, g.down_anim, 0, 0, DroneMsg::None);
    // down_ticks does not count yet; it starts when 0x4B is entered.
    g.state_timer = now + 30;
    // The flag lets the event be posted once, not at each fall.
    if (has_bits(g, refs, 50) && g.alarm_posted_down == 0 && g.event_mode != 2) {
        g.alarm_posted_down = 1;
        g.pending_event = objects::PendingEvent{18, g.pos};
    }
}

// The player stands close over the guard: within 4 units across and 3 up or down.
bool player_keeps_down(const Drone& g) {
    const float dx = g.player_pos.x - g.pos.x, dz = g.player_pos.z - g.pos.z;
    // Exactly 4 across no longer counts, exactly 3 in height still does: offsets of 3 and 2 give
    // 13, which is below 16.
    return dx * dx + dz * dz < 16.0f && std::fabs(g.player_pos.y - g.pos.y) <= 3.0f;
}

}  // namespace

// Answers false for state 0, although seen_event itself swallows the message there.
bool reacts_to_seen_event(DroneState s) { return in(SEEN_EVENT_STATES, s); }
bool reacts_to_stun_hit(DroneState s) { return in(STUN_HIT_STATES, s); }

// A bullet hit tries the flinch states before bullet_reaction; plain damage never flinches and
// passes 0 as the last argument instead of 1.
bool message_reaction(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, DroneMsg m) {
    switch (m) {
        case DroneMsg::BulletHit:
            if (in(FLINCH_STATES, s)) {
                flinch(guard, refs, rng, now, flinch_return(s), 0);
                return true;
            }
            return bullet_reaction(guard, refs, rng, now, s, 1) != 0;
        case DroneMsg::StunShot: return stun_shot(guard, refs, rng, now, s);
        case DroneMsg::Damage: return bullet_reaction(guard, refs, rng, now, s, 0) != 0;
        case DroneMsg::AreaDamage: return area_damage(guard, refs, rng, now, s);
        case DroneMsg::SpecialEvent: return special_event(guard, refs, now, s);
        case DroneMsg::EventSeen: return seen_event(guard, refs, now, s);
        case DroneMsg::StunHit: return stun_hit_b(guard, refs, rng, now, s);
        default: return false;
    }
}

bool nearby_event_reaction(Drone& guard, const TickRefs& refs, DroneState s, DroneMsg m) {
    if ((s >= 0x4A && s <= 0x4C) || s == 0x81) return true;
    // Message 17 needs bit 40 and the other needs bit 39; a guard without it swallows the message.
    if (!has_bits(guard, refs, m == DroneMsg::NearbyEvent17 ? 40 : 39)) return true;
    switch (s) {
        case 0x00:
        case 0x01:
        case 0x0A:
        case 0x0C:
        case 0x0D:
        case 0x0E:
        case 0x3E: return false;
        default: break;
    }
    // While return_held is set, the stored place stays, so a further event cannot replace it.
    if (guard.return_held == 0) {
        guard.return_state = guard.state;
        guard.return_point = {guard.pos.x, guard.pos.y - 0.6f, guard.pos.z};
    }
    return true;
}

void stunned_states(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, DroneMsg m) {
    if (s == 0x4A) {
        if (m == DroneMsg::Enter) {
            enter_down(guard, refs, rng, now);
        } else if (m == DroneMsg::StateTimer) {
            // Until one of the two fall animations is showing, look again every 5 ticks; 0x4B is
            // requested only after that.
            if (guard.anim_state != 0x31 && guard.anim_state != 0x32)
                guard.state_timer = now + 5;
            else
                request_state(guard, 0x4B);
        }
    } else if (s == 0x4B) {
        if (m == DroneMsg::Enter) {
            guard.state_timer = now + guard.down_ticks;
            guard.kept_down_flag = 1;
            set_mode(guard, 2, now);
            request_anim_state(guard, refs, guard.down_anim == 0x32 ? 0x30 : 0x2F, 0, 0, DroneMsg::None);
        } else if (m == DroneMsg::Exit) {
            guard.kept_down_flag = 0;
        } else if (m == DroneMsg::StateTimer) {
            const bool kept = player_keeps_down(guard);
            if (switch_present("GW_GUARD_DBG")) diag_line(fmt::format(" [dbg] STUNNED TIMER_C kept_down {}", kept));
            // There is no limit to the repeats: the guard stays down as long as each check finds
            // the player close.
            if (kept)
                guard.state_timer = now + KEEP_DOWN_TICKS;
            else
                request_state(guard, 0x4C);
        }
    } else if (s == 0x4C && m == DroneMsg::Enter) {
        guard.sight_enabled = 1;
        // This must come before the team test, so that a guard with voice 0x10 takes the armed
        // branch as well.
        if (guard.voice == 0x10) guard.team = 1;
        if (guard.team == 1) {
            guard.weapon_class = 4;
            guard.held_weapon = 6;
            guard.clip = 16;
            guard.clip_size = 16;
            request_anim_state(guard, refs, 0x76, 0, 0x56, DroneMsg::None);
        } else {
            request_anim_state(guard, refs, 0x76, 0, guard.hit_return_state, DroneMsg::None);
        }
    }
}

}  // namespace gw::ai

#include "game/ai/states/dispatch.hpp"

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/tick_refs.hpp"

namespace gw::ai {

namespace {

using objects::Drone;

constexpr std::uint16_t ANIM_IDLE = 0x21;  // the fallback of most animation states
constexpr std::uint16_t ANIM_LAST_RESORT = 0x24;

constexpr bool is_hit_or_event(std::uint8_t m) { return (m >= 6 && m <= 9) || (m >= 23 && m <= 25); }

// What every level of one outer dispatch shares.
struct Dispatch {
    Drone& guard;
    const StateHandlers& code;
    const TickRefs& refs;
    Rng& rng;
    std::uint32_t now;
    // Set once a posted message had to wait at the deepest level: from then on
    // no level of this dispatch delivers a posted message. Otherwise each level
    // above, going on with its own changes, would nest anew down to the bottom,
    // and a state that posts on every enter would cost 17 to the 17th changes.
    bool posts_wait = false;
};

void deliver_posted(Dispatch& d, int depth);
bool route(Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
           DroneMsg m);

// The posted message and the queued changes that follow a delivery.
void follow_up(Dispatch& d, int depth) {
    Drone& guard = d.guard;
    deliver_posted(d, depth);
    for (int change = 0; change < MAX_CHANGES_PER_DISPATCH && guard.state_request.has_value(); ++change) {
        const DroneState n = *guard.state_request;
        guard.state_request.reset();
        guard.entering_state = n;
        route(guard, d.code, d.refs, d.rng, d.now, guard.state, DroneMsg::Exit);
        // The exit code may have written `state`; the change leaves whatever it holds now.
        const DroneState o = guard.state;
        if (o == 0x63 || o == 0x86) guard.reaction_muted = 0;
        guard.last_state = o;
        guard.state = n;
        guard.sight_enabled = 0;
        guard.watchful = 0;
        guard.state_timer.reset();
        guard.second_timer.reset();
        guard.random_timer.reset();
        guard.damage_factor = 1.0f;
        guard.state_since = d.now;
        guard.state_log.push_back({d.now, n});
        if (state_row(n).watchful) guard.watchful = 1;
        if (state_row(n).mutes) guard.reaction_muted = 1;
        route(guard, d.code, d.refs, d.rng, d.now, n, DroneMsg::Enter);
        deliver_posted(d, depth);
    }
}

void dispatch_at(Dispatch& d, DroneMsg m, int depth) {
    Drone& guard = d.guard;
    if (d.code.watches_dispatch()) d.code.dispatch_seen(guard, depth, true);
    const DroneState s = guard.state;
    if (m == DroneMsg::Enter) {
        if (state_row(s).watchful) guard.watchful = 1;
        if (state_row(s).mutes) guard.reaction_muted = 1;
    }
    if (!route(guard, d.code, d.refs, d.rng, d.now, s, m)) route(guard, d.code, d.refs, d.rng, d.now, 0, m);
    // Most deliveries leave neither: the common update costs no more than this.
    if (guard.posted_msg.has_value() || guard.state_request.has_value()) follow_up(d, depth);
    if (d.code.watches_dispatch()) d.code.dispatch_seen(guard, depth, false);
}

// A message posted to the guard itself is a full dispatch inside the current
// one. A handler that posts on every delivery would nest without end, so at
// the deepest level the message stays posted and the guard's next dispatch
// delivers it, as a change beyond the 17th waits for the next dispatch.
void deliver_posted(Dispatch& d, int depth) {
    if (!d.guard.posted_msg.has_value() || d.posts_wait) return;
    if (depth >= MAX_POSTED_DEPTH) {
        d.posts_wait = true;
        return;
    }
    const auto m = static_cast<DroneMsg>(*d.guard.posted_msg);
    d.guard.posted_msg.reset();
    dispatch_at(d, m, depth + 1);
}

std::uint8_t ask_group(Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now,
                       DroneState s, DroneMsg m) {
    switch (state_row(s).group) {
        case StateGroup::None: return 2;
        case StateGroup::Death: return code.death(guard, refs, rng, now, s, m);
        case StateGroup::Collapse: return code.collapse(guard, refs, rng, now, s, m);
        case StateGroup::Watch: return code.watch(guard, refs, rng, now, s, m);
        case StateGroup::Hit: return code.hit(guard, refs, rng, now, s, m);
        case StateGroup::Retreat: return code.retreat(guard, refs, rng, now, s, m);
        case StateGroup::Cover: return code.cover(guard, refs, rng, now, s, m);
        case StateGroup::Turn2D: return code.turn_2d(guard, refs, rng, now, s, m);
        case StateGroup::StunB: return code.stun_b(guard, refs, rng, now, s, m);
        case StateGroup::Dash: return code.dash(guard, refs, rng, now, s, m);
    }
    return 2;
}

const DroneAnimTables& anim_tables_of(const TickRefs& refs) {
    static const DroneAnimTables none;
    return refs.anim_tables != nullptr ? *refs.anim_tables : none;
}

const DroneTypes& drone_types_of(const TickRefs& refs) {
    static const DroneTypes none;
    return refs.drone_types != nullptr ? *refs.drone_types : none;
}

// Steps 8 and 9: the group that owns the state, else the state's own code.
bool route_to_code(Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now,
                   DroneState s, DroneMsg m) {
    if (state_row(s).group != StateGroup::None) {
        if (const std::uint8_t answer = ask_group(guard, code, refs, rng, now, s, m); answer != 2) return answer != 0;
    }
    const bool took = code.state_code(guard, refs, rng, now, s, m);
    const std::uint8_t k = msg_kind(m);
    return took || k == 1 || k == 2 || k == 3;
}

// Messages 6 to 9, 17, 18, 23 to 25 and 33, and the states 0x4A to 0x4C,
// 0x50 to 0x52 and 0x55, are taken before any group or state code.
constexpr std::uint64_t EARLY_MESSAGES = 0xF << 6 | 0x3 << 17 | 0x7 << 23 | std::uint64_t{1} << 33;
constexpr bool taken_early(DroneState s, std::uint8_t k) {
    return (k < 64 && ((EARLY_MESSAGES >> k) & 1) != 0) || (s >= 0x4A && s <= 0x55);
}

// Steps 1 to 7, then on to the code where they let the message pass.
bool route_early(Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now,
                 DroneState s, DroneMsg m) {
    const std::uint8_t k = msg_kind(m);
    if (is_hit_or_event(k)) {
        if (guard.hit_immune != 0) return true;
        return code.reaction(guard, refs, rng, now, s, m);
    }
    if (s >= 0x50 && s <= 0x52) {
        code.stun_a(guard, refs, rng, now, s, m);
        return true;
    }
    if (s >= 0x4A && s <= 0x4C) {
        code.stunned(guard, refs, rng, now, s, m);
        return true;
    }
    if (k == 17 || k == 18) return code.nearby_event(guard, refs, rng, now, s, m);
    if (s == 0x55) {
        switch (m) {
            case DroneMsg::None:
            case DroneMsg::Update: return true;
            case DroneMsg::Enter: guard.sight_enabled = 1; return true;
            case DroneMsg::FleeExplosive: code.flee(guard, refs, rng, now, s, 0x56); return true;
            default: break;
        }
    } else if (m == DroneMsg::FleeExplosive) {
        if (const FleeRoute route = flee_route(s); route.flees) {
            code.flee(guard, refs, rng, now, s, route.return_state);
            return true;
        }
    }
    return route_to_code(guard, code, refs, rng, now, s, m);
}

// The first step that claims the pair decides.
inline bool route(Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now,
                  DroneState s, DroneMsg m) {
    if (taken_early(s, msg_kind(m))) return route_early(guard, code, refs, rng, now, s, m);
    return route_to_code(guard, code, refs, rng, now, s, m);
}

// The fallback of an animation state the guard has no animation for.
std::uint16_t anim_fallback(const Drone& guard, const DroneAnimTables& tables, std::uint16_t a) {
    switch (a) {
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x29:
        case 0x2A:
        case 0x3D:
        case 0x4A:
        case 0x4F:
        case 0x52:
        case 0x53:
        case 0x54:
        case 0x55:
        case 0x56:
        case 0x5D:
        case 0x5E:
        case 0x61: return 0x0A;
        case 0x0F:
        case 0x36: return 0x35;
        case 0x1F:
        case 0x62: return 0x1E;
        case 0x25:
        case 0x26:
        case 0x27: return 0x24;
        case 0x4C: return guard.anim_state;
        case 0x57:
            // The availability test reads entry 0x11 only when the table has it.
            if (anim_state_available(guard, tables, 0x11)) return 0x11;
            if (anim_state_available(guard, tables, 0x19)) return 0x19;
            return ANIM_IDLE;
        default: return ANIM_IDLE;
    }
}

}  // namespace

void dispatch_message(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneMsg m) {
    const StateHandlers& code = refs.state_handlers != nullptr ? *refs.state_handlers : production_state_handlers();
    Dispatch d{guard, code, refs, rng, now};
    dispatch_at(d, m, 0);
}

void dispatch_message(Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now,
                      DroneMsg m) {
    Dispatch d{guard, code, refs, rng, now};
    dispatch_at(d, m, 0);
}

bool handle_message(Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now,
                    DroneState s, DroneMsg m) {
    return route(guard, code, refs, rng, now, s, m);
}

void request_state(Drone& guard, DroneState s) {
    if (s == 0) return;
    if (ailog_on()) diag_line(fmt::format("[ailog] guard {} state {:#x} -> {:#x}", guard.id, guard.state, s));
    guard.state_request = s;
}

bool anim_state_available(std::uint16_t weapon_class, const DroneAnimTables& tables, std::uint16_t a) {
    if (a >= tables.states.size()) return false;
    const std::uint16_t r = tables.states[a].anim_set;
    if (r >= tables.tables.size()) return false;
    const auto& row = tables.tables[r];
    return (weapon_class <= 26 && row[weapon_class] != 0) || row[0] != 0;
}

bool anim_state_available(const Drone& guard, const DroneAnimTables& tables, std::uint16_t a) {
    return anim_state_available(guard.weapon_class, tables, a);
}

void request_anim_state(Drone& guard, const DroneAnimTables& tables, std::uint16_t a, std::uint16_t variant,
                        DroneState then_state, DroneMsg then_msg) {
    guard.facing_offset = 0.0f;
    std::uint16_t r = a;
    if (a == 0 || !anim_state_available(guard, tables, a)) {
        const std::uint16_t f = a == 0 ? ANIM_IDLE : anim_fallback(guard, tables, a);
        // The last resort is not tested here: the animation code has its own chain for it.
        r = anim_state_available(guard, tables, f) ? f : ANIM_LAST_RESORT;
    }
    const std::uint8_t then_kind = msg_kind(then_msg);
    if (r == guard.anim_state) {
        guard.anim_request.reset();
        if (then_state == 0 && then_kind == 0) return;
        guard.anim_reached = 0;
        request_state(guard, then_state);
        if (then_kind != 0) guard.posted_msg = then_kind;
        return;
    }
    if (guard.anim_request.has_value() && guard.anim_request->state == r &&
        guard.anim_request->then_state == then_state && guard.anim_request->then_msg == then_kind &&
        guard.anim_reached == 0 && guard.anim_variant == variant)
        return;
    guard.anim_request = objects::AnimRequest{r, then_state, then_kind};
    guard.anim_reached = 0;
    guard.anim_from_state = guard.anim_state;
    guard.anim_variant = variant;
}

void request_anim_state(Drone& guard, const TickRefs& refs, std::uint16_t a, std::uint16_t variant,
                        DroneState then_state, DroneMsg then_msg) {
    request_anim_state(guard, anim_tables_of(refs), a, variant, then_state, then_msg);
}

bool anim_state_available(const Drone& guard, const TickRefs& refs, std::uint16_t a) {
    return anim_state_available(guard, anim_tables_of(refs), a);
}

std::uint16_t walk_cycle(std::uint32_t walk_variant, std::uint16_t weapon_class, const DroneAnimTables& tables,
                         std::uint32_t level_id) {
    // The index wraps as the console's u32 does before the remainder.
    const std::uint16_t c =
        level_id == 0x7000014 ? std::uint16_t{0x39} : static_cast<std::uint16_t>(0x37 + (walk_variant + 1u) % 3u);
    return anim_state_available(weapon_class, tables, c) ? c : std::uint16_t{0x37};
}

bool has_bits(const Drone& guard, const TickRefs& refs, std::uint32_t k) {
    return has_bits(guard.bit_words, drone_types_of(refs), k);
}

bool keeps_place(const Drone& guard, const DroneTypes& types) {
    if (guard.stay != 0) return true;
    return types.bit_descs.size() > 64 && has_bits(guard, types, 64);
}

}  // namespace gw::ai

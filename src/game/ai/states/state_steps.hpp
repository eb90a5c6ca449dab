// Small steps that the per-state code of the later state families repeats:
// property tests and writes, animation requests, the mode change, timers, the
// firing step, the alarm post and the tests on a guard's target and weapon.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/route.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai::steps {

inline constexpr std::uint8_t ENTER = 1, EXIT = 2, UPDATE = 3;

inline bool prop(const objects::Drone& g, const TickRefs& refs, std::uint32_t k) {
    return refs.drone_types != nullptr && has_bits(g, *refs.drone_types, k);
}
inline void set_prop(objects::Drone& g, const TickRefs& refs, std::uint32_t k, std::uint32_t value) {
    if (refs.drone_types != nullptr) set_bit_field(*refs.drone_types, k, g.bit_words, value);
}
inline void anim(objects::Drone& g, const TickRefs& refs, std::uint16_t a, DroneState then_state = 0,
                 std::uint16_t variant = 0) {
    request_anim_state(g, refs, a, variant, then_state, DroneMsg::None);
}
inline void anim_then_msg(objects::Drone& g, const TickRefs& refs, std::uint16_t a, DroneMsg m) {
    request_anim_state(g, refs, a, 0, 0, m);
}
// The mode changes only when it differs, so `mode_prev` and `mode_tick` keep
// the last real change.
inline void set_mode(objects::Drone& g, std::uint8_t m, std::uint32_t now) {
    if (g.mode == m) return;
    g.mode_prev = g.mode;
    g.mode = m;
    g.mode_tick = now;
}
inline void arm_timer(objects::Drone& g, std::uint32_t now, std::uint32_t n) { g.state_timer = now + n; }

// Keeps the guard firing: a burst starts when it was not aiming yet.
inline void fire_step(objects::Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    if (g.aim_ready == 0) start_burst(g, refs.weapons, rng, now);
    g.aim_ready = 1;
    g.burst_done = 0;
}

// The kind-17 alarm event at `at`, once per guard while `alarm_posted` stays set.
inline void alarm_post(objects::Drone& g, const TickRefs& refs, Vec3 at, bool status_bit) {
    if (!prop(g, refs, 51) || g.alarm_posted != 0) return;
    if (status_bit) g.status_flags |= 0x01u;
    g.pending_event = objects::PendingEvent{17, at};
    g.alarm_posted = 1;
}

// The route moves need the level's navigation network; without one the
// planner's "no route" status (8) stands, as for a goal it cannot reach.
inline std::uint8_t goal_move(objects::Drone& g, const TickRefs& refs, float arrive_radius) {
    return refs.nav != nullptr ? move_to_goal(g, refs, arrive_radius) : std::uint8_t{8};
}
inline std::uint8_t target_move(objects::Drone& g, const TickRefs& refs) {
    return refs.nav != nullptr ? move_to_target(g, refs, true) : std::uint8_t{8};
}

inline bool has_target(const objects::Drone& g) { return g.view_on != 0 || g.opponent.has_value(); }
inline bool unarmed(const objects::Drone& g) { return g.held_weapon <= 1; }

}  // namespace gw::ai::steps

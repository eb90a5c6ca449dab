/*
 * Moves a guard along its patrol route and chooses the animation for walking, standing or moving
 * relative to the player. The patrol functions advance the route first, then handle a reached
 * node, then turn the walk status into an animation request and a facing goal. Results are left on
 * the guard, and some are read back on the next call: stop_mark, next_fidget and move_side make
 * the outcome depend on earlier calls.
 */
#include "game/ai/patrol.hpp"

#include <cmath>
#include <numbers>
#include <optional>

#include "formats/exe/drone.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/guard_queries.hpp"
#include "game/ai/guard_records.hpp"
#include "game/ai/route.hpp"

namespace gw::ai {

using objects::Drone;

namespace {

void request_anim(Drone& guard, const TickRefs& refs, std::uint16_t a) {
    request_anim_state(guard, refs, a, 0, 0, DroneMsg::None);
}

std::uint16_t walk_w(const Drone& guard, const TickRefs& refs) {
    // Without loaded tables an empty set is passed, since walk_cycle needs a table object either
    // way.
    static const DroneAnimTables none;
    return walk_cycle(guard.walk_variant, guard.weapon_class, refs.anim_tables ? *refs.anim_tables : none,
                      refs.level_id);
}

void face_waypoint(Drone& guard, const NavRoute& route) {
    guard.facing_goal = console_atan2(route.steer_point.x - guard.pos.x, route.steer_point.z - guard.pos.z);
}

// One step along the patrol route; answers the walk and a reached node.
WalkResult patrol_step(Drone& guard, const TickRefs& refs) {
    // Both the route and refs.nav are dereferenced unchecked here, so a caller must test them
    // first, as the two patrol functions do.
    NavRoute& route = *guard.patrol_route;
    const WalkParams params{guard.other_guards, guard.id, guard.player_pos};
    const Occupancy taken{params};
    // The route walk gets a point 0.6 below the guard's position.
    const Vec3 feet{guard.pos.x, guard.pos.y - 0.6f, guard.pos.z};
    return refs.setup->nav_path_walk(route, *refs.nav, feet, params, taken,
                                     static_cast<std::uint8_t>(guard.walk_mode & 0xFF));
}

// Finds the node that follows the first occurrence of the given one. A node listed twice therefore
// yields the successor of its first visit; the last node, or one not on the route, yields none.
std::optional<std::uint16_t> next_of(const NavRoute& route, std::uint16_t node) {
    for (std::size_t i = 0; i < route.nodes.size(); ++i) {
        if (route.nodes[i] != node) continue;
        if (i + 1 < route.nodes.size()) return route.nodes[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void play_state_anim(Drone& guard, const TickRefs& refs, std::uint16_t a) {
    if (guard.anim_state == a) {
        guard.anim_request.reset();
    } else if (!guard.anim_request && has_anim(guard, refs, a)) {
        request_anim(guard, refs, a);
    }
}

void walk_patrol(Drone& guard, const TickRefs& refs, std::uint32_t now) {
    if (!guard.patrol_route || refs.nav == nullptr) {
        play_state_anim(guard, refs, 0x24);
        return;
    }
    const WalkResult w = patrol_step(guard, refs);
    const NavRoute& route = *guard.patrol_route;
    // Copied before on_route_node runs, because that call gets the guard as mutable and the route
    // may not be the same, or present, afterwards.
    const Vec3 waypoint = route.steer_point;
    if (w.node_reached) {
        const NavGraph& nav = *refs.nav;
        std::uint32_t flags = 0;
        if (route.path_index < nav.paths.size() && w.node < nav.paths[route.path_index].nodes.size())
            flags = nav.paths[route.path_index].nodes[w.node].flags;
        if ((flags & 0x01u) != 0) {
            // A calm guard reaching a flagged node marks it and sets the timer. Reaching the same
            // node while it is marked clears the mark, so one stop is not started twice in a row;
            // an alert of 0.33 or more clears it without stopping.
            if (guard.alert >= 0.33f || guard.stop_mark == w.node) {
                guard.stop_mark.reset();
            } else {
                guard.stop_mark = w.node;
                guard.random_timer = now + 1;
            }
        }
        const std::uint64_t area = route.path_index;
        // When the node handling answers true, the walk ends here and neither the animation nor
        // the facing goal is touched.
        if (on_route_node(guard, nav, area, w.node, next_of(*guard.patrol_route, w.node))) return;
    }
    std::uint16_t a = 0;
    const std::uint16_t W = walk_w(guard, refs);
    // With alert 0.7, status 0 gives 0x35 if bit 37 is set and the walk cycle if not, status 7
    // gives 0x24, and any other status gives 0x21. With alert 0.5, everything but status 7 gives
    // the walk cycle.
    if (w.status == 0) {
        a = bit(guard, refs, 37) && guard.alert >= 0.66f ? 0x35 : W;
    } else if (w.status == 7) {
        a = 0x24;
    } else {
        a = guard.alert >= 0.66f ? 0x21 : W;
    }
    play_state_anim(guard, refs, a);
    guard.facing_goal = console_atan2(waypoint.x - guard.pos.x, waypoint.z - guard.pos.z);
}

bool walk_patrol_as(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, std::uint16_t s_anim) {
    if (!guard.patrol_route || refs.nav == nullptr) {
        play_state_anim(guard, refs, 0x24);
        return false;
    }
    const WalkResult w = patrol_step(guard, refs);
    if (w.node_reached) {
        const std::uint64_t area = guard.patrol_route->path_index;
        on_route_node(guard, *refs.nav, area, w.node, next_of(*guard.patrol_route, w.node));
    }
    // The node handling may have dropped the route, and the lines below dereference it.
    if (!guard.patrol_route) return false;
    if (w.status == 3) {
        face_waypoint(guard, *guard.patrol_route);
        return true;
    }
    // Statuses 7 and 12 are the standing cases; the others left here keep the guard walking with
    // the caller's animation.
    if (w.status != 7 && w.status != 12) {
        guard.patrol_stopped = 0;
        play_state_anim(guard, refs, s_anim);
        face_waypoint(guard, *guard.patrol_route);
        return false;
    }
    guard.patrol_stopped = 1;
    if (guard.alert < 0.66f) {
        idle_fidget(guard, refs, rng, now, false);
    } else {
        play_state_anim(guard, refs, 0x21);
    }
    return false;
}

void idle_fidget(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, bool force) {
    if (guard.state != 0x04) {
        play_state_anim(guard, refs, 0x24);
        return;
    }
    if (!force && now < guard.next_fidget) return;
    const std::uint32_t k = rng.below_int(3);
    // A draw of 2 asks for 0x26; a guard without that animation falls back to 0x24.
    std::uint16_t a = static_cast<std::uint16_t>(0x24 + k);
    if (!has_anim(guard, refs, a)) a = 0x24;
    const std::uint32_t m = rng.below_int(5);
    // A draw of 3 puts the next fidget 480 after now. The timer restarts before the check below,
    // so a fidget that is skipped because of a pending request still waits its full interval.
    guard.next_fidget = now + 300 + 60 * m;
    if (guard.anim_request || guard.anim_state == a) return;
    request_anim(guard, refs, a);
}

// The limits depend on the current side, so a small swing of the bearing does not flip the guard
// in and out of walking backward. That takes 135 degrees from forward and 143 from a side-step,
// but holds down to 127: a bearing of 2.27 (130 degrees) keeps side 2 at 2 and gives 3 from the
// other sides.
std::uint8_t move_mode(std::uint8_t side, float b) {
    const float ab = std::fabs(b);
    switch (side) {
        case 0:
            if (ab > 2.3561947f) return 2;
            if (ab > 0.9250245f) return b > 0.0f ? 3 : 1;
            return 0;
        case 1:
            if (ab > 2.495821f) return 2;
            if (b > 0.7853982f) return 3;
            if (b < -0.9250245f) return 1;
            return 0;
        case 2:
            if (ab > 2.2165682f) return 2;
            if (ab > 0.7853982f) return b > 0.0f ? 3 : 1;
            return 0;
        case 3:
            if (ab > 2.495821f) return 2;
            if (b > 0.9250245f) return 3;
            if (b < -0.7853982f) return 1;
            return 0;
        default: return 0;
    }
}

void choose_move_anim(Drone& guard, const TickRefs& refs, Rng& rng, float dist) {
    if ((guard.guard_flags & 0x2u) != 0) {
        request_state(guard, 0x5E);
        return;
    }
    if (!guard.move_route) {
        request_anim(guard, refs, 0x1E);
        return;
    }
    const NavRoute& route = *guard.move_route;
    const float heading = console_atan2(route.steer_point.x - guard.pos.x, route.steer_point.z - guard.pos.z);
    const float b = wrapped_angle_delta(heading, guard.angle_to_player);
    // Aiming while moving is allowed only if the player was seen within the last 180 ticks.
    const std::uint8_t r = guard.unseen_ticks < 180 ? 1 : 0;
    const std::uint8_t mode = move_mode(guard.move_side, b);
    constexpr float PI = std::numbers::pi_v<float>;
    constexpr float HALF_PI = 1.5707964f;

    // The forward move without aim or offset is the fallback. The branches below replace it only
    // when the guard has both the ability bit and the animation.
    std::uint16_t a = 0x1E;
    std::uint8_t aim = 0;
    float offset = 0.0f;
    if (mode == 2) {
        // Cleared first, so a guard that cannot walk backward is judged by the limits of side 0 on
        // the next call.
        guard.move_side = 0;
        if ((bit(guard, refs, 0) || bit(guard, refs, 6)) && has_anim(guard, refs, 0x04)) {
            guard.move_side = 2;
            a = 0x04;
            offset = PI;
            aim = r;
        }
    } else if (mode == 0) {
        guard.move_side = 0;
        if ((bit(guard, refs, 1) || bit(guard, refs, 0)) && has_anim(guard, refs, 0x08)) {
            a = 0x08;
            aim = r;
        } else if (bit(guard, refs, 2) && has_anim(guard, refs, 0x0F)) {
            a = 0x0F;
            aim = r;
        }
    } else {
        const std::uint8_t c = mode;
        guard.move_side = 0;
        const std::uint16_t L = c == 1 ? 0x0C : 0x0D;
        const std::uint16_t T = c == 1 ? 0x5A : 0x5B;
        const std::uint16_t keep = c == 1 ? 0x29 : 0x2A;
        bool ok = false;
        if (bit(guard, refs, 0) || bit(guard, refs, 65)) {
            // A side-step already playing, in either of its two states, is carried on rather than
            // restarted with L.
            if (guard.anim_state == L || guard.anim_state == keep) {
                a = guard.anim_state;
                ok = true;
            } else if (has_anim(guard, refs, L)) {
                a = L;
                ok = true;
            }
            if (ok) {
                guard.move_side = c;
                aim = r;
                if (dist > 2.0f && dist < 2.5f && bit(guard, refs, 46)) {
                    const std::uint16_t p1 = c == 1 ? 0x53 : 0x54, p2 = c == 1 ? 0x55 : 0x56;
                    const bool h1 = has_anim(guard, refs, p1), h2 = has_anim(guard, refs, p2);
                    if (h1 && h2) {
                        // The generator advances only when both variants exist. Bit 15 of its
                        // output then decides: set takes p1, clear takes p2.
                        rng.step();
                        a = (rng.b & 0x8000u) == 0 ? p2 : p1;
                        aim = 0;
                    } else if (h1 || h2) {
                        a = h1 ? p1 : p2;
                        aim = 0;
                    }
                }
                offset = c == 1 ? HALF_PI : -HALF_PI;
            }
        } else if (bit(guard, refs, 66) && has_anim(guard, refs, T) && refs.nav != nullptr) {
            const NextTurn turn = refs.setup->next_turn(route, *refs.nav, guard.pos);
            // The limit is 150 degrees to start this move and 160 to keep it, so a turn near the
            // limit does not toggle it: 2.7 radians continues T but does not begin it.
            const float limit = guard.anim_state == T ? 2.792527f : 2.617994f;
            if (turn.known && turn.distance < 3.0f && std::fabs(turn.turn) < limit) {
                guard.move_side = c;
                a = T;
                aim = 0;
                offset = c == 1 ? HALF_PI : -HALF_PI;
                ok = true;
            }
        }
        if (!ok) {
            a = 0x1E;
            aim = 0;
            offset = 0.0f;
        }
    }
    guard.aim_ready = aim;
    request_anim(guard, refs, a);
    guard.facing_offset = offset;
}

}  // namespace gw::ai

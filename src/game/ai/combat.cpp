/*
 * Chooses a fighting guard's next move: aim, chase, take cover, throw a grenade, step aside, roll
 * or back off. drone_aim_gate plans the route first and then asks for cover, a grenade or a fire
 * move, in an order that depends on the current state. The gate and its helpers answer with a
 * state number, where 0 means no change, and they may already have requested an animation;
 * drone_close_reaction and drone_evade_fire request the state themselves. The choices draw from
 * the generator passed in, so adding, removing or reordering a draw changes the choices that
 * follow.
 */
#include "game/ai/combat.hpp"

#include <array>
#include <cmath>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/body/feet.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/patrol.hpp"
#include "game/ai/route.hpp"
#include "game/world/world.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

constexpr std::uint32_t SEGMENT_FLAGS = 12;
// A calm guard goes on with 30584 of the 65536 possible values, about 47 percent; the side step
// cut lets about 10 percent through.
constexpr std::uint32_t PICK_QUIET_CUT = 30584;  // low 16 bits at or above: no pick while calm
constexpr std::uint32_t CLOSE_STEP_CUT = 6554;   // low 16 bits below: try a side step first
// The two levels whose guards pick their run animation on entering a chase.
constexpr std::uint32_t LEVEL_RUN_A = 0x7000005;
constexpr std::uint32_t LEVEL_RUN_B = 0x7000006;

// One draw; the generator's 30903 half after it.
std::uint32_t draw(Rng& rng) {
    rng.step();
    return rng.b;
}
bool bit15(std::uint32_t b) { return (b & 0x8000u) != 0; }
std::uint32_t low16(std::uint32_t b) { return b & 0xFFFFu; }

bool has_prop(const Drone& g, const TickRefs& refs, std::uint32_t k) { return has_bits(g, refs, k); }
bool anim_available(const Drone& g, const TickRefs& refs, std::uint16_t a) { return anim_state_available(g, refs, a); }

// The throw animation (state 0x49) is available; the table must reach it.
bool can_throw(const Drone& g, const TickRefs& refs) {
    // The size must be at least 0x4A for index 0x49 to exist, so this test stands before the
    // lookup.
    return refs.anim_tables != nullptr && refs.anim_tables->states.size() >= 0x4A && anim_available(g, refs, 0x49);
}

// Whether the guard may move by (dx, dz): the feet code's step test on the
// level's collision world; no world, no move.
bool step_clear(const Drone& g, const TickRefs& refs, float dx, float dz) {
    if (refs.world == nullptr) return false;
    const CollisionGuardWorld world(*refs.world);
    return ai::step_clear(g, StepContext{world, refs.nav, refs.level_id}, dx, dz);
}

// One side of a side move or roll of signed length d.
bool side_clear(const TickRefs& refs, const Drone& g, float d, std::uint16_t anim_id) {
    // The sign of d selects the side: bit 0x08 bars the positive one and 0x10 the negative one.
    if ((g.move_flags & (d > 0.0f ? 0x08u : 0x10u)) != 0) return false;
    if (!anim_available(g, refs, anim_id)) return false;
    // This is the direction square to the facing: at facing 0, a d of 3.6 moves 3.6 along x and
    // nothing along z.
    const float dx = console_cos(g.facing) * d, dz = -console_sin(g.facing) * d;
    if (!step_clear(g, refs, dx, dz)) return false;
    // The navigation link is an extra condition for guards with walk_check set; without navigation
    // data the step test alone decides.
    if (g.walk_check == 1 && refs.nav != nullptr) {
        const Vec3 from{g.pos.x, g.pos.y - 0.6f, g.pos.z};
        return nav::nav_link_clear(*refs.nav, from, {from.x + dx, from.y, from.z + dz}, true, false).kind ==
               nav::LinkVerdict::Kind::Accepted;
    }
    return true;
}

// The close reaction's request (logged by the request itself).
void close_request(Drone& g, DroneState s) { request_state(g, s); }

}  // namespace

void drone_turn_to_player(Drone& guard, const TickRefs& refs) {
    // The facing goal is set whether or not the guard can shoot. Aiming needs both sight of the
    // player and an unblocked muzzle; the other branch leaves aim_ready as it was.
    guard.facing_goal = guard.angle_to_player;
    if (guard.seen == 1 && guard.muzzle_blocked == 0) {
        guard.aim_ready = 1;
        request_anim_state(guard, refs, 0x0A, 0, 0, DroneMsg::None);
    } else {
        request_anim_state(guard, refs, 0x21, 0, 0, DroneMsg::None);
    }
}

DroneState drone_aim_gate(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState state) {
    // The player counts as lost once it has been out of sight for 30 ticks and
    // no other guard is the target.
    if (guard.view_on == 0 && !guard.opponent && (guard.last_seen_tick == 0 || now > guard.last_seen_tick + 30u))
        return 0x60;
    // During other kinds of animation the gate answers 0 before the planner runs, so no route is
    // planned on those turns.
    if (!(guard.anim_kind < 4 || guard.anim_kind == 8)) return 0;

    // The planner runs before any state test: it keeps the route fresh even
    // when the answer does not use it. Standing states only plan.
    const bool walk = state != 0x68 && state != 0x70;
    const std::uint8_t code = move_to_target(guard, refs, walk);
    // Codes 0 to 3 and 10 count as having a route here; drone_route_outcome splits the same codes
    // more finely.
    const bool routed = code < 4 || code == 10;
    const bool far = guard.dist_to_player >= guard.attack_range;
    // A guard told to stay, or one with property 64, holds its place: the states that would chase
    // answer 0x59 for it instead.
    const bool keep = guard.stay != 0 || has_prop(guard, refs, 64);
    // Kept as a lambda because the call claims and does not merely look. It must run only where a
    // state reaches it, after the tests that rank above cover.
    const auto cover = [&] { return claim_cover(guard, refs, true); };

    switch (state) {
        case 0x58:
            if (far || keep) return keep ? 0x59 : 0x5A;
            if (guard.seen != 0) return 0x5B;
            // Up to 15 unseen ticks give 0x5F, and from 16 on 0x5C; the same limit of 15 recurs in
            // the states below.
            return guard.unseen_ticks < 16 ? 0x5F : 0x5C;
        case 0x5A:
            // Holding ranks above cover, and cover above range, so a guard already in range may
            // still leave for cover.
            if (keep) return 0x59;
            if (cover()) return 0x8C;
            if (!far) return 0x58;
            return drone_route_outcome(guard, refs, rng, code, true);
        case 0x5C:
            if (ailog_on() && guard.unseen_ticks % 300 == 0)
                diag_line(fmt::format(
                    "[ai:5c] guard {} mv {} routed {} oor {} remaining {:.2f} seen {} unseen {} pos ({:.2f},{:.2f},{:.2f})",
                    guard.id, code, routed, far, guard.move_route ? guard.move_route->remaining : -1.0f, guard.seen,
                    guard.unseen_ticks, guard.pos.x, guard.pos.y, guard.pos.z));
            if (keep) return 0x59;
            if (cover()) return 0x8C;
            if (guard.seen != 0) return 0x5B;
            // For a short loss of sight the guard only turns toward the player; from the sixteenth
            // unseen tick it follows the route planned above.
            if (guard.unseen_ticks <= 15) {
                drone_turn_to_player(guard, refs);
                return 0;
            }
            return drone_route_outcome(guard, refs, rng, code, false);
        case 0x5E:
            if (routed) return 0x58;
            drone_turn_to_player(guard, refs);
            return 0;
        case 0x68: {
            // The empty clip comes first, so no chase, cover or throw is chosen ahead of 0x69.
            if (guard.clip <= 0) return 0x69;  // the clip is empty
            if (routed && far) return 0x5A;
            if (guard.unseen_ticks > 15) return 0x5C;
            const bool covered = cover();
            if (covered) return 0x8C;
            const bool aim_stand = guard.anim_kind == 2 && guard.anim_state == 0x0A;
            if (ailog_on() && guard.grenades > 0)
                diag_line(fmt::format(
                    "[ai:gate] guard {} AIM_STAND_FIRE gate: anim={}.{} aim_stand {} dist {:.1f} unseen {} cover {} "
                    "clip {} grenades {}x{:#x}",
                    guard.id, guard.anim_kind, guard.anim_state, aim_stand, guard.dist_to_player, guard.unseen_ticks,
                    covered, guard.clip, guard.grenades, guard.grenade_weapon));
            // Grenades and fire moves are considered only once the standing aim animation is
            // playing. Until then the gate requests that animation and answers 0.
            if (aim_stand) {
                if (drone_choose_grenade(guard, refs, rng)) return 0x2D;
                if (const DroneState s = drone_pick_fire_move(guard, refs, rng); s != 0) return s;
            }
            request_anim_state(guard, refs, 0x0A, 0, 0, DroneMsg::None);
            return 0;
        }
        default: {
            if (routed && far) return 0x5A;
            if (guard.unseen_ticks > 15) return 0x5C;
            const bool covered = cover();
            if (covered) return 0x8C;
            if (ailog_on() && guard.grenades > 0 && guard.dist_to_player >= 8.0f && guard.dist_to_player <= 20.0f) {
                // The roll the grenade choice would see, read from a copy so
                // the log never moves the generator.
                Rng peek = rng;
                const bool roll = bit15(draw(peek));
                diag_line(fmt::format(
                    "[ailog] guard {} AIM_CROUCH_FIRE: dist {:.1f} cover={} grenades={} gw={:#x} anim.class={} "
                    "can_do_0x49={} rng_roll={}",
                    guard.id, guard.dist_to_player, covered, guard.grenades, guard.grenade_weapon, guard.weapon_class,
                    anim_available(guard, refs, 0x49), roll ? 1 : 0));
            }
            // The grenade choice is outside the 120 tick limit and may draw on each turn that gets
            // this far. A fire move picked at tick 500 allows the next pick at tick 621.
            if (drone_choose_grenade(guard, refs, rng)) return 0x2D;
            if (now > guard.last_move_pick + 120u) {
                // The crouch gate picks at most every 120 ticks: the tick of
                // each pick is kept whatever it answered.
                guard.last_move_pick = now;
                if (const DroneState s = drone_pick_fire_move(guard, refs, rng); s != 0) return s;
            }
            request_anim_state(guard, refs, 0x05, 0, 0, DroneMsg::None);
            return 0;
        }
    }
}

DroneState drone_route_outcome(Drone& guard, const TickRefs& refs, Rng& rng, std::uint8_t code, bool entering) {
    // The route codes sort as follows: 3, 9, 11 and 12 turn to the player, 5 gives 0x7F, 10
    // changes nothing, other codes above 2 give 0x5F, and 0 to 2 go on to a movement animation.
    // The test for 10 must precede the one for codes above 2.
    if (code == 3 || code == 9 || code == 11 || code == 12) {
        drone_turn_to_player(guard, refs);
        return 0;
    }
    if (code == 5) return 0x7F;
    if (code == 10) return 0;
    if (code > 2) return 0x5F;
    // Without a stored route the remaining distance is taken as 0.
    const float left = guard.move_route ? guard.move_route->remaining : 0.0f;
    // On entering, a guard with flag 0x02 gets animation 0x21, and on other levels than the two
    // named ones it gets the fixed animation 0x1E. The rest pick by the distance left.
    if (entering) {
        if ((guard.move_flags & 0x02u) != 0) {
            request_anim_state(guard, refs, 0x21, 0, 0, DroneMsg::None);
            return 0;
        }
        if (refs.level_id != LEVEL_RUN_A && refs.level_id != LEVEL_RUN_B) {
            request_anim_state(guard, refs, 0x1E, 0, 0, DroneMsg::None);
            return 0;
        }
    }
    choose_move_anim(guard, refs, rng, left);
    return 0;
}

bool drone_choose_grenade(Drone& guard, const TickRefs& refs, Rng& rng) {
    // A guard without grenades leaves before the draw, so it does not move the generator.
    if (guard.grenade_weapon == 0 || guard.grenades <= 0) {
        if (ailog_on())
            diag_line(fmt::format("[ai:ctg] guard {} weapon={} count={} -> none", guard.id, guard.grenade_weapon,
                                  guard.grenades));
        return false;
    }
    // The draw is made before distance and animation are looked at, so it is spent even when they
    // refuse. Half of the draws refuse the throw; at 8.0 and at 20.0 exactly the distance still
    // passes.
    const bool roll = bit15(draw(rng));
    const bool dist_ok = guard.dist_to_player >= 8.0f && guard.dist_to_player <= 20.0f;
    const bool can_do = can_throw(guard, refs);
    const bool answer = can_do && dist_ok && !roll;
    if (ailog_on())
        diag_line(fmt::format(
            "[ai:ctg] guard {} weapon={:#x} count={} dist={:.1f} roll={} dist_ok={} can_do_0x49={} state={:#x} "
            "anim={}.{} -> {}",
            guard.id, guard.grenade_weapon, guard.grenades, guard.dist_to_player, roll ? 1 : 0, dist_ok, can_do,
            guard.state, guard.anim_kind, guard.anim_state, answer));
    return answer;
}

DroneState drone_try_side_move(const TickRefs& refs, Drone& guard, Rng& rng, float dist, DroneState positive_state,
                               DroneState negative_state, std::uint16_t positive_anim, std::uint16_t negative_anim) {
    // One draw decides which side is tried first; the other is the fallback. `dist` must be
    // positive, because the sign of d later selects the state and the animation.
    const bool positive_first = bit15(draw(rng));
    const std::array<float, 2> sides = positive_first ? std::array{dist, -dist} : std::array{-dist, dist};
    for (const float d : sides) {
        if (side_clear(refs, guard, d, d > 0.0f ? positive_anim : negative_anim))
            return d > 0.0f ? positive_state : negative_state;
    }
    return 0;
}

DroneState drone_pick_fire_move(Drone& guard, const TickRefs& refs, Rng& rng) {
    // Flag 0x02 and the holding test answer before any draw is made.
    if ((guard.move_flags & 0x02u) != 0) return 0x5E;
    if (guard.stay != 0 || has_prop(guard, refs, 64)) return 0;
    const bool armed = guard.player_armed != 0 && guard.aimed_at != 0;
    const bool danger = guard.danger_near != 0;
    // The draw stands first in the condition, so it is spent even when an armed player or a near
    // danger makes its value irrelevant.
    if (low16(draw(rng)) >= PICK_QUIET_CUT && !armed && !danger) return 0;

    std::array<std::uint8_t, 6> list{};
    std::size_t n = 0;
    if (armed) {
        // Property 19 is read just below, so the table must hold at least 20 entries; a shorter
        // one ends the choice.
        if (refs.drone_types == nullptr || refs.drone_types->bit_descs.size() < 20) return 0;
        if (has_prop(guard, refs, 19) && anim_available(guard, refs, 41)) list[n++] = 1;
    }
    if ((armed || danger) && has_prop(guard, refs, 65) && anim_available(guard, refs, 12)) list[n++] = 2;
    if (armed && has_prop(guard, refs, 46) && anim_available(guard, refs, 83)) list[n++] = 3;
    if (has_prop(guard, refs, 66) && anim_available(guard, refs, 90)) list[n++] = 4;
    const bool five_ok = has_prop(guard, refs, 17) && anim_available(guard, refs, 5) && guard.dist_to_player >= 6.0f;
    // Option 6 is added for any unarmed case, so the list can be empty only when the player is
    // armed and aiming.
    if (!armed) {
        if (five_ok && !bit15(draw(rng))) list[n++] = 5;
        list[n++] = 6;
    }
    if (n == 0) return 0;
    // The product scales 16 random bits to an index from 0 to n - 1: with n = 3 and a value of
    // 40000, 120000 >> 16 gives entry 1.
    const std::uint8_t start = list[(low16(draw(rng)) * n) >> 16];

    DroneState result = 0;
    // The loop climbs from the chosen option through the higher numbers, including ones that never
    // entered the list. That is why the cases repeat their own conditions.
    for (std::uint8_t opt = start; opt <= 6 && result == 0; ++opt) {
        switch (opt) {
            case 1:
                if (armed && has_prop(guard, refs, 19))
                    result = drone_try_side_move(refs, guard, rng, 3.6f, 0x77, 0x78, 41, 42);
                break;
            case 2:
                // Near danger can put option 2 in the list without an armed player. Option 3 needs
                // one too, so it is passed over as well.
                if (!armed) {
                    opt = 3;  // on to option 4
                    break;
                }
                if (has_prop(guard, refs, 65)) result = drone_try_side_move(refs, guard, rng, 1.8f, 0x75, 0x76, 12, 13);
                break;
            case 3:
                if (armed && has_prop(guard, refs, 46) && anim_available(guard, refs, 83))
                    result = drone_try_side_move(refs, guard, rng, 5.2f, 0x79, 0x7A, 83, 83);
                break;
            case 4:
                if (has_prop(guard, refs, 66) && anim_available(guard, refs, 90))
                    result = drone_try_side_move(refs, guard, rng, 1.8f, 0x73, 0x74, 90, 91);
                break;
            case 5:
                // A second draw is needed here even if the list already passed one. A guard
                // already in 0x70 or 0x6F answers 0, so the move is not started again.
                if (five_ok && !bit15(draw(rng))) return guard.state == 0x70 || guard.state == 0x6F ? 0 : 0x6F;
                break;
            default:
                // Two clear top bits, one draw in four, mean no move.
                if ((draw(rng) & 0xC000u) == 0) return 0;
                return guard.state == 0x68 || guard.state == 0x67 ? 0 : 0x67;
        }
    }
    // A move equal to the current state becomes 0, the answer for no change.
    return result == guard.state ? 0 : result;
}

bool drone_roll_clear(const TickRefs& refs, const Drone& guard, float d) {
    return side_clear(refs, guard, d, d > 0.0f ? 41 : 42);
}

DroneState drone_evade_fire(Drone& guard, const TickRefs& refs, Rng& rng) {
    if (guard.stay != 0 || guard.aimed_at != 1 || guard.player_armed != 1) return 0;
    const bool p46 = has_prop(guard, refs, 46) && anim_available(guard, refs, 83);
    const bool p65 = has_prop(guard, refs, 65);
    const bool p19 = has_prop(guard, refs, 19);
    std::array<std::uint8_t, 4> list{};
    std::size_t n = 0;
    if (p46) list[n++] = 1;
    if (p65 && anim_available(guard, refs, 12)) list[n++] = 2;
    if (p19 && anim_available(guard, refs, 41)) list[n++] = 3;
    if (has_prop(guard, refs, 66) && anim_available(guard, refs, 90)) list[n++] = 4;
    // The draw is spent even when the list turns out empty, which keeps the number of draws here
    // independent of the guard's properties.
    const std::uint32_t pick = low16(draw(rng));
    if (n == 0) return 0;
    const std::uint8_t start = list[(pick * n) >> 16];
    if (start == 4) return 0;
    DroneState chosen = 0;
    // The values of these two draws are not used; they only advance the generator, so dropping one
    // would shift later choices.
    if (start == 1 && p46) draw(rng);
    if (start <= 2 && p65) draw(rng);
    // The roll is tried for any start from 1 to 3, not only when option 3 was picked. The draw
    // sets the side tried first, 3.6 to either side.
    if (p19) {
        const std::array<float, 2> order = bit15(draw(rng)) ? std::array{3.6f, -3.6f} : std::array{-3.6f, 3.6f};
        for (const float d : order) {
            if (drone_roll_clear(refs, guard, d)) {
                chosen = d > 0.0f ? 0x77 : 0x78;
                break;
            }
        }
    }
    // For drone type 30 the state is returned but not requested here, so the return value is the
    // only sign of the choice.
    if (chosen != 0 && guard.drone_type != 30) request_state(guard, chosen);
    return chosen;
}

bool drone_step_test(const Drone& guard, const world::World& world, float lateral, float forward) {
    const float s = console_sin(guard.facing), c = console_cos(guard.facing);
    // At facing 0, a lateral of 3 moves 3 along x and a forward of -5 moves 5 back along z.
    const float tx = guard.pos.x + lateral * c + forward * s;
    const float tz = guard.pos.z + lateral * -s + forward * c;
    const float y0 = guard.pos.y + 1.5f, y1 = guard.pos.y - 5.0f;
    const world::RayCast ray = world.cast_ray({tx, y0, tz}, {tx, y1, tz}, true, false, false);
    if (!ray.nearest) return false;
    // The ray's answer is a fraction of its length. With pos.y 10 it runs from 11.5 to 5, so 0.4
    // puts the ground at 8.9, against feet at 9.
    const float g = y0 + *ray.nearest * (y1 - y0);
    const float feet = guard.pos.y - 1.0f;
    // Written as a negated comparison so that a height that is not a number also fails.
    if (!(std::fabs(g - feet) <= 4.0f)) return false;
    // Two lines, 0.5 and 1.4 above the ground at both ends, must be clear, so both a low obstacle
    // and one at upper body height stop the step.
    if (!world.segment_clear_simple({guard.pos.x, feet + 0.5f, guard.pos.z}, {tx, g + 0.5f, tz}, SEGMENT_FLAGS))
        return false;
    return world.segment_clear_simple({guard.pos.x, feet + 1.4f, guard.pos.z}, {tx, g + 1.4f, tz}, SEGMENT_FLAGS);
}

void drone_close_reaction(Drone& guard, const TickRefs& refs, Rng& rng, bool entering) {
    const float d = guard.dist_to_player;
    if (d > 2.0f) {
        // Beyond 2 the distance alone decides, with no draw: 13 gives 0xA8, 7 gives 0xA9 and 3
        // gives 0xAA.
        close_request(guard, d > 12.0f ? 0xA8 : d > 6.0f ? 0xA9 : 0xAA);
        return;
    }
    const auto step_ok = [&](float lateral, float forward) {
        // Without a collision world every step counts as blocked.
        return refs.world != nullptr && drone_step_test(guard, *refs.world, lateral, forward);
    };
    if (entering) {
        if (d < guard.close_range) {
            // The draw comes before the step tests, so the rays are cast for only about a tenth of
            // the entries. If both sides are blocked the guard still tries to step back.
            if (low16(draw(rng)) < CLOSE_STEP_CUT && (step_ok(3.0f, 0.0f) || step_ok(-3.0f, 0.0f))) {
                close_request(guard, 0xAF);
                return;
            }
            if (step_ok(0.0f, -5.0f)) {
                close_request(guard, 0xAE);
                return;
            }
        }
        // When no step was taken, half of the draws give 0xB2. The other half give 0xAC, except at
        // a distance of exactly 0, where nothing is requested.
        if (bit15(draw(rng)))
            close_request(guard, 0xB2);
        else if (d > 0.0f && d <= 2.0f)
            close_request(guard, 0xAC);
        return;
    }
    if (d >= guard.close_range) return;
    // After entry the order is reversed: stepping back is tried first without a draw, and the side
    // step gets its one chance in ten only when the way back is blocked.
    if (step_ok(0.0f, -5.0f)) {
        close_request(guard, 0xAE);
        return;
    }
    if (low16(draw(rng)) >= CLOSE_STEP_CUT) return;
    if (step_ok(3.0f, 0.0f) || step_ok(-3.0f, 0.0f)) close_request(guard, 0xAF);
}

bool drone_can_back_off(const Drone& guard, const TickRefs& refs) {
    // The property and animation tests run first, so the ray work is done only for guards able to
    // make the move; the step tested is 1.8 straight back.
    return has_prop(guard, refs, 6) && anim_available(guard, refs, 4) && refs.world != nullptr &&
           drone_step_test(guard, *refs.world, 0.0f, -1.8f);
}

}  // namespace gw::ai

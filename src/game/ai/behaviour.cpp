/*
 * Turns what a guard senses into answers that several states share, leaving the change of state to
 * the caller or to `request_state`. The lasting effects are fields on the guard that later ticks
 * read: where to return to, what to retreat from, which route to walk, which cover is claimed and
 * when the next shot may come. Traits of the guard's type gate many of the answers through `prop`,
 * and a few level ids bend the rules.
 */
#include "game/ai/behaviour.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/states/dispatch.hpp"

namespace gw::ai {

using objects::Drone;

namespace {

// Without a type table each bit reads as clear, so a behaviour that needs one stays off.
bool prop(const Drone& guard, const TickRefs& refs, std::uint32_t k) {
    return refs.drone_types != nullptr && has_bits(guard, *refs.drone_types, k);
}

}  // namespace

// Each result maps to itself, so a second pass changes nothing: 0x04 gives 0x56, and 0x56 gives
// 0x56 again.
DroneState alert_default(DroneState s) {
    switch (s) {
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x30:
        case 0x31:
        case 0x36:
        case 0x56: return 0x56;
        case 0x10:
        case 0x12:
        case 0x2E:
        case 0x32:
        case 0xB5: return 0x12;
        case 0x29:
        case 0x2A: return 0x2A;
        case 0xA6:
        case 0xA7: return 0xA7;
        default: return s;
    }
}

DroneState default_state(const Drone& guard, const TickRefs& refs) {
    DroneState s = 0;
    bool found = false;
    if (refs.drone_type_rows != nullptr && guard.drone_type < refs.drone_type_rows->size()) {
        const std::uint16_t d = (*refs.drone_type_rows)[guard.drone_type].default_state;
        // A row value with the top bit set names no state and leaves the choice to the type
        // switch. `found` is kept apart from `s` because a row may name state 0.
        if ((d & 0x8000u) == 0) {
            s = static_cast<DroneState>(d);
            found = true;
        }
    }
    if (!found) {
        switch (guard.drone_type) {
            // Type 2 looks at `alert` here, so it gets 0x2A at full alert even on team 2, which
            // the remap below leaves out.
            case 2: s = guard.alert < 1.0f ? 0x29 : 0x2A; break;
            case 4: s = 0x08; break;
            case 7: s = 0x85; break;
            case 16: s = 0x37; break;
            case 19: s = 0x30; break;
            case 22: s = 0x31; break;
            case 24: s = 0x36; break;
            default: s = prop(guard, refs, 36) || prop(guard, refs, 37) ? 0x06 : 0x04; break;
        }
    }
    if (guard.alert >= 1.0f && guard.team != 2) s = alert_default(s);
    return s;
}

std::optional<DroneState> hear_or_alarm(Drone& guard, const TickRefs& refs, DroneState s, std::uint8_t message) {
    // Done before any test, so a message that is then ignored still refreshes the return state and
    // point. While `return_held` is set, the earlier pair survives.
    if (guard.return_held == 0) {
        guard.return_state = s;
        guard.return_point = {guard.pos.x, guard.pos.y - 0.6f, guard.pos.z};
    }
    // Setting `engaged` makes later sounds fall through to no answer, but not later alarms, which
    // are handled before that test.
    const auto engage = [&](std::uint32_t cause) -> std::optional<DroneState> {
        guard.engaged = 1;
        guard.alert_causes |= cause;
        return DroneState{0x56};
    };
    if (message == msg_kind(DroneMsg::Alarm)) {
        if (guard.drone_type == 9 || guard.drone_type == 18) return std::nullopt;
        return engage(CAUSE_ALARM);
    }
    if (!prop(guard, refs, 31) || guard.reaction_muted != 0) return std::nullopt;
    if (refs.level_id == LEVEL_QUIET_1B && s == 0x1B) return std::nullopt;
    // A special voice lifts the distance and alertness limits; bit 31, the mute and `engaged`
    // still apply.
    const bool special = (refs.level_id == LEVEL_SPECIAL_VOICE_A || refs.level_id == LEVEL_SPECIAL_VOICE_B) &&
                         (guard.voice == 5 || guard.voice == 6);
    const bool near = guard.dist_to_player <= 50.0f;
    if ((!near && !special) || guard.engaged != 0) return std::nullopt;
    // These four types have no 0xA2 step between staying and engaging. At alert 0.68 a type 19
    // guard stays as it is, while a type outside the list goes to 0xA2, with `engaged` untouched.
    switch (guard.drone_type) {
        case 9:
        case 18:
        case 19:
        case 22:
            if (special || guard.alert > 0.7f) return engage(CAUSE_SOUND);
            return std::nullopt;
        default:
            if (special) return engage(CAUSE_SOUND);
            if (guard.alert > 0.66f || guard.hearing_gain > 0.2f) return DroneState{0xA2};
            return std::nullopt;
    }
}

void flee_explosive(Drone& guard, const TickRefs& refs, DroneState fallback) {
    // Copied and cleared before the checks, so a request the guard may not follow is dropped, not
    // tried again on the next tick.
    const objects::FleeRequest req = guard.flee_request;
    guard.flee_request.set = 0;
    if (req.set == 0) return;
    if (!prop(guard, refs, 52) && !prop(guard, refs, 58) && !prop(guard, refs, 59)) return;
    const DroneState s = guard.state;
    // `retreat_cover` is set below when a flight starts, so while it stays set a second explosive
    // cannot overwrite the retreat fields.
    if (s == 0x28 || s == 0x2D || s == 0x4A || s == 0x4B || s == 0x63 || (s >= 0x53 && s <= 0x55) ||
        (s >= 0x86 && s <= 0x88) || guard.retreat_cover != 0)
        return;
    if (ailog_on())
        diag_line(fmt::format(
            "[ailog] drone {} (placement {}) skin {:#x} state {:#x} flees explosive at ({}, {}, {}) run {:.1f} ret "
            "{:#x} deadline {}",
            guard.id, guard.control_key, guard.character_id, s, req.point.x, req.point.y, req.point.z, req.run,
            req.return_state, req.deadline));
    guard.retreat_from = req.point;
    guard.retreat_dist = req.run;
    guard.retreat_next_state = req.return_state != 0 ? req.return_state : fallback;
    guard.retreat_timer = req.deadline;
    guard.retreat_cover = 1;
    request_state(guard, 0x86);
}

bool player_behind(const Drone& guard, const TickRefs& refs) {
    // The angles are 120 degrees off the guard's facing for the player's place and 45 degrees to
    // either side for the player's own facing.
    return prop(guard, refs, 67) && guard.alert < 0.66f && guard.dist_to_player < 2.0f &&
           std::fabs(wrapped_angle_delta(guard.facing, guard.angle_to_player)) > 2.0943952f && guard.seen != 0 &&
           guard.player_armed != 0 && std::fabs(guard.player_facing_delta) < 0.7853982f;
}

bool may_take_cover(const Drone& guard, const TickRefs& refs) {
    // The negated less-than also refuses a distance that is NaN. Exactly 6 units is already too
    // far.
    if (!prop(guard, refs, 60) || !prop(guard, refs, 81) || !(guard.dist_to_player < 6.0f) || guard.seen == 0)
        return false;
    return refs.level_id == LEVEL_COVER_UNARMED_A || refs.level_id == LEVEL_COVER_UNARMED_B || guard.player_armed != 0;
}

std::optional<PathSpot> path_spot_here(const Drone& guard, const NavGraph& nav, std::uint32_t mask) {
    const float feet = guard.pos.y - 0.6f;
    // Serves as both the limit and the best distance so far. The strict comparison below refuses a
    // node at exactly 0.3 and lets the earlier of two equally near nodes win.
    float best = 0.3f;
    std::optional<PathSpot> found;
    for (std::size_t a = 0; a < nav.paths.size(); ++a) {
        if ((nav.paths[a].flags & mask) == 0) continue;
        const auto& nodes = nav.paths[a].nodes;
        // The bound on `n` keeps the cast to 16 bits exact.
        for (std::size_t n = 0; n < nodes.size() && n <= 0xFFFF; ++n) {
            const Vec3 p = nodes[n].position();
            // Distance is measured on the ground plane only, so this keeps out nodes on floors
            // above or below.
            if (std::fabs(p.y - feet) > 2.0f) continue;
            const float dx = guard.pos.x - p.x, dz = guard.pos.z - p.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d < best) {
                best = d;
                found = PathSpot{a, static_cast<std::uint16_t>(n)};
            }
        }
    }
    return found;
}

bool join_path_here(Drone& guard, const TickRefs& refs, std::uint32_t mask) {
    if (refs.nav == nullptr) return false;
    const auto spot = path_spot_here(guard, *refs.nav, mask);
    if (!spot) return false;
    // A network without a route along that chain leaves the guard as it was.
    auto route = refs.setup->path_route(*refs.nav, spot->area, spot->node);
    if (!route) return false;
    guard.patrol_route = std::move(route);
    guard.stop_mark.reset();
    return true;
}

void release_cover(Drone& guard) {
    // The table entry is freed only while it still names this guard, so a claim that has passed to
    // another holder stays. The guard's own fields are cleared either way.
    if (guard.cover_claim && *guard.cover_claim < guard.cover_table.size()) {
        objects::CoverClaim& e = guard.cover_table[*guard.cover_claim];
        if (e.claimed != 0 && e.holder == guard.id) e.claimed = 0;
    }
    guard.cover_claim.reset();
    guard.point_run = 0;
    guard.in_cover = 0;
}

void face_cover(Drone& guard, const std::vector<CoverPoint>* cover_points) {
    // The claim indexes `cover_points` here and `cover_table` in `release_cover`, so both lists
    // must keep the same order.
    if (!guard.cover_claim || cover_points == nullptr || *guard.cover_claim >= cover_points->size()) return;
    const CoverPoint& p = (*cover_points)[*guard.cover_claim];
    // At a plain point the guard lines up with the point's yaw, a quarter turn less when
    // `cover_move` is 1. At a corner, or in posture 4, it turns to the player.
    if (p.corner == 0 && guard.posture != 4) {
        guard.facing_goal = guard.cover_move == 1 ? p.yaw + -1.5707964f : p.yaw;
    } else {
        guard.facing_goal = guard.angle_to_player;
    }
}

void start_burst(Drone& guard, const WeaponTable* weapons, Rng& rng, std::uint32_t now) {
    const std::uint32_t w = guard.held_weapon;
    const std::uint16_t L = weapons != nullptr ? weapons->burst_length(w) : 0;
    const std::int16_t P = weapons != nullptr ? weapons->burst_pause(w) : 0;
    // Signed view of the same word: 0xFFFF reads as -1 and gives one round in the branches that
    // use the table's length.
    const auto Ls = static_cast<std::int16_t>(L);
    const bool heavy = w == 6 || w == 10 || w == 14 || w == 15 || w == 16;
    // A negative pause counts as none, and the heavy weapons wait at least 60 ticks.
    const std::int32_t D = heavy ? std::max<std::int32_t>(P, 60) : std::max<std::int32_t>(P, 0);

    if (w == 6 || w == 10) {
        if (L <= 1) {
            guard.burst_rounds = 2 + static_cast<std::int32_t>(rng.below_int(3));
        } else {
            guard.burst_rounds = Ls < 0 ? 1 : static_cast<std::int32_t>(L);
        }
    } else if (w >= 14 && w <= 16) {
        guard.burst_rounds = 1 + static_cast<std::int32_t>(rng.coin());
    } else {
        const std::int32_t n = Ls >= 2 ? Ls : 1;
        guard.burst_rounds = n;
        // Lower tiers shorten long bursts, but not below 3 rounds. With n = 8, tier 2 gives 5.6,
        // cut to 5; tier 0 gives 2.4, raised to 3; a tier above 3 keeps all 8.
        if (n > 3) {
            static constexpr float SCALE[4] = {0.3f, 0.5f, 0.7f, 0.85f};
            float x = static_cast<float>(n);
            if (guard.fire_tier <= 3) x = x * SCALE[guard.fire_tier];
            x = std::max(x, 3.0f);
            guard.burst_rounds = static_cast<std::int32_t>(x);
        }
    }

    static constexpr float BASE[5] = {74.7f, 59.85f, 45.0f, 29.7f, 14.85f};
    const float B = guard.fire_tier <= 4 ? BASE[guard.fire_tier] : 45.0f;
    // Drawn even when the distance alone fixes the gap, so the distance does not change how many
    // numbers the burst takes from the generator.
    rng.step();
    const float u = rng.unit();
    std::uint32_t g = 0;
    if (guard.dist_to_player < 4.0f) {
        g = 15;
    } else if (guard.dist_to_player > 30.0f) {
        g = 60;
    } else {
        // The gap lies between half of `B` and `B` before the clamp. With u = 0.5, tier 0 gives
        // 74.7 * 0.75, so 56 ticks; tier 4 gives 11, raised to 15.
        const float v = B * (rtz_mul(u, 0.5f) + 0.5f);
        const auto t = static_cast<std::uint32_t>(v);
        g = static_cast<std::uint32_t>(std::clamp(static_cast<float>(t), 15.0f, 60.0f));
    }
    guard.last_shot_tick += g;
    // The gap is added to the old shot tick, not to `now`. With last 100, g 45 and D 60, last
    // becomes 145 and next 205; if `now` is already 500, next is 500.
    guard.next_shot_tick = std::max(guard.last_shot_tick + static_cast<std::uint32_t>(D), now);
}

}  // namespace gw::ai

/*
 * Advances one guard's animation by a tick and turns its root motion into movement. Two short
 * paths come first, one for unseen travel and one for a held pose; otherwise the frame advances,
 * its events fire, the end is handled and the guard moves. End handling can replace the animation,
 * so the id and time from before it are kept to tell whether two root samples belong together. The
 * root offset is carried between ticks on the guard, and the short paths clear it. The pending
 * state request is stepped last on every path.
 */
#include "game/ai/body/guard_anim.hpp"

#include <cmath>

#include "formats/exe/drone.hpp"
#include "game/ai/body/anim_events.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/body/feet.hpp"
#include "game/ai/body/vec3_ops.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/guard_state.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t INFO_TRAVELS = 0x4;
constexpr std::uint32_t INFO_QUARTER_LEFT = 0x80;
constexpr std::uint32_t INFO_HALF = 0x100;
constexpr std::uint32_t INFO_QUARTER_RIGHT = 0x200;
constexpr std::uint16_t CAPPED_BLEND = 5;
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.57079633f;

AnimInfo info_of(const TickRefs& refs, std::uint32_t anim) {
    return refs.anim_tables != nullptr ? anim_info(*refs.anim_tables, anim) : AnimInfo{};
}

void walk(objects::Drone& g, const TickRefs& refs, float dx, float dz) {
    if (refs.world == nullptr) {
        move_with_slide(g, StepContext{GuardWorld::neutral(), refs.nav, refs.level_id}, dx, dz);
        return;
    }
    // StepContext holds only a reference, so this local has to stay alive until move_with_slide
    // returns.
    const CollisionGuardWorld world(*refs.world);
    move_with_slide(g, StepContext{world, refs.nav, refs.level_id}, dx, dz);
}

// Animation 0 takes its follow-up from the guard itself, the others from their table row.
std::uint16_t successor(const objects::Drone& g, const AnimInfo& row) {
    return g.anim_id == 0 ? g.anim_next : row.next;
}

// The planar motion without the part that heads into the player the guard touches.
Vec3 off_contact(Vec3 m, Vec3 n) {
    // These angles turn the z axis of the contact frame along n, which points from the guard to
    // the contact point.
    const float pitch = -console_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z));
    const float yaw = console_atan2(n.x, n.z);
    const float cp = console_cos(pitch), sp = console_sin(pitch), cy = console_cos(yaw), sy = console_sin(yaw);
    // R = Ry(yaw)·Rx(pitch); the motion goes through R transposed into the contact frame.
    const Vec3 r0{cy, sy * sp, sy * cp}, r1{0.0f, cp, -sp}, r2{-sy, cy * sp, cy * cp};
    const Vec3 local{r0.x * m.x + r1.x * m.y + r2.x * m.z, r0.y * m.x + r1.y * m.y + r2.y * m.z,
                     r0.z * m.x + r1.z * m.y + r2.z * m.z};
    // local.z is the part of the motion toward the contact. At 0 or below the guard moves sideways
    // or away, so the motion stays whole. With n (0, 0, 1), a motion of (0.03, 0, 0.04) loses its
    // z and becomes (0.03, 0, 0). A contact above or below the guard can add a y here, which the
    // caller does not use.
    if (!(local.z > 0.0f)) return m;
    const Vec3 l{local.x, local.y, 0.0f};
    return {r0.x * l.x + r0.y * l.y + r0.z * l.z, r1.x * l.x + r1.y * l.y + r1.z * l.z,
            r2.x * l.x + r2.y * l.y + r2.z * l.z};
}

// With a state set, the state is requested first and the message follows even when it is 0;
// without a state, message 0 sends nothing.
void deliver_result(GuardState& d, const TickRefs& refs, objects::Drone& g, const AnimStepResult& r) {
    if (!r.completed) return;
    if (r.state != 0) {
        request_state(g, r.state);
        dispatch_message(g, refs, d.rng, d.frame, static_cast<DroneMsg>(r.message));
    } else if (r.message != 0) {
        dispatch_message(g, refs, d.rng, d.frame, static_cast<DroneMsg>(r.message));
    }
}

}  // namespace

std::vector<BlendRoot> blend_roots(std::span<const objects::BlendLayer> layers, const TickRefs& refs,
                                   std::uint32_t character) {
    std::vector<BlendRoot> out;
    out.reserve(layers.size());
    for (const objects::BlendLayer& l : layers) {
        BlendRoot b;
        const std::optional<Vec3> now = resource_root_at(refs, l.sequence, character, l.time);
        const std::optional<Vec3> before = resource_root_at(refs, l.sequence, character, l.time - l.step);
        if (now && before) b.motion = minus(*now, *before);
        // The weight shrinks as the layer fades: 3 left of 12 gives 0.25.
        b.weight = l.fade_length > 0.0f ? l.fade_left / l.fade_length : 0.0f;
        out.push_back(b);
    }
    return out;
}

Vec3 blend_chain(std::span<const BlendRoot> roots, Vec3 own) {
    if (roots.empty()) return own;
    Vec3 r = roots[0].motion;
    // The loop runs one past the last layer so that the own motion is mixed in last. One layer
    // moving 0.04 at weight 0.25 and an own motion of 0.08 give 0.04 + 0.04 · 0.75 = 0.07.
    for (std::size_t k = 1; k <= roots.size(); ++k) {
        const Vec3 e = k < roots.size() ? roots[k].motion : own;
        const float f = 1.0f - roots[k - 1].weight;
        r = {r.x + (e.x - r.x) * f, r.y + (e.y - r.y) * f, r.z + (e.z - r.z) * f};
    }
    return r;
}

void guard_anim_step(GuardState& d, const TickRefs& refs, std::uint64_t guard) {
    if (guard >= d.guards.size()) return;
    objects::Drone& g = d.guards[guard];
    const world::SequenceTables* records = refs.anim_records;
    const AnimInfo row = info_of(refs, g.anim_id);

    const auto request = [&] { deliver_result(d, refs, g, anim_state_step(g, refs)); };

    // Off screen, a travelling animation just slides the guard along its heading.
    if (g.drawn == 0 && g.anim_hold_ticks == 0 && (row.flags & INFO_TRAVELS) != 0) {
        const float dist = row.rate;
        // A NaN or infinite rate would spoil the position for good, so such a row moves nothing.
        if (std::isfinite(dist) && dist != 0.0f)
            walk(g, refs, dist * console_sin(g.facing), dist * console_cos(g.facing));
        // With no earlier offset, the next full tick takes no root difference across the gap.
        g.last_root_offset.reset();
        request();
        return;
    }

    const std::size_t layers_before = g.blend_layers.size();
    step_anim_layers(g.blend_layers, records);
    if (g.blend_layers.size() < layers_before) g.blend_pushed = 0;
    if (g.anim_held != 0) {
        g.last_root_offset.reset();
        request();
        return;
    }

    // Advance.
    if (g.anim_started == 0) {
        // Frame 0 gets its own call, because the calls below start one past the previous frame and
        // would miss it.
        g.anim_started = 1;
        drone_anim_events(g, records, 0, 1, false);
    }
    const float time_before = g.anim_frame;
    const std::uint32_t frame_before = g.anim_frame_index;
    const std::uint16_t anim_before = g.anim_id;
    g.anim_frame += g.anim_rate;
    // The test keeps a negative time away from the cast to unsigned, which is undefined for it.
    g.anim_frame_index = g.anim_frame > 0.0f ? static_cast<std::uint32_t>(g.anim_frame) : 0;
    std::uint32_t length = 1;
    if (g.anim_present != 0 && records != nullptr)
        if (const auto found = records->find(g.anim_resource); found != records->end()) length = found->second.value;
    // The cap can only shorten: cap 12 on 30 frames ends at 12, cap 40 leaves 30. Without a record
    // the length stays 1.
    const std::uint32_t end = g.anim_capped != 0 && g.anim_cap_frame < length ? g.anim_cap_frame : length;
    const std::uint32_t now = g.anim_frame_index;
    // Starting one past the last tick's frame keeps events from firing twice: from frame 3 to 5
    // the call gets 4 and 6. A looping pass uses the other call: with end 10, going from 8 to 11
    // passes 9, 2 and true.
    if (g.anim_present == 0 || now < end || g.anim_once != 0)
        drone_anim_events(g, records, frame_before + 1, std::min(end, now + 1), false);
    else
        drone_anim_events(g, records, frame_before + 1, now - end + 1, true);

    // End handling.
    bool ended = false;
    std::optional<Vec3> last_motion;
    const std::uint16_t next = successor(g, row);
    // The tick flag ends a one-shot early: it blends into its successor, or, when it would follow
    // itself, is held on the frame it has reached.
    if (g.anim_tick_flag == 1 && g.anim_once != 0 && now < end) {
        g.anim_tick_flag = 0;
        if (next != g.anim_id) {
            request_anim_blend(g, refs, next, g.anim_capped != 0 ? CAPPED_BLEND : row.next_blend);
        } else {
            g.anim_once = 0;
            g.anim_held = 1;
        }
    } else if (now >= end) {
        ended = true;
        // The end can be 0 (a cap of 0) or 1, and the tests stop the unsigned subtractions from
        // wrapping.
        const std::uint32_t f1 = end >= 1 ? end - 1 : 0, f2 = end >= 2 ? end - 2 : 0;
        // The step between the last two frames stands in for this tick's motion, since subtracting
        // across the loop point would throw the guard back by the length of the whole cycle.
        const std::optional<Vec3> a = sample_root_motion(g, refs, f1), b = sample_root_motion(g, refs, f2);
        if (a && b) last_motion = minus(*a, *b);
        if (next == 0 || next == g.anim_id) {
            if (g.anim_once != 0) {
                g.anim_once = 0;
                g.anim_held = 1;
                g.anim_frame_index = f1;
                g.anim_frame = static_cast<float>(f1);
            } else {
                // The time from before this tick's advance is used: 9.5 with end 10 gives -0.5, so
                // the loop restarts at 0.
                g.anim_frame = std::max(time_before - static_cast<float>(end), 0.0f);
                g.anim_frame_index = static_cast<std::uint32_t>(g.anim_frame);
            }
        } else {
            float turn = g.pending_turn;
            // A turn flag in the row overrides the pending turn. If several are set, the last test
            // that matches wins.
            if ((row.flags & (INFO_HALF | INFO_QUARTER_LEFT | INFO_QUARTER_RIGHT)) != 0) {
                if ((row.flags & INFO_HALF) != 0) turn = PI;
                if ((row.flags & INFO_QUARTER_LEFT) != 0) turn = HALF_PI;
                if ((row.flags & INFO_QUARTER_RIGHT) != 0) turn = -HALF_PI;
            }
            if (turn != 0.0f) {
                g.facing_goal += turn;
                g.facing = g.facing_goal;
                g.pending_turn = 0.0f;
            }
            // The cap is tested first, so a capped animation blends over 5 even when it turns. An
            // uncapped turn gets no blend, as the facing has just jumped.
            const std::uint16_t blend = g.anim_capped != 0 ? CAPPED_BLEND : turn != 0.0f ? 0 : row.next_blend;
            request_anim_blend(g, refs, next, blend);
        }
    }

    // Root motion.
    const std::optional<Vec3> root = root_offset(g, refs);
    const std::optional<Vec3> prev = g.last_root_offset;
    // Root offsets of two different animations have no common origin, so their difference would be
    // a jump rather than a step.
    const bool same = g.anim_id == anim_before;
    std::optional<Vec3> own;
    if (!ended && same && root && prev)
        own = minus(*root, *prev);
    else if (ended && same && last_motion)
        own = last_motion;
    std::optional<Vec3> motion = own;
    if (!g.blend_layers.empty()) {
        const std::vector<BlendRoot> roots = blend_roots(g.blend_layers, refs, g.character_id);
        // While layers fade, a missing own motion counts as zero, so they still carry the guard.
        motion = blend_chain(roots, own.value_or(Vec3{}));
    }
    // Only this tick's motion is dropped. The offset is still stored below, so the next tick
    // measures from the right place.
    if (g.skip_root_once != 0) {
        g.skip_root_once = 0;
        motion.reset();
    }
    if (motion) {
        const float ch = console_cos(g.facing), sh = console_sin(g.facing);
        // Turns the motion from the animation's axes to the world's: at a facing of HALF_PI, 0.1
        // along z becomes 0.1 along x.
        Vec3 planar{motion->x * ch + motion->z * sh, 0.0f, motion->z * ch - motion->x * sh};
        if (g.contact != 0) planar = off_contact(planar, g.contact_offset);
        g.moved = 1;
        // Free movement skips the clearance test and also takes the root's height change;
        // track_position shifts by the same amount to stay in step with pos.
        if (g.free_move != 0) {
            const float up = prev && root && same ? root->y - prev->y : 0.0f;
            g.pos = {g.pos.x + planar.x, g.pos.y + up, g.pos.z + planar.z};
            g.track_position = {g.track_position.x + planar.x, g.track_position.y + up, g.track_position.z + planar.z};
        } else {
            walk(g, refs, planar.x, planar.z);
        }
    }
    g.last_root_offset = root;
    request();
}

void guard_update_anim(GuardState& d, const TickArgs& a, std::uint64_t guard) { guard_anim_step(d, a.refs, guard); }

}  // namespace gw::ai

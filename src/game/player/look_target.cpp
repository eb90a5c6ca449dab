/*
 * Casts the view ray against world, guards, slot bodies, props and doors, and compares the hits as
 * fractions of VIEW_REACH, where the smaller is the nearer. refresh_look_target stores the object
 * to use; look_and_hints_step sets the crosshair state first, then queues door and prop hints in
 * the HUD feed. The world hit, or 1 when there is none, limits what may count behind it. The two
 * entry points take their eye and view from different places, the context and the inputs.
 */
#include "game/player/look_target.hpp"

#include <algorithm>
#include <cmath>

#include "game/objects/gadget_picks.hpp"
#include "game/objects/shape_objects.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/hud_feed.hpp"
#include "game/player/player_tick.hpp"
#include "game/tick/tick.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::player {

using world::add;
using world::dot;
using world::scale;

namespace {

constexpr float MIN_VIEW_LENGTH = 1e-9f;
constexpr float FLAT_BOX = 1e-6f;        // thinner than this a box has no extent along the axis
constexpr float OFF_FLAT_PLANE = 1e-4f;  // farther than this from a flat box's plane is off it
constexpr float PARALLEL = 1e-9f;

constexpr float BODY_RADIUS = 0.35f;
constexpr float BODY_BELOW_TOP = 1.1f;
constexpr float BODY_ABOVE_TOP = 0.15f;

constexpr float HINT_DISTANCE = 5.0f;
// Compared with the count before the new hint, so counts 0, 1 and 2 pass and three door hints can
// be shown.
constexpr std::uint32_t MAX_DOOR_HINTS_BEFORE = 2;  // a door hint needs at most this many before it
constexpr std::uint32_t NO_DOOR_HINT_LEVEL = 0x700004A;
constexpr std::uint32_t NO_PROP_HINT_LEVEL = 0x7000009;
constexpr std::uint32_t PROP_HINT_TEXT = 0x02000009;
// Counted in calls of look_and_hints_step, not in ticks.
constexpr std::uint32_t PROP_HINT_COOLDOWN = 1200;
constexpr std::uint8_t HINTED_PROP_KIND = 10;

constexpr std::uint8_t CROSSHAIR_PLAIN = 2, CROSSHAIR_MARKED = 3;
constexpr std::uint8_t PLAYER_TEAM = 1;

float axis(Vec3 v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// Does not normalise the view, while prop_under_view does. Fractions from the two agree only when
// the view has length 1.
Vec3 view_end(Vec3 eye, Vec3 view) { return add(eye, scale(view, VIEW_REACH)); }

// The slot body nearest along the segment, hit before `limit`, other than the local slot's.
struct SlotUnderView {
    std::uint64_t slot = 0;
    float fraction = 0.0f;
};
std::optional<SlotUnderView> slot_under_view(const MatchLink& match, Vec3 eye, Vec3 end, float limit) {
    const std::uint64_t local = match.local_slot();
    std::optional<SlotUnderView> best;
    for (const SlotFireEvent& body : match.slot_fire_events()) {
        if (body.live == 0 || body.slot == local) continue;
        const BodyHit hit = body_cylinder_hit(body, eye, end);
        if (hit.hit && hit.fraction < limit && (!best || hit.fraction < best->fraction))
            best = SlotUnderView{body.slot, hit.fraction};
    }
    return best;
}

// Single player marks a guard of a team other than the player's. Multiplayer marks team mates
// instead: a human mate with whatever weapon, a bot mate only when crosshair_marks allows it.
// There the body must be strictly nearer than the guard; on a tie the crosshair stays plain.
std::uint8_t crosshair_state(PlayerSim& sim, const PlayerContext& ctx, Vec3 eye, Vec3 view, float wall,
                             const std::optional<GuardUnderView>& guard) {
    const bool marks = crosshair_marks(ctx.level_id, sim.player.weapon.current);
    if (!sim.multiplayer) {
        const bool enemy = guard && sim.drones.guards[guard->guard].team != PLAYER_TEAM;
        return enemy && marks ? CROSSHAIR_MARKED : CROSSHAIR_PLAIN;
    }
    const MatchLink& match = sim.match_link();
    const std::optional<SlotUnderView> body = slot_under_view(match, eye, view_end(eye, view), wall);
    if (!body || (guard && !(body->fraction < guard->fraction))) return CROSSHAIR_PLAIN;
    const bool mark = match.team_mate(body->slot) && (!match.is_bot(body->slot) || marks);
    return mark ? CROSSHAIR_MARKED : CROSSHAIR_PLAIN;
}

// A missing rival never blocks, and a tie passes. A door and a prop at the same fraction can
// therefore both hint in one call.
bool not_farther(float fraction, const std::optional<float>& other) { return !other || fraction <= *other; }

std::optional<float> fraction_of(const auto& hit) {
    if (!hit) return std::nullopt;
    return hit->fraction;
}

}  // namespace

bool crosshair_marks(std::uint32_t level, std::uint8_t weapon) {
    const bool level_marks = level >= 0x7000005 && level <= 0x7000008;
    // Has to come before the general rule, whose weapon < 74 would let these five mark on every
    // level.
    if (weapon == 1 || weapon == 53 || weapon == 54 || weapon == 67 || weapon == 68) return level_marks;
    return level_marks || weapon < 74 || weapon > 77;
}

std::optional<ViewHit> prop_under_view(std::span<const objects::ViewProp> props, Vec3 eye, Vec3 view, float limit) {
    const float length = std::sqrt(dot(view, view));
    if (length < MIN_VIEW_LENGTH) return std::nullopt;
    const Vec3 d{view.x / length, view.y / length, view.z / length};
    std::optional<ViewHit> best;
    for (std::size_t i = 0; i < props.size(); ++i) {
        const objects::ViewProp& prop = props[i];
        if (prop.destroyed != 0 || !prop.shape) continue;
        float start = 0.0f;
        // Distances in this loop are in units along the normalised view, so the limit is scaled up
        // here and the result scaled back below.
        float end = VIEW_REACH * limit;
        bool missed = false;
        for (int a = 0; a < 3 && !missed; ++a) {
            const float lo = axis(prop.box.min, a), hi = axis(prop.box.max, a);
            const float o = axis(eye, a), c = axis(d, a);
            // A flat axis never narrows the interval. Handling it first also keeps it out of the
            // parallel test below, which would demand an exact position within a slab of almost no
            // thickness.
            if (std::fabs(hi - lo) < FLAT_BOX) {
                missed = std::fabs(o - lo) > OFF_FLAT_PLANE && std::fabs(c) < PARALLEL;
            } else if (std::fabs(c) < PARALLEL) {
                missed = o < lo || o > hi;
            } else {
                // A negative component of the direction swaps entry and exit, hence the min and
                // max. With o = 0, c = 1 and a box from 10 to 12, the interval becomes 10 to 12
                // and the fraction 10 / 50 = 0.2.
                const float t1 = (lo - o) / c;
                const float t2 = (hi - o) / c;
                start = std::max(start, std::min(t1, t2));
                end = std::min(end, std::max(t1, t2));
                missed = start > end;
            }
        }
        if (missed || end < 0.0f) continue;
        // An eye inside the box leaves start at 0, so that prop is hit at fraction 0.
        const float fraction = std::max(start, 0.0f) / VIEW_REACH;
        if (!(fraction < limit)) continue;
        if (!best || fraction < best->fraction) best = ViewHit{i, fraction};
    }
    return best;
}

// The cylinder is 1.25 high: a top point at y = 1.7 gives a span from 0.6 to 1.85. The height
// field of the body is not used.
BodyHit body_cylinder_hit(const SlotFireEvent& body, Vec3 from, Vec3 to) {
    const float base = body.top.y - BODY_BELOW_TOP;
    const objects::Cylinder cylinder{.x = body.top.x,
                                     .base = base,
                                     .z = body.top.z,
                                     .height = (body.top.y + BODY_ABOVE_TOP) - base,
                                     .radius = BODY_RADIUS};
    const objects::SegmentHit hit = objects::segment_hits_cylinder(from, to, cylinder);
    return {hit.hit, hit.t};
}

void refresh_look_target(PlayerSim& sim, const PlayerContext& ctx) {
    PlayerState& p = sim.player;
    // Cleared before the early return, so that no target from an earlier call survives.
    p.look_target.reset();
    // The look-target objects are tested against their models, which the world holds.
    if (sim.world == nullptr) return;
    const float wall = sim.world->first_hit(ctx.eye, view_end(ctx.eye, ctx.view)).value_or(1.0f);
    const std::optional<GuardUnderView> guard = guard_under_view(sim, ctx.eye, ctx.view);
    const objects::UseRayPick pick =
        objects::use_object_ray_pick(sim.drones.use_objects.use_objects, ctx.eye, ctx.view, *sim.world);
    if (pick.found && pick.fraction < wall && (!guard || pick.fraction < guard->fraction))
        p.look_target = LookTarget{1, pick.index};
}

void look_and_hints_step(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in) {
    PlayerState& p = sim.player;
    const Vec3 eye = in.eye, view = in.view;
    const float wall = sim.world != nullptr ? sim.world->first_hit(eye, view_end(eye, view)).value_or(1.0f) : 1.0f;
    const std::optional<GuardUnderView> guard = guard_under_view(sim, eye, view);
    p.crosshair_state = crosshair_state(sim, ctx, eye, view, wall, guard);

    const std::vector<objects::ViewProp>& props = sim.drones.view_props;
    const std::optional<ViewHit> prop = prop_under_view(props, eye, view, wall);
    std::optional<objects::ObjectRayHit> door;
    if (sim.world != nullptr) door = objects::door_under_view(sim.drones.doors.doors, *sim.world, eye, view, wall);
    const std::optional<float> guard_at = fraction_of(guard), prop_at = fraction_of(prop), door_at = fraction_of(door);

    HudFeed& hud = p.hud;
    if (door && not_farther(door->fraction, prop_at) && not_farther(door->fraction, guard_at) &&
        VIEW_REACH * door->fraction < HINT_DISTANCE && ctx.level_id != NO_DOOR_HINT_LEVEL &&
        hud.door_hint_count <= MAX_DOOR_HINTS_BEFORE) {
        // Asked only once the other conditions hold; a door that answers with nothing to show does
        // not use up one of the hints.
        const auto [show, text] = sim.drones.doors.first_touch(door->index, sim.multiplayer, sim.drones.channels);
        if (show) {
            hud.door_hint_count += 1;
            hud.text_requests.push_back({text, HINT_TICKS});
        }
    }

    // Counted down before the returns below, so the wait runs out even with no prop in view. The
    // tests use the value from before the step: a cooldown of 1 already lets a hint through.
    const std::uint32_t cooldown = hud.prop_hint_cooldown;
    hud.prop_hint_cooldown = cooldown == 0 ? 0 : cooldown - 1;
    if (!prop || !(VIEW_REACH * prop->fraction < HINT_DISTANCE) || !not_farther(prop->fraction, door_at) ||
        !not_farther(prop->fraction, guard_at) || cooldown > 1)
        return;
    const objects::ViewProp& hinted = props[prop->index];
    if (hinted.kind != HINTED_PROP_KIND || ctx.level_id == NO_PROP_HINT_LEVEL) return;
    // The wait starts for a prop of this kind even when its channel reads 0 and no text is queued.
    hud.prop_hint_cooldown = PROP_HINT_COOLDOWN;
    if (hinted.channel == 0 || sim.drones.channels.value(hinted.channel) != 0)
        hud.text_requests.push_back({PROP_HINT_TEXT, HINT_TICKS});
}

}  // namespace gw::player

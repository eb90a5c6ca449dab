/*
 * Turns the trigger placements of a level's primary part into `Trigger` records and runs them
 * against the shared channels. Building reads the parameters and collision faces and leaves placed
 * triangles with a bounding box and one plane per triangle. `step` then moves a keyed volume and
 * acts by type: an enter volume asks `is_satisfied`, which tests probes and shot traces through
 * `trigger_volume_hit`, while the logic types look only at channels. `step` writes channels
 * directly; `use_action` only returns the changes it wants made. Outside the copy type, a zero
 * ends a trigger's channel list.
 */
#include "game/script/triggers.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "formats/level/level.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/world/segment_geometry.hpp"

namespace gw::script {

namespace {

using world::Plane;
using world::Triangle;

// A trigger placement whose channel parameter holds this is a disabled volume.
constexpr std::uint32_t NO_TRIGGER_CODE = 125;
// The object type word of volumes tested with the swept sphere.
constexpr std::uint32_t SWEPT_VOLUME_TYPE = 0x645;
// Bit 6 of the type word's low byte: a flat volume the player's swept probe may cross.
constexpr std::uint32_t FLAT_PLAYER_BIT = 0x40;
// Placements of this kind name their trigger type in parameter 0, which moves the channel to
// parameter 1.
constexpr std::uint32_t GENERIC_TRIGGER_KIND = 220;
// Every edge of a "small" triangle is shorter than this, squared.
constexpr float SMALL_EDGE_SQUARED = 576.0f;
// Added to the probe's radius when a volume's bounding box is tested, so that a near touch still
// reaches the exact test.
constexpr float BOX_MARGIN = 0.1f;
// Channels 96 to 99 hold every switch of the level while any of them is set.
constexpr std::uint32_t SWITCH_LOCK_FIRST = 96, SWITCH_LOCK_LAST = 99;
// Only logic triggers writing these channels retire once satisfied.
constexpr std::uint32_t ONCE_FIRST = 101, ONCE_LAST = 110;

bool switches_locked(const Channels& channels) {
    for (std::uint32_t c = SWITCH_LOCK_FIRST; c <= SWITCH_LOCK_LAST; ++c)
        if (channels.is_set(c)) return true;
    return false;
}

// Both conditions are needed: a logic trigger with `once` set that writes channel 100 keeps being
// evaluated, while one writing channel 101 stops after its first success.
bool retires(std::uint8_t channel, std::uint8_t once) {
    return once != 0 && channel >= ONCE_FIRST && channel <= ONCE_LAST;
}

// A channel beyond the recorded frames counts as set at frame 0 instead of reading past the end.
std::uint32_t set_frame(const Channels& channels, std::uint32_t n) {
    return n < channels.set_frames.size() ? channels.set_frames[n] : 0;
}

// An edge of 24 units squares to 576 and already fails, since the comparison is strict. Written as
// a negated less-than, the test also rejects a triangle with a NaN edge.
bool small_triangles(std::span<const Triangle> triangles) {
    for (const Triangle& t : triangles) {
        const Vec3 ab = world::sub(t.b, t.a), bc = world::sub(t.c, t.b), ca = world::sub(t.a, t.c);
        if (!(world::dot(ab, ab) < SMALL_EDGE_SQUARED) || !(world::dot(bc, bc) < SMALL_EDGE_SQUARED) ||
            !(world::dot(ca, ca) < SMALL_EDGE_SQUARED))
            return false;
    }
    return true;
}

// Points on the border count as inside; a NaN coordinate does not.
bool inside(const Vec3& p, const Vec3& lo, const Vec3& hi) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool sphere_hits(const TriggerProbe& probe, const Triangle& t, const Plane& p) {
    return world::sphere_path_hits_triangle(probe.from, probe.to, probe.radius, t, {p[0], p[1], p[2]}, p[3]);
}

bool swept_hit(const Trigger& trigger, const TriggerProbe& probe) {
    if (trigger.triangles.empty() || trigger.planes.empty()) return false;
    for (std::size_t i = 0; i < trigger.triangles.size(); ++i) {
        const Triangle& t = trigger.triangles[i];
        // The plane list may be shorter than the triangle list; a missing plane is worked out from
        // the corners.
        const Plane plane = i < trigger.planes.size() ? trigger.planes[i] : triangle_plane(t);
        if (sphere_hits(probe, t, plane)) return true;
    }
    return false;
}

// capsule_touches_triangles over the volume, each triangle first tested
// against the capsule's box grown by a margin well beyond the test's rounding,
// so only triangles that can be touched pay for the distance test. The answer
// is the same; a probe with a non-finite end takes the plain test.
bool capsule_touches_volume(const Vec3& from, const Vec3& to, float radius, std::span<const Triangle> triangles) {
    const Vec3 lo{std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z)};
    const Vec3 hi{std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z)};
    const float size = std::max(
        {std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
    // The largest coordinate stands for both ends, and it scales the rounding allowance below. Box
    // comparisons mean nothing for infinite values, so such a probe goes through the unfiltered
    // test.
    if (!std::isfinite(size) || !std::isfinite(radius))
        return world::capsule_touches_triangles(from, to, radius, triangles);
    // The allowance grows with the coordinates because float rounding does. For radius 1 and
    // coordinates up to 1000 it is 1 + 0.01 + 0.01 = 1.02. A negative radius counts as 0 so that
    // it cannot shrink the box and drop a triangle the path crosses.
    const float m = std::max(radius, 0.0f) + 0.01f + size * 1e-5f;  // a crossing touches at any radius
    for (const Triangle& t : triangles) {
        // Comparisons with a NaN corner are false: such a triangle is never skipped.
        if ((t.a.x < lo.x - m && t.b.x < lo.x - m && t.c.x < lo.x - m) ||
            (t.a.x > hi.x + m && t.b.x > hi.x + m && t.c.x > hi.x + m) ||
            (t.a.y < lo.y - m && t.b.y < lo.y - m && t.c.y < lo.y - m) ||
            (t.a.y > hi.y + m && t.b.y > hi.y + m && t.c.y > hi.y + m) ||
            (t.a.z < lo.z - m && t.b.z < lo.z - m && t.c.z < lo.z - m) ||
            (t.a.z > hi.z + m && t.b.z > hi.z + m && t.c.z > hi.z + m))
            continue;
        if (world::capsule_touches_triangles(from, to, radius, std::span<const Triangle>(&t, 1))) return true;
    }
    return false;
}

// Off the end of a box margin on one axis: both ends below the low side or
// above the high side. A NaN end gives way to the other end.
bool apart(float a, float b, float lo, float hi, float m) {
    // For a probe from 0 to 1, a box from 3 to 5 and a margin of 0.6, the high end reaches 1.6,
    // which is below 3, so the two are apart.
    return world::min_number(a, b) - m > hi || world::max_number(a, b) + m < lo;
}

std::vector<Triangle> to_triangles(std::span<const TriggerFace> faces) {
    std::vector<Triangle> out;
    out.reserve(faces.size());
    for (const TriggerFace& f : faces) out.push_back(f.corners);
    return out;
}

// The object's collision faces with their stored planes, in its own space.
std::vector<TriggerFace> object_faces(const LevelEntity& entity) {
    // An object without collision, or whose triangles cannot be had, gives no faces.
    // `build_triggers` still keeps the trigger, since the logic types work without a volume.
    std::vector<TriggerFace> faces;
    if (!entity.collision) return faces;
    const auto triangles = entity.collision->triangles();
    if (!triangles) return faces;
    faces.reserve(triangles->size());
    for (const CollisionTriangle& t : *triangles) {
        auto v = [](const Vec3f& c) { return Vec3{c[0], c[1], c[2]}; };
        faces.push_back({{v(t.corners[0]), v(t.corners[1]), v(t.corners[2])}, v(t.normal), t.plane});
    }
    return faces;
}

// The generic kind takes its type from the low byte of parameter 0, so that value is not limited
// to the types named here. Types that `step` has no case for do nothing there.
std::uint8_t type_of_kind(std::uint32_t kind, const Placement& p) {
    switch (kind) {
        case 234: return TRIGGER_ENTER;
        case 235: return TRIGGER_PRESENCE;
        case 236: return TRIGGER_ALL;
        case 237: return TRIGGER_SEQUENCE;
        case 238: return TRIGGER_COPY;
        case 232: return TRIGGER_SWITCH;
        case 239: return TRIGGER_ANY;
        case 244: return TRIGGER_COUNTER;
        case GENERIC_TRIGGER_KIND: return static_cast<std::uint8_t>(p.param(0) & 0xFF);
        default: return 0;
    }
}

// Has to list the same kinds as `type_of_kind`: `build_triggers` asks here first, and a kind added
// only there would never be built.
bool is_trigger_kind(std::uint32_t kind) {
    switch (kind) {
        case 232:
        case 234:
        case 235:
        case 236:
        case 237:
        case 238:
        case 239:
        case 244:
        case GENERIC_TRIGGER_KIND: return true;
        default: return false;
    }
}

std::uint8_t low(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
// Flags of zero would match no test in `is_satisfied`, so they are read as a trigger fired by
// shots.
std::uint32_t flags_or_shot(std::uint32_t v) { return v != 0 ? v : TRIGGER_SHOT_MODE; }

// The channel, flags, list and blocking fields of a placement of this type;
// none for an enter or presence volume switched off by 125.
std::optional<Trigger> fields_of(const Placement& p, std::uint8_t type) {
    Trigger t;
    t.type = type;
    t.once = 1;
    const std::span<const PlacementParam> params(p.params);
    switch (type) {
        case TRIGGER_ENTER:
        case TRIGGER_PRESENCE:
        case TRIGGER_COUNTER:
            t.channel = low(p.param(0));
            t.flags = flags_or_shot(p.param(1));
            t.list = collect_pair_values(params, 2, 8);
            break;
        case TRIGGER_SWITCH:
            t.flags = 14;
            t.list = collect_pair_values(params, 1, 4);
            t.block_channel = low(p.param(10));
            t.block_attach = p.param(11) != 0 ? 1 : 0;
            t.message = p.param(0);
            t.use_channel = low(p.param(2));
            t.need_channel = low(p.param(1));
            t.on_channel = low(p.param(4));
            t.off_channel = low(p.param(3));
            break;
        default:
            t.channel = low(p.param(0));
            t.flags = flags_or_shot(p.param(9));
            t.list = collect_pair_values_then(params, 8, 8, std::nullopt);
            for (std::uint32_t v : collect_pair_values(params, 1, 6)) t.list.push_back(v);
            t.block_channel = low(p.param(10));
            t.block_attach = p.param(11) != 0 ? 1 : 0;
            break;
    }
    if (type == TRIGGER_ENTER) {
        t.block_channel = low(p.param(7));
        t.block_attach = p.param(8) != 0 ? 1 : 0;
    } else if (type == TRIGGER_PRESENCE) {
        t.block_channel = low(p.param(6));
        t.block_attach = p.param(7) != 0 ? 1 : 0;
    } else if (type == TRIGGER_COUNTER) {
        t.block_channel = low(p.param(9));
        t.block_attach = p.param(10) != 0 ? 1 : 0;
        t.value = p.param(0);
    }
    if (type == TRIGGER_ENTER || type == TRIGGER_PRESENCE) {
        if (p.kind() != GENERIC_TRIGGER_KIND && p.param(0) == NO_TRIGGER_CODE) return std::nullopt;
        // For these two types the list holds tags 2 to 8, so index 4 is tag 6 and is always there,
        // as missing tags are stored as 0. This has to stay ahead of the generic branch, which
        // replaces the list.
        t.condition_channel = low(t.list[4]);
    }
    // Runs last because it overwrites what the type's own layout filled in above. Parameter 0 is
    // taken by the type here, so the channel, and with it the 125 that disables a volume, is read
    // from parameter 1.
    if (p.kind() == GENERIC_TRIGGER_KIND) {
        if ((type == TRIGGER_ENTER || type == TRIGGER_PRESENCE) && p.param(1) == NO_TRIGGER_CODE) return std::nullopt;
        t.channel = low(p.param(1));
        t.flags = flags_or_shot(p.param(9));
        t.list = collect_pair_values(params, 2, 8);
        t.block_channel = low(p.param(10));
        t.block_attach = p.param(11) != 0 ? 1 : 0;
        t.condition_channel = low(p.param(6));
    }
    return t;
}

}  // namespace

// The normal follows the corner order a, b, c, and d makes the plane equation zero on the
// triangle. For a = (0, 2, 0), b = (1, 2, 0), c = (0, 2, 1) the cross product is (0, -1, 0) and d
// is 2. Swapping two corners flips the signs.
Plane triangle_plane(const Triangle& tri) {
    const Vec3 e1 = world::sub(tri.b, tri.a);
    const Vec3 e2 = world::sub(tri.c, tri.a);
    const Vec3 c = world::cross(e1, e2);
    const float q = c.z * c.z + (c.x * c.x + c.y * c.y);
    // A triangle with next to no area has no usable normal; an all-zero plane is returned instead
    // of dividing by almost zero.
    if (q <= 1e-12f) return {0.0f, 0.0f, 0.0f, 0.0f};
    const float k = 1.0f / std::sqrt(q);
    const Vec3 n = world::scale(c, k);
    const float d = -(tri.a.z * n.z + (tri.a.x * n.x + tri.a.y * n.y));
    return {n.x, n.y, n.z, d};
}

// Builds a volume from a flat parameter list, where a position past the end reads as 0. The
// triangles are taken as they are, without a placement, so they must already be in the space of
// the probes. Channel 125 in position 0 means no trigger at all.
std::optional<Trigger> Trigger::from_script_actor(std::uint64_t placement_index, std::uint8_t type,
                                                  std::span<const std::uint32_t> parameters,
                                                  std::vector<Triangle> triangles) {
    auto param = [&](std::size_t n) { return n < parameters.size() ? parameters[n] : std::uint32_t{0}; };
    if (param(0) == NO_TRIGGER_CODE) return std::nullopt;
    Trigger t;
    for (std::size_t n = 2; n <= 8; ++n) t.list.push_back(param(n));
    t.placement_index = placement_index;
    t.flags = flags_or_shot(param(1));
    // The blocking pair sits one position later for an enter volume, at 7 and 8, than for the
    // other types, at 6 and 7.
    t.block_attach = (type == TRIGGER_ENTER ? param(8) : param(7)) != 0 ? 1 : 0;
    t.once = 1;
    t.type = type;
    t.channel = low(param(0));
    t.block_channel = low(type == TRIGGER_ENTER ? param(7) : param(6));
    t.condition_channel = low(param(6));
    t.set_triangles(std::move(triangles));
    return t;
}

// Keeps triangles, box and planes in step, so triangles should be replaced only through here. The
// planes are rebuilt from the corners, which discards any stored planes; callers that have better
// ones must put them in afterwards.
void Trigger::set_triangles(std::vector<Triangle> new_triangles) {
    triangles = std::move(new_triangles);
    Vec3 lo = world::empty_box_min(), hi = world::empty_box_max();
    for (const Triangle& t : triangles)
        for (const Vec3& p : {t.a, t.b, t.c}) world::widen_box(lo, hi, p);
    bounds_min = lo;
    bounds_max = hi;
    planes.clear();
    planes.reserve(triangles.size());
    for (const Triangle& t : triangles) planes.push_back(triangle_plane(t));
}

// Moves a keyed volume along its path and rebuilds its world-space shape. Nothing happens for a
// trigger without a mover.
void Trigger::refresh_mover() {
    if (!mover) return;
    TriggerMover& m = *mover;
    // The sample is taken before the position advances, so the first call uses position 0. If the
    // track gives nothing, the previous placement stays in force.
    if (const std::optional<Mat4> placed = m.keys.sample(0, m.last_key, m.position, true)) m.placement = *placed;
    m.position += m.step;
    // Landing exactly on the last key is still sampled; only going past it restarts the path, and
    // the overshoot is dropped. With last key 4 and step 1.5 the positions run 0, 1.5, 3, then 0
    // again.
    if (m.position > static_cast<float>(m.last_key)) m.position = 0.0f;
    std::vector<Triangle> placed;
    placed.reserve(m.base_triangles.size());
    // Always starts from the untransformed triangles, so rounding errors do not build up from tick
    // to tick.
    for (const Triangle& t : m.base_triangles)
        placed.push_back(
            {transform_point(m.placement, t.a), transform_point(m.placement, t.b), transform_point(m.placement, t.c)});
    set_triangles(std::move(placed));
    // Where the stored plane or its turned form is not finite, the plane of the placed triangle stays.
    const std::size_t n = std::min(m.base_planes.size(), planes.size());
    // Stored planes are turned by the same placement as the corners. This must follow
    // `set_triangles`, which has just filled `planes` with derived ones.
    const std::vector<Plane> turned = world::transform_planes(std::span(m.base_planes).first(n), m.placement);
    for (std::size_t i = 0; i < n; ++i)
        if (world::plane_finite(m.base_planes[i]) && world::plane_finite(turned[i])) planes[i] = turned[i];
}

// Decides whether one probe touches the volume. The cheap refusals come first, then the shortcut
// for small volumes, then one of two exact tests chosen by the probe and the trigger's sweep flag.
bool trigger_volume_hit(const Trigger& trigger, const TriggerProbe& probe) {
    if (probe.id == PROBE_PLAYER_SWEPT) {
        // The player's swept probe is answered completely in this branch: it touches only volumes
        // marked flat, and neither the box test nor the other probe flags apply to it.
        if (trigger.flat_player_test == 0) return false;
        const std::size_t n = std::min(trigger.triangles.size(), trigger.planes.size());
        for (std::size_t i = 0; i < n; ++i)
            if (sphere_hits(probe, trigger.triangles[i], trigger.planes[i])) return true;
        return false;
    }
    if (probe.id == PROBE_ANONYMOUS && trigger.origin == 0) return false;
    // The box test ahead of the triangles is widened by the radius plus the margin: a probe of
    // radius 0.5 is refused only when more than 0.6 away on some axis.
    const float m = probe.radius + BOX_MARGIN;
    const Vec3 &lo = trigger.bounds_min, &hi = trigger.bounds_max;
    if (apart(probe.from.x, probe.to.x, lo.x, hi.x, m) || apart(probe.from.y, probe.to.y, lo.y, hi.y, m) ||
        apart(probe.from.z, probe.to.z, lo.z, hi.z, m))
        return false;
    // A probe wholly inside a volume touches none of its triangles, so the exact tests would miss
    // it. Being inside the box is accepted instead, but only for small triangles, where the box
    // follows the shape closely enough.
    if (probe.inside_ok != 0 && inside(probe.from, lo, hi) && inside(probe.to, lo, hi) &&
        small_triangles(trigger.triangles))
        return true;
    // A probe that only sweeps never falls back to the capsule test; a volume without the sweep
    // flag is simply not hit by it.
    if (probe.sweep_only != 0) return trigger.sweep_test != 0 && swept_hit(trigger, probe);
    // Guards and probes without a radius use the capsule test even on a volume marked for
    // sweeping.
    if (probe.radius > 0.0f && trigger.sweep_test != 0 && probe.is_guard == 0) return swept_hit(trigger, probe);
    return capsule_touches_volume(probe.from, probe.to, probe.radius, trigger.triangles);
}

// Tells whether the probes or shots of this tick fulfil the trigger's flags and list, without
// changing anything. Presence of the player or guards is tried first; shots are looked at only if
// that found nobody and the shot flag is set.
bool Trigger::is_satisfied(const Channels& channels, std::span<const TriggerProbe> probes,
                           std::span<const ShotTrace> traces) const {
    // Each side's hit is looked for only once it decides something: the volume
    // test is the cost of the whole presence pass.
    std::optional<bool> player, guard;
    auto hit_by = [&](std::optional<bool>& known, bool guards) {
        if (!known) {
            known = false;
            for (const TriggerProbe& p : probes)
                if ((p.is_guard != 0) == guards && trigger_volume_hit(*this, p)) {
                    known = true;
                    break;
                }
        }
        return *known;
    };
    auto player_hit = [&] { return hit_by(player, false); };
    auto guard_hit = [&] { return hit_by(guard, true); };
    // Exactly 8: the player decides; a guard alone or nobody leaves the shot
    // mode, which 8 lacks. Exactly 16: likewise without a guard.
    if (flags == TRIGGER_PLAYER) return player_hit();
    if (flags == TRIGGER_GUARDS && !guard_hit()) return false;
    if ((flags & (TRIGGER_PLAYER | TRIGGER_GUARDS)) != 0 && (player_hit() || guard_hit())) {
        // An unset condition channel ends the matter here: the shots are not tried once someone
        // stands in the volume.
        if ((flags & TRIGGER_NEEDS_CONDITION) != 0 && !channels.is_set(condition_channel)) return false;
        // All entries up to the first zero must be met in the same tick. 14 asks for the player
        // and 11 for any guard; another number asks for the guard whose id has it in the low 16
        // bits, so entry 7 matches id 0x00020007. An empty list asks for nothing more.
        for (const std::uint32_t entry : list) {
            if (entry == 0) break;
            bool met = false;
            if (entry == 14) {
                met = player_hit();
            } else if (entry == 11) {
                met = guard_hit();
            } else {
                for (const TriggerProbe& p : probes)
                    if (p.is_guard != 0 && (static_cast<std::uint32_t>(p.id) & 0xFFFF) == entry &&
                        trigger_volume_hit(*this, p)) {
                        met = true;
                        break;
                    }
            }
            if (!met) return false;
        }
        return true;
    }
    if ((flags & TRIGGER_SHOT_MODE) == 0) return false;
    std::vector<std::uint16_t> weapons;
    for (const ShotTrace& s : traces) {
        // A shot is tested as a probe of radius 0, which keeps it out of the swept test for probes
        // with a radius. Not being marked as a guard has no effect here, as the list below is
        // compared with weapons.
        const TriggerProbe as_probe{s.from, s.to, 0.0f, 0, 0, 0, 0};
        if (trigger_volume_hit(*this, as_probe)) weapons.push_back(s.weapon);
    }
    if (weapons.empty()) return false;
    // Each listed weapon must be among those that hit, not just one of them: a list of 3 and 5
    // needs a hit from both in the same call. With an empty list any hit is enough.
    for (const std::uint32_t entry : list) {
        if (entry == 0) break;
        if (std::find(weapons.begin(), weapons.end(), entry) == weapons.end()) return false;
    }
    return true;
}

// Advances the trigger by one tick. The cooldown runs down even while the trigger is blocked or
// done, but such a trigger neither moves nor touches a channel. The volume is moved before the
// type is handled, so the hit tests see its current place. A presence volume has no case here and
// only gets its movement.
void Trigger::step(Channels& channels, std::span<const TriggerProbe> probes, std::span<const ShotTrace> traces,
                   std::uint32_t frame) {
    if (cooldown != 0) --cooldown;
    if (done != 0 || blocked(channels)) return;
    refresh_mover();
    switch (type) {
        case TRIGGER_ENTER:
            // The channel is looked at before the probes, so a trigger that fires now retires on
            // the next tick that finds the channel still set. A channel set from elsewhere retires
            // it just the same, without a touch.
            if (channels.is_set(channel)) {
                if (once != 0) done = 1;
            } else if (is_satisfied(channels, probes, traces)) {
                channels.set(channel, 1, frame);
            }
            break;
        case TRIGGER_ALL:
        case TRIGGER_ANY: {
            // With channels 5 and 7 listed and only 5 set, the all type writes 0 and the any type
            // writes 1. A list with no entries leaves `all` true and `any` false.
            bool all = true, any = false;
            for (const std::uint32_t entry : list) {
                if (entry == 0) break;
                if (channels.is_set(entry))
                    any = true;
                else
                    all = false;
            }
            const bool result = type == TRIGGER_ALL ? all : any;
            // Written on each tick, so the output drops back to 0 when the inputs do, unless the
            // trigger has retired with its channel at 1.
            channels.set(channel, result ? 1 : 0, frame);
            if (result && retires(channel, once)) done = 1;
            break;
        }
        case TRIGGER_SEQUENCE: {
            if (list.empty() || list[0] == 0) {
                channels.set(channel, 0, frame);
                break;
            }
            const bool r = channels.is_set(list[0]);
            std::uint32_t previous = list[0];
            for (std::size_t i = 1; i < list.size() && list[i] != 0; ++i) {
                const std::uint32_t entry = list[i];
                // An entry may have been set up to 4 frames before the one it follows: if the
                // previous channel was set at frame 100, frame 96 still counts and 95 does not.
                // The signed 64-bit type matters near the start, where frame 2 gives -2 instead of
                // wrapping to a huge number.
                const std::int64_t earliest = std::int64_t{set_frame(channels, previous)} - 4;
                if (!channels.is_set(entry) || std::int64_t{set_frame(channels, entry)} < earliest) {
                    channels.set(channel, 0, frame);
                    // One entry missing or out of order clears the output and leaves the trigger
                    // active, so the sequence can still be completed later.
                    return;
                }
                previous = entry;
            }
            // The later entries have all passed by now, so the first channel alone decides the
            // result.
            channels.set(channel, r ? 1 : 0, frame);
            if (r && retires(channel, once)) done = 1;
            break;
        }
        case TRIGGER_COPY: {
            // The value itself is copied, zero included, so the targets follow the source down as
            // well as up. A zero in this list is skipped and does not end it.
            const std::uint8_t v = channels.value(channel);
            for (const std::uint32_t entry : list)
                if (entry != 0) channels.set(entry, v, frame);
            break;
        }
        case TRIGGER_SWITCH:
            if (use_channel == 0 || !channels.is_set(use_channel) || switches_locked(channels)) break;
            // A needed channel of 0 means the switch has no requirement. Once accepted the switch
            // is done for good, even if it has no channel to set.
            if (need_channel == 0 || channels.is_set(need_channel)) {
                if (on_channel != 0) channels.set(on_channel, 1, frame);
                done = 1;
            } else if (cooldown == 0) {
                // The use channel may stay set for many ticks; the cooldown limits the refusal
                // message to one request every `SWITCH_REFUSAL_TICKS`.
                message_request = 1;
                cooldown = SWITCH_REFUSAL_TICKS;
            }
            break;
        case TRIGGER_COUNTER:
            if (!list.empty() && list[0] != 0 && channels.is_set(list[0])) {
                // Clearing the input makes one setting of it count once; `consumed` records that
                // this happened and is not reset here.
                channels.set(list[0], 0, frame);
                consumed = 1;
            }
            break;
        default: break;
    }
}

// Lists what using this trigger would change, leaving the channels to the caller. An enter or
// presence volume needs the usable flag and a channel other than 0, and an enter volume must not
// be done.
TriggerUse Trigger::use_action(const Channels& channels) const {
    TriggerUse use;
    switch (type) {
        case TRIGGER_ENTER:
            if ((flags & TRIGGER_USABLE) != 0 && channel != 0 && done == 0) use.changes.push_back({channel, 1});
            break;
        case TRIGGER_PRESENCE:
            if ((flags & TRIGGER_USABLE) != 0 && channel != 0) use.changes.push_back({channel, 1});
            break;
        case TRIGGER_SWITCH:
            // A switch that is done, locked or lacking its needed channel answers with nothing,
            // not even its message. Otherwise the message is shown whether or not there is a
            // channel to change.
            if (done != 0 || switches_locked(channels) || (need_channel != 0 && !channels.is_set(need_channel))) break;
            if (use_channel != 0 && channels.is_set(use_channel)) {
                if (on_channel != 0) use.changes.push_back({on_channel, 1});
            } else if (off_channel != 0) {
                use.changes.push_back({off_channel, 1});
            }
            use.show_message = 1;
            use.message = message;
            break;
        default: break;
    }
    return use;
}

// Only the corners move; `normal` and `d` stay in the object's own space. `trigger_face_planes`
// relies on this and turns them itself, so it needs the same matrix, and it must not be given
// planes already turned.
std::vector<TriggerFace> transform_trigger_faces(std::vector<TriggerFace> faces, const Mat4& m) {
    for (TriggerFace& f : faces)
        f.corners = {transform_point(m, f.corners.a), transform_point(m, f.corners.b), transform_point(m, f.corners.c)};
    return faces;
}

std::vector<Plane> trigger_face_planes(std::span<const TriggerFace> faces, const Mat4& m) {
    std::vector<Plane> stored;
    stored.reserve(faces.size());
    for (const TriggerFace& f : faces) stored.push_back({f.normal.x, f.normal.y, f.normal.z, f.d});
    return world::transform_planes(stored, m);
}

// Gives one value for each tag from `first` to `last`, with 0 for a missing tag, so a value's
// index is its tag minus `first`. Tags 2 and 4 holding 5 and 9 give 5, 0, 9 for the range 2 to 4.
// If a tag occurs twice, the first one counts.
std::vector<std::uint32_t> collect_pair_values(std::span<const PlacementParam> pairs, std::uint32_t first,
                                               std::uint32_t last) {
    std::vector<std::uint32_t> out;
    // The counter is wider than the limits, so the loop still ends when `last` is the largest
    // 32-bit value.
    for (std::uint64_t i = first; i <= last; ++i) {
        std::uint32_t v = 0;
        for (const PlacementParam& p : pairs)
            if (p.tag == i) {
                v = p.value;
                break;
            }
        out.push_back(v);
    }
    return out;
}

std::vector<std::uint32_t> collect_pair_values_then(std::span<const PlacementParam> pairs, std::uint32_t first,
                                                    std::uint32_t last, std::optional<std::uint32_t> extra) {
    std::vector<std::uint32_t> out = collect_pair_values(pairs, first, last);
    if (extra) out.push_back(*extra);
    return out;
}

// The pointers refer to the caller's probes and must not outlive them.
std::vector<const TriggerProbe*> collect_volume_hits(std::span<const TriggerProbe> probes, const Trigger& trigger) {
    std::vector<const TriggerProbe*> out;
    for (const TriggerProbe& p : probes)
        if (trigger_volume_hit(trigger, p)) out.push_back(&p);
    return out;
}

// Only the primary part is read, and `placement_index` counts all its placements, not just the
// triggers. Volumes that `fields_of` reports as switched off are left out, so positions in the
// result do not match placement numbers.
std::vector<Trigger> build_triggers(const Level& level) {
    std::vector<Trigger> out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    const LevelPart& part = level.parts[*primary];
    for (std::size_t index = 0; index < part.placements.size(); ++index) {
        const Placement& p = part.placements[index];
        if (!is_trigger_kind(p.kind())) continue;
        std::optional<Trigger> built = fields_of(p, type_of_kind(p.kind(), p));
        if (!built) continue;
        Trigger& t = *built;
        t.placement_index = index;
        const std::optional<objects::ResolvedEntity> object = objects::resolve_entity(level, *primary, p);
        const Mat4 placement = rotation_from_angles_b(p.angles, p.position);
        std::vector<TriggerFace> own = object ? object_faces(*object->entity) : std::vector<TriggerFace>{};
        const std::vector<TriggerFace> placed = transform_trigger_faces(own, placement);
        // The word packs the key count in its low half and the duration in its high half:
        // 0x00780005 means 5 keys over 120 ticks.
        const std::uint32_t key_count = p.key_path_word & 0xFFFF, duration = p.key_path_word >> 16;
        const std::size_t block = p.key_path_index & 0xFFFF;
        if (key_count >= 2 && block < part.raw_blocks.size()) {
            objects::KeyPath keys = objects::KeyPath::read_keys(part.raw_blocks[block]);
            // The block may hold fewer keys than the placement claims, and a path needs at least
            // two to move.
            if (keys.keys.size() >= 2) {
                TriggerMover m;
                m.last_key = static_cast<std::uint16_t>(std::min<std::size_t>(keys.keys.size(), key_count) - 1);
                // The step spreads the path over its duration: last key 4 over 120 ticks moves
                // about 0.033 keys per tick. A duration of 0 gives a volume that stays at the
                // first key.
                m.step = duration != 0 ? static_cast<float>(m.last_key) / static_cast<float>(duration) : 0.0f;
                m.placement = placement;
                m.base_triangles = to_triangles(own);
                // The triangles are kept unplaced and so are these planes, because placing the
                // faces did not touch their normals. `refresh_mover` can therefore apply one
                // matrix to both.
                for (const TriggerFace& f : placed) m.base_planes.push_back({f.normal.x, f.normal.y, f.normal.z, f.d});
                m.keys = std::move(keys);
                t.mover = std::move(m);
            }
        }
        // Must come before the stored planes are put in, because it rebuilds the plane list, and
        // before the flat test below, which reads the bounds it sets.
        t.set_triangles(to_triangles(placed));
        const std::vector<Plane> stored = trigger_face_planes(placed, placement);
        // A stored plane replaces the derived one only if it is still finite after turning;
        // otherwise the plane from the corners stays.
        for (std::size_t i = 0; i < stored.size() && i < t.planes.size(); ++i)
            if (world::plane_finite(stored[i])) t.planes[i] = stored[i];
        if (object) {
            const std::uint32_t word = object->entity->flags;
            // Both test flags come from the object's type word and are settled once, at the
            // starting placement; moving the volume later does not change them. Flat means exactly
            // equal lowest and highest y, so the slightest tilt rules it out.
            t.sweep_test = word == SWEPT_VOLUME_TYPE ? 1 : 0;
            t.flat_player_test =
                !t.triangles.empty() && t.bounds_min.y == t.bounds_max.y && (word & FLAT_PLAYER_BIT) != 0 ? 1 : 0;
        }
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace gw::script

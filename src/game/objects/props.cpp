/*
 * Builds the shootable props, shot switches and gun cases from a level's primary part, then runs
 * them by channels and hits. A prop ends up in trigger, either from step, when its watched channel
 * is set, or from damage_in_box, when its health falls below zero. The two share the sign of
 * delay: negative is armed, positive is being counted down by step, and the flag done takes the
 * prop out of play. A blast is handed back to the caller to carry out, while a channel is set
 * here. The free functions at the end are stateless geometry and spread tests.
 */
#include "game/objects/props.hpp"

#include <cmath>

#include "core/console_convert.hpp"
#include "formats/level/placement_tags.hpp"
#include "game/objects/object_helpers.hpp"

namespace gw::objects {
namespace {

// Slack in world units on every face. It also gives a flat or single-point box some thickness, so
// that a hit can still land on it.
constexpr float BOX_MARGIN = 0.1f;

// Tag values are 32 bits wide but the fields are narrower, so the upper bits are dropped: 0x101
// becomes channel 1.
std::uint8_t prop_low_byte(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint16_t low_half(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

Vec3 box_centre(const Box& b) {
    return {(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
}

// Exact equality is meant: this also catches the all-zero box that placement_bounds gives a
// placement without an entity or points.
bool single_point(const Box& b) { return b.min == b.max; }

// Boxes that touch count as overlapping.
bool grown_overlaps(const Box& b, const Box& q) {
    return b.min.x - BOX_MARGIN <= q.max.x && b.max.x + BOX_MARGIN >= q.min.x && b.min.y - BOX_MARGIN <= q.max.y &&
           b.max.y + BOX_MARGIN >= q.min.y && b.min.z - BOX_MARGIN <= q.max.z && b.max.z + BOX_MARGIN >= q.min.z;
}

// Sorts the corners on each axis, since a shot may run in any direction and grown_overlaps needs
// min at or below max.
Box box_of(Vec3 a, Vec3 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
            {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

// Expects a box already opened on a real point. Starting from a zero box would pull the world
// origin into the result.
void widen(Box& box, Vec3 p) {
    if (p.x < box.min.x) box.min.x = p.x;
    if (p.y < box.min.y) box.min.y = p.y;
    if (p.z < box.min.z) box.min.z = p.z;
    if (p.x > box.max.x) box.max.x = p.x;
    if (p.y > box.max.y) box.max.y = p.y;
    if (p.z > box.max.z) box.max.z = p.z;
}

// All six values must be below NO_BOX in size. The negated test also turns away a NaN, which fails
// every comparison.
bool has_stored_box(const LevelEntity& e) {
    for (float v : {e.box_min.x, e.box_min.y, e.box_min.z, e.box_max.x, e.box_max.y, e.box_max.z})
        if (!(std::fabs(v) < NO_BOX)) return false;
    return true;
}


}  // namespace

// The entity may lie in another part than the placement, so it is looked up through ref->part and
// not through `part`. The transform is built only once there are points to turn.
Box placement_bounds(const Level& level, std::size_t part, const Placement& placement) {
    const std::optional<EntityRef> ref = level.entity_of_placement(part, placement);
    if (!ref) return {};
    const LevelEntity& e = level.parts[ref->part].entities[ref->entity];
    const auto turn = [&placement] {
        return placement_rotation(placement.kind(), (placement.kind_word & 0x8000) != 0, placement.angles,
                                  placement.position, placement.orientation);
    };
    // The box opens on the first point turned and widens by every point in
    // turn, the first again included, read in place rather than gathered.
    if (has_stored_box(e)) {
        const Mat4 m = turn();
        Box box{transform_point(m, e.box_min), transform_point(m, e.box_min)};
        // All eight corners are needed: after a rotation any of them can be the furthest along a
        // world axis, so turning just min and max could give too small a box.
        for (float x : {e.box_min.x, e.box_max.x})
            for (float y : {e.box_min.y, e.box_max.y})
                for (float z : {e.box_min.z, e.box_max.z}) widen(box, transform_point(m, {x, y, z}));
        return box;
    }
    if (!e.collision) return {};
    // A mesh whose triangle ranges do not expand gives no points, hence the zero box.
    const auto tris = e.collision->triangle_points();
    if (!tris || tris->empty()) return {};
    const Mat4 m = turn();
    const Vec3f& first = tris->front()[0];
    Box box{transform_point(m, {first[0], first[1], first[2]}), transform_point(m, {first[0], first[1], first[2]})};
    for (const TrianglePoints& t : *tris)
        for (const Vec3f& p : t) widen(box, transform_point(m, {p[0], p[1], p[2]}));
    return box;
}

Props Props::build(const Level& level) {
    Props out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    const LevelPart& part = level.parts[*primary];
    // The index i is kept in each record as its link back to the primary part's placement list, so
    // that list's order must stay as it was at build time.
    for (std::size_t i = 0; i < part.placements.size(); ++i) {
        const Placement& p = part.placements[i];
        // Only the three prop kinds pay for the placed box.
        if (p.kind() != PROP_KIND && p.kind() != SHOT_SWITCH_KIND && p.kind() != GUN_CASE_KIND) continue;
        const Box box = placement_bounds(level, *primary, p);
        const std::optional<EntityRef> ref = level.entity_of_placement(*primary, p);
        const LevelEntity* entity = ref ? &level.parts[ref->part].entities[ref->entity] : nullptr;
        switch (p.kind()) {
            case PROP_KIND: {
                const PlacementTags<7> tags(p);
                Prop prop;
                prop.placement = i;
                prop.position = p.position;
                // An unusable radius stays 0, which tells trigger to size the blast from the box
                // instead.
                if (entity && std::isfinite(entity->bounds_radius) && entity->bounds_radius > 0)
                    prop.radius = entity->bounds_radius;
                prop.box = box;
                prop.health = static_cast<float>(tags[3]);
                // The tag is in hundredths: 80 gives a strength of 0.8.
                prop.blast_strength = static_cast<float>(tags[5]) * 0.01f;
                // The linked id is that of the entity stored right after the prop's own in the
                // same part, so entity order matters. It stays 0 when the prop's entity is the
                // last.
                if (ref && ref->entity + 1 < level.parts[ref->part].entities.size())
                    prop.linked_id = static_cast<std::uint32_t>(level.parts[ref->part].entities[ref->entity + 1].id);
                // Wraps like the console's 32-bit product.
                prop.delay = static_cast<std::int32_t>(tags[6] * static_cast<std::uint32_t>(-30));
                prop.watch_channel = low_half(tags[1]);
                // The tag names the hit classes that do harm, and its complement is the immunity.
                // With 3 the mask becomes 0xFFFC, so class 1 hurts and class 4 is ignored. An
                // absent or zero tag leaves the prop immune to nothing.
                if (const std::optional<std::uint32_t> mask = tags.find(4); mask && *mask != 0)
                    prop.immune_mask = low_half(~*mask);
                prop.channel = prop_low_byte(tags[0]);
                prop.blast_kind = prop_low_byte(tags[2]);
                out.props.push_back(prop);
                break;
            }
            case SHOT_SWITCH_KIND: out.shot_switches.push_back({i, box, prop_low_byte(p.param(0)), 0}); break;
            case GUN_CASE_KIND: {
                GunCase g;
                g.placement = i;
                g.box = box;
                g.position = p.position;
                g.param = p.angles.y;
                // An id of -1 names no entity to search for, so the one found for the placement
                // itself is used.
                if (p.entity_id == -1 && entity) {
                    g.corner_z = 0.75f * entity->box_min.z;
                    g.radius = entity->bounds_radius;
                } else {
                    for (const LevelPart& scan : level.parts) {
                        for (const LevelEntity& e : scan.entities) {
                            if (e.id != p.entity_id) continue;
                            // Candidates with a box corner at 100 or beyond on any axis are passed
                            // over, and the search goes on to the next entity with the same id.
                            if (!(std::fabs(e.box_min.x) < 100 && std::fabs(e.box_min.y) < 100 &&
                                  std::fabs(e.box_min.z) < 100))
                                continue;
                            g.corner_z = 0.75f * e.box_min.z;
                            g.radius = e.bounds_radius;
                            break;
                        }
                        // A corner_z of 0 doubles as "nothing found yet", so an entity whose box
                        // starts at z 0 does not end the search over the parts.
                        if (g.corner_z != 0) break;
                    }
                    // Last resort: whatever the level resolves the id to, without the limit of
                    // 100. The radius is left as the search set it.
                    if (g.corner_z == 0)
                        if (const std::optional<EntityRef> r = level.resolve(p.entity_id);
                            r && r->part < level.parts.size() && r->entity < level.parts[r->part].entities.size())
                            g.corner_z = 0.75f * level.parts[r->part].entities[r->entity].box_min.z;
                }
                out.gun_cases.push_back(g);
                break;
            }
            default: break;
        }
    }
    return out;
}

// Works once per prop. The blast is returned at once even when the channel still has a delay to
// run, so the two can be many steps apart.
std::optional<PropBlast> Props::trigger(std::size_t index, Channels& channels, std::uint32_t source) {
    if (index >= props.size()) return std::nullopt;
    Prop& p = props[index];
    if (p.triggered != 0) return std::nullopt;
    p.triggered = 1;
    const std::int32_t d = p.delay;
    // Flips armed to running, -60 to 60, for step to count. The subtraction is unsigned because
    // negating the lowest 32-bit value would overflow as signed.
    p.delay = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(d));
    // Without a channel there is nothing to wait for, so the prop is done whatever its delay.
    if (p.channel == 0) {
        p.done = 1;
    } else if (d == 0) {
        channels.set(p.channel, 1, source);
        p.done = 1;
        if (p.linked_id == SPECIAL_LINKED_ID) special_destroyed = true;
    }
    if (p.blast_kind == 0) return std::nullopt;
    PropBlast blast;
    // A single-point box may be the zero box, whose centre would put the blast at the world
    // origin; the placement's position is used instead.
    blast.centre = single_point(p.box) ? p.position : box_centre(p.box);
    float base = p.radius;
    if (!(base > 0)) {
        const float hx = (p.box.max.x - p.box.min.x) * 0.5f, hy = (p.box.max.y - p.box.min.y) * 0.5f,
                    hz = (p.box.max.z - p.box.min.z) * 0.5f;
        // Half the box diagonal stands in for the radius: a box of 2 by 4 by 4 has half sides 1,
        // 2, 2 and gives 3.
        base = std::sqrt(hx * hx + hy * hy + hz * hz);
    }
    // Kind 1 has the widest reach, not the highest kind. For kind 2 with a base of 1.5 and
    // strength 0.8 the blast gets radius 3 and force 20; below strength 0.5 the force is 0.
    const float multiplier = p.blast_kind == 1 ? 4.0f : p.blast_kind == 2 ? 2.0f : 3.0f;
    blast.radius = multiplier * base;
    blast.strength = p.blast_strength;
    blast.force = p.blast_strength >= 0.5f ? static_cast<float>(p.blast_kind) * 10.0f : 0.0f;
    blast.kind = p.blast_kind;
    return blast;
}

// Blasts come back in the order the props are visited, highest index first.
std::vector<PropBlast> Props::step(Channels& channels, std::uint32_t source) {
    std::vector<PropBlast> out;
    for (std::size_t i = props.size(); i-- > 0;) {
        Prop& p = props[i];
        // A running prop does nothing else in this pass. One triggered below with delay 60 is
        // first counted in the next pass and sets its channel on the 60th.
        if (p.channel != 0 && p.delay > 0) {
            if (--p.delay == 0) {
                channels.set(p.channel, 1, source);
                p.done = 1;
            }
            continue;
        }
        if (p.done != 0) continue;
        // Channel 0 means none is watched. The range check must come before the read, as the
        // number comes straight from level data.
        if (p.watch_channel == 0 || p.watch_channel >= channels.values.size() || channels.value(p.watch_channel) == 0)
            continue;
        // Cleared so that a channel that stays set is not acted on again while the prop waits out
        // its delay.
        p.watch_channel = 0;
        if (std::optional<PropBlast> b = trigger(i, channels, source)) out.push_back(*b);
    }
    return out;
}

std::vector<PropBlast> Props::damage_in_box(Vec3 a, Vec3 b, std::uint16_t weapon, std::uint16_t hit_class, float damage,
                                            Channels& channels, std::uint32_t source) {
    std::vector<PropBlast> out;
    const Box query = box_of(a, b);
    // Switches answer to this one weapon and fire once; the same shot then goes on to the props
    // below.
    if (weapon == SWITCH_WEAPON)
        for (ShotSwitch& s : shot_switches)
            if (s.fired == 0 && grown_overlaps(s.box, query)) {
                s.fired = 1;
                channels.set(s.channel, 1, source);
            }
    for (std::size_t i = 0; i < props.size(); ++i) {
        Prop& p = props[i];
        if (p.done != 0 || (hit_class & p.immune_mask) != 0 || !grown_overlaps(p.box, query)) continue;
        if (weapon == TOUCH_WEAPON) p.touched = 1;
        // Taken on every hit while the prop is not done, also after its trigger.
        p.health -= damage;
        // Health must drop below zero: 10 damage against 10 health leaves 0 and the prop stands.
        if (!(p.health < 0)) continue;
        // With the negation inside the trigger, a first lethal hit leaves the
        // delay as it was: its channel waits for a later hit to start the count.
        if (p.channel != 0) p.delay = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(p.delay));
        if (std::optional<PropBlast> blast = trigger(i, channels, source)) out.push_back(*blast);
    }
    return out;
}

// Run it after the tick's hits, since it uses up the touched flag they set. Both ends saturate, 3
// going to 0 and 255 staying put; a done prop keeps its last shade.
void Props::update_shade() {
    for (Prop& p : props) {
        if (p.done != 0) continue;
        for (std::uint8_t& s : p.shade)
            s = p.touched != 0 ? static_cast<std::uint8_t>(s < 5 ? 0 : s - 5)
                               : static_cast<std::uint8_t>(s == 255 ? 255 : s + 1);
        p.touched = 0;
    }
}

SegmentHit segment_box_entry(Vec3 start, Vec3 end, const Box& box) {
    const Vec3 d{end.x - start.x, end.y - start.y, end.z - start.z};
    // A point has no faces to enter, so each axis range of the segment is checked against the
    // point with its margin, and t is where the segment comes closest to it.
    if (single_point(box)) {
        const Vec3 c = box.min;
        const auto reaches = [](float s, float e, float v) {
            return std::min(s, e) <= v + BOX_MARGIN && std::max(s, e) >= v - BOX_MARGIN;
        };
        if (!reaches(start.x, end.x, c.x) || !reaches(start.y, end.y, c.y) || !reaches(start.z, end.z, c.z)) return {};
        const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!(len2 > 1e-9f)) return {true, 0};
        const float t = ((c.x - start.x) * d.x + (c.y - start.y) * d.y + (c.z - start.z) * d.z) / len2;
        return {true, std::clamp(t, 0.0f, 1.0f)};
    }
    const float s[3] = {start.x, start.y, start.z}, dir[3] = {d.x, d.y, d.z};
    const float lo[3] = {box.min.x - BOX_MARGIN, box.min.y - BOX_MARGIN, box.min.z - BOX_MARGIN};
    const float hi[3] = {box.max.x + BOX_MARGIN, box.max.y + BOX_MARGIN, box.max.z + BOX_MARGIN};
    // Starting from [0, 1], the x axis's clamp and the later axes' running
    // narrowing come to the same thing.
    float entry = 0, exit = 1;
    for (int axis = 0; axis < 3; ++axis) {
        // Parallel to this pair of faces: dividing would blow up, and the segment either lies
        // between them all along or misses.
        if (std::fabs(dir[axis]) < 1e-9f) {
            if (!(s[axis] >= lo[axis] && s[axis] <= hi[axis])) return {};
            continue;
        }
        const float t0 = (lo[axis] - s[axis]) / dir[axis], t1 = (hi[axis] - s[axis]) / dir[axis];
        const float near = std::min(t0, t1), far = std::max(t0, t1);
        // The segment is inside the box only where it is between all three pairs of faces, so the
        // latest entry and earliest exit count. Going from x 0 to 10 against a box from 4 to 6,
        // grown to 3.9 and 6.1, gives 0.39 and 0.61. A start inside keeps entry at 0.
        if (near > entry) entry = near;
        if (far < exit) exit = far;
        if (entry > exit) return {};
    }
    return {true, entry};
}

std::optional<Vec3> wall_crossing(std::span<const WallRecord> walls, Vec3 from, Vec3 to) {
    const float mx = to.x - from.x, mz = to.z - from.z;
    std::optional<Vec3> best;
    float best_d2 = 0;
    for (const WallRecord& w : walls) {
        const float wx = w.b.x - w.a.x, wz = w.b.z - w.a.z;
        const float cross = mx * wz - mz * wx;
        // Zero when the move is parallel to the wall or has no horizontal length; skipping it
        // avoids the division below.
        if (!(std::fabs(cross) >= 1e-12f)) continue;
        const float qx = w.a.x - from.x, qz = w.a.z - from.z;
        // For a move from x 0 to 10 at z 0 and a wall at x 5 from z -5 to 5, cross is 100 and both
        // s and r come to 0.5. Both must lie in 0 to 1, ends included.
        const float s = (qx * wz - qz * wx) / cross;  // along the move
        const float r = (qx * mz - qz * mx) / cross;  // along the wall
        if (!(s >= 0 && s <= 1 && r >= 0 && r <= 1)) continue;
        const float height = from.y + (to.y - from.y) * s;
        const float base = w.a.y + (w.b.y - w.a.y) * r;
        // Base and top are interpolated along the wall, so sloping walls work. A move up to 2.4
        // below the base still counts as crossing.
        if (!(height >= base - 2.4f && height <= base + (w.h0 + (w.h1 - w.h0) * r))) continue;
        const float px = from.x + mx * s, pz = from.z + mz * s;
        const float d2 = (px - from.x) * (px - from.x) + (pz - from.z) * (pz - from.z);
        // Keeps the crossing nearest the start; on a tie the earlier wall in the list wins.
        if (!best || d2 < best_d2) {
            best = Vec3{px, w.a.y, pz};
            best_d2 = d2;
        }
    }
    return best;
}

float weapon_spread(float base, float growth, std::int32_t ticks_a, std::int32_t ticks_b, std::uint32_t weapon_flags,
                    std::uint8_t still) {
    // The smaller of the two counts decides, so the growth starts over as soon as either is reset.
    const std::int32_t n = std::min(ticks_a, ticks_b);
    // A growth of 1000 over 40 ticks is 40000, which as 16 signed bits is -25536, so the spread
    // can come out negative.
    const auto g = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(saturate_i32(growth * static_cast<float>(n))) & 0xFFFFu));
    // With this flag and `still` set the whole spread is zero, base included.
    const float scale = (weapon_flags & 0x400000u) != 0 && still != 0 ? 0.0f : 1.0f;
    return (base + static_cast<float>(g)) * scale;
}

SegmentHit segment_hits_cylinder(Vec3 start, Vec3 end, const Cylinder& c) {
    const float dx = end.x - start.x, dz = end.z - start.z;
    const float fx = start.x - c.x, fz = start.z - c.z;
    const float a = dx * dx + dz * dz;
    const float cc = fx * fx + fz * fz - c.radius * c.radius;
    float t = 0;
    // No horizontal movement, so the quadratic has no leading term: the start must already be
    // within the circle, and t stays 0.
    if (a < 1e-12f) {
        if (!(cc <= 0)) return {};
    } else {
        const float b = 2.0f * (fx * dx + fz * dz);
        const float disc = b * b - 4.0f * a * cc;
        if (disc < 0) return {};
        // The smaller root is the entry. From x -10 to 10 through radius 2 at the origin, a is
        // 400, b -400 and disc 6400, giving 0.4, which is x -2. A start inside the circle enters
        // at 0.
        t = cc <= 0 ? 0.0f : (-b - std::sqrt(disc)) / (2.0f * a);
    }
    const float y = start.y + (end.y - start.y) * t;
    // t is filled in even when hit is false, for instance negative for a circle behind the start,
    // so check hit before using it.
    return {t >= 0 && t <= 1 && y >= c.base && y <= c.base + c.height, t};
}

Vec3 nearest_point_on_segment(Vec3 start, Vec3 end, Vec3 point) {
    const Vec3 d{end.x - start.x, end.y - start.y, end.z - start.z};
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // Too short to divide by its squared length; the start is as near as any other point.
    if (len2 < 1e-20f) return start;
    // Clamping keeps the answer on the segment: for x 0 to 10 and a point at 14, 1.4 becomes 1 and
    // the end is returned.
    const float t = std::clamp(
        ((point.x - start.x) * d.x + (point.y - start.y) * d.y + (point.z - start.z) * d.z) / len2, 0.0f, 1.0f);
    return {start.x + t * d.x, start.y + t * d.y, start.z + t * d.z};
}

}  // namespace gw::objects

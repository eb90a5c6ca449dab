/*
 * Builds hurt zones from the placements of a level's primary part, moves them along their key
 * paths and tests bodies and segments against them. `build_hurt_zones` fills the model triangles,
 * the pose and the path settings; `set_triangles_from` then derives the world triangles and their
 * box, and `step` calls it again as the zone moves. The contact tests run in a fixed order:
 * channel state, box, exact capsule test, then the count. `inactive`, `moving` and `done` are the
 * state shared between starting, moving and hitting.
 */
#include "game/objects/hurt_zones.hpp"

#include <algorithm>
#include <limits>

#include "game/objects/placed_turns.hpp"
#include "game/world/segment_geometry.hpp"

namespace gw::objects {

namespace {

std::vector<world::Triangle> to_triangles(const std::vector<TrianglePoints>& points) {
    std::vector<world::Triangle> out;
    out.reserve(points.size());
    for (const TrianglePoints& t : points)
        out.push_back({{t[0][0], t[0][1], t[0][2]}, {t[1][0], t[1][1], t[1][2]}, {t[2][0], t[2][1], t[2][2]}});
    return out;
}

}  // namespace

void transform_hurt_triangles(std::vector<world::Triangle>& triangles, const Mat4& m) {
    for (world::Triangle& t : triangles) {
        t.a = transform_point(m, t.a);
        t.b = transform_point(m, t.b);
        t.c = transform_point(m, t.c);
    }
}

void HurtZone::set_triangles_from(const Mat4& m) {
    // Starts from the model triangles again, so repeated moves neither stack transforms nor gather
    // rounding error.
    triangles = model_triangles;
    transform_hurt_triangles(triangles, m);
    constexpr float BIG = std::numeric_limits<float>::max();
    box_min = {BIG, BIG, BIG};
    box_max = {-BIG, -BIG, -BIG};
    for (const world::Triangle& t : triangles) {
        for (const Vec3& p : {t.a, t.b, t.c}) {
            box_min = {std::min(box_min.x, p.x), std::min(box_min.y, p.y), std::min(box_min.z, p.z)};
            box_max = {std::max(box_max.x, p.x), std::max(box_max.y, p.y), std::max(box_max.z, p.z)};
        }
    }
}

HurtZones build_hurt_zones(const Level& level) {
    HurtZones out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    const LevelPart& part = level.parts[*primary];
    for (std::size_t i = 0; i < part.placements.size(); ++i) {
        const Placement& p = part.placements[i];
        if (p.kind() != HURT_ZONE_PLACEMENT_KIND) continue;
        HurtZone z;
        z.placement = i;
        z.transform = placed_turn(p.angles, p.position);
        if (const std::optional<EntityRef> ref = level.entity_of_placement(*primary, p)) {
            const LevelEntity& e = level.parts[ref->part].entities[ref->entity];
            if (e.collision) {
                if (const auto points = e.collision->triangle_points()) z.model_triangles = to_triangles(*points);
                // An entity without an id gets one made from its place, with the top bit set: part
                // 2, entity 5 gives 0x80020005.
                z.object_id = e.id != -1 ? static_cast<std::uint32_t>(e.id)
                                         : 0x80000000u + static_cast<std::uint32_t>(ref->part) * 65536u +
                                               static_cast<std::uint32_t>(ref->entity);
            }
        }
        // Without triangles the box stays inverted, so nothing reaches it.
        z.set_triangles_from(z.transform);
        // The low half of the word is the key count; `step` reads the high half as the path's
        // duration.
        const std::uint16_t key_count = static_cast<std::uint16_t>(p.key_path_word & 0xFFFF);
        const std::size_t block = p.key_path_index & 0xFFFF;
        if (key_count != 0 && block < part.raw_blocks.size()) z.keys = KeyPath::read_keys(part.raw_blocks[block]);
        // Keys are read only for a nonzero count, so the subtraction cannot wrap; 11 keys give a
        // last key of 10.
        z.last_key = z.keys ? static_cast<std::uint16_t>(key_count - 1) : 0;
        z.key_word = p.key_path_word;
        z.damage = float(static_cast<std::int32_t>(p.param(1)));
        z.cause = static_cast<std::uint8_t>(p.param(0) & 0xFF);
        z.channel = static_cast<std::uint16_t>(p.param(2) & 0xFFFF);
        z.tag3 = static_cast<std::uint16_t>(p.param(3) & 0xFFFF);
        z.flags = static_cast<std::uint16_t>(p.param(4) & 0xFFFF);
        z.once = p.param(5) == 1 ? 1 : 0;
        // A zone with a channel begins inactive and waits for `open_to_hits` to see the channel
        // set.
        z.inactive = z.channel != 0 ? 1 : 0;
        out.push_back(std::move(z));
    }
    return out;
}

void HurtZone::step() {
    if (moving != 1 || !keys) return;
    // The pose is sampled before the time advances, so the first moving tick shows the path at its
    // current time.
    if (const std::optional<Mat4> m = keys->sample(0, last_key, path_time, true)) {
        transform = *m;
        set_triangles_from(transform);
    }
    const float period = float(key_word >> 16);
    // The constants nearly cancel, leaving `last_key / period` keys a tick: last key 10 with
    // period 100 moves 0.1 keys a tick and takes about 100 ticks.
    path_time += (60.0f / period) * (0.016666668f * float(last_key));
    if (path_time > float(last_key)) {
        // The overshoot is dropped, not carried over. A zone without `once` loops from the start;
        // a `once` zone is closed to hits and to new shots.
        path_time = 0.0f;
        if (once != 0) {
            done = 1;
            moving = 0;
        }
    }
}

bool HurtZone::start_by_shot(std::span<const SegmentEnds> shots) {
    // No channel state is passed in here: `inactive` counts as the build or the latest `touch` or
    // `segment_hit` left it.
    if (moving != 0 || done != 0 || inactive != 0 || !keys || keys->keys.size() < 2 ||
        (flags & HURT_ZONE_SHOT_STARTS) == 0)
        return false;
    for (const SegmentEnds& s : shots) {
        if (world::segment_hits_triangles(triangles, s.first, s.second)) {
            moving = 1;
            return true;
        }
    }
    return false;
}

bool HurtZone::open_to_hits(bool channel_set) {
    // Refreshed on each contact test, so clearing the channel closes the zone again.
    if (channel != 0) inactive = channel_set ? 0 : 1;
    return inactive == 0 && done == 0 && !triangles.empty();
}

HurtHit HurtZone::count_hit() {
    // A `once` zone that has a path but stands still is spent by this contact, which still deals
    // its damage. While moving it can hit repeatedly until the path ends.
    if (once != 0 && moving == 0 && last_key != 0) done = 1;
    ++hits;
    return {damage, cause};
}

std::optional<HurtHit> HurtZone::touch(bool channel_set, const Vec3& feet) {
    if (!open_to_hits(channel_set)) return std::nullopt;
    const float m = HURT_BODY_MARGIN;
    const Vec3 head{feet.x, feet.y + HURT_BODY_HEIGHT, feet.z};
    // A cheap rejection before the triangle test. With the box bottom at y 2.0, a body with feet
    // at 0 and head at 1.8 still passes, since the margin lowers the limit to 1.45.
    const bool in_box = feet.x >= box_min.x - m && feet.x <= box_max.x + m && feet.z >= box_min.z - m &&
                        feet.z <= box_max.z + m && head.y >= box_min.y - m && feet.y <= box_max.y + m;
    if (!in_box || !world::capsule_touches_triangles(feet, head, m, triangles)) return std::nullopt;
    return count_hit();
}

std::optional<HurtHit> HurtZone::segment_hit(bool channel_set, const Vec3& from, const Vec3& to, float margin) {
    if (!open_to_hits(channel_set)) return std::nullopt;
    const float m = HURT_BODY_MARGIN;
    // Rejects only when both ends lie beyond the same side, so a segment from -5 to 5 passes a box
    // from 0 to 1 although neither end is inside.
    auto axis = [m](float a, float b, float lo, float hi) {
        return (a >= lo - m || b >= lo - m) && (a <= hi + m || b <= hi + m);
    };
    if (!axis(from.x, to.x, box_min.x, box_max.x) || !axis(from.y, to.y, box_min.y, box_max.y) ||
        !axis(from.z, to.z, box_min.z, box_max.z))
        return std::nullopt;
    // The box was widened by the body margin, not by `margin`, so it drops no real contact while
    // `margin` is at most 0.55.
    if (!world::capsule_touches_triangles(from, to, margin, triangles)) return std::nullopt;
    return count_hit();
}

}  // namespace gw::objects

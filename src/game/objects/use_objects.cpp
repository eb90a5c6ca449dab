/*
 * Handles what the player can use or shoot: use objects, channel switches and characters. The
 * lists are made from placements first, and a later pass over the level gives the use objects
 * their bounds and models. The use step tests a point against all three groups, toggling switches
 * at once but only marking use objects as triggered. The tick then fires the marked objects, looks
 * for shots that hit ready ones, and follows channel changes on the switches. Switches and
 * characters are tied by an index, and an animation timer set to 0 blocks a switch until it moves
 * on.
 */
#include "game/objects/use_objects.hpp"

#include <algorithm>
#include <cmath>

#include "formats/level/placement_tags.hpp"
#include "formats/level/records.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/world/area_queries.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

namespace {

using world::cross;
using world::dot;
using world::sub;

constexpr std::uint8_t KIND_USE_OBJECT = 0x35;
// The use action leaves switches on this channel alone.
constexpr std::uint8_t UNTOGGLED_CHANNEL = 97;
constexpr float SHOT_REACH = 0.7f;
// The use sphere adds 1 to the radius, so a placement without an entity can be used from less than
// 1.1 units away.
constexpr float NO_OBJECT_RADIUS = 0.1f;

std::uint8_t tag_low8(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint16_t tag_low16(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

// The strict sphere test of the use action: (radius + 1)² > |P − C|².
bool in_use_sphere(Vec3 p, Vec3 centre, float radius) {
    const float r = radius + 1.0f;
    return r * r > distance2(p, centre);
}

const std::vector<world::Triangle>* triangles_of(const ShapeTriangles& shapes, std::uint32_t model_id) {
    const auto it = shapes.find(model_id);
    return it == shapes.end() ? nullptr : &it->second;
}

// In reach when inside the sphere and, for a model with triangles, near one of their fronts.
bool shape_in_reach(const ShapeTriangles& shapes, Vec3 p, Vec3 centre, float radius, const Mat4& transform,
                    std::uint32_t model_id) {
    // The cheap sphere test comes first and also bounds the triangle test. A model without an
    // entry in the map is decided by the sphere alone.
    if (!in_use_sphere(p, centre, radius)) return false;
    const auto* triangles = triangles_of(shapes, model_id);
    return triangles == nullptr || point_hits_model(p, transform, *triangles);
}

// Stops at 255 because a wrap to 0 would make a once-only switch look unused again.
std::uint8_t saturating_increment(std::uint8_t v) { return v == 255 ? v : static_cast<std::uint8_t>(v + 1); }

CharacterInstance* linked(const UseSwitch& s, std::span<CharacterInstance> characters) {
    // An index past the character list counts as no link, so callers need only the null test.
    if (!s.character || *s.character >= characters.size()) return nullptr;
    return &characters[*s.character];
}

}  // namespace

CharacterSlot* CharacterInstance::animated_slot() {
    // Only slots 0 and 1 can hold an animation, and -1 marks one without; the range test must come
    // first to keep the index valid.
    if (slot > 1 || slots[slot].animation == -1) return nullptr;
    return &slots[slot];
}

const CharacterSlot* CharacterInstance::animated_slot() const {
    if (slot > 1 || slots[slot].animation == -1) return nullptr;
    return &slots[slot];
}

void CharacterInstance::mark_hit() {
    hit = 1;
    // A timer of 0 is what switch_ready reads as playing, so this also holds back the switches
    // linked to the character.
    if (CharacterSlot* s = animated_slot()) s->timer = 0.0f;
}

UseObjects build_use_object_lists(std::span<const Placement> placements) {
    UseObjects out;
    // Placement order is kept in both lists. UseObjects::build depends on it, as it pairs use
    // objects with their placements by counting.
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() == KIND_USE_OBJECT) {
            const PlacementTags<4> tags(p);
            UseObject o;
            o.position = p.position;
            o.centre = p.position;
            o.transform = placed_turn(p.angles, p.position);
            // Provisional values, enough to work with until UseObjects::build finds the entity.
            o.pick_transform = o.transform;
            o.message = tag_low16(tags[0]);
            o.shootable = tags[3] != 0;
            o.channel = tag_low8(tags[1]);
            o.usable = tag_low8(tags[2]);
            out.use_objects.push_back(o);
        } else if (p.kind() == KIND_SWITCH) {
            const PlacementTags<7> tags(p);
            UseSwitch s;
            s.placement = i;
            s.position = p.position;
            s.channel = tag_low8(tags[0]);
            s.disable_channel = tag_low8(tags[5]);
            s.rest_value = tag_low8(tags[3]);
            // Starting from the rest value means a channel that is already at rest does not count
            // as a use on the first tick.
            s.last_value = s.rest_value;
            s.once = tags[4] != 0;
            s.hold_time = tag_low16(tags[2]);
            s.slot = tags[6];
            out.switches.push_back(s);
        }
    }
    return out;
}

UsePick use_pick_shape(const Level& level, std::size_t part, const Placement& placement) {
    UsePick pick;
    pick.transform = placed_turn(placement.angles, placement.position);
    if (const auto found = resolve_entity(level, part, placement)) {
        const Vec3 s = placement.scale;
        pick.centre = transform_point(pick.transform, found->entity->bounds_centre);
        // The three scales are multiplied together: 2, 1, 1 doubles the entity's radius and 2, 2,
        // 2 makes it eight times as large. The absolute value keeps the radius positive for a
        // mirrored placement.
        pick.radius = std::fabs(s.x * s.y * s.z) * found->entity->bounds_radius;
        pick.model_id = found->model_id;
    } else {
        pick.centre = placement.position;
        pick.radius = NO_OBJECT_RADIUS;
    }
    return pick;
}

std::vector<UsePick> collect_use_picks(const Level& level, std::size_t part, std::span<const std::uint64_t> indices) {
    std::span<const Placement> placements;
    if (part < level.parts.size()) placements = level.parts[part].placements;
    std::vector<UsePick> out;
    out.reserve(indices.size());
    // An index past the placements still adds a default pick, so that result n belongs to index n.
    // A part that does not exist gives default picks throughout.
    for (const std::uint64_t i : indices)
        out.push_back(i < placements.size() ? use_pick_shape(level, part, placements[i]) : UsePick{});
    return out;
}

UsePicks UsePicks::build(const Level& level, std::size_t part, std::span<const std::uint64_t> watchers,
                         std::span<const std::uint64_t> monitors, std::span<const std::uint64_t> props) {
    return {collect_use_picks(level, part, watchers), collect_use_picks(level, part, monitors),
            collect_use_picks(level, part, props)};
}

bool any_use_object_hit(std::span<const HitShape> shapes, std::size_t& at, Vec3 viewer, Vec3 point,
                        const ShapeTriangles& models) {
    while (at < shapes.size()) {
        // `at` moves past the shape before it is tested, so after a hit a further call goes on
        // with the next shape. The caller must set it to 0 for a full search.
        const HitShape& h = shapes[at++];
        // A NaN sum is not in front.
        if (!(dot(sub(viewer, h.facing_point), h.facing_direction) >= 0.0f)) continue;
        if (shape_in_reach(models, point, h.centre, h.radius, h.transform, h.model_id)) return true;
    }
    return false;
}

void UseObjects::build(const Level& level, std::size_t primary_part) {
    if (primary_part >= level.parts.size()) return;
    std::size_t next = 0;
    for (const Placement& p : level.parts[primary_part].placements) {
        if (p.kind() != KIND_USE_OBJECT) continue;
        // The n-th placement of this kind belongs to the n-th use object, so the list must come
        // from this same part's placements, in the same order.
        if (next == use_objects.size()) break;
        UseObject& o = use_objects[next++];
        o.transform = placed_turn(p.angles, p.position);
        if (const auto found = resolve_entity(level, primary_part, p)) {
            const UsePick pick = use_pick_shape(level, primary_part, p);
            o.object_flags = found->entity->flags;
            // The shape fields are filled only for an entity with collision, while the pick fields
            // below are filled for any entity found.
            if (found->entity->collision) {
                o.has_shape = 1;
                o.model_id = found->model_id;
            }
            o.centre = pick.centre;
            o.radius = pick.radius;
            o.pick_transform = pick.transform;
            o.pick_model_id = pick.model_id;
        } else {
            // The pick transform and pick model keep their earlier values here; just the sphere is
            // replaced.
            o.centre = p.position;
            o.radius = NO_OBJECT_RADIUS;
        }
    }
}

void UseObjects::fire(UseObject& object, Channels& channels, std::uint32_t frame) {
    if (object.message != 0) events.push_back(object.message);
    if (object.channel != 0) channels.set(object.channel, 1, frame);
    // Neither the tick nor the use step takes an object out of this state, so each object fires
    // once.
    object.state = USE_DONE;
}

void UseObjects::tick(std::span<const SegmentRecord> segments, std::span<CharacterInstance> characters,
                      Channels& channels, std::uint32_t frame) {
    for (UseObject& o : use_objects) {
        // Objects marked by use_step fire here as well. Testing this state before the shots gives
        // each object at most one change of state per tick.
        if (o.state == USE_TRIGGERED) {
            fire(o, channels, frame);
        } else if (!segments.empty() && o.state == USE_READY && o.shootable) {
            // Triggered now, fired on the next tick.
            for (const SegmentRecord& s : segments) {
                if (s.kind == SegmentRecord::USE_SHOT && segment_near_point(s.start, s.end, o.position, SHOT_REACH)) {
                    o.state = USE_TRIGGERED;
                    break;
                }
            }
        }
    }
    for (UseSwitch& s : switches) {
        const std::uint8_t v = channels.value(s.channel);
        CharacterInstance* character = linked(s, characters);
        // Catches changes made by anything other than toggle, which updates last_value itself so
        // that its use is not counted again here. Such a change counts as a use, so it also spends
        // a once-only switch.
        if (v != s.last_value) {
            s.last_value = v;
            s.use_count = saturating_increment(s.use_count);
            if (character) character->mark_hit();
        }
        if (s.hold_time != 0 && v != s.rest_value) {
            ++s.hold_count;
            // With hold_time 3 the channel may stay off its rest value for three counted ticks and
            // is flipped on the fourth. last_value is left alone, so the next tick sees the flip
            // as a change.
            if (s.hold_count > s.hold_time) {
                channels.set(s.channel, static_cast<std::uint8_t>(v == 0 ? 1 : 0), frame);
                if (character) character->mark_hit();
                s.hold_count = 0;
            }
        } else {
            s.hold_count = 0;
        }
    }
}

bool UseObjects::switch_ready(const UseSwitch& s, std::span<const CharacterInstance> characters,
                              const Channels& channels) const {
    if (s.once && s.use_count != 0) return false;
    if (s.disable_channel != 0 && channels.is_set(s.disable_channel)) return false;
    if (s.channel == 0 || s.channel == UNTOGGLED_CHANNEL) return false;
    if (s.character && *s.character < characters.size()) {
        // Playing: an animation reference with its timer at 0.
        const CharacterSlot* slot = characters[*s.character].animated_slot();
        if (slot && slot->timer == 0.0f) return false;
    }
    // A difference means the channel has changed since the last tick or toggle. The switch waits
    // until the tick has taken in the new value.
    return channels.value(s.channel) == s.last_value;
}

void UseObjects::toggle(UseSwitch& s, std::span<CharacterInstance> characters, Channels& channels,
                        std::uint32_t frame) {
    // Any value other than 0 counts as on: 5 becomes 0, and 0 becomes 1.
    const auto next = static_cast<std::uint8_t>(channels.value(s.channel) == 0 ? 1 : 0);
    channels.set(s.channel, next, frame);
    s.last_value = next;
    s.use_count = saturating_increment(s.use_count);
    if (CharacterInstance* c = linked(s, characters)) c->mark_hit();
}

bool UseObjects::use_step(std::span<CharacterInstance> characters, Channels& channels, Vec3 point, Vec3 offset,
                          std::uint32_t frame, const ShapeTriangles& shapes, Vec3 viewer) {
    const Vec3 p{point.x + offset.x, point.y + offset.y, point.z + offset.z};
    bool used = false;

    for (CharacterInstance& c : characters) {
        if (c.used != 0 || (c.use_flags & CharacterInstance::USABLE) == 0) continue;
        // Channel 0 means no condition here, whereas the second channel counts only when the flag
        // asks for it.
        if (c.first_channel != 0 && !channels.is_set(c.first_channel)) continue;
        if ((c.use_flags & CharacterInstance::NEEDS_SECOND) != 0 && !channels.is_set(c.second_channel)) continue;
        for (const HitShape& h : c.hit_shapes) {
            if (shape_in_reach(shapes, p, h.centre, h.radius, h.transform, h.model_id)) {
                // One shape in reach is enough for a character, but the outer loop goes on, so a
                // single use can mark several characters.
                c.mark_hit();
                used = true;
                break;
            }
        }
    }

    for (UseSwitch& s : switches) {
        const CharacterInstance* c = linked(s, characters);
        if (c == nullptr || c->used != 0) continue;
        std::size_t at = 0;
        // Unlike the character loop above, this also needs the viewer to be on the front side of
        // the shape.
        const bool reached = any_use_object_hit(c->hit_shapes, at, viewer, p, shapes);
        if (!reached || !switch_ready(s, characters, channels)) continue;
        toggle(s, characters, channels, frame);
        used = true;
        // At most one switch is toggled through its character per use; the loop by position below
        // has no such limit.
        break;
    }

    for (UseSwitch& s : switches) {
        // Exactly 1 unit away still counts, unlike in the strict sphere test. A character marked
        // above has its timer at 0 if it has an animated slot, and a switch linked to it is then
        // not ready.
        if (distance2(s.position, p) > 1.0f || !switch_ready(s, characters, channels)) continue;
        toggle(s, characters, channels, frame);
        used = true;
    }

    for (UseObject& o : use_objects) {
        if (o.usable == 0 || o.state != USE_READY) continue;
        if (shape_in_reach(shapes, p, o.centre, o.radius, o.pick_transform, o.pick_model_id)) {
            // Only marked here: the message and the channel follow in the next tick. The state
            // also keeps a second use from triggering the object again.
            o.state = USE_TRIGGERED;
            used = true;
        }
    }
    return used;
}

Mat4 model_frame_inverse(const Mat4& m) {
    // Columns of the rotation part, in the layout transform_point reads.
    const Vec3 c0{m[0][0], m[0][1], m[0][2]}, c1{m[1][0], m[1][1], m[1][2]}, c2{m[2][0], m[2][1], m[2][2]};
    const float det =
        c0.z * (c1.x * c2.y - c1.y * c2.x) + (c0.x * (c1.y * c2.z - c1.z * c2.y) - (c1.x * c2.z - c1.z * c2.x) * c0.y);
    Mat4 inv{};
    // A flattened transform has no inverse, and dividing by its determinant would give huge or
    // infinite values. The result is then all zeros, the last element included.
    if (std::fabs(det) <= 1e-12f) return inv;
    const float f = 1.0f / det;
    // Rows of the inverse: the adjugate's rows c1 × c2, c2 × c0, c0 × c1.
    const std::array<Vec3, 3> rows{cross(c1, c2), cross(c2, c0), cross(c0, c1)};
    for (std::size_t r = 0; r < 3; ++r) {
        // The rows are divided by the determinant, so scaled and skewed transforms are inverted
        // too; a plain transpose would do only for pure rotations.
        inv[0][r] = rows[r].x * f;
        inv[1][r] = rows[r].y * f;
        inv[2][r] = rows[r].z * f;
    }
    const Vec3 t{m[3][0], m[3][1], m[3][2]};
    // Takes the translation back through the inverted rotation part. With scale 2 on each axis and
    // translation (4, 0, 0) this gives -2 for x, so the world point x = 6 maps to 3 - 2 = 1.
    for (std::size_t r = 0; r < 3; ++r) inv[3][r] = -((inv[0][r] * t.x + inv[1][r] * t.y) + inv[2][r] * t.z);
    inv[3][3] = 1.0f;
    return inv;
}

bool point_hits_model(Vec3 point, const Mat4& transform, std::span<const world::Triangle> triangles) {
    // The point is moved into the model's frame so that the triangles need no transforming. The
    // reach of 1 is therefore in model units: under a transform scaled by 2 it would be 2 world
    // units.
    const Vec3 local = transform_point(model_frame_inverse(transform), point);
    return world::point_near_front_triangles(local, 1.0f, triangles);
}

bool object_in_reach(const world::World& world, Vec3 point, Vec3 centre, float radius, const Mat4& transform,
                     std::uint32_t model_id) {
    const std::vector<world::Triangle>* triangles = nullptr;
    // Model 0 and a world without model triangles leave the decision to the sphere alone.
    if (model_id != 0 && !world.model_triangles.empty()) triangles = triangles_of(world.model_triangles, model_id);
    if (!in_use_sphere(point, centre, radius)) return false;
    return triangles == nullptr || point_hits_model(point, transform, *triangles);
}

bool segment_near_point(Vec3 start, Vec3 end, Vec3 point, float radius) {
    const Vec3 d = sub(end, start);
    const float h = dot(d, d);
    float s = 0.0f;
    // Clamping before the division keeps s between 0 and 1, so points beyond an end are measured
    // from that end. A segment of no length keeps s at 0 and is treated as its start point.
    if (h > 0.0f) s = std::clamp(dot(sub(point, start), d), 0.0f, h) / h;
    const Vec3 nearest{start.x + d.x * s, start.y + d.y * s, start.z + d.z * s};
    // For a segment from x = 0 to x = 10 and a point at (4, 0.5, 0), s is 40 / 100 = 0.4 and the
    // squared distance 0.25. With radius 0.7 that is within 0.49, so it counts as near; equality
    // counts too.
    return radius * radius >= distance2(nearest, point);
}

}  // namespace gw::objects

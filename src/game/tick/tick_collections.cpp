/*
 * Builds small per-tick lists from guards, player slots, script entities and placed parts, and
 * drops triggers and breakables whose script object has gone. The functions are free-standing and
 * keep no state between calls; their results link them. Slot capsules can be extended with guard
 * capsules and then serve as the probes for the presence triggers. The script collectors record
 * positions in the entity list, and the two prune functions match against those positions, so
 * collecting has to come before pruning. Part keys are packed from indices, while the last
 * function decides whether a placed part collides.
 */
#include "game/tick/tick_collections.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "formats/level/records.hpp"
#include "game/tick/tick.hpp"
#include "game/script/script_queries.hpp"

namespace gw::ai {

// Only a `dead` value of exactly 1 excludes a guard here, and `awake` is not consulted, so a
// sleeping guard still yields a segment. With `pos.y` at 10 the segment runs from 9 to 10.8.
std::vector<GuardSegment> collect_guard_segments(std::span<const objects::Drone> guards) {
    std::vector<GuardSegment> out;
    for (const objects::Drone& g : guards)
        if (g.in_play == 1 && g.dead != 1)
            out.push_back({{g.pos.x, g.pos.y - 1.0f, g.pos.z}, {g.pos.x, g.pos.y + 0.8f, g.pos.z}});
    return out;
}

std::vector<objects::GuardSpot> collect_live_guard_points(std::span<const objects::Drone> guards) {
    std::vector<objects::GuardSpot> out;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        const objects::Drone& g = guards[i];
        // The stored `i` is the guard's position in the input, not in `out`: if only guards 0 and
        // 3 pass, the spots carry 0 and 3. A NaN health fails the comparison and leaves the guard
        // out.
        if (g.in_play == 1 && g.awake == 1 && g.dead == 0 && g.health > 0.0f) out.push_back({i, g.pos});
    }
    return out;
}

std::vector<script::TriggerProbe> collect_slot_capsules(std::span<const SlotView> slots) {
    std::vector<script::TriggerProbe> out;
    for (const SlotView& s : slots) {
        if (s.active == 0) continue;
        const Vec3& p = s.position;
        if (s.guard_shape != 0) {
            out.push_back({{p.x, p.y - 1.0f, p.z}, s.top, 0.4f, 0, 1, 1, 0});
        } else {
            // For a slot at height 10, `y0` is 9.4 and the two ends come out at 9.95 and 11.26.
            // `slot_flag` is inverted on the way into the probe: 0 is stored as 1, anything else
            // as 0.
            const float y0 = p.y - 0.6f;
            out.push_back({{p.x, y0 + 0.55f, p.z},
                           {p.x, y0 + 1.86f, p.z},
                           0.55f,
                           0,
                           0,
                           static_cast<std::uint8_t>(s.slot_flag == 0 ? 1 : 0),
                           0});
        }
    }
    return out;
}

std::vector<script::TriggerProbe> append_guard_capsules(std::vector<script::TriggerProbe> capsules,
                                                        std::span<const objects::Drone> guards) {
    // Being awake is the sole condition; neither `dead` nor `in_play` is checked. The list was
    // taken by value, so the existing bodies keep their places at the front.
    for (const objects::Drone& g : guards)
        if (g.awake != 0)
            capsules.push_back({{g.pos.x, g.pos.y - 1.0f, g.pos.z},
                                {g.pos.x, g.pos.y + 0.6f, g.pos.z},
                                0.4f,
                                static_cast<std::int32_t>(g.character_id),
                                1,
                                1,
                                0});
    return capsules;
}

std::vector<std::vector<std::uint16_t>> node_lists(const NavGraph& nav) {
    std::vector<std::vector<std::uint16_t>> out;
    out.reserve(nav.paths.size());
    // A path without links still gets an empty list, so the outer index stays the path index.
    for (const NavPath& p : nav.paths) out.emplace_back(p.links.size(), std::uint16_t{0});
    return out;
}

// An id not listed answers false, so a further level needs its own case here.
bool cel_walk_sees_doors(std::uint32_t level_id) {
    switch (level_id) {
        case 0x7000002:
        case 0x7000004:
        case 0x700000A:
        case 0x700000B:
        case 0x700000C:
        case 0x700000D:
        case 0x7000011:
        case 0x700001B: return true;
        default: return false;
    }
}

std::vector<objects::AllySpot> collect_shown_in_order(std::span<const std::uint64_t> update_order,
                                                      std::span<const objects::Drone> guards) {
    std::vector<objects::AllySpot> out;
    for (const std::uint64_t i : update_order) {
        // The bound is tested on the full 64-bit value before the cast, so a large index cannot
        // wrap into a valid one. An index repeated in the order gives a repeated spot.
        if (i >= guards.size()) continue;
        const objects::Drone& g = guards[static_cast<std::size_t>(i)];
        if (g.awake != 0) out.push_back({i, g.pos, g.seen});
    }
    return out;
}

std::vector<NavHint> nav_flow_to_player(const NavGraph& nav, GuardSetup& setup, Vec3 body_pos,
                                        std::uint64_t ignore_mode, std::uint64_t ignore_object) {
    std::vector<NavHint> out;
    out.reserve(nav.paths.size());
    for (std::size_t i = 0; i < nav.paths.size(); ++i) {
        // The mask covers bits 0, 2 and 3, so flags of 2 pass while 1, 4 or 8 give an empty hint.
        // That hint is pushed rather than skipped because the result is indexed by path.
        if ((nav.paths[i].flags & 0x0D) != 0) {
            out.push_back({});
            continue;
        }
        out.push_back(setup.nav_route_step(nav, i, body_pos, ignore_mode != 0, ignore_object));
    }
    return out;
}

std::vector<std::uint8_t> collect_fired_trigger_channels(std::span<const script::Trigger> triggers,
                                                         const Channels& channels,
                                                         std::span<const script::TriggerProbe> probes,
                                                         std::span<const script::ShotTrace> traces) {
    std::vector<std::uint8_t> out;
    // The tests short-circuit from left to right, so the volume test runs only for presence
    // triggers that are not blocked.
    for (const script::Trigger& t : triggers)
        if (t.type == script::TRIGGER_PRESENCE && !t.blocked(channels) && t.is_satisfied(channels, probes, traces))
            out.push_back(t.channel);
    return out;
}

std::vector<std::vector<std::uint32_t>> collect_heli_part_ids(std::span<const objects::Copter> copters,
                                                              std::span<const script::ScriptObject> players,
                                                              const script::ScriptScene& scene) {
    std::vector<std::vector<std::uint32_t>> out;
    out.reserve(copters.size());
    for (const objects::Copter& c : copters)
        out.push_back(script::script_object_actor_ids(players, scene, c.placement));
    return out;
}

std::vector<ScriptObjectCopy> collect_script_ea_objects(std::span<const script::ScriptEntity> objects) {
    std::vector<ScriptObjectCopy> out;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const script::ActorEntity* a = objects[i].get<script::ActorEntity>();
        // `get` yields null for an entity of another type, so the null test must come first.
        if (a == nullptr || (a->type != SCRIPT_ENTER_OBJECT && a->type != SCRIPT_PRESENCE_OBJECT)) continue;
        out.push_back({a->part_ids, i, a->id, a->type, a->matrix});
    }
    return out;
}

void prune_object_triggers(std::vector<script::Trigger>& triggers, std::span<const ScriptObjectCopy> copies) {
    std::erase_if(triggers, [&](const script::Trigger& t) {
        // Only triggers with `origin` 1 can be dropped. With no copies at all, every one of those
        // goes.
        return t.origin == 1 && std::none_of(copies.begin(), copies.end(),
                                             [&](const ScriptObjectCopy& c) { return c.index == t.script_key; });
    });
}

std::vector<std::uint64_t> collect_script_20_indices(std::span<const script::ScriptEntity> objects) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (const script::ActorEntity* a = objects[i].get<script::ActorEntity>();
            a != nullptr && a->type == SCRIPT_BREAKABLE_OBJECT)
            out.push_back(i);
    return out;
}

void prune_object_breakables(std::vector<objects::Breakable>& breakables, std::span<const std::uint64_t> indices) {
    std::erase_if(breakables, [&](const objects::Breakable& b) {
        // The first test asks whether a link exists, so a link to entity 0 counts as attached. An
        // unattached breakable is kept whatever the indices hold.
        return b.link && std::find(indices.begin(), indices.end(), *b.link) == indices.end();
    });
}

void append_object_parts(std::vector<DynamicPartDraw>& out, std::vector<PendingPart>& pending, std::uint64_t object) {
    std::uint64_t n = 0;
    // The count fills the low six bits: the second part of object 3 gets 1 | 192 = 193. Counts 0
    // to 63 stay clear of the object index.
    for (const PendingPart& p : pending) out.push_back({n++ | (object << 6), p.model_id, p.matrix});
    pending.clear();
}

std::vector<DynamicPartDraw> collect_breakable_parts(std::span<const BreakablePart> breakables, std::uint32_t frame) {
    std::vector<DynamicPartDraw> out;
    for (std::size_t i = 0; i < breakables.size(); ++i) {
        const BreakablePart& b = breakables[i];
        // With `frame_only` set, the part appears only when `hit_frame` equals `frame`; otherwise
        // state 2 shows it every frame.
        if (b.part_state == 2 && (b.frame_only == 0 || b.hit_frame == frame) && b.model_id != 0)
            out.push_back({i | BREAKABLE_PART_KEY, b.model_id, b.matrix});
    }
    return out;
}

bool dynamic_part_solid(const PlacedPart& part,
                        const std::unordered_map<std::uint32_t, std::vector<world::Triangle>>& shapes, Vec3 body_pos) {
    // This comes first, so a never-solid part stays out even if it also yields to the player.
    if ((part.part_flags & PART_NEVER_SOLID) != 0 || part.part_id == 0) return false;
    if ((part.part_flags & PART_YIELDS_TO_PLAYER) == 0) return true;
    const auto found = shapes.find(part.part_id);
    // Without a shape there is no box to be inside of, so the part counts as solid.
    if (found == shapes.end()) return true;
    constexpr float BIG = std::numeric_limits<float>::max();
    // The box starts inverted so the first corner sets both bounds. A shape with no triangles
    // leaves it inverted, which contains no point, and the part is solid.
    Vec3 lo{BIG, BIG, BIG}, hi{-BIG, -BIG, -BIG};
    // A NaN coordinate wins no comparison and leaves the box as it was.
    const auto widen = [](float& low, float& high, float x) {
        if (x < low) low = x;
        if (x > high) high = x;
    };
    for (const world::Triangle& t : found->second)
        for (const Vec3& corner : {t.a, t.b, t.c}) {
            // Corners are placed before widening because the box must share the body's space. It
            // is axis-aligned, so for a rotated part it can be larger than the shape.
            const Vec3 p = transform_point(part.matrix, corner);
            widen(lo.x, hi.x, p.x);
            widen(lo.y, hi.y, p.y);
            widen(lo.z, hi.z, p.z);
        }
    const Vec3 p{body_pos.x, body_pos.y + 0.9f, body_pos.z};
    // Strict comparisons make a point on a face count as outside. With a box from 0 to 2 in
    // height, a body at 0.5 tests 1.4 and can be inside, while one at 1.5 tests 2.4 and leaves the
    // part solid.
    const bool inside = lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z;
    return !inside;
}

}  // namespace gw::ai

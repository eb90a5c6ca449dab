/*
 * Walks the scene's anchors, companions, instances and cels and turns them into flat lists for
 * drawing. scene_frame_lists builds a whole frame's set: it hands one span of props to the item
 * collectors, which join an anchor or companion to its prop through matching_prop. The remaining
 * collectors stand apart from that path and work from what the caller passes. No state is kept
 * between calls.
 */
#include "render/collect.hpp"

#include <bit>

#include "render/draw_filter.hpp"
#include "scene/skin_palette.hpp"
#include "scene/visibility.hpp"

namespace gw::render {

namespace {

// The record byte whose bit 0 says the cel hands its record on.
constexpr std::size_t CEL_RECORD_FLAG = 10;

std::array<float, 3> centre_of(Vec3 p) { return {p.x, p.y, p.z}; }
// The words already hold float bit patterns, so they are reinterpreted, not converted: 0x3F800000
// becomes 1.0, where a numeric cast would give 1065353216.0.
std::array<float, 3> centre_of(const std::array<std::uint32_t, 3>& words) {
    return {std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]), std::bit_cast<float>(words[2])};
}

// Only bit 0 counts, so a value of 2 reads as not triggered, and so does a placement without a
// prop.
bool triggered(std::uint64_t placement, std::span<const objects::Prop> props) {
    const objects::Prop* prop = matching_prop(placement, props);
    return prop && (prop->triggered & 1) != 0;
}

}  // namespace

const objects::Prop* matching_prop(std::uint64_t placement, std::span<const objects::Prop> props) {
    // A linear scan in which the first match wins. The pointer returned points into the caller's
    // span and lives no longer than that storage.
    for (const objects::Prop& prop : props)
        if (prop.placement == placement)
            return &prop;
    return nullptr;
}

std::uint16_t prop_tint(const objects::Prop& prop) {
    // Shade bytes 0x40 and 0x80 give 0x8040.
    return static_cast<std::uint16_t>(prop.shade[0] | prop.shade[1] << 8);
}

std::vector<std::array<float, 3>> collect_flagged_scene_items(std::span<const scene::CompanionKey> companions,
                                                              std::span<const objects::Prop> props) {
    std::vector<std::array<float, 3>> out;
    for (std::size_t i = 0; i < companions.size(); ++i) {
        if (!triggered(companions[i].placement, props))
            continue;
        // Room for the inputs still to come is enough for the rest of the walk: a first hit at
        // index 3 of 10 reserves 7.
        if (out.empty())
            out.reserve(companions.size() - i);
        out.push_back(centre_of(companions[i].key));
    }
    return out;
}

std::vector<std::array<float, 3>> collect_scene_item_pairs(std::optional<std::span<const Vec3>> points,
                                                           std::span<const scene::DestructibleAnchor> anchors,
                                                           std::span<const objects::Prop> props) {
    std::vector<std::array<float, 3>> out;
    if (points && !points->empty()) {
        out.reserve(points->size());
        for (const Vec3 p : *points)
            out.push_back(centre_of(p));
    }
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        if (!triggered(anchors[i].placement, props))
            continue;
        // True at the first triggered anchor when the points filled their reservation exactly, or
        // when there were none. With 4 points, 10 anchors and a first hit at index 2 it reserves 4
        // + 10 - 2 = 12, which covers the rest of the walk.
        if (out.capacity() == out.size())
            out.reserve(out.size() + anchors.size() - i);
        out.push_back(centre_of(anchors[i].anchor));
    }
    return out;
}

std::vector<TintEntry> collect_items_with_slot(std::span<const scene::DestructibleAnchor> anchors,
                                               std::span<const objects::Prop> props) {
    std::vector<TintEntry> out;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const objects::Prop* prop = matching_prop(anchors[i].placement, props);
        // The null test has to come first, as the others read the prop. One byte of 255 alone is
        // still a tint: shades 255 and 0 give 0x00FF, which passes.
        if (!prop || prop->done != 0 || prop_tint(*prop) == NO_TINT)
            continue;
        if (out.empty())
            out.reserve(anchors.size() - i);
        const Vec3 c = anchors[i].anchor;
        out.push_back({{std::bit_cast<std::uint32_t>(c.x), std::bit_cast<std::uint32_t>(c.y),
                        std::bit_cast<std::uint32_t>(c.z)},
                       prop->shade[0],
                       prop->shade[1]});
    }
    return out;
}

std::vector<scene::GuardRow> scene_live_guard_refs(const scene::Scene& scene, const scene::PaletteLayout& layout) {
    // `collect_live_guard_refs` over `Scene::guard_references` in one walk:
    // the palette capture makes this list every tick, and the reference list
    // holds one entry per instance where only a few carry a live guard, so
    // only the instances on a bone (kept with the attachment classes) are
    // read. A reference counts when it has tag 1 (on a bone of a guard's
    // character) and flag word 0 (not detached); its generation is always 0.
    std::vector<scene::GuardRow> out;
    if (!scene.sim)
        return out;
    const std::vector<std::optional<std::uint64_t>>& guards = scene.sim->character_guards;
    const std::shared_ptr<const scene::AttachmentClasses> classes = scene.attachment_classes();
    for (const std::uint32_t i : classes->on_bone) {
        const scene::SceneInstance& instance = scene.instances[i];
        // The owner is checked against the guard table before it indexes it; an owner past the end
        // counts as having no guard.
        if (instance.detached != 0 || instance.owner >= guards.size() || !guards[instance.owner])
            continue;
        const std::optional<scene::GuardSlot> slot = scene.guard_slot(*guards[instance.owner]);
        if (!slot || slot->generation != 0 || slot->first != 0 || slot->second == 0)
            continue;
        // The row follows the instance's own index, not its place in this list: with a row base of
        // 100, instance 7 gets row 107 even if it is the first one found.
        out.push_back({static_cast<std::uint32_t>(layout.attach_row_base + i), slot->value});
    }
    return out;
}

std::vector<std::uint64_t> collect_kind_indices(std::span<const scene::SceneInstance> instances, std::uint64_t base) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const scene::SceneInstance& e = instances[i];
        if (e.kind != 1 || e.object_id < 32 || e.object_id > 34)
            continue;
        if (out.empty())
            out.reserve(instances.size() - i);
        // Skipped instances still count: with base 100, hits at 2 and 5 give 102 and 105.
        out.push_back(base + i);
    }
    return out;
}

std::vector<player::CelRecord> collect_cel_records(const scene::Scene& scene, std::uint64_t first) {
    std::vector<player::CelRecord> out;
    // Also keeps the unsigned subtraction in the reserve below from wrapping.
    if (first >= scene.cels.size())
        return out;
    out.reserve(scene.cels.size() - first);
    for (std::uint64_t i = first; i < scene.cels.size(); ++i) {
        const player::CelRecord record = scene.cel_record(i);
        // A cel without the flag still takes a place, so entry k of the result belongs to cel
        // first + k.
        out.push_back((record[CEL_RECORD_FLAG] & 1) != 0 ? record : player::CelRecord{});
    }
    return out;
}

std::vector<std::uint64_t> collect_range(std::uint64_t start, std::uint64_t end, bool exhausted) {
    std::vector<std::uint64_t> out;
    if (exhausted || end < start)
        return out;
    out.reserve(end - start + 1);
    // The end test follows the push because a loop condition of v <= end could never fail when end
    // is the largest 64-bit value. From 3 to 5 it pushes 3, 4 and 5, then stops.
    for (std::uint64_t v = start;; ++v) {
        out.push_back(v);
        if (v == end)
            break;
    }
    return out;
}

std::vector<std::uint8_t> collect_node_cel_flags(std::span<const std::optional<std::uint32_t>> node_cels,
                                                 std::span<const std::uint8_t> cel_set) {
    std::vector<std::uint8_t> out;
    out.reserve(node_cels.size());
    for (const auto& cel : node_cels) {
        if (!cel) {
            out.push_back(1);
            continue;
        }
        if (*cel >= cel_set.size())
            index_stop("cel set", *cel, cel_set.size());
        out.push_back(cel_set[*cel]);
    }
    return out;
}

bool box_in_frustum_step(const NodeBox& box, std::span<const std::array<float, 4>> planes) {
    for (const auto& p : planes) {
        // Takes the maximum where the normal's component is not negative, else the minimum. For
        // the plane (-1, 0, 0, 5) and x from 2 to 8 it takes 2, and -2 + 5 = 3 keeps the box
        // although its far side is outside.
        auto corner = [&](int k) { return p[k] >= 0.0f ? box.max[k] : box.min[k]; };
        if (p[0] * corner(0) + p[1] * corner(1) + p[2] * corner(2) + p[3] < 0.0f)
            return false;
    }
    return true;
}

std::vector<std::uint8_t> collect_node_box_flags(std::span<const NodeBox> boxes,
                                                 std::span<const std::array<float, 4>> planes) {
    std::vector<std::uint8_t> out;
    out.reserve(boxes.size());
    for (const NodeBox& box : boxes)
        out.push_back(box_in_frustum_step(box, planes) ? 1 : 0);
    return out;
}

SceneFrameLists scene_frame_lists(const scene::Scene& scene) {
    SceneFrameLists out;
    if (!scene.sim)
        return out;
    std::optional<std::span<const Vec3>> points;
    if (scene::cutscene_camera(*scene.sim))
        points = std::span<const Vec3>(scene.marker_points);
    const std::span<const objects::Prop> props = scene.sim->drones.props.props;
    // Both calls read the same props, so a triggered prop puts its anchor in the hidden list and
    // its companion in the shown list within the same frame.
    out.hidden = collect_scene_item_pairs(points, scene.destructible_anchors, props);
    out.shown = collect_flagged_scene_items(scene.destructible_companion_keys, props);
    out.tints = collect_items_with_slot(scene.destructible_anchors, props);
    out.cel_records = collect_cel_records(scene, 0);
    return out;
}

}  // namespace gw::render

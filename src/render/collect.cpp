#include "render/collect.hpp"

#include <bit>

#include "render/draw_filter.hpp"
#include "scene/skin_palette.hpp"
#include "scene/visibility.hpp"

namespace gw::render {

namespace {

// The record byte whose bit 0 says the cel hands its record on.
constexpr std::size_t CEL_RECORD_FLAG = 10;

bool flagged(const scene::SceneItem& item, std::span<const scene::ItemEntry> entries) {
    const scene::ItemEntry* entry = matching_entry(item, entries);
    return entry && (entry->flags[2] & 1) != 0;
}

void append_flagged(std::vector<std::array<float, 3>>& out, std::span<const scene::SceneItem> items,
                    std::span<const scene::ItemEntry> entries) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!flagged(items[i], entries))
            continue;
        if (out.capacity() == out.size())
            out.reserve(out.size() + items.size() - i);
        out.push_back(items[i].centre);
    }
}

}  // namespace

const scene::ItemEntry* matching_entry(const scene::SceneItem& item, std::span<const scene::ItemEntry> entries) {
    for (const scene::ItemEntry& entry : entries)
        if (entry.key == item.key)
            return &entry;
    return nullptr;
}

std::vector<std::array<float, 3>> collect_flagged_scene_items(std::span<const scene::SceneItem> items,
                                                              std::span<const scene::ItemEntry> entries) {
    std::vector<std::array<float, 3>> out;
    append_flagged(out, items, entries);
    return out;
}

std::vector<std::array<float, 3>> collect_scene_item_pairs(
    std::optional<std::span<const std::array<float, 3>>> points, std::span<const scene::SceneItem> items,
    std::span<const scene::ItemEntry> entries) {
    std::vector<std::array<float, 3>> out;
    if (points && !points->empty())
        out.assign(points->begin(), points->end());
    append_flagged(out, items, entries);
    return out;
}

std::vector<TintEntry> collect_items_with_slot(std::span<const scene::SceneItem> items,
                                               std::span<const scene::ItemEntry> entries) {
    std::vector<TintEntry> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const scene::ItemEntry* entry = matching_entry(items[i], entries);
        if (!entry || entry->flags[0] != 0 || entry->tint == scene::NO_TINT)
            continue;
        if (out.empty())
            out.reserve(items.size() - i);
        const auto& c = items[i].centre;
        out.push_back({{std::bit_cast<std::uint32_t>(c[0]), std::bit_cast<std::uint32_t>(c[1]),
                        std::bit_cast<std::uint32_t>(c[2])},
                       static_cast<std::uint8_t>(entry->tint & 0xFF),
                       static_cast<std::uint8_t>(entry->tint >> 8)});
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
        if (instance.detached != 0 || instance.owner >= guards.size() || !guards[instance.owner])
            continue;
        const std::optional<scene::GuardSlot> slot = scene.guard_slot(*guards[instance.owner]);
        if (!slot || slot->generation != 0 || slot->first != 0 || slot->second == 0)
            continue;
        out.push_back({static_cast<std::uint32_t>(layout.attach_row_base + i), slot->value});
    }
    return out;
}

std::vector<std::uint64_t> collect_kind_indices(std::span<const TypedEntry> entries, std::uint64_t base) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TypedEntry& e = entries[i];
        if (e.kind != 1 || e.sub_kind < 32 || e.sub_kind > 34)
            continue;
        if (out.empty())
            out.reserve(entries.size() - i);
        out.push_back(base + i);
    }
    return out;
}

std::vector<player::CelRecord> collect_cel_records(const scene::Scene& scene, std::uint64_t first) {
    std::vector<player::CelRecord> out;
    if (first >= scene.cels.size())
        return out;
    out.reserve(scene.cels.size() - first);
    for (std::uint64_t i = first; i < scene.cels.size(); ++i) {
        const player::CelRecord record = scene.cel_record(i);
        out.push_back((record[CEL_RECORD_FLAG] & 1) != 0 ? record : player::CelRecord{});
    }
    return out;
}

std::vector<std::uint64_t> collect_range(std::uint64_t start, std::uint64_t end, bool exhausted) {
    std::vector<std::uint64_t> out;
    if (exhausted || end < start)
        return out;
    out.reserve(end - start + 1);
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
    std::optional<std::span<const std::array<float, 3>>> points;
    if (scene::cutscene_camera(*scene.sim))
        points = std::span<const std::array<float, 3>>(scene.cutscene_points);
    out.hidden = collect_scene_item_pairs(points, scene.items, scene.item_entries);
    out.shown = collect_flagged_scene_items(scene.second_items, scene.item_entries);
    out.tints = collect_items_with_slot(scene.items, scene.item_entries);
    out.cel_records = collect_cel_records(scene, 0);
    return out;
}

}  // namespace gw::render

// Small routines that walk one or two input lists into a new list, in input
// order. Each reserves its output only once a first element passes, so an
// input where nothing passes costs no allocation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "scene/render_lists.hpp"
#include "scene/scene.hpp"

namespace gw::render {

// A node's box, minimum and maximum corners.
struct NodeBox {
    std::array<float, 3> min{}, max{};
    bool operator==(const NodeBox&) const = default;
};

// A tinted centre: the centre's bit patterns and the two colour bytes.
struct TintEntry {
    std::array<std::uint32_t, 3> centre_bits{};
    std::uint8_t green = 255, blue = 255;
    bool operator==(const TintEntry&) const = default;
};

// The props are the item table: an anchor or a companion matches the first
// prop made from the same placement. None when no prop has it.
const objects::Prop* matching_prop(std::uint64_t placement, std::span<const objects::Prop> props);
// A prop's tint as the renderer takes it: low byte green, high byte blue;
// NO_TINT while both shade bytes are still 255.
inline constexpr std::uint16_t NO_TINT = 0xFFFF;
std::uint16_t prop_tint(const objects::Prop& prop);

// The companions' centres (their key words' bit patterns) whose prop has
// been triggered: the renderer's shown centres.
std::vector<std::array<float, 3>> collect_flagged_scene_items(std::span<const scene::CompanionKey> companions,
                                                              std::span<const objects::Prop> props);
// Every point of `points` (when given), then the anchors whose prop has been
// triggered: the renderer's hidden centres.
std::vector<std::array<float, 3>> collect_scene_item_pairs(std::optional<std::span<const Vec3>> points,
                                                           std::span<const scene::DestructibleAnchor> anchors,
                                                           std::span<const objects::Prop> props);
// The anchors whose prop is not done and has a tint: the renderer's tint
// list.
std::vector<TintEntry> collect_items_with_slot(std::span<const scene::DestructibleAnchor> anchors,
                                               std::span<const objects::Prop> props);

// (base + first + i, the slot's value) for every live reference i: tag 1,
// flag word 0, a slot found by `find` with the same generation, its first
// word 0 and its second not. `find` maps a key to an optional slot.
template <class Find>
std::vector<scene::GuardRow> collect_live_guard_refs(std::span<const scene::GuardRef> refs, std::uint64_t first,
                                                     Find&& find, std::uint32_t base) {
    std::vector<scene::GuardRow> out;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const scene::GuardRef& ref = refs[i];
        if (ref.tag != 1 || ref.flags != 0)
            continue;
        const std::optional<scene::GuardSlot> slot = find(ref.key);
        if (!slot || slot->generation != ref.generation || slot->first != 0 || slot->second == 0)
            continue;
        if (out.empty())
            out.reserve(refs.size() - i);
        out.push_back({static_cast<std::uint32_t>(base + first + i), slot->value});
    }
    return out;
}
// The scene's live guard references, their rows counted from the first
// attachment row; none without a simulation.
std::vector<scene::GuardRow> scene_live_guard_refs(const scene::Scene& scene, const scene::PaletteLayout& layout);

// base + i for every instance i that is the free object 32, 33 or 34 (the
// objects drawn in the camera's space).
std::vector<std::uint64_t> collect_kind_indices(std::span<const scene::SceneInstance> instances, std::uint64_t base);

// One record per cel from `first` on: the scene's record for a cel whose
// record flag byte has bit 0 set, else an all-zero record.
std::vector<player::CelRecord> collect_cel_records(const scene::Scene& scene, std::uint64_t first);

// The frame's item lists and cel records as the renderer takes them: the
// marker points (while a cut-scene camera runs) and the anchors of triggered
// props hidden, their companions shown, the anchors of shaded props tinted.
// All empty without a simulation.
struct SceneFrameLists {
    std::vector<std::array<float, 3>> hidden, shown;
    std::vector<TintEntry> tints;
    std::vector<player::CelRecord> cel_records;
};
SceneFrameLists scene_frame_lists(const scene::Scene& scene);

// Every value from `start` to `end`, both included; none when `exhausted`
// or `end` < `start`.
std::vector<std::uint64_t> collect_range(std::uint64_t start, std::uint64_t end, bool exhausted);

// One byte per node: 1 for a node without a cel, else the set's byte of its
// cel. A cel outside the set stops the process (both come from one graph).
std::vector<std::uint8_t> collect_node_cel_flags(std::span<const std::optional<std::uint32_t>> node_cels,
                                                 std::span<const std::uint8_t> cel_set);

// Whether the box is inside every plane: for each plane the corner furthest
// along its normal gives normal · corner + d ≥ 0 (touching counts as inside).
bool box_in_frustum_step(const NodeBox& box, std::span<const std::array<float, 4>> planes);

// One byte per node: 1 when its box is inside the planes.
std::vector<std::uint8_t> collect_node_box_flags(std::span<const NodeBox> boxes,
                                                 std::span<const std::array<float, 4>> planes);

}  // namespace gw::render

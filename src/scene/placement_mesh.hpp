// What a placement of the level draws: its mesh, whether that mesh has
// anything to draw, the companion mesh that goes with it, the mesh instance
// made from it, and the GW_HIDE patterns that hide meshes by name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

// The mesh a placement of the primary part draws: with a model id of all
// ones the primary part's model at `entity_index` when that is below the
// part's model count, else the id's entry in the level's id map. None
// without a primary part, for an id the map lacks, or for an entry outside
// the level's lists.
std::optional<EntityRef> placement_mesh(const Level& level, const Placement& placement);

// `mesh` when it is present and has geometry, else none. A model's pieces are
// the packets of its graphics; a piece's element count is the number of
// vertices of its batches, so a model has geometry when one of its packets
// holds a vertex. A reference outside the level has none.
std::optional<EntityRef> mesh_has_geometry(const Level& level, std::optional<EntityRef> mesh);

// The companion table entry of `mesh`: the part's entity reference at the
// model's index, when the table reaches that far and the value names one of
// the part's models (0 or more, below the model count).
std::optional<EntityRef> companion_entry(const Level& level, EntityRef mesh);

// The companion of a placement's mesh: its table entry, else the model after
// the placement's own model index (`entity_index` + 1) in the mesh's part
// when that part has it, else none.
std::optional<EntityRef> companion_mesh(const Level& level, EntityRef mesh, const Placement& placement);

// The nine words that follow a placement's angles, as the record stores them.
std::array<std::uint32_t, 9> placement_params(const Placement& placement);

// The mesh instance of `placement` drawing `mesh` through `transform`.
MeshInstance instance_of_placement(const Placement& placement, EntityRef mesh, const Mat4& transform);

// The names GW_HIDE hides: its value split at commas, empty pieces dropped.
class HidePatterns {
public:
    HidePatterns() = default;
    // From the variable's value; none (unset, or not valid UTF-8) hides nothing.
    explicit HidePatterns(std::optional<std::string_view> value);
    // Reads GW_HIDE now; each call reads it anew.
    static HidePatterns from_environment();

    // Whether `name`, untrimmed and as raw bytes, contains any pattern
    // (case-sensitive).
    bool hides(std::string_view name) const;
    const std::vector<std::string>& patterns() const { return patterns_; }

private:
    std::vector<std::string> patterns_;
};

}  // namespace gw::scene

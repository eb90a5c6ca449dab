/*
 * Resolves a level placement to the model it draws. placement_mesh finds the reference,
 * mesh_has_geometry drops it when there is nothing to draw, and the companion functions look for a
 * second model in the same part. A reference is a pair of indices, so the functions that follow
 * one compare it with the list sizes first and answer none when it falls outside. The GW_HIDE
 * patterns stand apart: they are owned strings matched against names.
 */
#include "scene/placement_mesh.hpp"

#include <algorithm>
#include <bit>

#include "core/switches.hpp"

namespace gw::scene {

namespace {

// Points into the level's own list, so the result holds only until that list is resized or
// destroyed. The part test must come first, since the entity test already indexes with it.
const LevelEntity* model_at(const Level& level, EntityRef ref) {
    if (ref.part >= level.parts.size() || ref.entity >= level.parts[ref.part].entities.size()) return nullptr;
    return &level.parts[ref.part].entities[ref.entity];
}

bool has_geometry(const LevelEntity& model) {
    return std::ranges::any_of(model.graphics.packets, [](const GfxPacket& packet) {
        return std::ranges::any_of(packet.batches, [](const GfxBatch& batch) { return !batch.vertices.empty(); });
    });
}

}  // namespace

std::optional<EntityRef> placement_mesh(const Level& level, const Placement& placement) {
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return std::nullopt;
    return level.entity_of_placement(*primary, placement);
}

std::optional<EntityRef> mesh_has_geometry(const Level& level, std::optional<EntityRef> mesh) {
    if (!mesh) return std::nullopt;
    const LevelEntity* model = model_at(level, *mesh);
    if (!model || !has_geometry(*model)) return std::nullopt;
    return mesh;
}

std::optional<EntityRef> companion_entry(const Level& level, EntityRef mesh) {
    if (mesh.part >= level.parts.size()) return std::nullopt;
    const LevelPart& part = level.parts[mesh.part];
    if (mesh.entity >= part.entity_refs.size()) return std::nullopt;
    // The value counts within this same part: with 10 models, 9 is accepted, while -1 and 10 both
    // give none.
    const std::int32_t value = part.entity_refs[mesh.entity];
    if (value < 0 || static_cast<std::size_t>(value) >= part.entities.size()) return std::nullopt;
    return EntityRef{mesh.part, static_cast<std::size_t>(value)};
}

std::optional<EntityRef> companion_mesh(const Level& level, EntityRef mesh, const Placement& placement) {
    if (const std::optional<EntityRef> entry = companion_entry(level, mesh)) return entry;
    if (mesh.part >= level.parts.size()) return std::nullopt;
    // Steps from the placement's index, not from mesh.entity, which can differ when the id map
    // chose the mesh: with index 4 and mesh.entity 20 the candidate is model 5.
    const std::size_t next = std::size_t{placement.entity_index} + 1;
    if (next >= level.parts[mesh.part].entities.size()) return std::nullopt;
    return EntityRef{mesh.part, next};
}

std::array<std::uint32_t, 9> placement_params(const Placement& placement) {
    // Keeps the exact bit pattern instead of converting the number: 1.0f becomes 0x3F800000, not
    // 1.
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    const Quat& q = placement.orientation;
    const Vec3& s = placement.scale;
    return {bits(q.x),
            bits(q.y),
            bits(q.z),
            bits(q.w),
            bits(s.x),
            bits(s.y),
            bits(s.z),
            placement.key_path_word,
            placement.key_path_index};
}

// The mesh reference is copied unchecked, and mesh_word keeps the placement's own index even when
// mesh.entity differs.
MeshInstance instance_of_placement(const Placement& placement, EntityRef mesh, const Mat4& transform) {
    return MeshInstance{
        .tags = placement.params,
        .model_id = static_cast<std::uint32_t>(placement.entity_id),
        .kind = placement.kind_word,
        .position = placement.position,
        .angles = placement.angles,
        .params = placement_params(placement),
        .mesh_word = placement.entity_index,
        .part = mesh.part,
        .mesh = mesh.entity,
        .transform = transform,
    };
}

HidePatterns::HidePatterns(std::optional<std::string_view> value) {
    if (!value) return;
    std::string_view rest = *value;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        // An empty pattern would be found in every name and hide everything. "a,,b" therefore
        // yields "a" and "b", and a trailing comma adds nothing.
        if (!piece.empty()) patterns_.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
}

HidePatterns HidePatterns::from_environment() {
    const std::optional<std::string> value = switch_text("GW_HIDE");
    // The view borrows the local string, but the constructor copies each piece, so the result
    // outlives it.
    return value ? HidePatterns(std::string_view(*value)) : HidePatterns();
}

bool HidePatterns::hides(std::string_view name) const {
    return std::ranges::any_of(
        patterns_, [&](const std::string& pattern) { return name.find(pattern) != std::string_view::npos; });
}

}  // namespace gw::scene

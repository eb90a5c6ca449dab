// Phase b5f: placements of the primary part drawn as static world geometry
// by their own transforms (coronas, wires, ladders), then the remaining
// placed extras of the level.
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "scene/placement_mesh.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

namespace {

constexpr std::uint8_t CORONA = 0x3E, WIRE = 0x22, LADDER = 0x3A;
constexpr std::uint8_t STATIC_GROUP = 2;
constexpr std::uint32_t NOT_DRAWN_FLAG = 0x10;      // a corona model with it is not drawn
constexpr std::uint32_t LADDER_SKIP_FLAGS = 0x410;  // a ladder model with either is not drawn

// The corona's own rotation turns the other way about the third axis: the
// sign bit is flipped, so a zero angle becomes -0.
Vec3 corona_angles(Vec3 angles) {
    angles.z = std::bit_cast<float>(std::bit_cast<std::uint32_t>(angles.z) ^ 0x80000000u);
    return angles;
}

}  // namespace

void SceneBuilder::misc_placements() {
    const std::optional<std::size_t> primary = level_.primary_part();
    if (primary && *primary < level_.parts.size()) {
        const std::vector<Placement>& placements = level_.parts[*primary].placements;
        const auto draw = [&](const Placement& p, EntityRef mesh, const Mat4& transform) {
            add_model(instance_of_placement(p, mesh, transform), mesh, transform, STATIC_GROUP, std::nullopt, nullptr);
        };
        const auto flags_of = [&](EntityRef mesh) { return level_.parts[mesh.part].entities[mesh.entity].flags; };

        for (const Placement& p : placements) {
            if (p.kind() != CORONA) continue;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            if (!mesh || (flags_of(*mesh) & NOT_DRAWN_FLAG) != 0) continue;
            draw(p, *mesh, rotation_from_angles_b(corona_angles(p.angles), p.position));
        }

        for (const Placement& p : placements) {
            if (p.kind() != WIRE) continue;
            if (const std::optional<EntityRef> mesh = placement_mesh(level_, p))
                draw(p, *mesh, rotation_from_angles(p.angles, p.position));
        }

        if (flagged_only_)
            for (const Placement& p : placements) {
                if (p.kind() != LADDER) continue;
                const std::optional<EntityRef> mesh = mesh_has_geometry(level_, placement_mesh(level_, p));
                if (!mesh || (flags_of(*mesh) & LADDER_SKIP_FLAGS) != 0) continue;
                // The variable is read anew for each ladder that gets this far.
                if (HidePatterns::from_environment().hides(level_.parts[mesh->part].entities[mesh->entity].name))
                    continue;
                draw(p, *mesh, rotation_from_angles(p.angles, p.position));
            }
    }

    // b5f, second half: the remaining misc placements follow here.
}

}  // namespace gw::scene

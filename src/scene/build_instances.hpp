// Phase b1 of the scene build: the level's placements turned into the mesh
// instances of the static world and the entity instances of the characters,
// with the guards' difficulty filter, their skin variants and the parked
// copies of every guard skin, and the level's switched geometry.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/exe/drone.hpp"
#include "formats/level/level.hpp"
#include "game/sim/build_tables.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

struct GatheredInstances {
    std::vector<MeshInstance> mesh_instances;
    std::vector<EntityInstance> entity_instances;
    GuardSkinOverrides guard_skin_overrides;
    std::vector<EntityTransform> entity_transforms;
};

// Every product of the phase but the animation index. The guards' skin
// variants need `tables` with its guard bits and a primary part; without
// them the guards keep the skins their placements name.
GatheredInstances gather_level_instances(const Level& level, bool flagged_only, const sim::SceneBuildTables* tables,
                                         std::uint32_t difficulty);

// The skin variant of a guard whose skin is `base` at `difficulty` (1 to 3):
// the placement's type bits (tags 18, 19, 20) through the difficulty's bit
// descriptor pick whether it has one, and the skin's class which. None at
// other difficulties, when the bits are clear, or for a class without one.
std::optional<std::uint32_t> placement_tag_values(std::uint32_t base, const Placement& placement,
                                                  const DroneTypes& guard_bits, std::uint32_t level_id,
                                                  std::uint32_t difficulty);

}  // namespace gw::scene

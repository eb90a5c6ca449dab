// Level objects in memory for the props and monitors: placements of the prop,
// shot-switch, gun-case and monitor kinds with their tags, and entities with a
// stored box, without one (coordinates of 1e6 and more), or with a mesh.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"

namespace gw::test {

namespace kind {
inline constexpr std::uint32_t PROP = 0xE1, SHOT_SWITCH = 0xFD, GUN_CASE = 0x34, MONITOR = 0x30;
}

struct PropSpec {
    std::uint32_t kind_word = kind::PROP;
    std::vector<PlacementParam> tags;
    Vec3 position{};
    Vec3 angles{};
    std::int32_t entity_id = -1;
    std::uint16_t entity_index = 0;
    Quat orientation{0, 0, 0, 1};
};
Placement object_placement(const PropSpec& spec);

// An entity with the stored box min..max (pass 1e6 or more in a coordinate for
// "no box"), bounding radius and id.
LevelEntity boxed_entity(Vec3 min, Vec3 max, float radius = 0, std::int32_t id = -1);
// An entity without a stored box whose mesh is a closed axis-aligned box min..max
// (corner coordinates whole numbers within +-100).
LevelEntity mesh_entity(Vec3 min, Vec3 max);

// A level whose part 0 (primary unless `primary` is false) holds the entities and placements.
Level object_level(std::vector<LevelEntity> entities, std::vector<Placement> placements, bool primary = true);

// A level archive with props of every tag, a shot switch, a gun case and two
// monitors over boxed models and one without a stored box.
std::vector<std::uint8_t> props_archive();

}  // namespace gw::test

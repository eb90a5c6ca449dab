// The pick-ups a level starts with: those its placements of kind 0xF0 put
// down directly and those its scripts place with a place-pick-up event. The
// scene build and the simulation's creation both take them from one walk,
// `collect_level_pickups`, so the scene draws exactly what the simulation
// offers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "game/anim/model_id_map.hpp"
#include "game/objects/pickups.hpp"
#include "game/sim/build_tables.hpp"

namespace gw::sim {

inline constexpr std::uint8_t PICKUP_PLACEMENT_KIND = 0xF0;

// Where a script-placed pick-up came from: the script's key, the stream's
// number in the script (one byte, wrapping after 255) and the pick-up's
// position in the list it was collected into.
struct PickupSource {
    std::uint32_t key = 0;
    std::uint8_t stream = 0;
    std::uint64_t index = 0;
    bool operator==(const PickupSource&) const = default;
};

struct PlacedPickups {
    std::vector<ai::Pickup> pickups;
    std::vector<PickupSource> sources;  // one per pick-up, in the same order
};

// (script key, stream number) → position in the whole pick-up list.
using PickupPositions = std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t>;

struct LevelPickups {
    std::vector<ai::Pickup> pickups;  // the placed ones first, then the script-carried ones
    PickupPositions positions;
};

// The model sphere table: every model id of the id map with its bounding
// centre and radius, the centre serving as the pick-up's hold point.
ai::PickupModels pickup_spheres(const anim::ModelIdMap& id_map);

// One placement of kind 0xF0 of part `part` as a pick-up, or none. A weapon
// placement (kinds 7 to 11 with an item other than 0xFFFF) becomes the
// weapon `weapons` chooses for its kind (the default choice without one),
// whatever its own item and model; with a choice given the pick-up spins.
std::optional<ai::Pickup> pickup_from_placement(const Level& level, std::size_t part, const Placement& placement,
                                                const std::optional<ai::ItemKindWeapons>& weapons,
                                                const WeaponTable& table, std::uint32_t level_id,
                                                const ai::PickupModels& spheres, bool bonus);

// The pick-ups the level's scripts place: per script in ascending key order,
// per stream in order, the first place-pick-up event of the stream.
PlacedPickups collect_placed_pickups(const Level& level, const WeaponTable& table, const ai::PickupModels& spheres,
                                     std::uint32_t level_id, bool bonus);

// The placed kind-0xF0 pick-ups of the primary part (part 0 without one),
// in placement order, then the script-carried ones, with each carried
// pick-up's (script key, stream) mapped to its position in the whole list;
// a later pair with the same key replaces the earlier position.
LevelPickups collect_level_pickups(const Level& level, const std::optional<ai::ItemKindWeapons>& weapons,
                                   const WeaponTable& table, const anim::ModelIdMap& id_map, std::uint32_t level_id,
                                   bool bonus);

// The first level of the mission `level_id` belongs to; none for a level
// outside the missions.
std::optional<std::uint32_t> mission_first_level(std::uint32_t level_id);

// Whether the player's progress held by `tables` has earned the bonus of the
// mission of the tables' level; false without tables or outside the missions.
bool mission_bonus_bit(const SceneBuildTables* tables);

}  // namespace gw::sim

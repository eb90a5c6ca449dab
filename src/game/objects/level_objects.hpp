// The level-object build: every per-kind object list of `Drones` from the
// placements of a loaded level, in one fixed order, since later steps read the
// lists that earlier steps made. Runs once per level load, after the guards
// and the collision world exist.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "formats/level/level.hpp"
#include "game/objects/drones.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

// The constructors that the scripts, the guards and the player supply. An
// empty one makes nothing: no record, or an empty list.
struct LevelObjectConstructors {
    std::function<std::vector<script::Trigger>(const Level&)> build_triggers;
    std::function<std::optional<CharacterInstance>(std::uint64_t index, const Placement&)>
        character_instance_from_placement;
    std::function<std::optional<ItemRecord>(std::uint64_t index, std::span<const PlacementParam>)> item_from_placement;
    std::function<std::optional<ScriptTimer>(std::uint64_t index, std::span<const PlacementParam>)>
        device_from_placement;
    // A kind-0x38 placement may stand a gun case: (index, tags, placement position).
    std::function<void(std::uint64_t index, std::span<const PlacementParam>, Vec3 position)> gun_case_from_placement;
    // A spawner placement with its candidate guards in guard order; the
    // build has already taken them out of play.
    std::function<void(std::uint64_t index, const Placement&, std::vector<std::uint64_t> candidates)>
        spawner_from_placement;
    // The one constructor that starts as the game's own: the sound emitters.
    std::function<KindF9List(std::span<const Placement>, std::uint32_t difficulty)> build_kind_f9_list =
        build_sound_emitters;
    // Called with each step's number as it starts.
    std::function<void(int step)> trace;
};

void build_level_objects(Drones& drones, const Level& level, std::uint32_t level_id, const world::World* world,
                         const LevelObjectConstructors& constructors);

// The bounding boxes of the objects that the scripts of the given models place,
// by object id: one box per id, over every vertex of its entity's graphics.
std::map<std::uint32_t, ObjectBox> build_object_boxes(const Level& level, std::span<const std::uint32_t> models);

// A kind-0xE8 placement's moving entity with collision, at the placement's
// transform; none for an entity that is missing, does not move or has no
// collision.
std::optional<ObjectTransform> placed_entity_object(const Level& level, std::size_t part, const Placement& placement);
// The placed entity objects of the kind-0xE8 placements, in placement order.
std::vector<ObjectTransform> collect_kind_e8_objects(const Level& level, std::size_t part,
                                                     std::span<const Placement> placements);
// The entity boxes of the kind-0x32 placements moved by their positions
// (minimum then maximum), in placement order; placements naming no entity are
// left out.
std::vector<std::array<float, 6>> collect_kind_32_boxes(const Level& level, std::size_t part,
                                                        std::span<const Placement> placements);

// A character instance placed at the placement's transform.
CharacterInstance placed_character(std::uint64_t index, std::uint32_t model_id, std::uint32_t flags,
                                   const Placement& placement);

}  // namespace gw::objects

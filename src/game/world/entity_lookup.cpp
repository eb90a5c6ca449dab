#include "game/world/entity_lookup.hpp"

namespace gw::objects {

std::optional<ResolvedEntity> resolve_entity(const Level& level, std::size_t primary_part, const Placement& placement) {
    const LevelEntity* entity = nullptr;
    if (placement.entity_id != -1) {
        const std::optional<EntityRef> ref = level.resolve(placement.entity_id);
        if (!ref || ref->part >= level.parts.size() || ref->entity >= level.parts[ref->part].entities.size())
            return std::nullopt;
        entity = &level.parts[ref->part].entities[ref->entity];
    } else {
        if (primary_part >= level.parts.size()) return std::nullopt;
        const LevelPart& part = level.parts[primary_part];
        if (placement.entity_index >= part.entities.size()) return std::nullopt;
        entity = &part.entities[placement.entity_index];
    }
    // An entity without an id of its own is filed under the primary part and
    // the placement's entity index, also when the id map found it in another
    // part: that is the key the shapes of these objects are stored under.
    const std::uint32_t own = static_cast<std::uint32_t>(entity->id);
    const std::uint32_t model_id =
        own != 0xFFFFFFFFu ? own
                           : 0x80000000u | static_cast<std::uint32_t>(primary_part) << 16 | placement.entity_index;
    return ResolvedEntity{entity, model_id};
}

}  // namespace gw::objects

/*
 * Collects the level's model records into an ordered map and answers lookups by id with a copy of
 * the stored words.
 */
#include "game/anim/model_id_map.hpp"

#include <bit>

namespace gw::anim {

std::optional<std::array<std::uint32_t, 4>> ModelIdMap::find(std::int32_t id) const {
    const auto it = words_.find(id);
    if (it == words_.end()) return std::nullopt;
    return it->second;
}

ModelIdMap build_model_id_map(const Level& level) {
    ModelIdMap map;
    for (const LevelPart& part : level.parts)
        for (const LevelEntity& model : part.entities) {
            // The words are copied as bits: a NaN bound keeps its payload.
            const Vec3& c = model.bounds_centre;
            // The order is x, y, z, radius. A reader has to cast the bits back: a radius of 1.0 is
            // held as 0x3F800000, not as 1.
            map.insert(model.id, {std::bit_cast<std::uint32_t>(c.x), std::bit_cast<std::uint32_t>(c.y),
                                  std::bit_cast<std::uint32_t>(c.z), std::bit_cast<std::uint32_t>(model.bounds_radius)});
        }
    return map;
}

}  // namespace gw::anim

// How the level-object builders find the entity a placement names and the
// model id its shape is filed under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/level/level.hpp"

namespace gw::objects {

struct ResolvedEntity {
    const LevelEntity* entity = nullptr;
    std::uint32_t model_id = 0;
};

// The placement's entity: through the level's id map when the placement has an
// id, else the primary part's entity at the placement's entity index. None when
// the id has no entry or the index lies past the part's entities.
std::optional<ResolvedEntity> resolve_entity(const Level& level, std::size_t primary_part, const Placement& placement);

}  // namespace gw::objects

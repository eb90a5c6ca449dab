// The animation a placed character starts with: the script its placement
// names, or the one its class's row of the guard animation table gives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/level/records.hpp"
#include "game/sim/build_tables.hpp"

namespace gw::scene {

// The value of the first tag `tag` in the list, if any.
std::optional<std::uint32_t> first_tag(std::span<const PlacementParam> tags, std::uint32_t tag);

// The start animation script id of a character with placement `tags` on
// level `level_id`; none when neither the placement nor the table gives one.
std::optional<std::uint32_t> start_anim_id(const sim::SceneBuildTables& tables, std::span<const PlacementParam> tags,
                                           std::uint32_t level_id);

}  // namespace gw::scene

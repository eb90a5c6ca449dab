// Small lookups the scene step and the level load share with the objects:
// the effect nodes by their small id.
#pragma once

#include <cstdint>
#include <vector>

#include "game/objects/effects.hpp"

namespace gw::objects {

// The effect node with the small id `id`: through the id index once all 200
// ids have been handed out, else the first node with that id. None for ids
// of 200 and above.
const EffectNode* slot_table_find(const Effects& effects, std::uint64_t id);

// The ids of the nodes made at `frame` or later (by serial), ascending.
std::vector<std::uint64_t> slot_table_ids_since(const Effects& effects, std::uint32_t frame);

}  // namespace gw::objects

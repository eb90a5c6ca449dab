#include <cstdlib>

#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

// Placeholders until the bone-bound items land.
Mat4 character_item_matrix(const ItemContext&, std::uint64_t, const SceneInstance&) { return hiding_matrix(); }
Mat4 player_flash_matrix(const Mat4&, std::uint32_t) { std::abort(); }
Mat4 flash_matrix(const Mat4&, std::uint32_t) { std::abort(); }
Mat4 guard_flash_matrix(const Mat4&, float, float, float) { std::abort(); }
std::array<std::uint32_t, 4> flash_hash(std::uint32_t) { std::abort(); }
float level_clock(const sim::Sim*) { std::abort(); }
std::optional<std::uint64_t> held_item_entry(const Scene&, const sim::Sim*) { std::abort(); }

}  // namespace gw::scene

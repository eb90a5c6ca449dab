#include <cstdlib>

#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

// Placeholders until the binding cases land.
bool swap_gate_hidden(const ItemContext&, const SceneInstance&) { return false; }
std::optional<Mat4> object_binding_matrix(const ItemContext&, const SceneInstance&) { return std::nullopt; }
std::optional<Mat4> effect_binding_matrix(const ItemContext&, const SceneInstance&) { return std::nullopt; }
std::optional<Mat4> actor_binding_matrix(const ItemContext&, const SceneInstance&) { return std::nullopt; }
std::optional<Mat4> mp_item_matrix(const ItemContext&, std::uint64_t) { return std::nullopt; }
std::optional<Mat4> part_binding_matrix(const ItemContext&, const SceneInstance&) { return std::nullopt; }
bool mp_item_hidden(std::uint64_t, std::uint8_t, const sim::Sim&) { std::abort(); }
Mat4 object_matrix(const ItemContext&, std::uint64_t) { std::abort(); }
Mat4 casing_matrix(const ItemContext&, std::uint64_t) { std::abort(); }
Mat4 light_fixture_matrix(const Mat4&, Vec3, bool) { std::abort(); }
std::optional<std::uint64_t> frame_guard_of(std::uint64_t, const Scene&, std::uint64_t) { std::abort(); }

}  // namespace gw::scene

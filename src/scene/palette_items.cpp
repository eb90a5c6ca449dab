#include "scene/palette_items.hpp"

#include <cstdlib>

#include "scene/scene.hpp"

namespace gw::scene {

Mat4 hiding_matrix() {
    Mat4 m{};
    m[3] = {0.0f, -10000.0f, 0.0f, 1.0f};
    return m;
}

Mat4 collapsed_at(Vec3 p) {
    Mat4 m{};
    m[3] = {p.x, p.y, p.z, 1.0f};
    return m;
}

// Placeholders until the item pass lands.
void pose_palette_items(const ItemContext&, std::span<Mat4>) {}
Mat4 pose_palette_item(const ItemContext&, std::uint64_t, const SceneInstance&) { return hiding_matrix(); }
SegmentBasis segment_basis(Vec3, Vec3) { std::abort(); }

}  // namespace gw::scene

#include "scene/mp_body.hpp"

#include <cstdlib>

namespace gw::scene {

// Placeholders until the body pose lands.
CharPose pose_mp_body(const Scene&, std::uint64_t, const SkinnedModel&) { std::abort(); }
std::optional<std::pair<std::int32_t, Mat4>> attach_point_matrix(std::span<const AttachPoint>, std::uint8_t) {
    std::abort();
}
std::vector<LayerTriple> collect_mp_body_layers(const script::BodyAnimLayers&) { std::abort(); }

}  // namespace gw::scene

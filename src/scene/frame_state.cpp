#include "scene/frame_state.hpp"

#include <cstdlib>

namespace gw::scene {

// Placeholders until the frame state lands.
FrameState frame_state_for(const Scene&, std::uint64_t, std::uint64_t, float, const ViewRecord&, bool, std::span<Mat4>*,
                           SkinOut*) {
    std::abort();
}
std::vector<Vec3> frame_state_for_render(const Scene&, std::uint64_t, std::uint64_t, float, const ViewRecord&) {
    std::abort();
}

}  // namespace gw::scene

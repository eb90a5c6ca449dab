#include "scene/pose_step.hpp"

#include <cstdlib>

namespace gw::scene {

// Placeholders until the pose step lands.
Mat4 hiding_root() { std::abort(); }
std::vector<CharPose> pose_scene_characters(const FrameSwitches&, std::vector<GuardPoseSlot>&, FrameSampleCache&) {
    std::abort();
}
std::vector<std::uint8_t> character_hidden_flags(const FrameSwitches&) { std::abort(); }

}  // namespace gw::scene

#include "scene/visibility.hpp"

#include <cstdlib>

namespace gw::scene {

// Placeholders until the queries land.
bool frame_character_hidden(const FrameSwitches&, const SkinnedModel&, std::uint64_t) { std::abort(); }
bool character_hidden(const Scene&, std::uint64_t, const ViewRecord&) { std::abort(); }
std::optional<ActorPose> cutscene_actor_poses(const sim::Sim&, std::uint32_t, std::uint8_t, std::uint32_t) {
    std::abort();
}
std::optional<AnimSource> guard_track_frame(const sim::Sim&, std::uint64_t, std::uint8_t) { std::abort(); }
std::optional<AnimSource> static_anim(const Scene&, const SkinnedModel&, std::uint64_t, std::uint64_t, float) {
    std::abort();
}
std::optional<EyeView> mounted_gun_eye(const sim::Sim&) { std::abort(); }
std::optional<EyeView> cutscene_camera(const sim::Sim&) { std::abort(); }
bool channel_is_set(std::span<const std::uint8_t>, std::uint16_t) { std::abort(); }
ScriptFrameInfo script_frame_info(const sim::Sim&, std::uint32_t) { std::abort(); }
Vec3 searchlight_position(const sim::Sim&, std::uint32_t) { std::abort(); }

}  // namespace gw::scene

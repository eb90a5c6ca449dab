// The questions the frame's posing and palette items ask of a character:
// is it hidden this frame, which cut-scene actor frame or animation track
// does it show, and from where the player looks while a cut-scene camera or a
// mounted gun has the view. Pure queries on the scene and its simulation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "scene/frame_state.hpp"

namespace gw::sim {
struct Sim;
}

namespace gw::scene {

struct Scene;
struct SkinnedModel;

// A track of the character's model and a frame of it, counted from 1.
struct AnimSource {
    std::uint64_t track = 0;
    std::uint32_t frame = 1;
    bool operator==(const AnimSource&) const = default;
};

// A cut-scene actor's animation script and frame.
struct ActorPose {
    std::uint32_t script = 0;
    float frame = 0.0f;
    bool operator==(const ActorPose&) const = default;
};

// Where the eye is and where it looks: yaw about the vertical (0 along +z),
// pitch positive up, and the view factor.
struct EyeView {
    Vec3 eye;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float factor = 1.0f;
    bool operator==(const EyeView&) const = default;
};

// The hiding test of the glow, beam and item passes: `character_hidden`,
// except while browsing, when only actors without their cut-scene entry hide.
bool frame_character_hidden(const FrameSwitches& frame, const SkinnedModel& character, std::uint64_t index);
// Whether character `index` of the scene is hidden this frame. A guard index
// or a live bot's slot outside its table is a broken scene and stops the process.
bool character_hidden(const Scene& scene, std::uint64_t index, const ViewRecord& view);
// The pose of the latest active cut-scene actor entry for the character, not
// counting entries attached as parts of other actors.
std::optional<ActorPose> cutscene_actor_poses(const sim::Sim& sim, std::uint32_t actor_key, std::uint8_t sub_key,
                                              std::uint32_t character_id);
// The track and frame of a guard's base animation for the model `model_key`;
// a guard index outside the list stops the process.
std::optional<AnimSource> guard_track_frame(const sim::Sim& sim, std::uint64_t guard, std::uint8_t model_key);
// The track of its model a character without other animation shows: by the
// browse number while browsing, else by its start animation.
std::optional<AnimSource> static_anim(const Scene& scene, const SkinnedModel& character, std::uint64_t browse,
                                      std::uint64_t browse_number, float frame_time);
// The view while the local body hangs from a ledge: from 4 units off, looking
// back at the body's point on the ledge, or from the ledge's key path.
std::optional<EyeView> mounted_gun_eye(const sim::Sim& sim);
// The view of the last camera of the running cut-scene.
std::optional<EyeView> cutscene_camera(const sim::Sim& sim);

// The three callbacks the scene hands to other steps.
bool channel_is_set(std::span<const std::uint8_t> channels, std::uint16_t channel);
struct ScriptFrameInfo {
    std::uint16_t frames = 0;
    std::uint8_t loop = 2;  // 2: no such script
};
ScriptFrameInfo script_frame_info(const sim::Sim& sim, std::uint32_t script);
Vec3 searchlight_position(const sim::Sim& sim, std::uint32_t index);

}  // namespace gw::scene

// The small steps every posing path shares: channels to model-space bone
// matrices, bone matrices to skinning matrices, the lift that stands a model
// on its feet, and a guard's pose.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/anim/sampling.hpp"
#include "scene/frame_state.hpp"

namespace gw::anim {
struct PoseAssets;
}
namespace gw::objects {
struct Drone;
}

namespace gw::scene {

struct SkinnedModel;

// How far above (y − 1) a model stands, from its animation's root height:
// exactly 0 stands it at y (1), else max(h − 0.02, 0.2); NaN gives 0.2.
float stand_lift(float root_height);

// Model-space bone matrices, one per channel, each combined with its parent's;
// none when the skin's bone map cannot pose the channels.
std::optional<std::vector<Mat4>> pose_from_channels(const anim::ChannelList& channels, const SkinnedModel& character);

// The skinning matrices: rows 0 to 2 of each bone matrix kept, the fourth row
// the bone's pivot carried through it (no pivot: the origin).
std::vector<Mat4> sample_channels_into(std::span<const Mat4> bones, const SkinnedModel& character);

// Channel 0's translation y (0 for an empty list), then that translation
// zeroed: the root height a pose stands the model by.
float take_root_height(anim::ChannelList& channels);

// A guard's drawn pose: its posed skeleton, placed at its position and
// heading (stood by the root height unless the height is baked in) and
// skinned with the character's pivots. No pose when the body cannot be
// resolved. A cache, when given, serves repeated samples.
CharPose pose_guard(const objects::Drone& guard, const anim::PoseAssets& assets, const SkinnedModel& character,
                    anim::SampleCache* cache);

}  // namespace gw::scene

// A guard's body as a posed skeleton: its skin, base animation, fading layers,
// torso and head angles and placement turned into bone matrices, and the
// questions the tick, the scripts and the bullets ask of that body (world
// bones, where an attachment point sits, a dead guard's lying capsule, the
// head angles that look at a point, the hit volumes and a segment's hit).
//
// Every query poses afresh from the guard record and the level's assets:
// nothing is kept on the guard, so a pose drawn and a pose used for aiming
// and hits are the same numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/hit_volumes.hpp"
#include "game/anim/sampling.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// The skin whose hit volumes come from the astronaut collision-bone list.
inline constexpr std::uint32_t ASTRONAUT_SKIN = 0x05000078;

// The model-space bone matrices, one per bone of the skin, and the height the
// animation's root channel had before the pose was stood at the origin.
struct PosedSkeleton {
    std::vector<Mat4> bones;
    float root_height = 0.0f;
};

// The lying body of a dead guard.
struct Capsule {
    Vec3 first;
    Vec3 second;
    float radius = 0.0f;
    bool operator==(const Capsule&) const = default;
};

// One fading layer sampled at its own frame, with its root turned by the
// layer's root turn and weighted by how much of its fade is left.
std::optional<anim::LayerSample> sample_anim_layer(const objects::BlendLayer& layer, const anim::PoseAssets& assets,
                                                   const Skeleton& skeleton, const anim::Sampler& sampler);

// The guard's base animation one frame on, with its fading layers blended
// over it. None without the skin, its skeleton, a base animation or a sample
// of it. A cache, when given, serves repeated samples.
std::optional<anim::ChannelList> sample_guard_channels(const objects::Drone& guard, const anim::PoseAssets& assets,
                                                       anim::SampleCache* cache = nullptr);

// The posed skeleton in model space, standing at the origin, with the torso
// twist and (when asked) the head twist applied.
std::optional<PosedSkeleton> pose_bones(const objects::Drone& guard, const anim::PoseAssets& assets, bool head_twist,
                                        anim::SampleCache* cache = nullptr);

// The pose the frame draws and the tick aims with: head twist on.
inline std::optional<PosedSkeleton> pose(const objects::Drone& guard, const anim::PoseAssets& assets) {
    return pose_bones(guard, assets, true);
}
// The same through a pose worker's own sample cache.
inline std::optional<PosedSkeleton> pose_cached(const objects::Drone& guard, const anim::PoseAssets& assets,
                                                anim::SampleCache& cache) {
    return pose_bones(guard, assets, true, &cache);
}

// The height the model stands at: the guard's own once the height is baked
// in, else lifted by the root height (exactly 0: not at all) less 0.02, at
// least 0.2, less 1.
float model_height(const objects::Drone& guard, float root_height);
// The model's placement: turned by the guard's heading, at the model height.
Mat4 placement_matrix(const objects::Drone& guard, float root_height);

// Every bone of the posed skeleton (head twist on) placed in the world.
std::optional<std::vector<Mat4>> world_bones(const objects::Drone& guard, const anim::PoseAssets& assets);

// The world matrix of the first attachment point of kind index + 1 that hangs
// on a bone; none when there is none or its bone is past the skeleton.
std::optional<Mat4> attachment_matrix(const objects::Drone& guard, const anim::PoseAssets& assets,
                                      std::uint8_t index);

// A dead guard's body from the head (bone 5) toward the feet (bones 51 and
// 55); none for a living guard or a skeleton of fewer than 56 bones.
std::optional<Capsule> corpse_capsule(const objects::Drone& guard, const anim::PoseAssets& assets);

// The head yaw and pitch that turn the head (bone 5) toward a world point,
// within the neck's reach: a yaw beyond ±2.6 gives 0, others stop at ±1.1;
// the pitch stops at 1.0 downward and 0.6 upward.
std::optional<std::pair<float, float>> head_look_angles(const objects::Drone& guard, const anim::PoseAssets& assets,
                                                        Vec3 target);

// One hit volume per entry of the skin's collision-bone list (the astronaut
// list for the astronaut skin); empty when the guard cannot be posed.
std::vector<anim::HitVolume> hit_volumes(const objects::Drone& guard, const anim::PoseAssets& assets);

// Where a segment strikes a guard's body.
struct SegmentHit {
    bool hit = false;
    std::uint16_t part = 0;  // the volume's bone, or LOW_SPHERE_PART
    float t = 0.0f;          // fraction along the segment
    bool operator==(const SegmentHit&) const = default;
};
inline constexpr std::uint16_t LOW_SPHERE_PART = 0x7FFF;

// The segment start-end against the guard: no hit when it passes farther than
// 2.1 from the guard's position; else the first hit volume it enters; else,
// for a guard with the low hit sphere, the sphere of radius 0.3 centred 0.3
// above its position.
SegmentHit segment_hit(const objects::Drone& guard, const anim::PoseAssets& assets, Vec3 start, Vec3 end);

}  // namespace gw::ai

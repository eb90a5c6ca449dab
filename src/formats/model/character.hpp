// Posing a character: an animation block sampled onto a skeleton, bone
// matrices from the skin's bone map, the skinning palette and skinned points.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buf.hpp"
#include "core/console_math.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"

namespace gw {

struct BonePose {
    Vec3 translation;
    Quat rotation;
    bool operator==(const BonePose&) const = default;
};

// The animated-translation set has one bit per bone in three words.
inline constexpr std::uint32_t MAX_SKELETON_BONES = 96;

// True when the block is made for this skeleton and has a channel for every
// animated translation and rotation of it.
bool anim_fits_skeleton(const AnimChannelBlock& block, const Skeleton& skeleton);

// One pose per bone at `frame` (1-based). Fails for a skeleton of more than 96
// bones or a bone that lacks its rest point.
FormatResult<std::vector<BonePose>> sample_bone_poses(const Skeleton& skeleton, const AnimChannelBlock& block,
                                                      const CharacterSkin& skin, std::uint32_t frame);
// The same for the first min(bone count, limit) bones only.
FormatResult<std::vector<BonePose>> sample_bone_poses_limited(const Skeleton& skeleton, const AnimChannelBlock& block,
                                                              const CharacterSkin& skin, std::uint32_t frame,
                                                              std::uint64_t limit);

// One matrix per pose. Fails when a pose has no bone-map byte, a parent that is
// not an earlier bone, or (for a bone that does not follow the animation) no bone pose.
FormatResult<std::vector<Mat4>> pose_matrices(const std::vector<BonePose>& poses, const CharacterSkin& skin);

// The matrices with each bone's rest position carried through into row 3.
std::vector<Mat4> palette_from_pose(const std::vector<Mat4>& matrices, const CharacterSkin& skin);

// A point moved by one bone matrix or a weighted blend of two.
Vec3 skin_point(Vec3 point, float weight, std::uint32_t pair, Bytes slots, const std::vector<Mat4>& matrices);

}  // namespace gw

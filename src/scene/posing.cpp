/*
 * Turns sampled channels into bone and skinning matrices and works out how high a model stands;
 * pose_guard joins these steps for a guard, while other posing paths call them one by one.
 */
#include "scene/posing.hpp"

#include <algorithm>
#include <cmath>

#include "formats/model/character.hpp"
#include "game/ai/body/posed_skeleton.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

float stand_lift(float root_height) {
    if (root_height == 0.0f) return 1.0f;
    const float lifted = root_height - 0.02f;
    // std::max returns its first argument when the comparison fails, so a NaN would pass through
    // it unchanged.
    if (std::isnan(lifted)) return 0.2f;
    return std::max(lifted, 0.2f);
}

std::optional<std::vector<Mat4>> pose_from_channels(const anim::ChannelList& channels, const SkinnedModel& character) {
    FormatResult<std::vector<Mat4>> bones = pose_matrices(channels, character.skin);
    if (!bones) return std::nullopt;
    return std::move(*bones);
}

std::vector<Mat4> sample_channels_into(std::span<const Mat4> bones, const SkinnedModel& character) {
    return palette_from_pose(std::vector<Mat4>(bones.begin(), bones.end()), character.skin);
}

float take_root_height(anim::ChannelList& channels) {
    if (channels.empty()) return 0.0f;
    const float h = channels[0].translation.y;
    channels[0].translation = {};
    return h;
}

CharPose pose_guard(const objects::Drone& guard, const anim::PoseAssets& assets, const SkinnedModel& character,
                    anim::SampleCache* cache) {
    std::optional<ai::PosedSkeleton> posed =
        cache != nullptr ? ai::pose_cached(guard, assets, *cache) : ai::pose(guard, assets);
    if (!posed) return no_pose();
    // With pos.y = 5 and a root height of 0.92 the lift is 0.9 and y becomes 4.9; a baked height
    // leaves y at 5.
    const float y = guard.height_baked != 0 ? guard.pos.y : (guard.pos.y - 1.0f) + stand_lift(posed->root_height);
    CharPose out;
    out.root = rotation_from_angles({0.0f, guard.facing, 0.0f}, {guard.pos.x, y, guard.pos.z});
    // Must come before the move of posed->bones below.
    out.skin = sample_channels_into(posed->bones, character);
    out.bones = std::move(posed->bones);
    return out;
}

}  // namespace gw::scene

// Animation channels, their sampling, the root-motion track built from them,
// and posing a skeleton with them through a skin, all read from the one input.
//
// Input framing (little-endian):
//   0  u32  frame to sample (1-based)
//   4  f32  animation time for anim_frame_clamp
//   8  u16  length A of the animation entry
//  10  u16  length K of the skeleton entry
//  12       A bytes of animation, K bytes of skeleton, the rest is the skin
// Lengths beyond the input are cut to what is there. The skin is read with the
// skeleton's id and bone count as the only loaded skeleton.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "formats/level/level.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/character.hpp"
#include "formats/model/skin.hpp"
#include "game/anim/motion_track.hpp"

namespace {

gw::Bytes take(const std::uint8_t*& p, std::size_t& left, std::size_t want) {
    const std::size_t n = want < left ? want : left;
    const gw::Bytes out(p, n);
    p += n;
    left -= n;
    return out;
}

void check_sampling(const gw::AnimChannelBlock& block, std::uint32_t frame, float time) {
    for (const auto& segments : block.channels) {
        if (segments.empty()) __builtin_trap();
        for (std::size_t i = 1; i < segments.size(); ++i)
            if (segments[i].end_frame < segments[i - 1].end_frame) __builtin_trap();
    }
    for (std::uint64_t c = 0; c < block.channels.size() && c < 64; ++c) (void)gw::anim_value(block, c, frame);
    const float beyond = gw::anim_value(block, block.channels.size(), frame);
    if (std::signbit(beyond) || beyond != 0.0f) __builtin_trap();
    // A 1-based frame number within the animation, whatever the time.
    const float n = block.frame_count == 0 ? 1.0f : static_cast<float>(block.frame_count);
    const float clamped = gw::anim_frame_clamp(block, time);
    if (!(clamped >= 1.0f && clamped <= n + 1.0f)) __builtin_trap();
}

// The track holds n >= 1 keys in three lists of n, and sampling any time
// stays within them.
void check_track(const gw::AnimChannelBlock& block, float time) {
    const gw::world::MotionTrack track = gw::world::MotionTrack::from_level(block);
    const std::uint32_t n = track.key_count();
    if (n == 0 || n != (block.frame_count == 0 ? 1u : block.frame_count)) __builtin_trap();
    if (track.x().size() != n || track.y().size() != n || track.z().size() != n) __builtin_trap();
    for (const float t : {time, -time, 0.0f, 1.0f, static_cast<float>(n), static_cast<float>(n) + 0.5f})
        (void)track.sample(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    std::uint32_t frame = 0;
    float time = 0;
    std::uint16_t anim_len = 0, skeleton_len = 0;
    std::memcpy(&frame, data, 4);
    std::memcpy(&time, data + 4, 4);
    std::memcpy(&anim_len, data + 8, 2);
    std::memcpy(&skeleton_len, data + 10, 2);
    const std::uint8_t* p = data + 12;
    std::size_t left = size - 12;
    const gw::Bytes anim_bytes = take(p, left, anim_len);
    const gw::Bytes skeleton_bytes = take(p, left, skeleton_len);
    const gw::Bytes skin_bytes(p, left);

    auto block = gw::parse_anim_channels(anim_bytes);
    if (block) {
        check_sampling(*block, frame, time);
        check_track(*block, time);
    }
    auto skeleton = gw::Skeleton::parse(skeleton_bytes);
    if (!skeleton) return 0;
    const std::map<std::uint8_t, std::uint8_t> bone_counts{{skeleton->id_byte(), skeleton->bone_count}};
    auto skin = gw::CharacterSkin::parse(skin_bytes, bone_counts);
    if (!skin || !block) return 0;

    (void)gw::anim_fits_skeleton(*block, *skeleton);
    auto poses = gw::sample_bone_poses(*skeleton, *block, *skin, frame);
    if (!poses) return 0;
    if (poses->size() != skeleton->bone_count) __builtin_trap();
    auto limited = gw::sample_bone_poses_limited(*skeleton, *block, *skin, frame, frame % 8);
    if (!limited || limited->size() > poses->size()) __builtin_trap();
    for (std::size_t i = 0; i < limited->size(); ++i)
        if (std::memcmp(&(*limited)[i], &(*poses)[i], sizeof(gw::BonePose)) != 0) __builtin_trap();
    auto matrices = gw::pose_matrices(*poses, *skin);
    if (!matrices) return 0;
    if (matrices->size() != poses->size()) __builtin_trap();
    const auto palette = gw::palette_from_pose(*matrices, *skin);
    if (palette.size() != matrices->size()) __builtin_trap();
    (void)gw::skin_point(gw::Vec3{1.0f, 2.0f, 3.0f}, time, frame, gw::Bytes(skin->bone_map), palette);
    return 0;
}

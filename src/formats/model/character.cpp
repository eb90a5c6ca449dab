/*
 * Turns channel values into bone poses, poses into matrices, and matrices into skinned points.
 * Sampling hands out channels in bone order, pose_matrices chains each bone to its parent through
 * the skin's bone map, palette_from_pose folds in the rest positions, and skin_point blends a
 * point between two matrices. Bone order matters: the channels a bone reads depend on the bones
 * before it, and a parent's matrix must exist before its child's. Poses are computed with the
 * console arithmetic helpers, the palette and the points with plain float operators.
 */
#include "formats/model/character.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

namespace gw {

namespace {

// Serves both as the mask for the parent bits and as the value for no parent: byte 0x83 follows
// the animation under bone 3, 0xFF follows it with no parent.
constexpr std::uint8_t NO_PARENT = 0x7F;
constexpr std::uint8_t FOLLOWS_ANIMATION = 0x80;

// Bits run from the lowest up, 32 bones to a word: bone 37 is bit 5 of word2.
bool translation_animated(const Skeleton& s, std::uint32_t bone) {
    if (bone >= MAX_SKELETON_BONES) return false;
    const std::uint32_t word = bone < 32 ? s.word1 : bone < 64 ? s.word2 : s.word3;
    return ((word >> (bone % 32)) & 1u) != 0;
}

// k is the next unread channel. A bone takes three translation channels only if its bit is set,
// then always three for rotation. If only bone 0 has its bit set, it reads channels 0 to 5 and
// bone 1 reads 6 to 8. A channel past the block's end does not fail here: anim_value gives +0.
FormatResult<std::vector<BonePose>> sample(const Skeleton& skeleton, const AnimChannelBlock& block,
                                           const CharacterSkin& skin, std::uint32_t frame, std::uint64_t limit) {
    if (skeleton.bone_count > MAX_SKELETON_BONES)
        return std::unexpected(
            FormatError::invalid(fmt::format("skeleton: {} bones, at most 96", skeleton.bone_count)));
    // The limit is applied after the size check, so an oversized skeleton fails even when few
    // bones are asked for.
    const std::uint32_t bones = static_cast<std::uint32_t>(std::min<std::uint64_t>(skeleton.bone_count, limit));
    const auto [sx, sy, sz] = skin.vector;
    std::vector<BonePose> poses;
    poses.reserve(bones);
    std::uint64_t k = 0;
    auto v = [&](std::uint64_t channel) { return anim_value(block, channel, frame); };
    for (std::uint32_t i = 0; i < bones; ++i) {
        BonePose pose;
        if (translation_animated(skeleton, i)) {
            const float x = v(k), y = v(k + 1), z = v(k + 2);
            // The root's animated translation is taken as sampled, unscaled.
            pose.translation = i == 0 ? Vec3{x, y, z} : Vec3{rtz_mul(sx, x), rtz_mul(sy, y), rtz_mul(sz, z)};
            k += 3;
        } else {
            if (i >= skeleton.points.size())
                return std::unexpected(FormatError::invalid(fmt::format("skeleton: bone {} has no rest point", i)));
            const Vec3 p = skeleton.points[i];
            pose.translation = {rtz_mul(sx, p.x), rtz_mul(sy, p.y), rtz_mul(sz, p.z)};
        }
        const float qx = v(k), qy = v(k + 1), h = v(k + 2);
        k += 3;
        // The third rotation channel also carries the sign of w: values from 2 on are offset by 4.
        const bool negative_w = h >= 2.0f;
        // A sampled 4.5 gives z = 0.5 with a negative w, and a sampled 0.5 gives the same z with a
        // positive w.
        const float qz = negative_w ? console_add(h, -4.0f) : h;
        const float big_k = console_add(rtz_mul(qz, qz), console_add(rtz_mul(qx, qx), rtz_mul(qy, qy)));
        // w is rebuilt from the unit length of the quaternion: x = 0.6 with y = z = 0 leaves about
        // 0.64, so w is about 0.8. If the squares already reach 1, w stays 0 and no square root of
        // a negative number is taken.
        const float p = console_sub(1.0f, big_k);
        float w = 0.0f;
        if (p > 0.0f) {
            w = std::sqrt(p);
            if (negative_w) w = -w;
        }
        pose.rotation = {qx, qy, qz, w};
        poses.push_back(pose);
    }
    return poses;
}

}  // namespace

// The count mirrors what sample consumes: 20 bones of which one has an animated translation need 6
// + 19 * 3 = 63 channels. Extra channels are accepted. The sampling functions do not make this
// check themselves.
bool anim_fits_skeleton(const AnimChannelBlock& block, const Skeleton& skeleton) {
    if (skeleton.bone_count > MAX_SKELETON_BONES) return false;
    std::uint64_t needed = 0;
    for (std::uint32_t i = 0; i < skeleton.bone_count; ++i) needed += translation_animated(skeleton, i) ? 6 : 3;
    return block.skeleton == skeleton.id_byte() && block.channels.size() >= needed;
}

FormatResult<std::vector<BonePose>> sample_bone_poses(const Skeleton& skeleton, const AnimChannelBlock& block,
                                                      const CharacterSkin& skin, std::uint32_t frame) {
    return sample(skeleton, block, skin, frame, UINT64_MAX);
}

FormatResult<std::vector<BonePose>> sample_bone_poses_limited(const Skeleton& skeleton, const AnimChannelBlock& block,
                                                              const CharacterSkin& skin, std::uint32_t frame,
                                                              std::uint64_t limit) {
    return sample(skeleton, block, skin, frame, limit);
}

FormatResult<std::vector<Mat4>> pose_matrices(const std::vector<BonePose>& poses, const CharacterSkin& skin) {
    std::vector<Mat4> out;
    out.reserve(poses.size());
    for (std::size_t i = 0; i < poses.size(); ++i) {
        if (i >= skin.bone_map.size())
            return std::unexpected(FormatError::invalid(fmt::format("skin: bone {} has no bone map byte", i)));
        const std::uint8_t b = skin.bone_map[i];
        // Without any bone poses, every bone follows the animation whatever its high bit says.
        if ((b & FOLLOWS_ANIMATION) != 0 || skin.bone_poses.empty()) {
            const Mat4 local = quat_to_matrix(poses[i].rotation, poses[i].translation);
            const std::uint8_t parent = b & NO_PARENT;
            if (parent == NO_PARENT) {
                out.push_back(local);
                continue;
            }
            // out holds exactly i matrices at this point, one for each earlier bone, so this test
            // keeps out[parent] in range and rules out cycles.
            if (parent >= i)
                return std::unexpected(
                    FormatError::invalid(fmt::format("skin: bone {} has parent {}, not an earlier bone", i, parent)));
            // Each element ((l0·p0 + l1·p1) + l2·p2) + l3·p3, every step
            // rounded toward zero: the console's matrix product.
            out.push_back(console_mat4_mul(local, out[parent]));
            continue;
        }
        if (i >= skin.bone_poses.size())
            return std::unexpected(FormatError::invalid(fmt::format("skin: bone {} has no bone pose", i)));
        const SkinPoseRecord& rest = skin.bone_poses[i];
        // A bone that does not follow the animation gets no rotation and its negated rest
        // position. palette_from_pose adds the rest position again, so the two cancel: a rest x of
        // 2 gives -2 here and 0 in the palette.
        const Vec3 back{flip_sign(rest[0]), flip_sign(rest[1]), flip_sign(rest[2])};
        out.push_back(quat_to_matrix(Quat{0.0f, 0.0f, 0.0f, 1.0f}, back));
    }
    return out;
}

std::vector<Mat4> palette_from_pose(const std::vector<Mat4>& matrices, const CharacterSkin& skin) {
    std::vector<Mat4> out;
    out.reserve(matrices.size());
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        Vec3 rest{};
        if (i < skin.bone_poses.size()) rest = {skin.bone_poses[i][0], skin.bone_poses[i][1], skin.bone_poses[i][2]};
        const Mat4& m = matrices[i];
        Mat4 p = m;
        // The rest point goes through m as a row vector and becomes the new translation. Applying
        // the result to a point q therefore equals applying m to q + rest, apart from rounding. A
        // bone without a pose uses a rest of zero.
        for (std::size_t c = 0; c < 3; ++c) p[3][c] = ((rest.x * m[0][c] + rest.y * m[1][c]) + rest.z * m[2][c]) + m[3][c];
        p[3][3] = 1.0f;
        out.push_back(p);
    }
    return out;
}

// pair holds two slot numbers, and slots turns each into a matrix index: pair 0x00020001 with
// slots {4, 7, 9} selects matrix 7 as the first and matrix 9 as the second.
Vec3 skin_point(Vec3 point, float weight, std::uint32_t pair, Bytes slots, const std::vector<Mat4>& matrices) {
    auto matrix = [&](std::uint32_t slot) -> const Mat4* {
        if (slot >= slots.size() || slots[slot] >= matrices.size()) return nullptr;
        return &matrices[slots[slot]];
    };
    auto transform = [&](const Mat4& m) {
        auto axis = [&](std::size_t c) {
            return ((point.x * m[0][c] + point.y * m[1][c]) + point.z * m[2][c]) + m[3][c];
        };
        return Vec3{axis(0), axis(1), axis(2)};
    };
    const Mat4* a = matrix(pair & 0xFFFF);
    const Mat4* b = matrix(pair >> 16);
    // Without a first matrix the point comes back unmoved, even if the second exists. With only
    // the first, it applies in full and weight is ignored.
    if (!a) return point;
    const Vec3 ta = transform(*a);
    if (!b) return ta;
    const Vec3 tb = transform(*b);
    // weight belongs to the first matrix: 0.75 takes three quarters from a and one quarter from b.
    const float rest = 1.0f - weight;
    return {tb.x * rest + ta.x * weight, tb.y * rest + ta.y * weight, tb.z * rest + ta.z * weight};
}

}  // namespace gw

// The parts a skin hangs on its bones, where an animation script puts them at
// a time: what moves the collision shapes of a scripted character or level
// object with its animation. Also a single bone of a skin posed by a script,
// which the scripts' world view answers with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/anim/anim_set.hpp"

namespace gw::ai {

// A part hung on a bone and that bone's matrix in model space.
struct DynamicPart {
    std::uint32_t index = 0;  // the part id of the skin's part list
    Mat4 matrix{};
    bool operator==(const DynamicPart&) const = default;
};

// An entry of a skin's part list: the bone, and the part id when the entry
// hangs a part on it.
using BodyPartSlot = std::pair<std::uint8_t, std::optional<std::uint32_t>>;

// The entries that hang a part on a bone the pose has, in list order.
std::vector<DynamicPart> collect_part_matrices(std::span<const BodyPartSlot> slots, std::span<const Mat4> bones);

// The skin's parts where the script puts them at `time` (script frames): the
// script's sequence at that time sampled at its whole frame (toward zero), the
// root where the sequence has it, no head or torso turn. Empty when a link of
// skin, skeleton, script and sequence is missing, the sequence is made for
// another skeleton, or no part sits on a posed bone; then, while GW_PARTS_DEBUG
// is set (looked up at every miss), one line on the error stream names the
// missing link.
std::vector<DynamicPart> set_dynamic_parts(const anim::PoseAssets& assets, std::uint32_t skin, std::uint32_t script,
                                           float time);

// Bone `bone` in model space of the skin posed by the script at `time`
// (`anim::pose_character`); none when the skin, its skeleton or the pose is
// missing, or the pose has no such bone.
std::optional<Mat4> script_bone_matrix(const anim::PoseAssets& assets, std::uint32_t skin, std::uint32_t script,
                                       float time, std::uint32_t bone);

}  // namespace gw::ai

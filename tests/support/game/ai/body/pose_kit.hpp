// Guard bodies for the posing tests and benchmarks: upright skeletons of 6,
// 55, 56 and 60 bones whose every bone is translated by the animation, with
// skins, sequences and scripts, gathered as the `PoseAssets` the posing reads.
//
// The upright body stands on its root: bones 1 to 5 are a spine straight up
// (bone 2 the chest, bone 5 the head, which faces +z), bones 6 to 49 hang on
// the head, bones 50 to 55 are a leg chain down from the root, and bones from
// 56 on hang on the root. Bones 0 to 5 keep the identity rotation except the
// root's turn about the vertical axis and bone 1's; the others turn a little,
// differently per frame.
//
//   test::PoseKit k;
//   objects::Drone g = k.guard(test::PoseKit::skin_id(56), test::PoseKit::script_id(56, 0.1f), 2.0f);
//   ai::pose_bones(g, k.assets, true)
#pragma once

#include <cstdint>
#include <vector>

#include "formats/exe/exe_tables.hpp"
#include "game/anim/anim_set.hpp"
#include "game/objects/drone.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::test {

class PoseKit {
public:
    // The bone counts of the upright bodies.
    static constexpr std::uint8_t BODY_SIZES[] = {6, 55, 56, 60};
    // The root heights each body has a script for.
    static constexpr float ROOT_HEIGHTS[] = {0.0f, 0.1f, 0.9f, 1.5f};
    static constexpr std::uint16_t FRAMES = 12;
    // The 56-bone body four times as large: its head lies beyond 2.1 of the
    // guard's position.
    static constexpr std::uint32_t GIANT_SKIN = 0x05000456;

    PoseKit();
    PoseKit(const PoseKit&) = delete;
    PoseKit& operator=(const PoseKit&) = delete;

    // The skin of the body with `bones` bones; the 60-bone body has a second
    // skin, the astronaut's.
    static std::uint32_t skin_id(std::uint8_t bones);
    // The script of the body standing at one of ROOT_HEIGHTS.
    static std::uint32_t script_id(std::uint8_t bones, float root_height);
    // A script that turns every bone a little more than the standing ones:
    // the one fading layers play.
    static std::uint32_t layer_script_id(std::uint8_t bones);

    // The 60-bone skins' attachment points: kind 1 on no bone, then kind 1 on
    // bone 5, kind 2 on bone 70 (past the skeleton) and kind 3 on bone 2.
    static std::vector<AttachPoint> attach_points();

    // A guard at `pos` with the skin, playing the script at `frame`.
    objects::Drone guard(std::uint32_t skin, std::uint32_t script, float frame = 0.0f, Vec3 pos = {1.5f, 2.0f, -3.0f},
                         float facing = 0.7f) const;

    kit::AnimKit anim;
    // Human list: a box around the chest and neck (bones 2 and 5) and one
    // around the head (bone 5 and its parent); astronaut list: one larger box
    // around the chest alone.
    CollisionBones collision;
    anim::PoseAssets assets{anim.scripts(), anim.sequences(), anim.skins(), anim.skeletons(), collision};
};

// The upright body's channel values: `root_height` is the root's height,
// `extra_turn` adds to the turn of bones 6 on.
kit::ChannelRule upright_rule(float root_height, float extra_turn = 0.0f);
// The upright body's parents: per bone, the parent with the follows-animation bit.
std::vector<std::uint8_t> upright_bone_map(std::uint8_t bones);

}  // namespace gw::test

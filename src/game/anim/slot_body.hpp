// The pose of a body driven by a layer stack (a multiplayer slot's body, the
// local player's own): every layer sampled and the stack blended into one
// channel list, the walk layer timed by how far the body has walked, and the
// upper body bent about the spine so that the held weapon points along the
// aim. Also the script length lookup the layer stacks are updated with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/anim/body_layers.hpp"
#include "game/anim/sampling.hpp"

namespace gw::anim {

// Layer kinds of a body's stack; the move layer plays a walk and a run script
// (`anim`, `anim2`) mixed by `move_weight`.
inline constexpr std::uint32_t LAYER_IDLE = 0, LAYER_WALK = 1, LAYER_STRAFE = 2, LAYER_ONE_SHOT = 3;

// The stack at its layers' times, each layer blended over the ones before it
// by its blend weight. A move layer has no time of its own: its walk script
// plays at the frame where the walk sequence's root has travelled the body's
// move phase along z (wrapped into one cycle), blended toward its run script
// at the proportional frame by the move weight; a missing or failing run
// script leaves the walk alone. None without layers, and none when any layer
// cannot be sampled (for a move layer: no walk script, no sequence step in it,
// no sequence or a sequence of one frame).
std::optional<ChannelList> body_layers_pose(const world::SequenceTables& scripts, const world::AnimationTable& seqs,
                                            const script::BodyAnimLayers& body, const Skeleton& skeleton,
                                            const CharacterSkin& skin);

// Where the held weapon hangs: a matrix relative to one bone of the pose.
struct AimHand {
    std::int32_t bone = 0;
    Mat4 matrix{};
};

// The angles an applied aim turned the upper body by.
struct AimAngles {
    float pitch = 0.0f;  // about the axis across spine and weapon
    float twist = 0.0f;  // about the spine
    bool operator==(const AimAngles&) const = default;
};

// Turns bone 2 and every bone that hangs below it about bone 2 so that the
// hand's weapon axis (its first row, pointing backwards) turns toward the aim
// direction from `yaw` and `pitch`: a human only pitches, within
// [-1.5707964, 1.2707963]; a bot pitches and twists about the spine, each
// within ±0.9. `parents` holds one byte per bone (low 7 bits the parent, 127
// none). Nothing changes, and none is returned, without a hand or a hand bone
// in the pose, with fewer than 3 bones, without a parent of bone 2, or for a
// degenerate spine, weapon axis or rotation axis.
std::optional<AimAngles> aim_spine(std::span<Mat4> pose, std::span<const std::uint8_t> parents,
                                   const std::optional<AimHand>& hand, float yaw, float pitch, bool bot);

// The angle from a to b about the unit axis n, both first flattened onto the
// plane across n; positive counter-clockwise looking down n.
float signed_angle_about(Vec3 n, Vec3 a, Vec3 b);

// The rotation by `angle` about the unit axis, for row vectors (p' = p · M).
Mat4 axis_angle_matrix(Vec3 axis, float angle);

// A script's frame count and loop flag; none for a missing script.
std::optional<script::ClipInfo> script_length_lookup(const world::SequenceTables& scripts, std::uint32_t script);

// script_length_lookup bound to the level's scripts, as the layer stacks'
// update asks for lengths. It refers to the scripts, which must outlive it.
class ScriptLengths final : public script::ClipLookup {
public:
    explicit ScriptLengths(const world::SequenceTables& scripts) : scripts_(&scripts) {}
    std::optional<script::ClipInfo> clip_info(std::uint32_t script) const override {
        return script_length_lookup(*scripts_, script);
    }

private:
    const world::SequenceTables* scripts_;
};

}  // namespace gw::anim

// Animation layers as the guards' ground motion and the pose listings see
// them: the root point of a sequence at a time, the motion and weight of the
// fading layers a guard keeps while a new animation blends in, and a layer's
// progress as one number from 0 to 1.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/anim/body_layers.hpp"
#include "formats/level/sequence.hpp"
#include "formats/model/anim.hpp"

namespace gw::world {

// Sequence key -> its entries; animation id -> its channels.
using SequenceTables = std::map<std::uint32_t, SequenceTable>;
using AnimationTable = std::map<std::uint32_t, AnimChannelBlock>;

// An animation a guard left, still fading out.
struct FadeLayer {
    std::uint32_t sequence = 0;  // key in the sequence tables
    float time = 0.0f;           // frame time in its sequence
    float step = 0.0f;           // frames advanced in its last tick
    float fade_left = 0.0f;      // frames of fading still to come
    float fade_length = 0.0f;    // frames of the whole fade
    float turn = 0.0f;
    std::uint8_t flag = 0;
};

struct LayerMotion {
    float dx = 0.0f;  // root displacement along the first axis
    float dz = 0.0f;  // and along the third (the second points up)
    float weight = 0.0f;
};

// The three-channel value (channels 0 to 2, a root point or position offset)
// of sequence `key` at `time`: the entry that holds the time's frame, sampled
// with `anim_sample_vec3` at its own time. None when the key, a usable kind-0
// entry, the animation or its three channels are missing; never a zero vector
// in their place. A kind-0 entry with fewer than three values is passed over:
// it names no frame range or animation.
std::optional<Vec3> anim_vec3_at(const SequenceTables& sequences, const AnimationTable& animations, std::uint32_t key,
                                 float time);

// One result per layer, in layer order.
std::vector<LayerMotion> fade_layer_motion(std::span<const FadeLayer> layers, const SequenceTables& sequences,
                                           const AnimationTable& animations);

// The larger of 0 and v, then the smaller of 1 and that; NaN stays NaN.
float clamp_unit(float v);

// A pose layer, as the listings read it: a move layer's progress is its
// move weight, any other layer's its time over its length.
using AnimLayer = script::AnimLayer;

// The layer's progress from 0 to 1 (NaN when the stored value is NaN).
float clamp_unit_progress(const AnimLayer& layer);

}  // namespace gw::world

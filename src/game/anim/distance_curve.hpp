// How far a sequence's root travels frame by frame, and the frame at which it
// has covered a given distance, so that a walk can be played at the speed the
// body actually moves.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/model/anim.hpp"

namespace gw::anim {

struct DistanceCurve {
    std::vector<float> lengths;  // the distance covered after each frame step, from the first
    float total = 0.0f;          // the last of them
    std::uint32_t steps = 0;
};

// Axis mask bits: 0x1 x, 0x2 y, 0x4 z. `every_frame` 1 counts every frame,
// any other value leaves the last one out (it repeats the first in a loop). A
// step that does not move counts as 0.01, so the curve keeps rising. None when
// at most one frame counts.
std::optional<DistanceCurve> root_distance_curve(const AnimChannelBlock& sequence, std::uint32_t axis_mask,
                                                 std::uint8_t every_frame);

// The frame position (1 at distance 0) at which the root has covered
// `distance` within one cycle, relative to `reference`: forward, the frames
// from the reference to it; backward, the negative frames back to it.
// `distance` is wrapped into [0, total) and written back; a curve without
// steps or length, or a distance that is not finite, gives 0 and leaves it.
float curve_frame_at(const DistanceCurve& curve, float& distance, float reference, bool forward);

}  // namespace gw::anim

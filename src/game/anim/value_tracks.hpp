// Sequences read as plain values rather than poses: a walking body's root
// motion (channels 0 to 2 as a point) and the animated values of level objects
// (the first n channels as a list), and the merge of several such lists.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/model/anim.hpp"

namespace gw::anim {

// Channels 0, 1 and 2 at frame floor(time), clamped to 1 .. frame count, blended
// toward the next frame by the time's own fraction when that exceeds 0.0002 and
// the frame is not the last; the blend never passes the next frame's value. A
// time below 1 blends frames 1 and 2.
Vec3 anim_sample_vec3(const AnimChannelBlock& sequence, float time);

// Channels 0 to n - 1 at a time first clamped into [1, frame count] (NaN gives
// the count), blended toward the next frame without a clamp. None when n is 0
// or the sequence has fewer channels.
std::optional<std::vector<float>> anim_sample_track(const AnimChannelBlock& sequence, float time, std::uint64_t n);

// Writes the sources over `values`. With `replace`, only B is copied. Otherwise
// the base is copied, then A and B each replace the values whose magnitude
// exceeds 0.01, then the byte pair (low byte first) sets entries 14 and 13
// from its low byte and 11 and 12 from its high byte, each only where that
// value exceeds 0.01. Writes past the end of `values` are skipped.
void merge_anim_values(std::span<float> values, std::optional<std::span<const float>> base,
                       std::optional<std::span<const float>> a, std::optional<std::span<const float>> b,
                       std::uint16_t byte_pair, bool replace);

}  // namespace gw::anim

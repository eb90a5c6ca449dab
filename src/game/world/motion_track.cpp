/*
 * Unpacks the first three channels of an animation block into one array per axis, then answers a
 * position `t` with the nearest key, without blending.
 */
#include "game/world/motion_track.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gw::world {

MotionTrack MotionTrack::from_level(const AnimChannelBlock& block) {
    MotionTrack track;
    // A block without frames still yields one key, so sampling has something to read.
    track.n_ = block.frame_count == 0 ? 1u : block.frame_count;
    track.x_.reserve(track.n_);
    track.y_.reserve(track.n_);
    track.z_.reserve(track.n_);
    for (std::uint32_t k = 1; k <= track.n_; ++k) {
        track.x_.push_back(anim_value(block, 0, k));
        track.y_.push_back(anim_value(block, 1, k));
        track.z_.push_back(anim_value(block, 2, k));
    }
    return track;
}

Vec3 MotionTrack::sample(float t) const {
    // Rounded to a key, saturated to 64 bits; NaN counts as key 0.
    const float r = std::round(t);
    std::int64_t k = 0;
    if (r != r)
        k = 0;
    else if (r >= 0x1p63f)
        k = std::numeric_limits<std::int64_t>::max();
    else if (r < -0x1p63f)
        k = std::numeric_limits<std::int64_t>::min();
    else
        k = static_cast<std::int64_t>(r);
    std::uint64_t index = 0;
    // Keys count from 1: 2.4 rounds to key 2, index 1. Zero and below give index 0, and values
    // past the end the last key.
    if (k > 0) index = std::min<std::uint64_t>(static_cast<std::uint64_t>(k), n_) - 1;
    index = std::min<std::uint64_t>(index, x_.size() - 1);
    return {x_[index], y_[index], z_[index]};
}

}  // namespace gw::world

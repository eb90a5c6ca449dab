/*
 * Copies the first three channels of an animation into float lists and reads them back at the
 * nearest key, without interpolating. The lists hold key k at index k - 1; building and sampling
 * both rely on that shift.
 */
#include "game/anim/motion_track.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gw::world {

namespace {

std::vector<float> channel_values(const AnimChannelBlock& block, std::uint64_t channel, std::uint32_t first,
                                  std::uint32_t last) {
    std::vector<float> out;
    if (last < first) return out;
    // Widened before the + 1, so that with a 64-bit size_t the full 32-bit range does not wrap to
    // 0.
    out.reserve(std::size_t{last - first} + 1);
    for (std::uint32_t k = first;; ++k) {
        out.push_back(anim_value(block, channel, k));
        if (k == last) break;  // last may be the largest frame number
    }
    return out;
}

}  // namespace

std::vector<float> collect_channel_x(const AnimChannelBlock& block, std::uint32_t first, std::uint32_t last) {
    return channel_values(block, 0, first, last);
}

std::vector<float> collect_channel_y(const AnimChannelBlock& block, std::uint32_t first, std::uint32_t last) {
    return channel_values(block, 1, first, last);
}

std::vector<float> collect_channel_z(const AnimChannelBlock& block, std::uint32_t first, std::uint32_t last) {
    return channel_values(block, 2, first, last);
}

MotionTrack MotionTrack::from_level(const AnimChannelBlock& block) {
    MotionTrack track;
    // At least one key, so the lists are never empty and `size() - 1` in sample cannot wrap.
    track.n_ = block.frame_count == 0 ? 1u : block.frame_count;
    track.x_ = collect_channel_x(block, 1, track.n_);
    track.y_ = collect_channel_y(block, 1, track.n_);
    track.z_ = collect_channel_z(block, 1, track.n_);
    return track;
}

Vec3 MotionTrack::sample(float t) const {
    // Rounded to a key, saturated to 64 bits; NaN counts as key 0.
    const float r = std::round(t);
    // The range is tested before the cast because converting a float that does not fit is
    // undefined; 2^63 itself is already one too large.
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
    // With 5 keys, t 2.5 rounds to key 3 and index 2, t 9 is held at index 4, and t 0.4 rounds to
    // 0 and stays at index 0.
    if (k > 0) index = std::min<std::uint64_t>(static_cast<std::uint64_t>(k), n_) - 1;
    index = std::min<std::uint64_t>(index, x_.size() - 1);
    return {x_[index], y_[index], z_[index]};
}

}  // namespace gw::world

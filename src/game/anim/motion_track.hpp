// Root motion of the animations that carry a body (ledge grabs, hangs and
// sidles): the per-key offsets of an animation's first three channels.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "formats/model/anim.hpp"

namespace gw::world {

// Channel 0, 1 or 2 of the animation at each frame of first..last (both
// included); none when last < first.
std::vector<float> collect_channel_x(const AnimChannelBlock& block, std::uint32_t first, std::uint32_t last);
std::vector<float> collect_channel_y(const AnimChannelBlock& block, std::uint32_t first, std::uint32_t last);
std::vector<float> collect_channel_z(const AnimChannelBlock& block, std::uint32_t first, std::uint32_t last);

// Equal-length x, y and z lists with n >= 1 keys: both hold by construction,
// so sampling never meets an empty or short list.
class MotionTrack {
public:
    // Keys 1..n of channels 0, 1 and 2, n being the animation's key count
    // (0 counts as 1).
    static MotionTrack from_level(const AnimChannelBlock& block);

    // The key nearest to t (halves away from zero), held at the first and the
    // last key; a t that is not a number gives the first key.
    Vec3 sample(float t) const;

    std::uint32_t key_count() const { return n_; }
    const std::vector<float>& x() const { return x_; }
    const std::vector<float>& y() const { return y_; }
    const std::vector<float>& z() const { return z_; }

private:
    MotionTrack() = default;
    std::vector<float> x_, y_, z_;
    std::uint32_t n_ = 1;
};

}  // namespace gw::world

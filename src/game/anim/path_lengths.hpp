// The running length of an animated path, so that poses can move along it at
// an even speed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/model/anim.hpp"

namespace gw::objects {

struct PathLengths {
    std::vector<float> lengths;  // the running length at the end of each segment
    float total = 0.0f;
    std::uint32_t segments = 0;
};

// Axis mask bits: 0x1 x, 0x2 y, 0x4 z. None when the path has at most one point.
std::optional<PathLengths> path_length_table(const AnimChannelBlock& track, std::uint32_t axis_mask,
                                             std::uint8_t closed);

}  // namespace gw::objects

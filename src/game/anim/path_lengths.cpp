/*
 * Sums the straight-line distances between neighbouring keys of a track into a table of running
 * lengths, measured over the chosen axes only.
 */
#include "game/anim/path_lengths.hpp"

#include <algorithm>
#include <cmath>

namespace gw::objects {

std::optional<PathLengths> path_length_table(const AnimChannelBlock& track, std::uint32_t axis_mask,
                                             std::uint8_t closed) {
    const std::uint32_t keys = std::max<std::uint32_t>(track.frame_count, 1);
    // With 5 keys, a value of 1 gives n 5 and 4 segments; any other value gives n 4 and 3
    // segments. `keys` is at least 1, so the subtraction cannot wrap.
    const std::uint32_t n = closed == 1 ? keys : keys - 1;
    if (n <= 1) return std::nullopt;
    PathLengths out;
    out.lengths.reserve(n - 1);
    float sum = 0.0f;
    for (std::uint32_t i = 1; i < n; ++i) {
        const std::uint32_t ka = std::min(i, keys), kb = std::min(i + 1, keys);
        float squares = 0.0f;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            // With mask 0x5 a step of (3, 7, 4) measures 5, as y is left out.
            if ((axis_mask & (1u << axis)) == 0) continue;
            const float d = anim_value(track, axis, kb) - anim_value(track, axis, ka);
            squares += d * d;
        }
        float length = std::sqrt(squares);
        // A segment that does not move still counts, so the table keeps rising.
        if (length < 0.00001f) length = 0.01f;
        sum += length;
        out.lengths.push_back(sum);
    }
    out.total = sum;
    out.segments = n - 1;
    return out;
}

}  // namespace gw::objects

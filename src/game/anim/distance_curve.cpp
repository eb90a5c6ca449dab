#include "game/anim/distance_curve.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"

namespace gw::anim {
namespace {

// d wrapped into [0, l) one length at a time: each subtraction rounds, and the
// rounding of each shapes the result, so a remainder stands in only where a
// subtraction no longer changes d (d beyond about 2^24 lengths).
float wrap(float d, float l) {
    while (d >= l) {
        const float next = d - l;
        if (next == d) return std::fmod(d, l);
        d = next;
    }
    while (d < 0.0f) {
        const float next = d + l;
        if (next == d) {
            d = std::fmod(d, l);
            return d < 0.0f ? d + l : d;
        }
        d = next;
    }
    return d;
}

}  // namespace

std::optional<DistanceCurve> root_distance_curve(const AnimChannelBlock& sequence, std::uint32_t axis_mask,
                                                 std::uint8_t every_frame) {
    const std::uint32_t keys = std::max<std::uint32_t>(sequence.frame_count, 1);
    const std::uint32_t n = every_frame == 1 ? keys : keys - 1;
    if (n <= 1) return std::nullopt;
    DistanceCurve out;
    out.lengths.reserve(n - 1);
    float sum = 0.0f;
    for (std::uint32_t i = 1; i < n; ++i) {
        const std::uint32_t ka = std::min(i, keys), kb = std::min(i + 1, keys);
        float squares = 0.0f;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            if ((axis_mask & (1u << axis)) == 0) continue;
            const float d = anim_value(sequence, axis, kb) - anim_value(sequence, axis, ka);
            squares += d * d;
        }
        float length = std::sqrt(squares);
        if (length < 0.00001f) length = 0.01f;
        sum += length;
        out.lengths.push_back(sum);
    }
    out.total = sum;
    out.steps = n - 1;
    return out;
}

float curve_frame_at(const DistanceCurve& curve, float& distance, float reference, bool forward) {
    const float l = curve.total;
    const std::uint32_t f = curve.steps;
    // An empty table cannot answer for any step count.
    if (f == 0 || curve.lengths.empty() || !(l > 0.0f) || !std::isfinite(distance)) return 0.0f;
    const float d = wrap(distance, l);
    distance = d;

    const std::uint64_t len = curve.lengths.size();
    // Entry k counted from 1; past the table's end, its last entry.
    auto entry = [&](std::uint64_t k) { return curve.lengths[std::min(k, len) - 1]; };
    // The estimate from the average step; entries past the table all read its
    // last one, so the walks start within the table and cross that stretch at once.
    const auto estimate = static_cast<std::uint32_t>(saturate_i32((static_cast<float>(f) * d) / l));
    std::uint64_t k = std::min<std::uint64_t>(estimate, len);
    while (k > 0 && entry(k) > d) --k;
    while (k < f && !(d < entry(k + 1))) k = k >= len ? f : k + 1;
    const float hi = entry(k + 1);
    const float lo = k > 0 ? entry(k) : 0.0f;
    const float frac = hi - lo > 0.0f ? (d - lo) / (hi - lo) : -0.0f;
    const float p = frac + static_cast<float>(k + 1);

    const float diff = p - reference;
    if (forward) return diff < 0.0f ? (l - reference) + p : diff;
    return diff >= 0.0f ? -(reference + (l - p)) : diff;
}

}  // namespace gw::anim

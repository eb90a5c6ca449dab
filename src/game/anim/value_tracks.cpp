/*
 * Reads a sequence's channels as plain floats at a fractional time and merges such lists in place.
 * Both samplers split the time with floor into a frame counted from 1 and a fraction, and read the
 * next frame only when there is one. The point sampler keeps the fraction of the unclamped time,
 * while the track sampler clamps first and so holds the first or last frame outside the range. In
 * the merge, later sources win over earlier ones.
 */
#include "game/anim/value_tracks.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "game/anim/sampling.hpp"

namespace gw::anim {
namespace {

constexpr float SIGNIFICANT = 0.01f;

void copy_over(std::span<float> values, std::span<const float> from) {
    std::copy_n(from.begin(), std::min(from.size(), values.size()), values.begin());
}

// A small source value means no change, so an overlay cannot bring an entry back to 0; a NaN fails
// the test and is skipped too.
void overlay(std::span<float> values, std::span<const float> from) {
    const std::size_t n = std::min(from.size(), values.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(from[i]) > SIGNIFICANT) values[i] = from[i];
}

void set_if_significant(std::span<float> values, std::size_t index, float v) {
    if (v > SIGNIFICANT && index < values.size()) values[index] = v;
}

}  // namespace

Vec3 anim_sample_vec3(const AnimChannelBlock& sequence, float time) {
    const std::uint32_t count = sequence.frame_count == 0 ? 1u : sequence.frame_count;
    const float f = std::floor(time);
    // max(f, 1) taken so that NaN gives 1; the conversion saturates like the console's.
    std::uint32_t frame = std::min(saturate_u32(std::fmax(f, 1.0f)), count);
    if (frame == 0) frame = 1;
    const Vec3 here{anim_value(sequence, 0, frame), anim_value(sequence, 1, frame), anim_value(sequence, 2, frame)};
    // Time 0.25 gives frame 1 with fraction 0.25; time 12.5 in a 10-frame sequence stops at frame
    // 10, which is returned unblended.
    const float frac = time - f;
    if (std::fabs(frac) <= SECOND_FRAME_THRESHOLD || frame >= count) return here;
    const Vec3 next{anim_value(sequence, 0, frame + 1), anim_value(sequence, 1, frame + 1),
                    anim_value(sequence, 2, frame + 1)};
    return {blend_toward(here.x, next.x, frac), blend_toward(here.y, next.y, frac),
            blend_toward(here.z, next.z, frac)};
}

std::optional<std::vector<float>> anim_sample_track(const AnimChannelBlock& sequence, float time, std::uint64_t n) {
    if (n == 0 || sequence.channels.size() < n) return std::nullopt;
    const std::uint32_t count = sequence.frame_count == 0 ? 1u : sequence.frame_count;
    const float t = time < 1.0f ? 1.0f : std::fmin(time, static_cast<float>(count));  // NaN gives the count
    const float f = std::floor(t);
    std::uint32_t frame = std::min(saturate_u32(f), count);
    if (frame == 0) frame = 1;
    const float frac = std::fmin(1.0f, std::fmax(0.0f, t - f));
    std::vector<float> values(n);
    for (std::uint64_t i = 0; i < n; ++i) values[i] = anim_value(sequence, i, frame);
    if (frac > SECOND_FRAME_THRESHOLD && frame < count)
        for (std::uint64_t i = 0; i < n; ++i)
            values[i] = (anim_value(sequence, i, frame + 1) - values[i]) * frac + values[i];
    return values;
}

void merge_anim_values(std::span<float> values, std::optional<std::span<const float>> base,
                       std::optional<std::span<const float>> a, std::optional<std::span<const float>> b,
                       std::uint16_t byte_pair, bool replace) {
    if (replace) {
        if (b) copy_over(values, *b);
        return;
    }
    if (base) copy_over(values, *base);
    if (a) overlay(values, *a);
    if (b) overlay(values, *b);
    // A low byte of 64 puts 64/255 = 0.251 in entry 14 and 0.749 in entry 13. A low byte of 2
    // gives 0.0078, so entry 14 keeps what the sources left there.
    const auto lo = static_cast<float>(byte_pair & 0xFF), hi = static_cast<float>(byte_pair >> 8);
    set_if_significant(values, 14, lo / 255.0f);
    set_if_significant(values, 13, (255.0f - lo) / 255.0f);
    set_if_significant(values, 11, hi / 255.0f);
    set_if_significant(values, 12, (255.0f - hi) / 255.0f);
}

}  // namespace gw::anim

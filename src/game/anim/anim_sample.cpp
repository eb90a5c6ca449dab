#include "game/anim/anim_sample.hpp"

#include <cmath>

namespace gw::player {
namespace {

// From a to b by f, never past b in the direction of travel.
float clamped_blend(float a, float b, float f) {
    const float span = b - a;
    const float v = f * span + a;
    if (span >= 0.0f ? v > b : v < b) return b;
    return v;
}

}  // namespace

Vec3 anim_sample_vec3(const AnimChannelBlock& block, float time) {
    const std::uint32_t count = block.frame_count == 0 ? 1u : block.frame_count;
    const float f = std::floor(time);
    // max(f, 1) taken so that NaN gives 1; the conversion saturates like the console's.
    const float lifted = std::fmax(f, 1.0f);
    std::uint32_t frame = lifted > 4294967040.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(lifted);
    frame = std::min(frame, count);
    if (frame == 0) frame = 1;
    const Vec3 here{anim_value(block, 0, frame), anim_value(block, 1, frame), anim_value(block, 2, frame)};
    const float frac = time - f;
    if (std::fabs(frac) <= 0.0002f || frame >= count) return here;
    const Vec3 next{anim_value(block, 0, frame + 1), anim_value(block, 1, frame + 1), anim_value(block, 2, frame + 1)};
    return {clamped_blend(here.x, next.x, frac), clamped_blend(here.y, next.y, frac),
            clamped_blend(here.z, next.z, frac)};
}

}  // namespace gw::player

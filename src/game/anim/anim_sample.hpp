// Value tracks of animation channel blocks: a point read from the first three
// channels at a fractional frame, as root motion needs it.
#pragma once

#include "core/console_math.hpp"
#include "formats/model/anim.hpp"

namespace gw::player {

// Channels 0, 1 and 2 at frame floor(time), clamped to 1 .. frame count, blended
// toward the next frame by the time's own fraction when that exceeds 0.0002 and
// the frame is not the last. A time below 1 blends frames 1 and 2.
Vec3 anim_sample_vec3(const AnimChannelBlock& block, float time);

}  // namespace gw::player

// The world objects' phase of the guard tick: the usable objects with this
// frame's use attempts and their HUD hints, the floating mines (bob, touch,
// blast) and the channel-linked mechanisms; then the security monitors.
//
// A floating mine is a triangle object: `value0` its blast strength, `value1`
// its blast radius, `value3` its bob frequency (radians per frame), `value4`
// its bob amplitude, `value5` its blast effect, `height` the height it is
// drawn at; the low byte of `state` is set once it went off and the high byte
// is the trigger code another pass left for it (3: a blast reached it);
// `flag` keeps the code it went off with (1 player, 4 guard, or the left one).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/console_math.hpp"
#include "game/objects/markers.hpp"

namespace gw::ai {

inline constexpr std::size_t HINT_SLOTS = 51;
inline constexpr float HINT_TIME = 180.0f;
inline constexpr std::uint8_t MINE_BY_PLAYER = 1, MINE_BY_GUARD = 4;

struct HintSlot {
    std::uint32_t text = 0;
    std::uint8_t shown = 0;
};

// The drawn height of a bobbing mine at a frame: amplitude × sinf(frame × frequency) + rest.
float mine_height(const objects::TriangleObject& mine, std::uint32_t frame);

// Whether the segment a-b, thickened by `radius`, touches the mine; the
// segment is first rejected when on some axis both ends lie beyond the mine's
// bounds widened by `margin`.
bool mine_touched(const objects::TriangleObject& mine, Vec3 a, Vec3 b, float margin, float radius);

}  // namespace gw::ai

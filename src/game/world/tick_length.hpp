// The length of one simulation tick.
#pragma once

namespace gw::world {

inline constexpr float TICK = 0.016666668f;  // 1/60 s

}  // namespace gw::world

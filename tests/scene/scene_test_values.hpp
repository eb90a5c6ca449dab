// Values several scene tests share: the characters' skeleton number, the anim
// kit's skin and sequence length, and the awkward floats.
#pragma once

#include <cstdint>
#include <limits>

namespace gw {

inline constexpr std::uint8_t SKELETON = 6;

namespace scene {

inline constexpr std::uint32_t SKIN = 0x05000001;
inline constexpr std::uint16_t FRAMES = 8;

}  // namespace scene

namespace test {

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float INF = std::numeric_limits<float>::infinity();

}  // namespace test
}  // namespace gw

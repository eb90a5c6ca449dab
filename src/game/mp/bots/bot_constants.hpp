// Numbers several bot files read alike: the match's slot count, the think
// clock's rate, the goal kinds and markers, and the fighting limits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::mp {

inline constexpr std::size_t SLOTS = 16;
inline constexpr float TICKS_PER_SECOND = 60.0f;

inline constexpr std::uint8_t NO_GOAL = 0xFF;  // the current goal when there is none
inline constexpr std::uint8_t FOLLOW_KIND = 3;

inline constexpr std::uint32_t UNSEEN_FRESH = 16;  // below: the opponent was seen lately enough to shoot at
inline constexpr float FIRING_TURN_LIMIT = 0.2f;   // radians a fighting bot turns per tick at most

}  // namespace gw::mp

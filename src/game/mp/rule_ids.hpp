// The sound and text ids the match rules queue, and the bits of a slot's
// carry word, shared by the death, item and phase rules.
#pragma once

#include <cstdint>

namespace gw::mp {

inline constexpr std::uint32_t SOUND_HALVES_JOINED = 330;
inline constexpr std::uint32_t SOUND_ROLE_KILL = 331;  // also a capture or a scored item
inline constexpr std::uint32_t SOUND_ALERT = 332;      // also a take and the hill's entry
inline constexpr std::uint32_t SOUND_DROP = 335;       // also a return or an owner change
inline constexpr std::uint32_t SOUND_HALF_TAKEN = 1495;
inline constexpr std::uint32_t SOUND_HILL_FIVE = 1528;

inline constexpr std::uint32_t TEXT_SIDE_0 = 455;
inline constexpr std::uint32_t TEXT_SIDE_1 = 456;

inline constexpr std::uint16_t CARRY_FLAG = 1u << 0;
inline constexpr std::uint16_t CARRY_ITEM = 1u << 1;
inline constexpr std::uint16_t CARRY_FIRST_HALF = 1u << 2;
inline constexpr std::uint16_t CARRY_SECOND_HALF = 1u << 3;
inline constexpr std::uint16_t CARRY_IN_HILL = 1u << 4;

// The name text of side 0 or of any other side.
inline std::uint32_t side_name(std::uint64_t side) { return side == 0 ? TEXT_SIDE_0 : TEXT_SIDE_1; }

}  // namespace gw::mp

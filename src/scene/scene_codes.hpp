// Numbers that several of the scene's files read the level by: placement
// kinds and tag numbers, a model flag, the batch kind and cel of plain
// geometry, the anchor words of owned and switched batches, the height
// parked characters stand at, and the body's sidling sub-state.
#pragma once

#include <cstdint>

namespace gw::scene {

inline constexpr std::uint8_t KIND_GUARD = 0x0F;
// Kinds that are neither gathered as instances nor drawn as static world.
inline constexpr std::uint8_t KIND_WIRE = 0x22, KIND_SWITCHED_A = 0x2A, KIND_SWITCHED_B = 0xD4;
// A kind word's scene mark and kind byte, and their value for an unmarked kind 0x20.
inline constexpr std::uint32_t SCENE_MARK_AND_KIND = 0x80FF;
inline constexpr std::uint32_t UNMARKED_KIND_20 = 0x20;

inline constexpr std::uint32_t TAG_SKIN = 0;
inline constexpr std::uint32_t TAG_WEAPON = 9;

// Models with this flag take the colour of the cel they stand in.
inline constexpr std::uint32_t FLAG_TINT = 0x800;

// The batch kind of geometry drawn without a row, and the cel of a model that
// is not one of the first-person views.
inline constexpr std::uint8_t GROUP_STATIC = 2;
inline constexpr std::int32_t NO_CLASS = -1;

inline constexpr std::uint32_t OWNER_TAG = 0x5C1D0000;   // third anchor word: the first two name an owner
inline constexpr std::uint32_t SWITCH_TAG = 0x5C1E0000;  // third anchor word: channel and initial state

// The level parks a character out of play by moving it this far down; one at
// or below this height is parked.
inline constexpr float PARKED_HEIGHT = -999000.0f;

// The body's sub-state while it sidles right along a wall.
inline constexpr std::uint8_t SIDLE_RIGHT = 7;

}  // namespace gw::scene

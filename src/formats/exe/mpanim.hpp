// The multiplayer animation table of the game executable and the choice of a
// multiplayer body's animation from it.
#pragma once

#include <array>
#include <cstdint>

#include "core/buf.hpp"

namespace gw {

class Executable;

inline constexpr std::uint32_t MP_ANIM_TABLE_ADDRESS = 0x002B91B0;
inline constexpr std::size_t MP_ANIM_RECORD_COUNT = 16;
inline constexpr std::size_t MP_ANIM_RECORD_SIZE = 40;

// Fields 0 and 1: the standing and moving animation ids; 2: w2; 3 and 4: the words
// one and three after the record's first zero word (0 past the record).
using MpAnimEntry = std::array<std::uint32_t, 5>;
using MpAnimTable = std::array<MpAnimEntry, MP_ANIM_RECORD_COUNT>;

// What the selector reads of a multiplayer body, in the order of the body's record.
struct MpAnimBody {
    float speed = 0.0f;
    std::uint32_t word_4 = 0;  // not read here
    float clock_a = 0.0f;
    std::uint32_t switch_word = 0;  // the body's `switch` field
    float clock_b = 0.0f;
    float value = 0.0f;
    std::uint8_t byte_24 = 0;  // not read here
    std::uint8_t state = 0;
};

struct MpAnimChoice {
    std::uint32_t id = 0;
    float clock = 0.0f;
    float weight = 0.0f;
    bool operator==(const MpAnimChoice&) const = default;
};

// Read from the interpreter's memory image, which includes the zero-filled parts of the segments.
FormatResult<MpAnimTable> read_mp_anim_table(const Executable& exe);
MpAnimChoice mp_anim_select(const MpAnimTable& table, std::uint32_t movement_kind, const MpAnimBody& body);

}  // namespace gw

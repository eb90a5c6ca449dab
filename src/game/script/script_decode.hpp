// One instruction of a script stream as the script player executes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/buf.hpp"

namespace gw::script {

// The operands of one instruction; each opcode fills the fields its comment names.
struct Instruction {
    std::uint8_t op = 0;
    std::uint64_t length = 1;       // the cursor advances by this, even past the end of the code
    std::uint32_t id = 0;           // 7 actor, 10 object, 22 sound, 27 script, 30 line
    std::uint32_t value = 0;        // 10, 20
    std::uint32_t start_frame = 0;  // 10
    std::uint16_t frame = 0;        // 4, 5, 6 frame; 30 frames
    std::uint8_t has_parent = 0;    // 7, 24, 27
    std::uint8_t parent_stream = 0;
    std::uint8_t spline = 0;              // 7, 13
    std::uint8_t actor_type = 0;          // 7
    std::uint16_t first_key = 0;          // 13
    std::uint16_t key_end = 0;            // 13, exclusive
    std::uint8_t command = 0;             // 18
    float fade_frames = 0.0f;             // 19
    std::array<std::uint16_t, 4> rect{};  // 20: x0, y0, x1, y1
    std::uint16_t rect_flags = 0;         // 20
    std::uint8_t detached = 0;            // 22
    std::uint8_t has_target = 0;          // 22
    std::uint8_t target_stream = 0;
    std::uint8_t point_value = 0;     // 24
    std::vector<std::uint32_t> list;  // 7 part ids, 18 parameters: whole elements only

    // The parent stream index, 0xFF for none (7, 24, 27).
    std::uint8_t parent() const { return has_parent != 0 ? parent_stream : 0xFF; }
    bool operator==(const Instruction&) const = default;
};

// The instruction at `at` (which lies inside `code`); none when its last fixed
// operand byte lies outside the code, which ends the stream. Unknown opcodes and
// 8, 11, 14, 16, 17, 25, 28 are one-byte instructions that do nothing.
std::optional<Instruction> decode_instruction(Bytes code, std::uint64_t at);

}  // namespace gw::script

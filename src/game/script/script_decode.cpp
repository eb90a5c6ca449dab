/*
 * Turns the bytes at a cursor into one instruction: a table gives the opcode's fixed size, then a
 * switch reads the operands at fixed offsets. It keeps no state, so the caller owns the cursor and
 * adds the returned length to it. Bytes missing at the end of the code either yield no instruction
 * or shorten a list, while the length still counts the whole list.
 */
#include "game/script/script_decode.hpp"

#include <algorithm>
#include <bit>

namespace gw::script {

namespace {

// Offset of the last fixed operand byte of each executed opcode (0 for one
// without operands) and the instruction's length without its list.
struct Shape {
    std::uint8_t last = 0;
    std::uint8_t length = 1;
};

// The two numbers are kept apart because the fixed part is longer than its last operand: opcode 9
// has {0, 2}, so it decodes even when its second byte lies past the end.
constexpr std::array<Shape, 31> SHAPES = [] {
    std::array<Shape, 31> s{};
    s.fill(Shape{0, 1});
    s[4] = s[5] = s[6] = {2, 4};
    s[7] = {9, 11};
    s[9] = s[12] = s[15] = s[21] = s[23] = s[26] = s[29] = {0, 2};
    s[10] = {12, 14};
    s[13] = {5, 7};
    s[18] = {2, 4};
    s[19] = {4, 6};
    s[20] = {14, 16};
    s[22] = {7, 9};
    s[24] = {3, 5};
    s[27] = {6, 8};
    s[30] = {6, 8};
    return s;
}();

}  // namespace

std::optional<Instruction> decode_instruction(Bytes code, std::uint64_t at) {
    Instruction in;
    in.op = code[at];
    const Shape shape = in.op < SHAPES.size() ? SHAPES[in.op] : Shape{};
    in.length = shape.length;
    if (shape.length == 1) return in;
    // `at` lies inside the code, so the subtraction cannot wrap. Opcode 7 needs bytes 0 to 9: with
    // nine bytes left, 9 <= 9 yields no instruction.
    if (code.size() - at <= shape.last) return std::nullopt;
    const std::uint8_t* p = code.data() + at;
    auto u16 = [p](std::size_t o) { return le16(p + o); };
    auto u32 = [p](std::size_t o) { return le32(p + o); };
    // Elements wholly inside the code; the length counts all n of them.
    auto list = [&](std::size_t first, std::size_t n) {
        // The check on the last operand leaves at least `first` bytes, so this cannot wrap either.
        const std::uint64_t room = (code.size() - at - first) / 4;
        const std::size_t whole = static_cast<std::size_t>(std::min<std::uint64_t>(n, room));
        in.list.reserve(whole);
        for (std::size_t k = 0; k < whole; ++k) in.list.push_back(u32(first + 4 * k));
        // Opcode 7 with three parts advances by 11 + 12 = 23 bytes, even if only two parts were
        // readable.
        in.length += 4 * std::uint64_t{n};
    };
    switch (in.op) {
        case 4:
        case 5:
        case 6: in.frame = u16(1); break;
        case 7:
            in.id = u32(1);
            in.has_parent = p[5];
            in.parent_stream = p[6];
            in.spline = p[7];
            in.actor_type = p[8];
            list(10, p[9]);
            break;
        case 10:
            in.id = u32(1);
            in.value = u32(5);
            in.start_frame = u32(9);
            break;
        case 13:
            in.spline = p[1];
            in.first_key = u16(2);
            in.key_end = u16(4);
            break;
        case 18:
            in.command = p[2];
            list(3, p[1]);
            break;
        case 19: in.fade_frames = std::bit_cast<float>(u32(1)); break;
        case 20:
            in.rect = {u16(1), u16(3), u16(5), u16(7)};
            in.rect_flags = u16(9);
            in.value = u32(11);
            break;
        case 22:
            in.id = u32(1);
            in.detached = p[5];
            in.has_target = p[6];
            in.target_stream = p[7];
            break;
        case 24:
            in.has_parent = p[1];
            in.parent_stream = p[2];
            in.point_value = p[3];
            break;
        case 27:
            in.id = u32(1);
            in.has_parent = p[5];
            in.parent_stream = p[6];
            break;
        case 30:
            in.id = u32(1);
            in.frame = u16(5);
            break;
        default: break;
    }
    return in;
}

}  // namespace gw::script

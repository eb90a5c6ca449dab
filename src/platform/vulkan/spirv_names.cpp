// Specialization constants by name: the one piece of a SPIR-V module the
// back-end reads itself, so that pipelines give constants as the shader
// source names them.
#include <cstddef>
#include <map>

#include "platform/vulkan/vulkan_gpu.hpp"

namespace gw::platform::gpu {

namespace {

constexpr std::uint32_t SPIRV_MAGIC = 0x07230203;
constexpr std::size_t SPIRV_HEADER_WORDS = 5;
constexpr std::uint32_t OP_NAME = 5, OP_TYPE_BOOL = 20, OP_TYPE_INT = 21, OP_TYPE_FLOAT = 22,
                        OP_SPEC_CONSTANT_TRUE = 48, OP_SPEC_CONSTANT_FALSE = 49, OP_SPEC_CONSTANT = 50,
                        OP_DECORATE = 71;
constexpr std::uint32_t DECORATION_SPEC_ID = 1;

// A literal string of SPIR-V: UTF-8 bytes packed little-endian, NUL-terminated.
std::string spirv_string(std::span<const std::uint32_t> words) {
    // Each word gives its lowest byte first, whatever the host's byte order: 0x00636261 yields
    // 'a', 'b', 'c' and then the NUL that ends the text. When the words run out before a NUL, the
    // text read so far is returned.
    std::string text;
    for (std::uint32_t word : words)
        for (int byte = 0; byte < 4; ++byte) {
            const char c = static_cast<char>((word >> (8 * byte)) & 0xFF);
            if (c == '\0')
                return text;
            text.push_back(c);
        }
    return text;
}

}  // namespace

// One pass over the instructions files names, decorations, types and constants under their ids,
// and the loop at the end joins them. SPIR-V declares a type before its use, so a constant finds
// its kind already recorded. A module that is too short or starts with another magic number gives
// an empty list.
std::vector<SpecConstant> spirv_spec_constants(std::span<const std::uint32_t> words) {
    if (words.size() < SPIRV_HEADER_WORDS || words[0] != SPIRV_MAGIC)
        return {};
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::uint32_t> spec_ids;
    std::map<std::uint32_t, SpecKind> type_kinds;
    std::map<std::uint32_t, SpecKind> constant_kinds;
    for (std::size_t at = SPIRV_HEADER_WORDS; at < words.size();) {
        // The first word of an instruction holds its length in words, itself included, above its
        // opcode: 0x00040047 is four words of opcode 71, a decoration.
        const std::uint32_t count = words[at] >> 16, opcode = words[at] & 0xFFFF;
        // A zero count would never advance; a count past the end is damage.
        if (count == 0 || count > words.size() - at)
            break;
        const std::span<const std::uint32_t> op = words.subspan(at, count);
        if (opcode == OP_NAME && count >= 2)
            names[op[1]] = spirv_string(op.subspan(2));
        else if (opcode == OP_DECORATE && count >= 4 && op[2] == DECORATION_SPEC_ID)
            spec_ids[op[1]] = op[3];
        else if (opcode == OP_TYPE_BOOL && count >= 2)
            type_kinds[op[1]] = SpecKind::Bool;
        else if (opcode == OP_TYPE_INT && count >= 4 && op[2] == 32)
            type_kinds[op[1]] = op[3] != 0 ? SpecKind::Int32 : SpecKind::Uint32;
        else if (opcode == OP_TYPE_FLOAT && count >= 3 && op[2] == 32)
            type_kinds[op[1]] = SpecKind::Float32;
        else if ((opcode == OP_SPEC_CONSTANT || opcode == OP_SPEC_CONSTANT_TRUE || opcode == OP_SPEC_CONSTANT_FALSE) &&
                 count >= 3) {
            // A type without a SpecKind, such as a 64-bit integer, was not recorded, so its
            // constants drop out here.
            if (auto kind = type_kinds.find(op[1]); kind != type_kinds.end())
                constant_kinds[op[2]] = kind->second;
        }
        at += count;
    }
    std::vector<SpecConstant> out;
    for (const auto& [id, spec_id] : spec_ids) {
        auto name = names.find(id);
        auto kind = constant_kinds.find(id);
        // A constant whose name was stripped from the module cannot be given by name, so it is
        // left out.
        if (name == names.end() || kind == constant_kinds.end())
            continue;
        out.push_back({name->second, spec_id, kind->second});
    }
    return out;
}

}  // namespace gw::platform::gpu

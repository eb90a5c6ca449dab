// Cut-scene scripts: event streams of byte code and a table of timed keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/buf.hpp"

namespace gw {

// Declared ahead because NisStream::decode names it in a return type, while its definition must
// wait until the instruction structs it holds are complete.
struct NisEvent;

struct NisStream {
    std::vector<std::uint8_t> code;
    std::uint16_t param_a = 0;
    std::uint16_t param_b = 0;

    // Decodes the code into events; stops quietly at the first instruction that does not fit.
    std::vector<NisEvent> decode() const;
    // Takes the bytes directly, so code that is not held in a NisStream can be decoded too. Id
    // lists in the events are vectors of their own, not views into the code.
    static std::vector<NisEvent> decode(Bytes code);
};

struct NisKey {
    std::array<float, 9> values{};  // values 4..7 are a rotation quaternion (x, y, z, w)
    std::array<std::uint8_t, 4> tag{};
    float extra = 0;
    float time = 0;
};

struct NisScript {
    std::vector<NisStream> streams;
    std::vector<NisKey> keys;
    std::uint32_t id = 0;
    std::uint16_t loop_start = 0;
    std::uint16_t end_time = 0;
    bool flag = false;

    static FormatResult<NisScript> parse(std::uint32_t id, Bytes entry);
};

// One decoded instruction of a stream.
namespace nis {
// Op4, Op5 and Op6 have the same layout but stay separate types: the type in the variant is the
// only record of which opcode was read.
struct Op4 { std::uint16_t value = 0; bool operator==(const Op4&) const = default; };
struct Op5 { std::uint16_t value = 0; bool operator==(const Op5&) const = default; };
struct Op6 { std::uint16_t value = 0; bool operator==(const Op6&) const = default; };
// An empty option differs from one that holds 0, and equality keeps the two apart. script_ops
// carries over only id, byte and ids.
struct Op7 {
    std::uint32_t id = 0;
    std::optional<std::uint8_t> option;
    bool flag = false;
    std::uint8_t byte = 0;
    std::vector<std::uint32_t> ids;
    bool operator==(const Op7&) const = default;
};
// Without operands, the type alone tells the instruction, so two Op9 values are equal whatever
// stream they came from.
struct Op9 { bool operator==(const Op9&) const = default; };
struct Op10 { std::uint32_t a = 0, b = 0, c = 0; bool operator==(const Op10&) const = default; };
struct Op12 { bool operator==(const Op12&) const = default; };
struct Op13 { bool flag = false; std::uint16_t a = 0, b = 0; bool operator==(const Op13&) const = default; };
struct Op15 { bool operator==(const Op15&) const = default; };
struct Op18 { std::uint8_t byte = 0; std::vector<std::uint32_t> ids; bool operator==(const Op18&) const = default; };
struct Op19 { std::uint32_t value = 0; bool operator==(const Op19&) const = default; };
struct Op20 {
    std::uint16_t a = 0, b = 0, c = 0, d = 0, e = 0;
    std::uint32_t f = 0;
    bool operator==(const Op20&) const = default;
};
// Three opcodes share this type, so it must keep the opcode to tell them apart.
struct Bare { std::uint8_t op = 0; bool operator==(const Bare&) const = default; };  // opcodes 21, 26, 29
struct Op22 {
    std::uint32_t value = 0;
    bool first = false;  // true only when its byte is exactly 1
    bool second = false;
    std::uint8_t byte = 0;
    bool operator==(const Op22&) const = default;
};
struct Op23 { bool operator==(const Op23&) const = default; };
struct Op24 { bool flag = false; std::uint8_t a = 0, b = 0; bool operator==(const Op24&) const = default; };
struct Op27 { std::uint32_t value = 0; std::array<std::uint8_t, 2> pair{}; bool operator==(const Op27&) const = default; };
struct Op30 { std::uint32_t value = 0; std::uint16_t extra = 0; bool operator==(const Op30&) const = default; };
struct Other { std::uint8_t op = 0; bool operator==(const Other&) const = default; };  // one-byte unknown opcode
}  // namespace nis

// Holds exactly one instruction; a default-built event holds an Op4 with value 0. A type added to
// the variant also needs a branch in op_of in script_ops.cpp, whose static_assert otherwise stops
// the build.
struct NisEvent {
    using Variant = std::variant<nis::Op4, nis::Op5, nis::Op6, nis::Op7, nis::Op9, nis::Op10, nis::Op12, nis::Op13,
                                 nis::Op15, nis::Op18, nis::Op19, nis::Op20, nis::Bare, nis::Op22, nis::Op23,
                                 nis::Op24, nis::Op27, nis::Op30, nis::Other>;
    Variant v;
    bool operator==(const NisEvent&) const = default;
    // Gives null when the event holds another instruction. The pointer leads into this event, so
    // it is good only while the event lives and v keeps the same alternative.
    template <class T>
    const T* get() const { return std::get_if<T>(&v); }
};

}  // namespace gw

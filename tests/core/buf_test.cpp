/*
 * Checks the bounds-checked little-endian readers, the slicing of a byte buffer and the errors
 * they return. A read gives either a value or a FormatError that carries what was read, the
 * offset, the length and the buffer size, and its text is built from these. The tests work at the
 * edges: the last byte that may be read, the first that may not, and offsets so large that adding
 * the length would wrap. Contexts are then put in front of such an error to say where it arose.
 */
#include "core/buf.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace gw {
namespace {

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

TEST(ByteReader, ReadsLittleEndianValuesUpToTheLastByte) {
    const std::vector<std::uint8_t> bytes{0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3f};
    EXPECT_EQ(read_u8(bytes, 7).value(), 0x3f);
    EXPECT_EQ(read_u16_le(bytes, 0).value(), 0x5678);
    EXPECT_EQ(read_u32_le(bytes, 0).value(), 0x12345678u);
    EXPECT_EQ(read_u32_le(bytes, 4).value(), 0x3f800000u);  // exactly at the end
    // Compares the bits as well as the value, since the float must be the same four bytes
    // reinterpreted and not a converted integer.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read_f32_le(bytes, 4).value()), 0x3f800000u);
    EXPECT_EQ(read_f32_le(bytes, 4).value(), 1.0f);
}

TEST(ByteReader, ReportsEveryOutOfBoundsReadWithItsOwnText) {
    const std::vector<std::uint8_t> sixty_four(64);
    const std::vector<std::uint8_t> empty;
    struct Row { const char* name; FormatResult<std::uint64_t> got; std::string message; };
    // Brings the results of all readers to one type so that they fit one table. The error passes
    // through untouched, and the rows look at nothing else.
    auto widen = [](auto r) -> FormatResult<std::uint64_t> {
        if (!r) return std::unexpected(r.error());
        return static_cast<std::uint64_t>(*r);
    };
    // At offset 61 a u32 would end at 65, one past the 64 bytes. At the largest offset even a
    // length of 1 wraps the sum to 0, so a check by plain addition would let it through. The f32
    // row names u32 because the float is read as one.
    const Row rows[] = {
        {"u32 past the end", widen(read_u32_le(sixty_four, 80)),
         "read out of bounds for u32 at 0x50 (+0x4) in a 0x40-byte buffer"},
        {"u32 three before the end", widen(read_u32_le(sixty_four, 61)),
         "read out of bounds for u32 at 0x3d (+0x4) in a 0x40-byte buffer"},
        {"u8 of nothing", widen(read_u8(empty, 0)), "read out of bounds for u8 at 0x0 (+0x1) in a 0x0-byte buffer"},
        {"u16 one short", widen(read_u16_le(sixty_four, 63)),
         "read out of bounds for u16 at 0x3f (+0x2) in a 0x40-byte buffer"},
        {"f32 short", widen(read_f32_le(sixty_four, 62)),
         "read out of bounds for u32 at 0x3e (+0x4) in a 0x40-byte buffer"},
        {"u8 at the largest offset", widen(read_u8(sixty_four, MAX)),
         "read out of bounds for u8 at 0xffffffffffffffff (+0x1) in a 0x40-byte buffer"},
        {"u16 at the largest offset", widen(read_u16_le(sixty_four, MAX)),
         "read out of bounds for u16 at 0xffffffffffffffff (+0x2) in a 0x40-byte buffer"},
        {"u32 at the largest offset", widen(read_u32_le(sixty_four, MAX)),
         "read out of bounds for u32 at 0xffffffffffffffff (+0x4) in a 0x40-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Must stop here on failure, as asking a result that holds a value for its error is
        // undefined.
        ASSERT_FALSE(row.got.has_value());
        EXPECT_EQ(row.got.error().kind, FormatError::Kind::OutOfBounds);
        EXPECT_EQ(row.got.error().message(), row.message);
    }
    EXPECT_EQ(read_u32_le(sixty_four, 61).error().offset, 61u);
    EXPECT_EQ(read_u32_le(sixty_four, 61).error().len, 4u);
}

TEST(ByteReader, SubSliceChecksByLengthAndNeverWraps) {
    const std::vector<std::uint8_t> bytes(16);
    // An offset equal to the size is valid as long as the length is 0; with a length of 1 the same
    // offset fails below.
    auto empty_at_end = sub_slice(bytes, 16, 0, "directory record name");
    ASSERT_TRUE(empty_at_end.has_value());
    EXPECT_TRUE(empty_at_end->empty());
    EXPECT_EQ(sub_slice(bytes, 4, 12, "x").value().size(), 12u);

    auto past = sub_slice(bytes, 16, 1, "directory record name");
    ASSERT_FALSE(past.has_value());
    EXPECT_EQ(past.error().message(), "read out of bounds for directory record name at 0x10 (+0x1) in a 0x10-byte buffer");
    // A huge length at a small offset: offset + len would wrap to a small number.
    auto wrap = sub_slice(bytes, 2, MAX - 1, "range");
    // 2 + (MAX - 1) comes to exactly 0 in 64 bits, which would pass for a slice inside the 16
    // bytes.
    ASSERT_FALSE(wrap.has_value());
    EXPECT_EQ(wrap.error().len, MAX - 1);
    EXPECT_FALSE(sub_slice(bytes, MAX, MAX, "range").has_value());
}

TEST(ByteReader, ContextPrefixesTheMessageOutermostFirst) {
    const FormatError inner = FormatError::out_of_bounds("u16", 6, 2, 4);
    // Each call puts its text in front, so the innermost place is added first and the outermost
    // last. The result is a new error and the original stays as it was.
    const FormatError wrapped = inner.with_context("vertex 2: ").with_context("box 1: ");
    EXPECT_EQ(wrapped.message(), "box 1: vertex 2: read out of bounds for u16 at 0x6 (+0x2) in a 0x4-byte buffer");
    // Two contexts show up as one joined prefix around the original error, not as two nested ones.
    EXPECT_EQ(wrapped.debug(),
              R"(Context("box 1: vertex 2: ", OutOfBounds { what: "u16", offset: 6, len: 2, size: 4 }))");
    // The context takes part in the comparison, so errors with the same cause but a different
    // place are unequal.
    EXPECT_NE(wrapped, inner);
    EXPECT_EQ(FormatError::invalid("bad").with_context("x: ").message(), "x: bad");
}

TEST(ByteReader, ErrorsDisplayAndDebugAsDocumented) {
    const FormatError oob = FormatError::out_of_bounds("u32", 80, 4, 64);
    EXPECT_EQ(oob.debug(), R"(OutOfBounds { what: "u32", offset: 80, len: 4, size: 64 })");
    const FormatError bad = FormatError::invalid("image too large");
    EXPECT_EQ(bad.message(), "image too large");
    EXPECT_EQ(bad.debug(), R"(Invalid("image too large"))");

}

}  // namespace
}  // namespace gw

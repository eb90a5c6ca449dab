// Numbers written as text by the user: command-line values and switch values.
// One rule for all of them: an optional leading "+" (only the signed parser
// takes "-"), a lone sign fails, any other character fails, a value past the
// type's range fails instead of wrapping, and nothing is trimmed unless the
// routine's name says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Why a text is not a number. Each kind has one text, used by every parser.
struct NumberError {
    enum class Kind { Empty, InvalidDigit, Overflow, Underflow, InvalidFloat };
    Kind kind = Kind::InvalidDigit;
    std::string message() const;
    bool operator==(const NumberError&) const = default;
};

template <class T>
using NumberResult = std::expected<T, NumberError>;

NumberResult<std::uint8_t> parse_u8(std::string_view text);
inline NumberResult<std::uint8_t> parse_u8_str(std::string_view text) { return parse_u8(text); }
NumberResult<std::uint16_t> parse_u16(std::string_view text);
NumberResult<std::uint32_t> parse_u32(std::string_view text);
NumberResult<std::int32_t> parse_i32(std::string_view text);
// Digits of radix 10 or 16 (the caller removes a "0x" itself); any other radix
// is a programming error and throws std::invalid_argument.
NumberResult<std::uint64_t> parse_u64_radix(std::string_view text, int radix);

// Hexadecimal after every leading "0x" is removed ("0x0x1f" is 0x1f).
NumberResult<std::uint32_t> parse_level_id(std::string_view text);
inline NumberResult<std::uint32_t> parse_hex_u32(std::string_view text) { return parse_level_id(text); }
// parse_level_id on the text without its leading and trailing white space.
NumberResult<std::uint32_t> parse_hex_value(std::string_view text);
// Exactly one leading "0x" is required before the hexadecimal digits.
NumberResult<std::uint64_t> parse_hex_u64(std::string_view text);

// A decimal float as std::from_chars reads it ("inf", "nan" and exponents
// included), after an optional "+"; a value outside float's range fails.
NumberResult<float> parse_f32(std::string_view text);

// The pieces of a text split at a separator, taken one at a time by the
// next_… steps below.
class TextPieces {
public:
    TextPieces(std::string_view text, char separator) : rest_(text), separator_(separator) {}
    // The next raw piece (possibly empty); none after the last.
    std::optional<std::string_view> next();

private:
    std::string_view rest_;
    char separator_;
    bool done_ = false;
};

// The next piece that is not empty once trimmed, trimmed; empty pieces are skipped.
std::optional<std::string_view> next_text_piece(TextPieces& pieces);
// The next piece as an unsigned 32-bit decimal (parse_u32), untrimmed or trimmed.
std::optional<NumberResult<std::uint32_t>> next_integer(TextPieces& pieces);
std::optional<NumberResult<std::uint32_t>> next_trimmed_integer(TextPieces& pieces);
// The next piece as a float (parse_f32), untrimmed or trimmed.
std::optional<NumberResult<float>> next_float(TextPieces& pieces);
std::optional<NumberResult<float>> next_trimmed_float(TextPieces& pieces);

// Comma-separated floats, each piece as it stands; the first bad piece fails the list.
NumberResult<std::vector<float>> parse_float_list(std::string_view text);
inline NumberResult<std::vector<float>> parse_float_list_owned(std::string_view text) {
    return parse_float_list(text);
}
// Comma-separated unsigned decimal ids, each piece trimmed; the first bad piece fails the list.
NumberResult<std::vector<std::uint32_t>> parse_id_list(std::string_view text);
inline NumberResult<std::vector<std::uint32_t>> parse_id_list_owned(std::string_view text) {
    return parse_id_list(text);
}
// Comma-separated unsigned 64-bit decimals, each piece trimmed and with an
// optional leading "+"; a piece that is empty, a lone sign, holds any other
// character or overflows is skipped, and the others are kept in order.
std::vector<std::uint64_t> parse_number_list(std::string_view text);

// A count for the player's eyes, with commas between groups of three digits
// ("1,005", "1,234,567"). Only three groups are ever made: everything above
// the thousands stays whole ("4294,967,295").
std::string format_grouped_number(std::uint32_t value);

// The text without its leading and trailing white space, as an owned copy.
std::string copy_trimmed(std::string_view text);

// The address a network join uses when none is given.
std::string default_join_address();
// The debris models probed when no list is given.
std::vector<std::uint32_t> default_id_list();

}  // namespace gw

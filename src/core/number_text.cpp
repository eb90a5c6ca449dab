/*
 * Turns text into integers, floats and lists of them, and formats counts for display. The integer
 * parsers, apart from parse_number_list, share one digit loop: a sign or prefix is taken off
 * first, the loop gets the remaining digits with the target type's largest magnitude, and its
 * 64-bit result is then cast down. Failures come back as NumberError values; the one explicit
 * throw is for an unsupported radix. The list readers pull pieces from a TextPieces cursor, which
 * holds views into the caller's text, so that text must outlive the cursor and its pieces.
 */
#include "core/number_text.hpp"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

#include "core/text.hpp"

namespace gw {
namespace {

// The value of one digit, 0 to 15. Anything else gives 99, which is above both radixes in use, so
// the callers' single test against the radix rejects bad characters and, in decimal, the letters
// too.
int digit_value(char c) {
    const unsigned u = static_cast<unsigned char>(c);
    // A character below '0' wraps to a huge unsigned number, so one comparison checks both ends of
    // the range.
    if (u - '0' < 10u) return static_cast<int>(u - '0');
    const unsigned lower = u | 0x20u;  // 'A'..'F' and 'a'..'f' alike
    if (lower - 'a' < 6u) return static_cast<int>(lower - 'a' + 10);
    return 99;
}

// Digits alone (the sign is the caller's), at most `limit`. The radix is a
// template argument so that the decimal readers, the common case, compile to a
// loop with no table of digit values and no multiply by a variable.
template <unsigned radix>
[[gnu::always_inline]] inline NumberResult<std::uint64_t> magnitude(std::string_view digits, std::uint64_t limit, NumberError::Kind past_limit) {
    if (digits.empty()) return std::unexpected(NumberError{NumberError::Kind::InvalidDigit});
    // Up to 19 decimal or 16 hexadecimal digits cannot overflow 64 bits, so
    // the usual short text needs one range check at the end, none per digit.
    constexpr std::size_t never_overflows = radix == 10 ? 19 : 16;
    if (digits.size() <= never_overflows) {
        std::uint64_t value = 0;
        for (const char c : digits) {
            const int d =
                radix == 10 && static_cast<unsigned char>(c) - unsigned{'0'} < 10u ? c - '0' : digit_value(c);
            if (d >= static_cast<int>(radix)) return std::unexpected(NumberError{NumberError::Kind::InvalidDigit});
            value = value * radix + static_cast<std::uint64_t>(d);
        }
        // Tested after the loop, so a bad character wins over the range: with a limit of 255,
        // "300" gives past_limit but "30x" gives InvalidDigit.
        if (value > limit) return std::unexpected(NumberError{past_limit});
        return value;
    }
    // The checked multiply and add cost a flag test each, where working out
    // limit / radix would cost a division on every call.
    std::uint64_t value = 0;
    // A long text is not yet too large: twenty-five zeros and a 7 still read as 7, so the value
    // decides and not the length.
    bool over = false;
    for (const char c : digits) {
        const int d = radix == 10 && static_cast<unsigned char>(c) - unsigned{'0'} < 10u ? c - '0' : digit_value(c);
        if (d >= static_cast<int>(radix)) return std::unexpected(NumberError{NumberError::Kind::InvalidDigit});
        // Keep checking the remaining characters after an overflow: a bad
        // character anywhere is the stronger complaint.
        if (over) continue;
        std::uint64_t next = 0;
        // After an overflow `next` may hold a wrapped value, but `over` keeps it from being used
        // again. Further digits can't shrink the value, so passing `limit` once is final.
        over = __builtin_mul_overflow(value, std::uint64_t{radix}, &next) ||
               __builtin_add_overflow(next, static_cast<std::uint64_t>(d), &next) || next > limit;
        value = next;
    }
    if (over) return std::unexpected(NumberError{past_limit});
    return value;
}

// Separates two failures: "" is Empty, while a lone "+" leaves no digits and becomes InvalidDigit
// in magnitude. One sign is removed, so the second one in "++5" fails as a digit, as does any "-".
template <unsigned radix>
[[gnu::always_inline]] inline NumberResult<std::uint64_t> unsigned_text(std::string_view text, std::uint64_t limit) {
    if (text.empty()) return std::unexpected(NumberError{NumberError::Kind::Empty});
    if (text.front() == '+') text.remove_prefix(1);
    return magnitude<radix>(text, limit, NumberError::Kind::Overflow);
}

// Matches the lower-case prefix alone: "0X1f" is left whole and then fails at its 'X'. A bare "0x"
// becomes empty and is reported as Empty.
std::string_view without_hex_prefixes(std::string_view text) {
    while (text.starts_with("0x")) text.remove_prefix(2);
    return text;
}

// The cast loses nothing as long as the caller passed a limit no larger than T's maximum, which
// every use here does. A new caller must keep to that.
template <class T>
NumberResult<T> narrowed(NumberResult<std::uint64_t> wide) {
    if (!wide) return std::unexpected(wide.error());
    return static_cast<T>(*wide);
}

// The two layers mean different things: an empty optional says the pieces have run out, while a
// present result may still hold the error of a bad piece. Loops must test both.
template <class T, class Step>
std::optional<NumberResult<T>> next_parsed(TextPieces& pieces, bool trimmed, Step step) {
    const std::optional<std::string_view> piece = pieces.next();
    if (!piece) return std::nullopt;
    return step(trimmed ? trim_white_space(*piece) : *piece);
}

}  // namespace

std::string NumberError::message() const {
    switch (kind) {
    case Kind::Empty: return "cannot parse integer from empty string";
    case Kind::InvalidDigit: return "invalid digit found in string";
    case Kind::Overflow: return "number too large to fit in target type";
    case Kind::Underflow: return "number too small to fit in target type";
    case Kind::InvalidFloat: return "invalid float literal";
    }
    // Reached only when `kind` holds a value outside the enumerators, since each of them returns
    // above.
    return "invalid digit found in string";
}

NumberResult<std::uint8_t> parse_u8(std::string_view text) {
    return narrowed<std::uint8_t>(unsigned_text<10>(text, std::numeric_limits<std::uint8_t>::max()));
}

NumberResult<std::uint16_t> parse_u16(std::string_view text) {
    return narrowed<std::uint16_t>(unsigned_text<10>(text, std::numeric_limits<std::uint16_t>::max()));
}

NumberResult<std::uint32_t> parse_u32(std::string_view text) {
    return narrowed<std::uint32_t>(unsigned_text<10>(text, std::numeric_limits<std::uint32_t>::max()));
}

NumberResult<std::int32_t> parse_i32(std::string_view text) {
    if (text.empty()) return std::unexpected(NumberError{NumberError::Kind::Empty});
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (!negative) return narrowed<std::int32_t>(magnitude<10>(text, max, NumberError::Kind::Overflow));
    // The negative side reaches one further than the positive: "-2147483648" is accepted and
    // "-2147483649" is an Underflow.
    const NumberResult<std::uint64_t> m = magnitude<10>(text, max + 1, NumberError::Kind::Underflow);
    if (!m) return std::unexpected(m.error());
    // Negated in 64 bits because the magnitude 2147483648 does not fit a 32-bit signed integer
    // before its sign is applied.
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(*m));
}

NumberResult<std::uint64_t> parse_u64_radix(std::string_view text, int radix) {
    if (radix != 10 && radix != 16) throw std::invalid_argument("parse_u64_radix: radix must be 10 or 16");
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Picks the compiled loop for the runtime radix. With the limit at the 64-bit maximum,
    // Overflow can come only from the checked arithmetic.
    return radix == 10 ? unsigned_text<10>(text, most) : unsigned_text<16>(text, most);
}

NumberResult<std::uint32_t> parse_level_id(std::string_view text) {
    return narrowed<std::uint32_t>(
        unsigned_text<16>(without_hex_prefixes(text), std::numeric_limits<std::uint32_t>::max()));
}

NumberResult<std::uint32_t> parse_hex_value(std::string_view text) { return parse_level_id(trim_white_space(text)); }

NumberResult<std::uint64_t> parse_hex_u64(std::string_view text) {
    // An empty text is told apart from one that lacks the prefix. Only one prefix is removed, so
    // "0x0x1f" fails at the second 'x', unlike in parse_level_id.
    if (!text.starts_with("0x")) {
        if (text.empty()) return std::unexpected(NumberError{NumberError::Kind::Empty});
        return std::unexpected(NumberError{NumberError::Kind::InvalidDigit});
    }
    return unsigned_text<16>(text.substr(2), std::numeric_limits<std::uint64_t>::max());
}

NumberResult<float> parse_f32(std::string_view text) {
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    // from_chars takes a "-" of its own; after a "+" that would be a second sign.
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-'))
        return std::unexpected(NumberError{NumberError::Kind::InvalidFloat});
    float value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars stops at the first character it can't use, so "1.5x" would pass as 1.5 without
    // the end test. An out-of-range value is reported as InvalidFloat too, not as Overflow.
    if (error != std::errc{} || ptr != end) return std::unexpected(NumberError{NumberError::Kind::InvalidFloat});
    return value;
}

// A text with n separators gives n + 1 pieces: "a,,b" gives "a", "" and "b", and an empty text
// gives one empty piece. `done_` is needed because an empty rest can still be a piece that is due,
// as after the comma in "a,".
std::optional<std::string_view> TextPieces::next() {
    if (done_) return std::nullopt;
    const std::size_t at = rest_.find(separator_);
    if (at == std::string_view::npos) {
        done_ = true;
        return rest_;
    }
    const std::string_view piece = rest_.substr(0, at);
    rest_.remove_prefix(at + 1);
    return piece;
}

std::optional<std::string_view> next_text_piece(TextPieces& pieces) {
    // With a comma as separator, " a , ,b" gives "a", then "b", then none.
    for (std::optional<std::string_view> piece = pieces.next(); piece; piece = pieces.next()) {
        const std::string_view trimmed = trim_white_space(*piece);
        if (!trimmed.empty()) return trimmed;
    }
    return std::nullopt;
}

std::optional<NumberResult<std::uint32_t>> next_integer(TextPieces& pieces) {
    return next_parsed<std::uint32_t>(pieces, false, parse_u32);
}
std::optional<NumberResult<std::uint32_t>> next_trimmed_integer(TextPieces& pieces) {
    return next_parsed<std::uint32_t>(pieces, true, parse_u32);
}
std::optional<NumberResult<float>> next_float(TextPieces& pieces) {
    return next_parsed<float>(pieces, false, parse_f32);
}
std::optional<NumberResult<float>> next_trimmed_float(TextPieces& pieces) {
    return next_parsed<float>(pieces, true, parse_f32);
}

NumberResult<std::vector<float>> parse_float_list(std::string_view text) {
    std::vector<float> out;
    TextPieces pieces(text, ',');
    // The loop condition tests only whether a piece was left; the parse result is tested inside.
    // An empty text is one empty piece, so it fails with InvalidFloat instead of giving an empty
    // list, and a trailing comma fails likewise.
    while (const std::optional<NumberResult<float>> value = next_float(pieces)) {
        if (!*value) return std::unexpected(value->error());
        out.push_back(**value);
    }
    return out;
}

NumberResult<std::vector<std::uint32_t>> parse_id_list(std::string_view text) {
    std::vector<std::uint32_t> out;
    TextPieces pieces(text, ',');
    // Trimming lets "1, 2" read as 1 and 2. An empty text or a trailing comma still fails, with
    // Empty.
    while (const std::optional<NumberResult<std::uint32_t>> value = next_trimmed_integer(pieces)) {
        if (!*value) return std::unexpected(value->error());
        out.push_back(**value);
    }
    return out;
}

std::vector<std::uint64_t> parse_number_list(std::string_view text) {
    std::vector<std::uint64_t> out;
    TextPieces pieces(text, ',');
    while (const std::optional<std::string_view> raw = pieces.next()) {
        std::string_view piece = trim_white_space(*raw);
        if (piece.starts_with('+')) piece.remove_prefix(1);
        // from_chars takes no sign of its own for an unsigned number, so a
        // '-' (like any other character) fails the piece.
        std::uint64_t value = 0;
        const char* end = piece.data() + piece.size();
        const auto [ptr, error] = std::from_chars(piece.data(), end, value);
        // A bad piece is dropped without a report: "1,12a,+3" gives 1 and 3. The end test is what
        // rejects "12a", where from_chars stops after the 12.
        if (piece.empty() || error != std::errc{} || ptr != end) continue;
        out.push_back(value);
    }
    return out;
}

std::string format_grouped_number(std::uint32_t value) {
    if (value < 1000) return fmt::format("{}", value);
    if (value < 1000000) return fmt::format("{},{:03}", value / 1000, value % 1000);
    // Division and remainder run left to right: 1234567 / 1000 is 1234, and 1234 % 1000 is the
    // middle group 234. The padding to three digits keeps inner zeros, so 1000005 becomes
    // "1,000,005".
    return fmt::format("{},{:03},{:03}", value / 1000000, value / 1000 % 1000, value % 1000);
}

std::string copy_trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

std::string default_join_address() { return "127.0.0.1:27420"; }

std::vector<std::uint32_t> default_id_list() { return {0x02000414, 0x02000415, 0x02000416, 0x0200041B}; }

}  // namespace gw

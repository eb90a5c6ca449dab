/*
 * Converts between typed text and join targets through functions that share no mutable state. Text
 * for either kind of code first passes one filter that drops separators and folds case, and the
 * count of characters left then tells a short code (4) from a join code (16). Encoder and decoder
 * walk the same 80 bits, highest bit first: address, port, protocol, flags, then a checksum, so a
 * change to one must be mirrored in the other. Failure comes back as an empty optional or a
 * JoinCodeError value.
 */
#include "net/join_code.hpp"

#include <fmt/core.h>

#include "core/checksum.hpp"
#include "core/text.hpp"

namespace gw::net {
namespace {

constexpr std::string_view DIGITS = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// 16 digits of five bits are 80 bits, exactly the ten bytes, so no padding bits are left to check.
constexpr std::size_t CODE_DIGITS = 16;
constexpr std::size_t CODE_BYTES = 10;

JoinCodeError malformed() { return JoinCodeError{JoinCodeError::Kind::Malformed}; }

// The digit value of an upper-case character, with the letters people
// confuse read as the digits they look like; none for anything else.
std::optional<std::uint8_t> digit_value(char32_t c) {
    if (c == 'I' || c == 'L') return 1;
    if (c == 'O') return 0;
    // Must come before the cast to char, which would otherwise cut U+0130 down to 0x30 and accept
    // it as "0".
    if (c > 0x7F) return std::nullopt;
    const std::size_t at = DIGITS.find(static_cast<char>(c));
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<std::uint8_t>(at);
}

// The text's characters without white space and "-", a-z made capitals;
// none when the text is not valid UTF-8.
std::optional<std::u32string> significant_characters(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = utf8_decode(text, at);
        if (!c.valid) return std::nullopt;
        at += c.length;
        if (c.code == '-' || is_white_space(c.code)) continue;
        out.push_back(c.code >= 'a' && c.code <= 'z' ? c.code - 'a' + 'A' : c.code);
    }
    return out;
}

// "a.b.c.d:port" with decimal parts (an address part has no leading zero).
std::optional<JoinAddress> ipv4_socket_address(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // Port 0 passes here, so that the caller can refuse it as an address instead of trying the
    // text as a code.
    const std::optional<std::uint32_t> port = parse_decimal(text.substr(colon + 1), 5, 0xFFFF, true);
    if (!port) return std::nullopt;
    JoinAddress out;
    out.port = static_cast<std::uint16_t>(*port);
    std::string_view rest = text.substr(0, colon);
    for (std::size_t k = 0; k < 4; ++k) {
        // The fourth part takes all that is left, so "1.2.3.4.5:80" fails: its last part "4.5" is
        // not a number.
        const std::size_t dot = k < 3 ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::optional<std::uint32_t> part = parse_decimal(rest.substr(0, dot), 3, 255, false);
        if (!part) return std::nullopt;
        out.address[k] = static_cast<std::uint8_t>(*part);
        rest = k < 3 ? rest.substr(dot + 1) : std::string_view{};
    }
    return out;
}

}  // namespace

// The limit is tested after the loop, so `max_digits` must stay at nine or less to keep the 32-bit
// sum from wrapping. A lone "0" passes even without `leading_zero`.
std::optional<std::uint32_t> parse_decimal(std::string_view s, std::size_t max_digits, std::uint32_t limit,
                                     bool leading_zero) {
    if (s.empty() || s.size() > max_digits) return std::nullopt;
    if (!leading_zero && s.size() > 1 && s[0] == '0') return std::nullopt;
    std::uint32_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v > limit) return std::nullopt;
    return v;
}

std::string join_code_error_text(const JoinCodeError& error) {
    switch (error.kind) {
        case JoinCodeError::Kind::Malformed:
            return "Malformed";
        case JoinCodeError::Kind::Checksum:
            return "Checksum";
        case JoinCodeError::Kind::Version:
            break;
    }
    return fmt::format("Version (theirs {}, ours {})", error.theirs, error.ours);
}

std::string encode_join_code(const JoinCode& code) {
    std::array<std::uint8_t, CODE_BYTES> b{code.address[0], code.address[1], code.address[2], code.address[3],
                                           static_cast<std::uint8_t>(code.port >> 8),
                                           static_cast<std::uint8_t>(code.port), code.protocol, code.flags};
    // The checksum covers the eight payload bytes and is stored high byte first, as the decoder
    // reads it.
    const std::uint16_t crc = crc16_ccitt_false(std::span(b).first(8));
    b[8] = static_cast<std::uint8_t>(crc >> 8);
    b[9] = static_cast<std::uint8_t>(crc);
    std::string out;
    for (std::size_t d = 0; d < CODE_DIGITS; ++d) {
        if (d > 0 && d % 4 == 0) out.push_back('-');
        // Digit d holds bits 79 - 5d down to 75 - 5d of the ten bytes.
        std::uint32_t v = 0;
        // For an address starting 192.168 the bits run 11000000 10101000: digit 0 takes 11000 =
        // 24, written "R", and digit 1 takes 000 from the first byte and 10 from the second = 2,
        // written "2".
        for (std::size_t bit = 5 * d; bit < 5 * d + 5; ++bit) v = v << 1 | (b[bit / 8] >> (7 - bit % 8) & 1u);
        out.push_back(DIGITS[v]);
    }
    return out;
}

std::expected<JoinCode, JoinCodeError> decode_join_code(std::string_view text) {
    const std::optional<std::u32string> chars = significant_characters(text);
    if (!chars || chars->size() != CODE_DIGITS) return std::unexpected(malformed());
    std::array<std::uint8_t, CODE_BYTES> b{};
    for (std::size_t d = 0; d < CODE_DIGITS; ++d) {
        const std::optional<std::uint8_t> v = digit_value((*chars)[d]);
        if (!v) return std::unexpected(malformed());
        for (std::size_t k = 0; k < 5; ++k) {
            const std::size_t bit = 5 * d + k;
            // The inverse of the encoder's bit walk. Bits are only ORed in, so the array has to
            // start at zero.
            b[bit / 8] = static_cast<std::uint8_t>(b[bit / 8] | (*v >> (4 - k) & 1u) << (7 - bit % 8));
        }
    }
    const std::uint16_t crc = crc16_ccitt_false(std::span(b).first(8));
    // Tested before the protocol byte, so a mistyped digit is reported as a checksum error and not
    // as a host of another version.
    if (crc != (b[8] << 8 | b[9])) return std::unexpected(JoinCodeError{JoinCodeError::Kind::Checksum});
    if (b[6] != JOIN_CODE_PROTOCOL)
        return std::unexpected(JoinCodeError{JoinCodeError::Kind::Version, b[6], JOIN_CODE_PROTOCOL});
    return JoinCode{{b[0], b[1], b[2], b[3]}, static_cast<std::uint16_t>(b[4] << 8 | b[5]), b[6], b[7]};
}

std::optional<ShortCode> normalise_short_code(std::string_view text) {
    const std::optional<std::u32string> chars = significant_characters(text);
    if (!chars || chars->size() != 4) return std::nullopt;
    ShortCode code{};
    for (std::size_t k = 0; k < 4; ++k) {
        const char32_t c = (*chars)[k];
        // Unlike in a join code, look-alikes are not mapped: 0, 1, I, L and O are outside this
        // alphabet and refuse the whole text.
        if (c > 0x7F || SHORT_CODE_ALPHABET.find(static_cast<char>(c)) == std::string_view::npos) return std::nullopt;
        code[k] = static_cast<std::uint8_t>(c);
    }
    return code;
}

std::string short_code_text(const ShortCode& code) {
    std::string out;
    for (const std::uint8_t b : code) utf8_append(out, b);
    return out;
}

JoinTarget parse_join_target(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    // A text that reads as an address cannot be a code, since ":" belongs to neither alphabet. The
    // two codes differ in length, so at most one reading fits, and text that fits none ends with
    // the error of decode_join_code.
    if (const std::optional<JoinAddress> address = ipv4_socket_address(trimmed)) {
        if (address->port == 0) return malformed();
        return *address;
    }
    if (const std::optional<ShortCode> code = normalise_short_code(trimmed)) return *code;
    std::expected<JoinCode, JoinCodeError> code = decode_join_code(trimmed);
    if (!code) return code.error();
    return *code;
}

}  // namespace gw::net

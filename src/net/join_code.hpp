// What a player types into the join box: a host's IPv4 address and port, a
// 16-digit join code (the host's address, port, protocol and reachability
// packed with a checksum into digits easy to read aloud), or a four-
// character short code that the lobby service hands out and resolves.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gw::net {

inline constexpr std::uint8_t JOIN_CODE_PROTOCOL = 8;
// Join code flags: the address is what a STUN server saw and no port is
// forwarded; different STUN servers saw different ports.
inline constexpr std::uint8_t JOIN_FLAG_PUBLIC_ONLY = 0x01;
inline constexpr std::uint8_t JOIN_FLAG_PORTS_DIFFER = 0x02;

struct JoinCode {
    std::array<std::uint8_t, 4> address{};  // a.b.c.d as a, b, c, d
    std::uint16_t port = 0;
    std::uint8_t protocol = JOIN_CODE_PROTOCOL;
    std::uint8_t flags = 0;
    bool operator==(const JoinCode&) const = default;
};

struct JoinCodeError {
    enum class Kind : std::uint8_t { Malformed, Checksum, Version };
    Kind kind = Kind::Malformed;
    std::uint8_t theirs = 0;  // Version only: the code's protocol byte
    std::uint8_t ours = 0;    // Version only
    bool operator==(const JoinCodeError&) const = default;
};
// "Malformed", "Checksum" or "Version (theirs 7, ours 8)".
std::string join_code_error_text(const JoinCodeError& error);

// The 19-character text: 16 digits in four groups joined by "-".
std::string encode_join_code(const JoinCode& code);
// Case, white space and "-" anywhere are ignored; I and L read as 1, O as 0.
std::expected<JoinCode, JoinCodeError> decode_join_code(std::string_view text);

// A decimal number of one to `max_digits` digits and a value up to `limit`;
// `leading_zero` allows "07".
std::optional<std::uint32_t> parse_decimal(std::string_view s, std::size_t max_digits, std::uint32_t limit,
                                           bool leading_zero);

inline constexpr std::string_view SHORT_CODE_ALPHABET = "23456789ABCDEFGHJKMNPQRSTVWXYZ";
using ShortCode = std::array<std::uint8_t, 4>;
// White space and "-" dropped, a-z made capitals; none unless exactly four
// characters of the alphabet are left.
std::optional<ShortCode> normalise_short_code(std::string_view text);
// Each byte as the character of the same code point, so a byte of 128 or
// more becomes two bytes of UTF-8.
std::string short_code_text(const ShortCode& code);

struct JoinAddress {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;  // never 0
    bool operator==(const JoinAddress&) const = default;
};
using JoinTarget = std::variant<JoinCode, ShortCode, JoinAddress, JoinCodeError>;
// Trimmed, then read as an IPv4 socket address (port 0 is `Malformed`), else
// as a short code, else as a join code.
JoinTarget parse_join_target(std::string_view text);

}  // namespace gw::net

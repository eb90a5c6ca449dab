// The game's text table (USATxt.dat) and its 8-bit character set.
//
// The file stores every text the game shows in its own 8-bit character set.
// The table converts the whole string block to UTF-8 once, when it is parsed,
// and keeps where each string starts in the converted text; lookups then only
// find a zero byte.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/buf.hpp"

namespace gw {

// Characters of the game's bytes 0x80 to 0x9F, indexed by the byte's low five
// bits. Bytes below 0x80 are ASCII and bytes from 0xA0 are U+00A0 to U+00FF.
// This is Windows-1252 moved down by one byte from 0x81 on (its unassigned
// codes as U+FFFD), not Windows-1252 itself.
inline constexpr std::array<char32_t, 32> HIGH_BYTE_CHARS = {
    U'\u20AC', U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021', U'\u02C6',
    U'\u2030', U'\u0160', U'\u2039', U'\u0152', U'\uFFFD', U'\u017D', U'\uFFFD', U'\uFFFD',
    U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014', U'\u02DC',
    U'\u2122', U'\u0161', U'\u203A', U'\u0153', U'\uFFFD', U'\u017E', U'\u0178', U'\uFFFD',
};

// The game's 8-bit code of a character, by which fonts find their glyphs
// (the HUD fonts' font_char_code).
// Characters of HIGH_BYTE_CHARS map to 0x80 plus their first index (so every
// U+FFFD gives 0x8C); every other character keeps its own value, which may be
// far above 0xFF.
constexpr std::uint32_t char_to_game_code(std::uint32_t c) {
    if (c < 0x152) return c;  // below the table's smallest character: every ASCII and Latin-1 letter
    for (std::uint32_t i = 0; i < HIGH_BYTE_CHARS.size(); ++i)
        if (HIGH_BYTE_CHARS[i] == c) return 0x80 + i;
    return c;
}

class TextTable {
public:
    // Reads the whole file. Errors are Invalid with the texts "text table: no
    // header", "text table: data past the file", "text table: offsets past the
    // file", "text table: no fixup count" and "text table: fixups past the file".
    static FormatResult<TextTable> parse(Bytes file);

    // The text of an id (bank in bits 24 to 31, index within the bank below),
    // borrowed from the table; none when the id names no string.
    std::optional<std::string_view> get(std::uint32_t id) const;

    // The text of `id` with each of %c, %d, %s and %x replaced by the next
    // argument as it is (nothing once the arguments are used up) and "%%" by
    // "%". Any other "%" stays; widths and flags are not understood. A missing
    // text gives the empty string.
    std::string format(std::uint32_t id, std::span<const std::string_view> args) const;
    std::string format(std::uint32_t id, std::initializer_list<std::string_view> args) const {
        return format(id, std::span<const std::string_view>(args.begin(), args.size()));
    }

    // The converted string block, the start of each string in it (string n,
    // counted from 1, at offsets()[n - 1]) and the per-bank fixups.
    const std::string& data() const { return data_; }
    const std::vector<std::uint32_t>& offsets() const { return offsets_; }
    const std::vector<std::uint32_t>& fixups() const { return fixups_; }

private:
    std::string data_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> fixups_;
};

}  // namespace gw

/*
 * Decodes, checks, repairs, cuts, trims and lowercases UTF-8 text. Most of it rests on
 * utf8_decode, which reads one character or one ill-formed run at an offset and reports its length
 * in bytes; callers walk a string by adding that length, which is at least 1, so their loops
 * advance. Questions about a character's class are answered by binary search in the included range
 * tables. utf8_append is the opposite direction and builds the output of the functions that change
 * characters.
 */
#include "core/text.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace gw {
namespace {

// Both ends are included. These types stand before the include because the tables in it are built
// from them.
struct CodeRange {
    char32_t first, last;
};
struct LowerPair {
    char32_t from, to;
};
// Only the first `count` entries of `to` are meant to be read.
struct LowerLong {
    char32_t from;
    char32_t to[3];
    std::size_t count;
};

#include "core/text_tables.inc"

// Needs the ranges sorted and not overlapping. upper_bound finds the first range that starts past
// c, so only the one before it can hold c. With ranges 9 to 13 and 32 to 32, c = 20 lands on the
// second, and the one before ends at 13: not contained.
template <std::size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t c) {
    const auto* r = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                     [](char32_t v, const CodeRange& e) { return v < e.first; });
    return r != std::begin(ranges) && c <= std::prev(r)->last;
}

}  // namespace

// `at` must lie below s.size(). For ill-formed input the length covers only the bytes that matched
// so far, so the offending byte is decoded afresh: E2 82 41 gives U+FFFD with length 2, and 41
// then stands as its own character. The whole form E2 82 AC gives U+20AC with length 3.
Utf8Char utf8_decode(std::string_view s, std::size_t at) {
    const auto b = static_cast<std::uint8_t>(s[at]);
    if (b < 0x80) return {b, 1, true};
    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    char32_t code = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        code = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;  // no overlong forms
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        code = b & 0x07;
        if (b == 0xF0) lo = 0x90;  // no overlong forms
        if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {U'\uFFFD', 1, false};  // 0x80..0xC1 and 0xF5..0xFF never start a character
    }
    for (std::size_t j = 1; j <= need; ++j) {
        const std::uint8_t min = j == 1 ? lo : 0x80, max = j == 1 ? hi : 0xBF;
        // The text ends inside a character; j then reaches exactly to the end of s.
        if (at + j >= s.size()) return {U'\uFFFD', j, false};
        const auto c = static_cast<std::uint8_t>(s[at + j]);
        if (c < min || c > max) return {U'\uFFFD', j, false};
        code = code << 6 | (c & 0x3F);
    }
    return {code, need + 1, true};
}

// An ill-formed run counts as one character, which matches the single U+FFFD that utf8_lossy
// writes for it.
std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) i += std::max<std::size_t>(utf8_decode(s, i).length, 1);
    return n;
}

bool utf8_valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = utf8_decode(s, i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view s) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    // Names and keys off the wire are mostly ASCII, which is whole as it stands.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(s);
    std::string out;
    // Only a first estimate, since a bad byte grows to the three bytes of U+FFFD: 41 FF becomes
    // four bytes.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = utf8_decode(s, i);
        if (c.valid)
            out.append(s.substr(i, c.length));
        else
            out += REPLACEMENT;
        i += c.length;
    }
    return out;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void utf8_append(std::string& out, char32_t code) {
    // Surrogates and values past the Unicode range have no valid encoding, so replacing them first
    // keeps the appended bytes valid UTF-8.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

namespace {

// A surrogate in its three-byte form (ED A0..BF 80..BF) at s[at]: its unit.
std::optional<char32_t> encoded_surrogate(std::string_view s, std::size_t at) {
    // The length test comes first, so `at` may be the end of s; clipboard_text relies on this when
    // it looks behind a surrogate that closes the text.
    if (at + 3 > s.size() || static_cast<unsigned char>(s[at]) != 0xED) return std::nullopt;
    const auto b1 = static_cast<unsigned char>(s[at + 1]), b2 = static_cast<unsigned char>(s[at + 2]);
    if (b1 < 0xA0 || b1 > 0xBF || b2 < 0x80 || b2 > 0xBF) return std::nullopt;
    // ED A0 BD gives D000 | 800 | 3D = D83D.
    return static_cast<char32_t>(0xD000 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
}

}  // namespace

// The repair comes before the measuring, so the limit holds for the returned bytes, with U+FFFD
// counted as three. The cut falls between whole characters: 61 E2 82 AC with a limit of 3 keeps
// only 61, because the next character would end at 4.
std::string utf8_cut(std::string_view s, std::size_t max_bytes) {
    std::string text = utf8_lossy(s);
    if (text.size() <= max_bytes) return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + utf8_decode(text, end).length;
        if (next > max_bytes) break;
        end = next;
    }
    text.resize(end);
    return text;
}

// The limit counts UTF-16 units, so a character from U+10000 up costs two, and a NUL ends the
// text. Surrogates encoded one by one, which utf8_decode rejects, are recognised first and joined
// into one character when they form a pair.
std::string clipboard_text(std::string_view s, std::size_t max_units) {
    std::string out;
    std::size_t units = 0, at = 0;
    while (at < s.size() && units < max_units && s[at] != '\0') {
        char32_t code = 0;
        if (const std::optional<char32_t> high = encoded_surrogate(s, at)) {
            at += 3;
            // `at` already stands behind the first surrogate. If what follows is no low half, it
            // is not consumed and the next turn examines it anew.
            const std::optional<char32_t> low = *high < 0xDC00 ? encoded_surrogate(s, at) : std::nullopt;
            if (low && *low >= 0xDC00 && units + 2 <= max_units) {
                at += 3;
                // D83D with DE00 gives 10000 + F400 + 200 = 1F600, all in hexadecimal.
                code = 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
            } else {
                code = 0xFFFD;  // unpaired, or its pair lies past the cut
            }
        } else {
            const Utf8Char c = utf8_decode(s, at);
            at += c.length;
            code = c.code;
            // Past the cut only the first unit would remain: unpaired.
            if (code >= 0x10000 && units + 2 > max_units) code = 0xFFFD;
        }
        // Counted after the replacements above, so a character turned into U+FFFD costs one unit
        // and may fill the last place.
        units += code >= 0x10000 ? 2 : 1;
        utf8_append(out, code);
    }
    return out;
}

bool is_white_space(char32_t c) { return in_ranges(WHITE_SPACE, c); }
bool is_cased(char32_t c) { return in_ranges(CASED, c); }
bool is_case_ignorable(char32_t c) { return in_ranges(CASE_IGNORABLE, c); }

// The result is a view into s and lives no longer than its bytes. Ill-formed bytes count as text
// and are kept.
std::string_view trim_white_space_walk(std::string_view s) {
    // One forward walk: characters can only be told apart from the front.
    std::size_t first = s.size(), end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = utf8_decode(s, i);
        if (!c.valid || !is_white_space(c.code)) {
            first = std::min(first, i);
            end = i + c.length;
        }
        i += c.length;
    }
    // For two spaces, "a b" and a space, first is 2 and end is 5. Text of nothing but white space
    // leaves first at s.size() and end at 0, hence the empty view.
    return first < end ? s.substr(first, end - first) : std::string_view{};
}

// All characters are decoded up front because the sigma rule has to look both back and ahead.
// Ill-formed bytes are copied unchanged, and the result may differ from s in byte length.
std::string to_lower(std::string_view s) {
    struct Decoded {
        Utf8Char c;
        std::size_t at;
    };
    std::vector<Decoded> chars;
    chars.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = utf8_decode(s, i);
        chars.push_back({c, i});
        i += c.length;
    }
    // Final sigma: a cased letter before it and none after it, case-ignorable
    // characters skipped on both sides.
    const auto cased_beside = [&chars](std::size_t k, int dir) {
        // Both directions step before the body runs, so k itself is not examined. Going back, the
        // test j-- > 0 ends the loop at index 0 before chars is read again.
        for (std::size_t j = k; dir < 0 ? j-- > 0 : ++j < chars.size();) {
            const Utf8Char& c = chars[j].c;
            if (!c.valid) return false;
            if (is_case_ignorable(c.code)) continue;
            return is_cased(c.code);
        }
        return false;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const Utf8Char& c = chars[k].c;
        if (!c.valid) {
            out.append(s.substr(chars[k].at, c.length));
            continue;
        }
        // Has to precede the table lookups, which see a character without its neighbours. In
        // U+039F U+03A3 the sigma closes the word and becomes U+03C2; a lone U+03A3 goes on to the
        // tables.
        if (c.code == 0x03A3 && cased_beside(k, -1) && !cased_beside(k, +1)) {
            utf8_append(out, 0x03C2);
            continue;
        }
        // Needs LOWER_SIMPLE sorted by `from`. lower_bound gives the first entry not below the
        // code, which may belong to another character, so equality is tested next.
        const auto* simple = std::lower_bound(std::begin(LOWER_SIMPLE), std::end(LOWER_SIMPLE), c.code,
                                              [](const LowerPair& p, char32_t v) { return p.from < v; });
        if (simple != std::end(LOWER_SIMPLE) && simple->from == c.code) {
            utf8_append(out, simple->to);
            continue;
        }
        // A linear scan, so LOWER_LONG needs no particular order.
        const auto* full = std::find_if(std::begin(LOWER_LONG), std::end(LOWER_LONG),
                                        [&c](const LowerLong& l) { return l.from == c.code; });
        if (full != std::end(LOWER_LONG)) {
            for (std::size_t j = 0; j < full->count; ++j) utf8_append(out, full->to[j]);
            continue;
        }
        utf8_append(out, c.code);
    }
    return out;
}

std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string ascii_uppercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // The sizes must be compared first: this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace gw

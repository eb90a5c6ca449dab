// Text rules shared by every reader and, later, every settings and report file:
// one UTF-8 decoder (the strict rule) and the ASCII case and white-space helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gw {

// One decoded character. An invalid sequence decodes as U+FFFD with `valid`
// false; its length is the maximal valid prefix of a well-formed sequence,
// at least one byte, so a truncated sequence is one replacement and a stray
// byte is one.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
    bool valid = false;
};

// The character starting at s[at] (at < s.size()). Strict: overlong forms,
// surrogates and code points above U+10FFFF are invalid.
Utf8Char utf8_decode(std::string_view s, std::size_t at);

// The number of characters of the text, each invalid sequence counting as one.
std::size_t utf8_length(std::string_view s);

// True when the whole text is well-formed UTF-8 by the rule above.
bool utf8_valid(std::string_view s);

// The bytes as UTF-8, each invalid sequence becoming U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf8_lossy(std::string_view s);

// The text as valid UTF-8 (each invalid sequence becoming U+FFFD), cut to
// the longest run of whole characters that fits `max_bytes`.
std::string utf8_cut(std::string_view s, std::size_t max_bytes);

// Text as a clipboard of UTF-16 units hands it over, from UTF-8 (a desktop's
// clipboard may also hold surrogates in their three-byte forms): up to the
// first NUL, at most `max_units` UTF-16 units, a character whose second unit
// would lie past the cut kept as its first, and every unpaired surrogate and
// invalid sequence as U+FFFD.
std::string clipboard_text(std::string_view s, std::size_t max_units = 4096);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or one above U+10FFFF).
void utf8_append(std::string& out, char32_t code);

// Unicode White_Space (of the Unicode version in text_tables.inc), which includes the ASCII spaces, tabs and line ends.
bool is_white_space(char32_t c);
// The walk of trim_white_space for text that does not begin and end in ASCII.
std::string_view trim_white_space_walk(std::string_view s);

// Without leading and trailing White_Space characters; an invalid sequence is
// never white space, so it is never trimmed. Inline for the common case of
// short ASCII fields, which the frame update trims by the hundred.
inline std::string_view trim_white_space(std::string_view s) {
    // An ASCII byte is always a whole character (a broken sequence ends
    // before it), so ASCII at both ends settles the trim without a walk.
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    const auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t lead = 0, tail = s.size();
    while (lead < tail && ascii_space(s[lead])) ++lead;
    while (tail > lead && ascii_space(s[tail - 1])) --tail;
    if (lead == tail || (ascii(s[lead]) && ascii(s[tail - 1]))) return s.substr(lead, tail - lead);
    return trim_white_space_walk(s);
}

// The full Unicode lower-case mapping (no locale), final sigma included:
// a capital sigma after a cased letter and not before one becomes the final
// form. Invalid sequences are copied unchanged.
std::string to_lower(std::string_view s);
// Unicode Cased and Case_Ignorable, the properties of the final-sigma rule.
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string ascii_lowercase(std::string_view s);
std::string ascii_uppercase(std::string_view s);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace gw

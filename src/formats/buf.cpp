/*
 * Renders read and format errors as text for people and as a structured debug form, and decodes
 * arbitrary bytes into well-formed UTF-8. ReadError adds the I/O case and hands everything else to
 * the FormatError it holds.
 */
#include "formats/buf.hpp"

#include <cstring>

#include <fmt/format.h>

namespace gw {

std::string FormatError::message() const {
    if (kind == Kind::Invalid) return text;
    return fmt::format("read out of bounds for {} at {:#x} (+{:#x}) in a {:#x}-byte buffer", what, offset, len,
                       size);
}

std::string FormatError::debug() const {
    if (kind == Kind::Invalid) return fmt::format("Invalid({:?})", text);
    return fmt::format("OutOfBounds {{ what: {:?}, offset: {}, len: {}, size: {} }}", std::string_view(what),
                       offset, len, size);
}

// Only the fields that belong to the kind are compared, so leftovers in the others do not matter;
// `what` is compared by its characters.
bool FormatError::operator==(const FormatError& o) const {
    if (kind != o.kind) return false;
    if (kind == Kind::Invalid) return text == o.text;
    return std::string_view(what) == o.what && offset == o.offset && len == o.len && size == o.size;
}

std::string ReadError::message() const {
    if (kind == Kind::Io) return "I/O error: " + io.text;
    return format.message();
}

std::string ReadError::debug() const {
    if (kind == Kind::Io) return fmt::format("Io({:?})", io.text);
    return fmt::format("Format({})", format.debug());
}

std::string utf8_lossy(Bytes bytes) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        std::size_t need = 0;
        // Narrowing the second byte is enough to refuse overlong forms (after E0 and F0),
        // surrogates (after ED) and code points above U+10FFFF (after F4).
        std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        // On a break, j is the length of the valid prefix, at least 1, so the outer loop always
        // advances. For E2 82 41 it stops at j = 2: one replacement, then the 41 is read afresh as
        // "A".
        std::size_t j = 1;
        for (; j <= need; ++j) {
            if (i + j >= n) break;
            const std::uint8_t c = bytes[i + j];
            const std::uint8_t min = j == 1 ? lo : 0x80, max = j == 1 ? hi : 0xBF;
            if (c < min || c > max) break;
        }
        if (j > need) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), need + 1);
            i += need + 1;
        } else {
            out += REPLACEMENT;
            i += j;  // the valid prefix counts as one bad sequence
        }
    }
    return out;
}

}  // namespace gw

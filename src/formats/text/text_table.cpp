#include "formats/text/text_table.hpp"

#include <algorithm>
#include <array>

#include "core/text.hpp"

namespace gw {
namespace {

// The UTF-8 form of every game byte from 0x80 on (two or three bytes each),
// built once so that the conversion of the string block is a table lookup.
const std::array<std::string, 128>& high_byte_utf8() {
    static const std::array<std::string, 128> table = [] {
        std::array<std::string, 128> t;
        for (std::uint32_t b = 0x80; b <= 0xFF; ++b)
            utf8_append(t[b - 0x80], b < 0xA0 ? HIGH_BYTE_CHARS[b & 0x1F] : static_cast<char32_t>(b));
        return t;
    }();
    return table;
}

// char_to_game_code returns early below U+0152 and relies on this.
static_assert(std::ranges::min(HIGH_BYTE_CHARS) == U'\u0152');

// Where the file's parts lie: the word N sits at C = 4·⌊D/4⌋ + 8.
constexpr std::uint64_t HEADER = 4;

FormatError text_error(const char* text) { return FormatError::invalid(text); }

}  // namespace

FormatResult<TextTable> TextTable::parse(Bytes file) {
    // All positions are 64-bit: C + 4·N and P + 4 + 4·F cannot wrap for any
    // count the file may claim.
    const std::uint64_t size = file.size();
    if (size < HEADER) return std::unexpected(text_error("text table: no header"));
    const std::uint64_t d = le32(file.data());
    const std::uint64_t c = d / 4 * 4 + 8;
    // C + 4 ≥ D + 9, so this check also keeps the string block inside the file.
    if (size < c + 4) return std::unexpected(text_error("text table: data past the file"));
    const std::uint32_t n = le32(file.data() + c);

    TextTable table;
    if (n == 0) return table;
    if (size < c + 4 * std::uint64_t{n}) return std::unexpected(text_error("text table: offsets past the file"));
    const std::uint64_t p = c + 4 * std::uint64_t{n};
    if (size < p + 4) return std::unexpected(text_error("text table: no fixup count"));
    const std::uint32_t f = le32(file.data() + p);
    if (size < p + 4 + 4 * std::uint64_t{f}) return std::unexpected(text_error("text table: fixups past the file"));

    // The counts are checked against the file size above; the lists still grow
    // entry by entry rather than trusting a count for their allocation.
    for (std::uint64_t i = 1; i < n; ++i) table.offsets_.push_back(le32(file.data() + c + 4 * i));
    for (std::uint64_t i = 0; i < f; ++i) table.fixups_.push_back(le32(file.data() + p + 4 + 4 * i));

    // One pass over the block; position[i] is the output length when source
    // byte i is reached, so offsets into the file's bytes become offsets into
    // the UTF-8 text. D + 1 entries: D is bounded by the file size.
    const Bytes block = file.subspan(HEADER, d);
    std::vector<std::uint32_t> position(d + 1);
    std::string& out = table.data_;
    out.reserve(d + 16);
    const std::array<std::string, 128>& high = high_byte_utf8();
    for (std::uint64_t i = 0; i < d; ++i) {
        position[i] = static_cast<std::uint32_t>(out.size());
        const std::uint8_t b = block[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out += high[b - 0x80];
        }
    }
    position[d] = static_cast<std::uint32_t>(out.size());
    for (std::uint32_t& o : table.offsets_) o = position[std::min<std::uint64_t>(o, d)];
    return table;
}

std::optional<std::string_view> TextTable::get(std::uint32_t id) const {
    const std::uint32_t bank = id >> 24;
    if (bank >= fixups_.size()) return std::nullopt;
    const std::uint32_t n = (id & 0xFFFFFF) + fixups_[bank];  // wraps in 32 bits on purpose
    if (n == 0 || n > offsets_.size()) return std::nullopt;
    // Every offset is a character boundary of data_ and every string ends at a
    // zero byte or at the end, so the result is always whole UTF-8.
    const std::string_view all(data_);
    const std::size_t start = std::min<std::size_t>(offsets_[n - 1], all.size());
    std::size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    return all.substr(start, end - start);
}

std::string TextTable::format(std::uint32_t id, std::span<const std::string_view> args) const {
    const std::string_view text = get(id).value_or(std::string_view());
    std::string out;
    out.reserve(text.size());
    std::size_t next_arg = 0;
    // Byte by byte is the same as character by character here: '%' and the
    // four letters are ASCII, which never occurs inside a multi-byte sequence.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '%' || i + 1 == text.size()) {
            out.push_back(ch);
            continue;
        }
        const char spec = text[++i];
        if (spec == 'c' || spec == 'd' || spec == 's' || spec == 'x') {
            if (next_arg < args.size()) out.append(args[next_arg]);
            ++next_arg;
        } else if (spec == '%') {
            out.push_back('%');
        } else {
            out.push_back('%');
            out.push_back(spec);
        }
    }
    return out;
}

}  // namespace gw

#include "formats/level/sequence.hpp"

namespace gw {
namespace {
// Values a record holds beyond its stated count, by kind.
std::uint32_t value_count(std::uint8_t kind, std::uint8_t n) {
    if (kind == 0) return n + 3u;
    if (kind <= 4) return n + 2u;
    return n;
}
}  // namespace

FormatResult<SequenceTable> SequenceTable::parse(Bytes entry) {
    if (entry.size() < 8) return std::unexpected(FormatError::out_of_bounds("u16", 6, 2, entry.size()));
    const std::uint16_t count_word = le16(entry.data() + 6);
    const unsigned count = count_word & 0x1FF;
    SequenceTable out;
    out.flag = (count_word & 0x8000) != 0;
    out.records.reserve(count);  // at most 511
    std::uint64_t at = 8;
    for (unsigned r = 0; r < count; ++r) {
        auto kind = read_u8(entry, at);
        if (!kind) return std::unexpected(kind.error());
        auto n = read_u8(entry, at + 1);
        if (!n) return std::unexpected(n.error());
        SequenceRecord record;
        record.kind = *kind;
        const std::uint32_t v = value_count(*kind, *n);
        record.values.reserve(v);
        for (std::uint32_t j = 0; j < v; ++j) {
            auto value = read_u16_le(entry, at + 2 + 2 * std::uint64_t{j});
            if (!value) return std::unexpected(value.error());
            record.values.push_back(*value);
        }
        out.records.push_back(std::move(record));
        at += 2 + 2 * std::uint64_t{v};
    }
    out.id = le32(entry.data());
    out.value = le16(entry.data() + 4);
    return out;
}

}  // namespace gw

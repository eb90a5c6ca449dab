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
    GW_TRY(const std::uint16_t count_word, read_u16_le(entry, 6));
    const unsigned count = count_word & 0x1FF;
    SequenceTable out;
    out.flag = (count_word & 0x8000) != 0;
    out.records.reserve(count);  // at most 511
    std::uint64_t at = 8;
    for (unsigned r = 0; r < count; ++r) {
        SequenceRecord record;
        GW_TRY(record.kind, read_u8(entry, at));
        GW_TRY(const auto n, read_u8(entry, at + 1));
        const std::uint32_t v = value_count(record.kind, n);
        record.values.reserve(v);
        for (std::uint32_t j = 0; j < v; ++j) {
            GW_TRY(const auto value, read_u16_le(entry, at + 2 + 2 * std::uint64_t{j}));
            record.values.push_back(value);
        }
        out.records.push_back(std::move(record));
        at += 2 + 2 * std::uint64_t{v};
    }
    // The first 8 bytes are known to be there since the count word was read.
    out.id = le32(entry.data());
    out.value = le16(entry.data() + 4);
    return out;
}

}  // namespace gw

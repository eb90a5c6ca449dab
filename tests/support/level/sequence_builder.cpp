/*
 * Collects records in call order and writes them after an eight-byte header, whose last word packs
 * the record count, spare bits and the flag.
 */
#include "support/level/sequence_builder.hpp"

#include "support/le_writer.hpp"

namespace gw::test {

SequenceTableBuilder& SequenceTableBuilder::record(std::uint8_t kind, std::uint8_t n, std::vector<std::uint16_t> values) {
    records_.push_back(Record{kind, n, std::move(values)});
    return *this;
}

SequenceTableBuilder& SequenceTableBuilder::unused_count_bits(std::uint16_t bits) {
    // The mask keeps the spare bits from touching the count below them or the flag above.
    unused_ = bits & 0x7E00;
    return *this;
}

std::vector<std::uint8_t> SequenceTableBuilder::build() const {
    LeWriter w;
    // Three records with the flag set give 0x8003.
    w.u32(id_).u16(value_).u16(static_cast<std::uint16_t>((records_.size() & 0x1FF) | unused_ | (flag_ ? 0x8000 : 0)));
    for (const Record& r : records_) {
        w.u8(r.kind).u8(r.n);
        for (std::uint16_t v : r.values) w.u16(v);
    }
    return w.bytes;
}

}  // namespace gw::test

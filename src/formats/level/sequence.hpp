// Sequence tables (.bin entries of kind 5): an id and a list of short records,
// each a kind byte with 16-bit values. What the records mean is up to their readers.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buf.hpp"

namespace gw {

struct SequenceRecord {
    std::vector<std::uint16_t> values;
    std::uint8_t kind = 0;
};

struct SequenceTable {
    std::vector<SequenceRecord> records;
    std::uint32_t id = 0;
    std::uint16_t value = 0;
    bool flag = false;

    static FormatResult<SequenceTable> parse(Bytes entry);
};

}  // namespace gw

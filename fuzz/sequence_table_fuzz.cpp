// Sequence tables (.bin entries of kind 5).
#include <cstddef>
#include <cstdint>

#include "formats/level/sequence.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto table = gw::SequenceTable::parse(gw::Bytes(data, size));
    if (!table) return 0;
    // The count is nine bits; every record takes two bytes and two per value.
    std::uint64_t bytes = 8;
    for (const gw::SequenceRecord& r : table->records) bytes += 2 + 2 * r.values.size();
    if (table->records.size() > 511 || bytes > size) __builtin_trap();
    return 0;
}

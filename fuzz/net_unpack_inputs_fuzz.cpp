// The packed input records of a datagram: a u16 slot mask, a tick count byte,
// then the packed bytes. What unpacks must pack and unpack to the same records.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/input_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto mask = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::size_t ticks = data[2];
    const auto records = gw::net::unpack_inputs(mask, ticks, std::span(data + 3, size - 3));
    if (!records) return 0;
    const std::size_t n = static_cast<std::size_t>(std::popcount(mask));
    if (records->size() != ticks * n) __builtin_trap();
    std::vector<std::uint8_t> packed;
    gw::net::pack_inputs(mask, *records, packed);
    const auto back = gw::net::unpack_inputs(mask, ticks, packed);
    if (!back || *back != *records) __builtin_trap();
    return 0;
}

// The speech stream table and the cut of one stream's data out of STREAMS.BIN.
//
// Input: a u16 (little-endian) length n, then n bytes of STREAMS.LUT (fewer
// when the input ends first); the rest of the input is STREAMS.BIN.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/sound/vag.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes input(data, size);
    const std::size_t prefix = std::min<std::size_t>(size, 2);
    const std::size_t lut_len = size >= 2 ? std::size_t{data[0]} | std::size_t{data[1]} << 8 : 0;
    const gw::Bytes lut = input.subspan(prefix, std::min(lut_len, size - prefix));
    const gw::Bytes bin = input.subspan(prefix + lut.size());

    auto entries = gw::parse_streams_lut(lut);
    if (!entries) return 0;
    if (entries->size() != lut.size() / 16) __builtin_trap();
    for (const gw::StreamLutEntry& e : *entries) {
        auto stream = gw::stream_data(bin, e);
        if (!stream) continue;
        // A slice of STREAMS.BIN at the entry's data offset, whole 256-byte units long.
        if (stream->size() % 256 != 0) __builtin_trap();
        if (stream->size() != 0 && stream->data() != bin.data() + e.data_offset) __builtin_trap();
        if (std::uint64_t{e.data_offset} + stream->size() > bin.size()) __builtin_trap();
    }
    return 0;
}

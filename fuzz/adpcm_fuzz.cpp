// PS-ADPCM: the block decoder, the flag scan of one sample and the decode of a
// bank sample through its header.
//
// Input: a u16 (little-endian) start offset for scan_sample; one byte h whose
// low 4 bits count sample headers; h times 8 bytes, each a header's u32
// sbf_offset and u32 sbf_size; the rest of the input is the sample data (the
// bytes for decode_adpcm and scan_sample, and the bank's SBF for bank_sample).
// A framing cut short by the end of the input reads as zeros.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/sound/vag.hpp"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint32_t take(std::size_t bytes) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i, ++at)
            if (at < size) v |= std::uint32_t{data[at]} << (8 * i);
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    const std::uint64_t start = r.take(2);
    const std::size_t count = r.take(1) & 0x0F;
    std::vector<gw::ShfHeader> headers(count);
    for (gw::ShfHeader& h : headers) {
        h.sbf_offset = r.take(4);
        h.sbf_size = r.take(4);
    }
    const gw::Bytes sbf = gw::Bytes(data, size).subspan(std::min(r.at, size));

    // Every whole block decodes to 28 samples; decoding a prefix gives a prefix.
    const std::vector<std::int16_t> all = gw::decode_adpcm(sbf);
    if (all.size() != sbf.size() / 16 * 28) __builtin_trap();
    const std::size_t half = sbf.size() / 32 * 16;
    const std::vector<std::int16_t> first = gw::decode_adpcm(sbf.first(half));
    if (!std::equal(first.begin(), first.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(first.size())))
        __builtin_trap();

    if (auto scan = gw::scan_sample(sbf, start)) {
        if (scan->start != start || scan->blocks == 0) __builtin_trap();
        if (start + 16 * scan->blocks > sbf.size()) __builtin_trap();
        if (scan->loop_seen && scan->loop_block >= scan->blocks) __builtin_trap();
    }

    // One index past the headers, which must fail.
    for (std::size_t i = 0; i <= count; ++i) {
        auto sample = gw::bank_sample(headers, sbf, i);
        if (!sample) continue;
        if (i == count) __builtin_trap();
        const gw::ShfHeader& h = headers[i];
        if (std::uint64_t{h.sbf_offset} + h.sbf_size > sbf.size()) __builtin_trap();
        if (sample->samples.empty() || sample->samples.size() % 28 != 0) __builtin_trap();
        if (sample->samples.size() / 28 * 16 > h.sbf_size) __builtin_trap();
        if (sample->loop_start >= sample->samples.size()) __builtin_trap();
    }
    return 0;
}

/*
 * Decodes PS-ADPCM data and finds where it ends. bank_sample cuts a sample out of the SBF by its
 * header, lets scan_sample follow the block flags to the end block and decodes just those blocks.
 * Streams are delimited differently: stream_data takes their length from an end marker in the
 * stream's header and returns the bytes undecoded.
 */
#include "formats/sound/vag.hpp"

#include <fmt/core.h>

namespace gw {

namespace {

constexpr std::uint8_t FLAG_END = 0x01;
constexpr std::uint8_t FLAG_REPEAT = 0x02;
constexpr std::uint8_t FLAG_LOOP_START = 0x04;

constexpr std::uint64_t STREAM_MARKER_COUNT_AT = 4;
constexpr std::uint64_t STREAM_MARKER_TABLE_AT = 12;
constexpr std::uint64_t STREAM_MARKER_BYTES = 32;
constexpr std::uint64_t STREAM_MARKER_POSITION_AT = 4;
constexpr std::uint64_t STREAM_MARKER_KIND_AT = 8;
constexpr std::uint32_t STREAM_END_MARKER = 9;

}  // namespace

// Starts from a fresh history, so `bytes` must begin where the sound begins; a tail shorter than a
// block is dropped.
std::vector<std::int16_t> decode_adpcm(Bytes bytes) {
    const std::size_t blocks = bytes.size() / ADPCM_BLOCK_BYTES;
    std::vector<std::int16_t> out(blocks * ADPCM_BLOCK_SAMPLES);
    AdpcmHistory h;
    for (std::size_t b = 0; b < blocks; ++b)
        decode_adpcm_block(bytes.data() + b * ADPCM_BLOCK_BYTES, h, out.data() + b * ADPCM_BLOCK_SAMPLES);
    return out;
}

// Walks block by block, reading the flags in each block's second byte, and stops at the first end
// flag. Block numbers in the result count from `start`, not from the beginning of the data.
FormatResult<SampleScan> scan_sample(Bytes bytes, std::uint64_t start) {
    if (start % ADPCM_BLOCK_BYTES != 0)
        return std::unexpected(FormatError::invalid(fmt::format("sample offset {:#x} is not frame aligned", start)));
    SampleScan scan;
    scan.start = start;
    for (std::uint64_t k = 0;; ++k) {
        // Each block is tested before it is read; the walk ends at the data's end at the latest.
        if (!detail::fits(start, ADPCM_BLOCK_BYTES * (k + 1), bytes.size()))
            return std::unexpected(FormatError::invalid(
                fmt::format("sample at {:#x} runs past the data without an end flag", start)));
        const std::uint8_t flags = bytes[start + ADPCM_BLOCK_BYTES * k + 1];
        // Tested before the end flag, so a block carrying both still records its loop start. If
        // several blocks have the flag, the last one before the end wins.
        if (flags & FLAG_LOOP_START) {
            scan.loop_seen = true;
            scan.loop_block = k;
        }
        if (flags & FLAG_END) {
            // The end block itself is part of the sample, hence the + 1.
            scan.blocks = k + 1;
            scan.repeat = (flags & FLAG_REPEAT) != 0;
            return scan;
        }
    }
}

FormatResult<DecodedSample> bank_sample(std::span<const ShfHeader> headers, Bytes sbf, std::uint64_t index) {
    if (index >= headers.size()) return std::unexpected(FormatError::invalid(fmt::format("no sample {}", index)));
    const ShfHeader& h = headers[index];
    // Checked before slicing, since offset and size come straight from the bank's header.
    if (!detail::fits(h.sbf_offset, h.sbf_size, sbf.size()))
        return std::unexpected(FormatError::invalid(fmt::format("sample {} past the SBF", index)));
    const Bytes data = sbf.subspan(h.sbf_offset, h.sbf_size);
    GW_TRY(const SampleScan scan, scan_sample(data, 0));
    DecodedSample out;
    // Only the scanned blocks: bytes after the end block belong to no sample.
    out.samples = decode_adpcm(data.subspan(scan.start, scan.blocks * ADPCM_BLOCK_BYTES));
    out.looping = scan.repeat;
    // Converts blocks to samples: a loop start in block 3 is sample 3 * 28 = 84. Without a loop
    // flag the value is 0, so a repeating sample starts again from its beginning.
    out.loop_start = scan.loop_seen ? scan.loop_block * ADPCM_BLOCK_SAMPLES : 0;
    return out;
}

FormatResult<Bytes> stream_data(Bytes bin, const StreamLutEntry& entry) {
    GW_TRY(const Bytes header, sub_slice(bin, entry.header_offset, entry.header_size, "stream header"));
    GW_TRY(const auto count, read_u32_le(header, STREAM_MARKER_COUNT_AT));
    GW_TRY(const auto table, read_u32_le(header, STREAM_MARKER_TABLE_AT));

    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{table} + STREAM_MARKER_BYTES * i;
        // Entries only move further out: the first one past the header ends the
        // search, so a damaged count of billions costs nothing.
        if (!detail::fits(at + STREAM_MARKER_KIND_AT, 4, header.size())) break;
        if (le32(header.data() + at + STREAM_MARKER_KIND_AT) != STREAM_END_MARKER) continue;
        // The end position is rounded down to a multiple of 256 bytes: 0x1234 gives 0x1200. The
        // first end marker in the table decides.
        const std::uint64_t length = le32(header.data() + at + STREAM_MARKER_POSITION_AT) & ~std::uint64_t{0xFF};
        return sub_slice(bin, entry.data_offset, length, "stream data");
    }
    return std::unexpected(FormatError::invalid("stream without an end marker"));
}

}  // namespace gw

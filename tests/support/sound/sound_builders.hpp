// Builders of the sound files: bank list, SHF/SFX banks, parameter blocks,
// STREAMS.LUT and stream headers, PS-ADPCM blocks, the music index, SMF files
// and SSD chunks. Laid out as the readers expect, with the positions of what
// they wrote so a test can damage one field.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "formats/sound/music.hpp"
#include "formats/sound/soundbank.hpp"
#include "support/bytes.hpp"
#include "support/le_writer.hpp"

namespace gw::test {

// u32 words in order: SBINFO.SBI and MFXINFO.MXI.
ByteVec words_file(std::span<const std::uint32_t> words);
ByteVec shf_file(std::span<const ShfHeader> headers);

struct SfxFile {
    ByteVec bytes;
    std::vector<std::size_t> block_offsets;  // per table entry
};
// An SFX file with one table entry per (id, block); blocks follow the table in order.
SfxFile sfx_file(std::span<const std::pair<std::uint32_t, ByteVec>> entries);
// One parameter block: the header fields of `p`, `stored_count` at 64, then p.voices.
ByteVec sfx_block(const SfxParams& p, std::int32_t stored_count);

ByteVec streams_lut(std::span<const StreamLutEntry> entries);
// A stream header: count at 4, table at 12 (= `table_at`), markers (position, kind) of 32 bytes.
ByteVec stream_header(std::span<const std::pair<std::uint32_t, std::uint32_t>> markers, std::uint32_t table_at = 16);

// One PS-ADPCM block from its shift, filter (0..15), flags and 28 nibbles.
std::array<std::uint8_t, 16> adpcm_block(std::uint8_t shift, std::uint8_t filter, std::uint8_t flags,
                                         std::span<const std::uint8_t, 28> nibbles);
// `blocks` blocks of pseudo-random nibbles with the given flags, shifts and
// filters cycling through every value 0..12 and 0..4 (or fixed when given).
ByteVec adpcm_blocks(std::size_t blocks, std::uint32_t seed, int fixed_filter = -1, std::uint8_t flags = 0);

struct SmfFile {
    ByteVec bytes;
    std::size_t segment_table = 0;
    std::size_t marker_table = 0;
};
// Header, then the segment records, then the marker records. A segment's word
// at +36 holds its kind, or 0x200 when it has the flag without a kind.
SmfFile smf_file(std::span<const MusicSegment> segments, std::span<const MusicMarker> markers,
                 std::uint32_t word16 = 0);

// SSD data from two channels' block streams: 8 blocks of channel 0, then 8 of channel 1, per chunk.
ByteVec ssd_chunks(std::span<const std::uint8_t> left, std::span<const std::uint8_t> right);

}  // namespace gw::test

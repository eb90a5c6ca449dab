/*
 * Assembles sound files in memory, mostly from the readers' own parameter structs. Full records
 * are appended field by field, while records with unset fields start as filler bytes and have the
 * known fields patched in. Table offsets are worked out before the data they point to is appended,
 * so both steps must agree on order and sizes. adpcm_blocks makes one channel's stream, and
 * ssd_chunks interleaves two such streams.
 */
#include "support/sound/sound_builders.hpp"

#include <stdexcept>

namespace gw::test {

ByteVec words_file(std::span<const std::uint32_t> words) {
    ByteVec out;
    for (std::uint32_t w : words) put_u32(out, w);
    return out;
}

ByteVec shf_file(std::span<const ShfHeader> headers) {
    ByteVec out;
    put_u32(out, static_cast<std::uint32_t>(headers.size()));
    for (const ShfHeader& h : headers) {
        put_u32(out, h.flags);
        put_u32(out, h.sbf_offset);
        put_u32(out, h.sbf_size);
        put_u32(out, h.pitch);
        for (std::uint32_t w : h.words) put_u32(out, w);
    }
    return out;
}

SfxFile sfx_file(std::span<const std::pair<std::uint32_t, ByteVec>> entries) {
    SfxFile f;
    put_u32(f.bytes, static_cast<std::uint32_t>(entries.size()));
    // Blocks start behind the count word and 8 bytes per entry. With two entries the first is at
    // 20; if it is 68 bytes long, the second is at 88.
    std::size_t at = 4 + 8 * entries.size();
    for (const auto& [id, block] : entries) {
        put_u32(f.bytes, id);
        put_u32(f.bytes, static_cast<std::uint32_t>(at));
        f.block_offsets.push_back(at);
        at += block.size();
    }
    // Must visit the entries in the table's order, since the offsets above are a running sum of
    // the block sizes.
    for (const auto& entry : entries) f.bytes.insert(f.bytes.end(), entry.second.begin(), entry.second.end());
    return f;
}

// The fixed part is 68 bytes and each voice adds 28, so two voices make 124. stored_count is not
// checked against p.voices, so a test can store a count that disagrees with them.
ByteVec sfx_block(const SfxParams& p, std::int32_t stored_count) {
    ByteVec out;
    put_u32(out, p.word0);
    put_u32(out, p.kind);
    put_u32(out, p.word8);
    put_u32(out, p.word12);
    put_u32(out, p.max_instances);
    put_u32(out, p.priority);
    put_u32(out, 0xDEADBEEF);  // 24: not read
    put_u16(out, p.refuse_when_full);
    put_u32(out, 0xDEADBEEF);  // 30: not read
    put_u16(out, p.duck_percent);
    put_u32(out, p.duck_time);
    put_u32(out, p.word40);
    put_u32(out, p.seq_rand_min);
    put_u32(out, p.seq_rand_max);
    put_u16(out, p.sequence);
    put_u16(out, 0xBEEF);  // 54: not read
    put_u16(out, p.shuffle);
    put_u16(out, p.word58);
    put_u32(out, p.seq_rand);
    put_u32(out, static_cast<std::uint32_t>(stored_count));
    // The braces give the stored order of a voice's words. Negative values are kept as two's
    // complement, so -1 is written as 0xFFFFFFFF.
    for (const SfxVoiceParams& v : p.voices)
        for (std::int32_t w : {v.sample, v.pitch_offset, v.pitch_range, v.volume, v.volume_range, v.pan, v.pan_range})
            put_u32(out, static_cast<std::uint32_t>(w));
    return out;
}

ByteVec streams_lut(std::span<const StreamLutEntry> entries) {
    ByteVec out;
    for (const StreamLutEntry& e : entries) {
        put_u32(out, e.header_offset);
        put_u32(out, e.header_size);
        put_u32(out, e.data_offset);
        put_u32(out, e.word12);
    }
    return out;
}

ByteVec stream_header(std::span<const std::pair<std::uint32_t, std::uint32_t>> markers, std::uint32_t table_at) {
    // table_at must be at least 16, or the table would overlap the four header words. A larger
    // value leaves a gap that keeps the 0xAB filler.
    ByteVec out(table_at + 32 * markers.size(), 0xAB);
    patch_u32(out, 0, 0);
    patch_u32(out, 4, static_cast<std::uint32_t>(markers.size()));
    patch_u32(out, 8, 0);
    patch_u32(out, 12, table_at);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::size_t at = table_at + 32 * i;
        // Clears the filler from the whole record, so only the words at 4 and 8 can be non-zero.
        for (std::size_t k = 0; k < 32; k += 4) patch_u32(out, at + k, 0);
        patch_u32(out, at + 4, markers[i].first);
        patch_u32(out, at + 8, markers[i].second);
    }
    return out;
}

std::array<std::uint8_t, 16> adpcm_block(std::uint8_t shift, std::uint8_t filter, std::uint8_t flags,
                                         std::span<const std::uint8_t, 28> nibbles) {
    // A larger value would spill out of its half of the first byte: shift 16 would change the
    // filter.
    if (shift > 15 || filter > 15) throw std::invalid_argument("shift and filter are 4-bit fields");
    std::array<std::uint8_t, 16> b{};
    // Filter 2 with shift 5 gives 0x25.
    b[0] = static_cast<std::uint8_t>(filter << 4 | shift);
    b[1] = flags;
    // Two nibbles share a byte, the even one in the low half: nibbles 0 and 1 fill byte 2, and 26
    // and 27 fill byte 15. Or-ing them in relies on the array starting as zeros.
    for (std::size_t n = 0; n < 28; ++n)
        b[2 + n / 2] |= static_cast<std::uint8_t>((nibbles[n] & 0x0F) << (n % 2 == 0 ? 0 : 4));
    return b;
}

ByteVec adpcm_blocks(std::size_t blocks, std::uint32_t seed, int fixed_filter, std::uint8_t flags) {
    ByteVec out;
    out.reserve(16 * blocks);
    // The added 1 gives seed 0 a non-zero start. Unsigned arithmetic wraps, so a seed always gives
    // the same nibbles.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t k = 0; k < blocks; ++k) {
        std::array<std::uint8_t, 28> nibbles{};
        for (auto& n : nibbles) {
            state = state * 1103515245u + 12345u;
            // Taken from bits 24 to 27, because the low bits of such a generator repeat after very
            // few steps.
            n = static_cast<std::uint8_t>(state >> 24 & 0x0F);
        }
        // 13 shifts and 5 filters share no factor, so with no fixed filter 65 blocks in a row meet
        // every pair once.
        const auto shift = static_cast<std::uint8_t>(k % 13);
        const auto filter = static_cast<std::uint8_t>(fixed_filter >= 0 ? fixed_filter : static_cast<int>(k % 5));
        const auto b = adpcm_block(shift, filter, flags, nibbles);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

SmfFile smf_file(std::span<const MusicSegment> segments, std::span<const MusicMarker> markers, std::uint32_t word16) {
    SmfFile f;
    f.segment_table = 20;
    // The header is five words, and a segment record is 52 bytes: three segments put the markers
    // at 176.
    f.marker_table = 20 + 52 * segments.size();
    put_u32(f.bytes, static_cast<std::uint32_t>(segments.size()));
    put_u32(f.bytes, static_cast<std::uint32_t>(markers.size()));
    put_u32(f.bytes, static_cast<std::uint32_t>(f.segment_table));
    put_u32(f.bytes, static_cast<std::uint32_t>(f.marker_table));
    put_u32(f.bytes, word16);
    for (const MusicSegment& s : segments) {
        ByteVec r(52, 0x5A);
        patch_u32(r, 4, s.ssd_offset);
        patch_u32(r, 32, s.first_marker);
        // The kind is the word's low byte; a flag without a kind sets a higher bit.
        patch_u32(r, 36, s.kind != 0 ? s.kind : s.flag ? 0x200u : 0u);
        f.bytes.insert(f.bytes.end(), r.begin(), r.end());
    }
    for (const MusicMarker& m : markers) {
        // The words at 12, 16 and 24 are never patched and keep the 0xA5 filler.
        ByteVec r(32, 0xA5);
        patch_u32(r, 0, m.word0);
        patch_u32(r, 4, m.position);
        patch_u32(r, 8, m.kind);
        patch_u32(r, 20, m.word20);
        patch_u32(r, 28, m.word28);
        f.bytes.insert(f.bytes.end(), r.begin(), r.end());
    }
    return f;
}

ByteVec ssd_chunks(std::span<const std::uint8_t> left, std::span<const std::uint8_t> right) {
    // 128 bytes are eight 16-byte blocks. Two empty channels pass the check and give an empty
    // result.
    if (left.size() != right.size() || left.size() % 128 != 0)
        throw std::invalid_argument("both channels need the same whole number of 128-byte halves");
    ByteVec out;
    for (std::size_t at = 0; at < left.size(); at += 128) {
        out.insert(out.end(), left.begin() + static_cast<std::ptrdiff_t>(at), left.begin() + static_cast<std::ptrdiff_t>(at + 128));
        out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(at), right.begin() + static_cast<std::ptrdiff_t>(at + 128));
    }
    return out;
}

}  // namespace gw::test

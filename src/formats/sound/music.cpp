/*
 * Finds music tracks in an index, builds their file paths, parses the SMF description and decodes
 * SSD data into packed stereo frames. parse_music_info reads a five-word header and passes its
 * counts and table offsets to read_records, which bounds-checks the words it picks from fixed-size
 * records. Decoding is independent of the description and can go on over several calls, with the
 * ADPCM history held in the caller's MusicDecodeState.
 */
#include "formats/sound/music.hpp"

#include <algorithm>

#include <fmt/core.h>

namespace gw {

namespace {

constexpr std::uint64_t SEGMENT_BYTES = 52;
constexpr std::uint64_t MARKER_BYTES = 32;
// Byte offsets of the words wanted from each record, in the order in which parse_music_info fills
// the structure's fields.
constexpr std::uint64_t SEGMENT_WORDS[] = {4, 32, 36};
constexpr std::uint64_t MARKER_WORDS[] = {0, 4, 8, 20, 28};
constexpr std::size_t CHANNEL_BYTES = MUSIC_CHUNK_BYTES / 2;
// 128 bytes per channel are 8 blocks of 16 bytes, and 8 * 28 samples give the 224 frames of a
// chunk.
constexpr std::size_t CHANNEL_BLOCKS = CHANNEL_BYTES / ADPCM_BLOCK_BYTES;

// Reads `count` records of `record` bytes at `table`, the given words of each,
// stopping at the first word that does not fit.
template <std::size_t N>
FormatResult<std::vector<std::array<std::uint32_t, N>>> read_records(Bytes smf, std::int32_t table,
                                                                     std::uint32_t count, std::uint64_t record,
                                                                     const std::uint64_t (&words)[N]) {
    std::vector<std::array<std::uint32_t, N>> out;
    // An empty table succeeds whatever its offset is, even a negative one.
    if (count == 0) return out;
    if (table < 0) {
        // Never inside the file: the error names the offset as a two's-complement address.
        const auto at = static_cast<std::uint64_t>(std::int64_t{table}) + words[0];
        return std::unexpected(FormatError::out_of_bounds("u32", at, 4, smf.size()));
    }
    const auto base = static_cast<std::uint64_t>(table);
    // The count may claim billions; reserve only what the file could hold.
    const std::uint64_t could_fit = base >= smf.size() ? 0 : (smf.size() - base) / record + 1;
    out.reserve(std::min<std::uint64_t>(count, could_fit));
    for (std::uint64_t i = 0; i < count; ++i) {
        std::array<std::uint32_t, N> r{};
        for (std::size_t k = 0; k < N; ++k) {
            GW_TRY(r[k], read_u32_le(smf, base + record * i + words[k]));
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace

// Ids are compared in file order, so a duplicate resolves to its first position. A tail shorter
// than a word is ignored.
std::optional<std::uint32_t> music_track_entry(Bytes index, std::uint32_t music_id) {
    const std::size_t words = index.size() / 4;
    for (std::size_t i = 0; i < words; ++i)
        if (le32(index.data() + 4 * i) == music_id) return static_cast<std::uint32_t>(i + 1);
    return std::nullopt;
}

std::string music_track_path(std::uint32_t track, std::string_view extension) {
    // Sixteen tracks share a directory: track 35 is in MFX_2 as MFX_35. The dot is added here, so
    // `extension` comes without one.
    return fmt::format("PS2/MUSIC/MFX_{}/MFX_{}.{}", track / 16, track, extension);
}

FormatResult<MusicInfo> parse_music_info(Bytes smf) {
    std::array<std::uint32_t, 5> header{};
    for (std::size_t k = 0; k < header.size(); ++k) {
        GW_TRY(header[k], read_u32_le(smf, 4 * k));
    }
    const std::uint32_t segment_count = header[0], marker_count = header[1];
    // One test on the OR of both counts refuses either one if it would be negative as a signed
    // number.
    if ((segment_count | marker_count) & 0x80000000u) return std::unexpected(FormatError::invalid("SMF counts"));

    MusicInfo info;
    info.word16 = header[4];
    GW_TRY(const auto segments,
           read_records(smf, static_cast<std::int32_t>(header[2]), segment_count, SEGMENT_BYTES, SEGMENT_WORDS));
    GW_TRY(const auto markers,
           read_records(smf, static_cast<std::int32_t>(header[3]), marker_count, MARKER_BYTES, MARKER_WORDS));

    info.segments.reserve(segments.size());
    // The flag tests the whole word and the kind keeps its low byte, so a word of 0x100 gives a
    // true flag with kind 0.
    for (const auto& s : segments) info.segments.push_back({s[0], s[1], s[2] != 0, static_cast<std::uint8_t>(s[2] & 0xFF)});
    info.markers.reserve(markers.size());
    for (const auto& m : markers) info.markers.push_back({m[0], m[1], m[2], m[3], m[4]});
    return info;
}

// Bytes after the last whole chunk are neither decoded nor remembered in `state`, so a caller
// feeding a track in pieces must cut them at multiples of 256 and pass them in order.
std::vector<std::uint32_t> decode_music_chunks(MusicDecodeState& state, Bytes ssd) {
    const std::size_t chunks = ssd.size() / MUSIC_CHUNK_BYTES;
    std::vector<std::uint32_t> frames(chunks * MUSIC_CHUNK_FRAMES);
    std::array<std::int16_t, ADPCM_BLOCK_SAMPLES> left{}, right{};
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::uint8_t* chunk = ssd.data() + c * MUSIC_CHUNK_BYTES;
        std::uint32_t* dst = frames.data() + c * MUSIC_CHUNK_FRAMES;
        for (std::size_t b = 0; b < CHANNEL_BLOCKS; ++b) {
            decode_adpcm_block(chunk + b * ADPCM_BLOCK_BYTES, state.channels[0], left.data());
            // The second half of the chunk is the right channel, with its own history.
            decode_adpcm_block(chunk + CHANNEL_BYTES + b * ADPCM_BLOCK_BYTES, state.channels[1], right.data());
            // The casts to 16 bits stop sign extension: a left sample of -1 must become
            // 0x0000FFFF, or it would overwrite the right channel's half.
            for (std::size_t n = 0; n < ADPCM_BLOCK_SAMPLES; ++n)
                dst[b * ADPCM_BLOCK_SAMPLES + n] = static_cast<std::uint16_t>(left[n]) |
                                                   std::uint32_t{static_cast<std::uint16_t>(right[n])} << 16;
        }
    }
    return frames;
}

}  // namespace gw

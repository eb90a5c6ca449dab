// Music tracks: the music index, track file paths, the SMF track description
// and decoding of the SSD file's stereo PS-ADPCM chunks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/buf.hpp"
#include "formats/sound/vag.hpp"

namespace gw {

struct MusicSegment {
    std::uint32_t ssd_offset = 0;
    std::uint32_t first_marker = 0;
    bool flag = false;  // the word at +36 is non-zero
    // The low byte of that word: bit 0 set switches to the segment at once,
    // 2 marks a segment without a position of its own.
    std::uint8_t kind = 0;
    bool operator==(const MusicSegment&) const = default;
};

struct MusicMarker {
    std::uint32_t word0 = 0;
    std::uint32_t position = 0;  // byte position in the SSD data
    std::uint32_t kind = 0;
    std::uint32_t word20 = 0;  // a loop marker's target byte position
    std::uint32_t word28 = 0;  // a loop marker's target marker index
    bool operator==(const MusicMarker&) const = default;
};

struct MusicInfo {
    std::vector<MusicSegment> segments;
    std::vector<MusicMarker> markers;
    std::uint32_t word16 = 0;  // the track's volume
};

// The caller's decoder state, carried from one call of decode_music_chunks to the next.
struct MusicDecodeState {
    std::array<AdpcmHistory, 2> channels{};
    bool operator==(const MusicDecodeState&) const = default;
};

inline constexpr std::size_t MUSIC_CHUNK_BYTES = 256;
inline constexpr std::size_t MUSIC_CHUNK_FRAMES = 224;

// The 1-based position of the first index word equal to `music_id`.
std::optional<std::uint32_t> music_track_entry(Bytes index, std::uint32_t music_id);
std::string music_track_path(std::uint32_t track, std::string_view extension);
FormatResult<MusicInfo> parse_music_info(Bytes smf);

// Stereo frames (channel 0 in the low 16 bits) of every whole 256-byte chunk.
std::vector<std::uint32_t> decode_music_chunks(MusicDecodeState& state, Bytes ssd);

}  // namespace gw

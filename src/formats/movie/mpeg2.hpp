// Movie pictures: decoding a stretch of the video elementary stream into owned
// frames, counting its pictures by coding type, and conversion to RGBA.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/buf.hpp"

namespace gw {

struct VideoFrame {
    std::vector<std::uint8_t> y;   // `width` bytes per row
    std::vector<std::uint8_t> cb;  // (width + 1) / 2 bytes per row, (height + 1) / 2 rows: 4:2:0
    std::vector<std::uint8_t> cr;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint16_t picture_word = 0;  // the decoder's picture flags, copied
    std::uint8_t picture_code = 0;   // the decoder's coding type plus one: 1 I, 2 P, 3 B
};

struct PictureCounts {
    std::uint64_t total = 0;
    std::uint64_t i_pictures = 0;
    std::uint64_t p_pictures = 0;
    std::uint64_t b_pictures = 0;
    bool operator==(const PictureCounts&) const = default;
};

// Every picture of the stretch, in the order the decoder delivers them (display order).
FormatResult<std::vector<VideoFrame>> mpeg2_open(Bytes elementary_stream);
// Counts picture start codes by coding type without decoding.
PictureCounts count_pictures(Bytes elementary_stream);
// The first p >= `from` where the four bytes 00 00 01 `code` start; none when
// they occur nowhere from there on. The one start-code scan of the movie code.
std::optional<std::uint64_t> find_start_code(Bytes bytes, std::uint64_t from, std::uint8_t code);
// Every position of the picture start code 00 00 01 00, in order, overlapping
// ones included (00 00 01 00 00 01 00 gives 0 and 3).
std::vector<std::uint64_t> picture_start_offsets(Bytes bytes);
// BT.601 limited range to RGBA, rows top to bottom. A frame whose planes are
// shorter than its size (never one that mpeg2_open made) gives zero bytes.
std::vector<std::uint8_t> mpeg2_frame_to_rgba(const VideoFrame& frame);

}  // namespace gw

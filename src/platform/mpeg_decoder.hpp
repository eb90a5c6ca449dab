// The MPEG-1/MPEG-2 video decoder: an elementary stream in, its pictures out
// as tightly packed 4:2:0 planes. The one outside library of this layer
// (libavcodec) stays behind this interface.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace gw::platform {

// Why a stretch was not decoded: the decoder's own text, or the limit below
// that the stretch breaks.
struct VideoError {
    std::string text;

    std::string message() const { return text; }
    bool operator==(const VideoError&) const = default;
};

struct DecodedPicture {
    std::vector<std::uint8_t> y;   // width bytes per row, height rows
    std::vector<std::uint8_t> cb;  // chroma_width bytes per row, chroma_height rows
    std::vector<std::uint8_t> cr;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t chroma_width = 0;   // (width + 1) / 2
    std::uint64_t chroma_height = 0;  // (height + 1) / 2
    // Bit 0 key picture, bit 1 interlaced, bit 2 top field first, bits 8..15 repeat count.
    std::uint16_t flags = 0;
    std::uint8_t coding_type = 0;  // 0 intra, 1 predicted, 2 bidirectional, 3 other
};

// The largest picture decoded: MPEG-2's main profile at high level, far above
// any movie of the game. A sequence header may claim up to 16383 x 16383,
// and a few bytes of empty slices then cost hundreds of megabytes per picture.
inline constexpr std::uint64_t MAX_PICTURE_WIDTH = 1920;
inline constexpr std::uint64_t MAX_PICTURE_HEIGHT = 1152;
// The most bytes of pictures one call returns: skipped pictures take a few
// bytes of stream each, so the stream's length bounds nothing. 512 MiB hold
// 1248 pictures of 640 x 448; callers decode longer movies stretch by stretch.
inline constexpr std::uint64_t MAX_DECODED_BYTES = std::uint64_t{512} << 20;

// Decodes a stretch of a video elementary stream that starts with a sequence
// header, in display order. Errors are the decoder's own text, or name the
// limit above that the stretch breaks; `max_bytes` sets the second limit.
std::expected<std::vector<DecodedPicture>, VideoError> decode_mpeg_video(std::span<const std::uint8_t> stream,
                                                                         std::uint64_t max_bytes = MAX_DECODED_BYTES);

}  // namespace gw::platform

// The PNG writer of every image the system saves: RGBA pixels to the bytes of
// a PNG file, compressed by its own DEFLATE encoder (hash chains, one block of
// fixed Huffman codes); the checksums are those of core/checksum.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace gw {

// A chunk written between IHDR and IDAT.
struct PngChunk {
    std::array<std::uint8_t, 4> type;
    std::vector<std::uint8_t> data;
};

// The PNG file of a width × height RGBA image, rows top to bottom.
// The buffer must hold exactly width × 4 × height bytes with both sizes
// non-zero; anything else is a programming error and throws std::logic_error
// "png: pixel buffer size".
std::vector<std::uint8_t> write_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// The general encoder behind write_png: bit depth 8, the given colour type and
// bytes per pixel, `extra` chunks in list order, filter None on every row.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
                                     std::uint32_t bytes_per_pixel, std::span<const std::uint8_t> pixels,
                                     std::span<const PngChunk> extra);

// Raw DEFLATE data: the whole input as one final block of fixed Huffman codes.
std::vector<std::uint8_t> deflate_fixed(std::span<const std::uint8_t> bytes);
// A zlib stream: header 78 01, deflate_fixed of the bytes, Adler-32 big-endian.
std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> bytes);

}  // namespace gw

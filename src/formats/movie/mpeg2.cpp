/*
 * Turns a stretch of MPEG video into frames and RGBA pixels, and scans its bytes for start codes.
 * `mpeg2_open` leaves the decoding to the platform layer and moves the finished planes into
 * frames, which `mpeg2_frame_to_rgba` converts one at a time. The scanning functions work on the
 * raw bytes without the decoder, and both picture scans rest on `find_start_code`.
 */
#include "formats/movie/mpeg2.hpp"

#include <algorithm>
#include <cstring>

#include "platform/mpeg_decoder.hpp"

namespace gw {

namespace {

// Needed because luma may leave the range 16 to 235: luma 0 gives -19 and luma 255 gives 278, even
// before chroma is added.
std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

FormatResult<std::vector<VideoFrame>> mpeg2_open(Bytes elementary_stream) {
    auto pictures = platform::decode_mpeg_video(elementary_stream);
    if (!pictures) return std::unexpected(FormatError::invalid(pictures.error().message()).with_context("mpeg2: "));
    std::vector<VideoFrame> frames;
    frames.reserve(pictures->size());
    for (platform::DecodedPicture& p : *pictures) {
        VideoFrame f;
        f.y = std::move(p.y);
        f.cb = std::move(p.cb);
        f.cr = std::move(p.cr);
        f.width = p.width;
        f.height = p.height;
        f.picture_word = p.flags;
        f.picture_code = static_cast<std::uint8_t>(p.coding_type + 1);
        frames.push_back(std::move(f));
    }
    return frames;
}

std::optional<std::uint64_t> find_start_code(Bytes bytes, std::uint64_t from, std::uint8_t code) {
    const std::size_t len = bytes.size();
    // This also keeps a huge `from` from wrapping when 2 is added below.
    if (from > len) return std::nullopt;
    const std::uint8_t* b = bytes.data();
    // Look for the code's 01 byte, which memchr finds far faster than a
    // byte-by-byte compare; it lies at p + 2 with the code byte after it.
    for (std::size_t one = static_cast<std::size_t>(from) + 2; one + 2 <= len;) {
        // The search stops one byte before the end, so a hit is always followed by a byte to
        // compare with `code`.
        const void* hit = std::memchr(b + one, 0x01, len - 1 - one);
        if (!hit) return std::nullopt;
        one = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - b);
        if (b[one - 1] == 0 && b[one - 2] == 0 && b[one + 1] == code) return one - 2;
        ++one;
    }
    return std::nullopt;
}

std::vector<std::uint64_t> picture_start_offsets(Bytes bytes) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t from = 0;;) {
        const std::optional<std::uint64_t> at = find_start_code(bytes, from, 0x00);
        if (!at) return out;
        out.push_back(*at);
        // One byte on, not four, so that overlapping codes are found.
        from = *at + 1;
    }
}

PictureCounts count_pictures(Bytes es) {
    PictureCounts counts;
    const std::size_t len = es.size();
    if (len < 6) return counts;
    for (std::uint64_t p = 0;;) {
        const std::optional<std::uint64_t> q = find_start_code(es, p, 0x00);
        // The coding type is in bits 3 to 5 of the second byte after the start code: 0x10 gives 2,
        // a P picture. A picture cut off before that byte is not counted, nor is one with a type
        // outside 1 to 3.
        if (!q || *q + 5 >= len) return counts;
        switch ((es[*q + 5] >> 3) & 7) {
            case 1: ++counts.i_pictures; ++counts.total; break;
            case 2: ++counts.p_pictures; ++counts.total; break;
            case 3: ++counts.b_pictures; ++counts.total; break;
            default: break;
        }
        // Resumes behind the whole code, unlike `picture_start_offsets`, so an overlapping code is
        // not counted and the two results can differ in number.
        p = *q + 4;
        if (p + 6 > len) return counts;
    }
}

std::vector<std::uint8_t> mpeg2_frame_to_rgba(const VideoFrame& f) {
    const std::uint64_t w = f.width, h = f.height;
    std::vector<std::uint8_t> out(w * h * 4);
    // The decoder's chroma rows are (width + 1) / 2 wide: with an odd width,
    // width / 2 would shift every chroma row against its luma row.
    const std::uint64_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (f.y.size() < w * h || f.cb.size() < cw * ch || f.cr.size() < cw * ch) return out;
    std::uint8_t* dst = out.data();
    for (std::uint64_t row = 0; row < h; ++row) {
        const std::uint8_t* ys = f.y.data() + row * w;
        // Two luma rows share a chroma row: rows 0 and 1 both read chroma row 0.
        const std::uint8_t* cbs = f.cb.data() + row / 2 * cw;
        const std::uint8_t* crs = f.cr.data() + row / 2 * cw;
        // One chroma sample serves two pixels of the row (one at an odd width's end).
        for (std::uint64_t cx = 0; cx < cw; ++cx) {
            // Products in signed 32 bits; >> on a negative value is the floor.
            const std::int32_t cb = cbs[cx] - 128, cr = crs[cx] - 128;
            const std::int32_t r_add = (cr * 104599) >> 16;
            const std::int32_t g_sub = (cb * 25681 + cr * 53288) >> 16;
            const std::int32_t b_add = (cb * 132219) >> 16;
            const std::uint64_t x_end = std::min(2 * cx + 2, w);
            for (std::uint64_t x = 2 * cx; x < x_end; ++x) {
                // 16.16 fixed point, where 1221088 is 16 * 76318: luma 16 gives 0 and luma 235
                // gives 255.
                const std::int32_t yy = (ys[x] * 76318 - 1221088) >> 16;
                dst[0] = clamp_byte(yy + r_add);
                dst[1] = clamp_byte(yy - g_sub);
                dst[2] = clamp_byte(yy + b_add);
                dst[3] = 255;
                dst += 4;
            }
        }
    }
    return out;
}

}  // namespace gw

// Movie pictures: the demultiplexed video elementary stream through the
// platform's MPEG video decoder, the picture count and the RGBA conversion.
//
// Input: one mode byte, then the data. Mode bit 0 clear: the data is a .PSS
// file and its demultiplexed video is decoded; set: the data is itself the
// video elementary stream, so the decoder is reached without a valid container.
// Inputs above 64 KiB are passed over: a movie's pictures cost the decoder
// far more than its bytes, and small inputs keep the run fast.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/movie/mpeg2.hpp"
#include "formats/movie/pss.hpp"
#include "platform/mpeg_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 64 * 1024) return 0;
    const gw::Bytes rest = gw::Bytes(data, size).subspan(1);
    std::vector<std::uint8_t> es;
    if (data[0] & 1) {
        es.assign(rest.begin(), rest.end());
    } else {
        auto pss = gw::Pss::demux(rest);
        if (!pss) return 0;
        es = std::move(pss->video);
    }

    const gw::PictureCounts counts = gw::count_pictures(es);
    if (counts.total != counts.i_pictures + counts.p_pictures + counts.b_pictures) __builtin_trap();
    if (counts.total > es.size() / 4) __builtin_trap();

    auto frames = gw::mpeg2_open(es);
    if (!frames) return 0;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < frames->size(); ++i) {
        const gw::VideoFrame& f = (*frames)[i];
        // Tightly packed 4:2:0 planes, exactly as large as the picture, within the decoder's limits.
        const std::uint64_t cw = (f.width + 1) / 2, ch = (f.height + 1) / 2;
        if (f.y.size() != f.width * f.height || f.cb.size() != cw * ch || f.cr.size() != cw * ch) __builtin_trap();
        if (f.width > gw::platform::MAX_PICTURE_WIDTH || f.height > gw::platform::MAX_PICTURE_HEIGHT) __builtin_trap();
        bytes += f.y.size() + f.cb.size() + f.cr.size();
        if (bytes > gw::platform::MAX_DECODED_BYTES) __builtin_trap();
        if (f.picture_code < 1 || f.picture_code > 4) __builtin_trap();
        // Converting the first pictures covers the conversion; every one would only cost time.
        if (i < 2 && gw::mpeg2_frame_to_rgba(f).size() != f.width * f.height * 4) __builtin_trap();
    }
    return 0;
}

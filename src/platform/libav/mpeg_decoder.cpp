/*
 * Turns a video elementary stream into packed 4:2:0 pictures in a single call. decode_mpeg_video
 * makes a Decoder, whose open() must succeed before run() is called. run() cuts the stream into
 * packets with the parser and hands them to send(), which collects the finished frames and passes
 * them to take() for checking and copying. Copied pictures gather in pictures_, and the first
 * error ends the call and drops them. A Decoder serves one run, because the final flush ends its
 * decoding and the byte count is not reset.
 */
#include "platform/mpeg_decoder.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/core.h>

#include "core/buf.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

namespace gw::platform {

namespace {

// The free function takes the address of the pointer and nulls it. Here that is only the by-value
// parameter, which does no harm as unique_ptr has already let go of the object.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ParserFree {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// The buffer starts zeroed, so it is a terminated string whatever av_strerror writes. For a code
// without a text of its own the library fills in a generic message.
VideoError av_error(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return VideoError{buf};
}

// Copies `rows` rows of `row_bytes` from a plane whose rows are `stride` apart
// (libavcodec pads its rows), dropping the padding.
std::vector<std::uint8_t> copy_plane(const std::uint8_t* src, int stride, std::uint64_t row_bytes,
                                     std::uint64_t rows) {
    std::vector<std::uint8_t> out(row_bytes * rows);
    // The source offset is computed signed, so a negative stride, which libavutil allows for
    // bottom-up pictures, also works. With 3 bytes per row and a stride of 8, row 2 is read at
    // offset 16 and written at offset 6.
    for (std::uint64_t r = 0; r < rows; ++r)
        std::memcpy(out.data() + r * row_bytes, src + static_cast<std::ptrdiff_t>(r) * stride, row_bytes);
    return out;
}

// The size limit's message, or nothing for a picture within it.
std::expected<void, VideoError> check_size(std::uint64_t width, std::uint64_t height) {
    // Each side is tested on its own: 1152x1920 is refused although its area equals the limit's,
    // while max_pixels in open() bounds only the product. A size of 0 passes.
    if (width <= MAX_PICTURE_WIDTH && height <= MAX_PICTURE_HEIGHT) return {};
    return std::unexpected(VideoError{
        fmt::format("picture size {}x{} is above {}x{}", width, height, MAX_PICTURE_WIDTH, MAX_PICTURE_HEIGHT)});
}

class Decoder {
public:
    explicit Decoder(std::uint64_t max_bytes) : max_bytes_(max_bytes) {}

    std::expected<void, VideoError> open() {
        // Damaged streams are reported through our own errors; the library's
        // own warnings would only flood the standard error stream. Nothing
        // else in the process uses its log.
        static std::once_flag quiet;
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
        if (!codec) return std::unexpected(VideoError{"no MPEG-2 video decoder in libavcodec"});
        ctx_.reset(avcodec_alloc_context3(codec));
        parser_.reset(av_parser_init(AV_CODEC_ID_MPEG2VIDEO));
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        // One test covers all four allocations, as those that succeeded are freed by their owners.
        // Nothing above dereferences a pointer that could be null.
        if (!ctx_ || !parser_ || !packet_ || !frame_) return std::unexpected(VideoError{"out of memory"});
        // One thread: pictures come out as soon as they can, in the same order every run.
        ctx_->thread_count = 1;
        // The decoder's own refusal of larger pictures, before it allocates
        // them; the parser's check in run() words the error first.
        ctx_->max_pixels = static_cast<std::int64_t>(MAX_PICTURE_WIDTH * MAX_PICTURE_HEIGHT);
        // The thread count takes effect at this call, so it has to be set beforehand.
        if (int err = avcodec_open2(ctx_.get(), codec, nullptr); err < 0) return std::unexpected(av_error(err));
        return {};
    }

    std::expected<std::vector<DecodedPicture>, VideoError> run(std::span<const std::uint8_t> stream) {
        // The parser reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past its input.
        std::vector<std::uint8_t> padded(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (!stream.empty()) std::memcpy(padded.data(), stream.data(), stream.size());
        const std::uint8_t* data = padded.data();
        std::size_t left = stream.size();
        // One more round with no input drains the parser's last picture.
        for (bool last = false; !last;) {
            // Decided before parsing, so the round that starts with nothing left still runs, with
            // size 0, which tells the parser that the stream has ended. An empty stream goes
            // straight to that round.
            last = left == 0;
            std::uint8_t* out = nullptr;
            int out_size = 0;
            // The parser takes an int size, so at most 1 MiB is offered at a time. It may consume
            // less, stopping where a picture ends, so data and left move by `used` and not by
            // `take`.
            const int take = static_cast<int>(std::min<std::size_t>(left, std::size_t{1} << 20));
            const int used = av_parser_parse2(parser_.get(), ctx_.get(), &out, &out_size, data, last ? 0 : take,
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) return std::unexpected(av_error(used));
            data += used;
            left -= static_cast<std::size_t>(used);
            // A size of 0 means the parser is still gathering a picture. Dimensions it does not
            // know yet count as 0 and pass the check below; take() tests the real frame again.
            if (out_size > 0) {
                // The parser has read the sequence header of this picture.
                GW_TRY_VOID(check_size(static_cast<std::uint64_t>(std::max(parser_->width, 0)),
                                       static_cast<std::uint64_t>(std::max(parser_->height, 0))));
                // The packet only borrows these bytes: it has no buffer reference, so freeing it
                // does not free them. They last until the next parser call, so the packet must be
                // sent within this round.
                packet_->data = out;
                packet_->size = out_size;
                GW_TRY_VOID(send(packet_.get()));
            }
        }
        // A null packet starts draining: the decoder gives out the pictures it held back for
        // reordering, and then accepts no more input.
        GW_TRY_VOID(send(nullptr));
        // A member is not moved implicitly on return, and without the move every plane would be
        // copied.
        return std::move(pictures_);
    }

private:
    // Sends one packet, or null to drain, then takes every frame that is ready. Emptying the
    // decoder each time means the next packet is not turned away because output is still waiting.
    std::expected<void, VideoError> send(AVPacket* packet) {
        int err = avcodec_send_packet(ctx_.get(), packet);
        if (err < 0 && err != AVERROR_EOF) return std::unexpected(av_error(err));
        for (;;) {
            err = avcodec_receive_frame(ctx_.get(), frame_.get());
            // Both codes are normal ends: EAGAIN asks for the next packet, EOF says that draining
            // is complete.
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return {};
            if (err < 0) return std::unexpected(av_error(err));
            // The result is held until the frame is released, so the early return on an error
            // comes after the release. take() copies the planes and keeps no pointer into the
            // frame.
            auto taken = take(*frame_);
            av_frame_unref(frame_.get());
            GW_TRY_VOID(taken);
        }
    }

    std::expected<void, VideoError> take(const AVFrame& f) {
        const auto format = static_cast<AVPixelFormat>(f.format);
        // The copies below assume three 8-bit planes with chroma halved both ways; in another
        // layout the sizes would not match the planes. The format name may be null for an unknown
        // value.
        if (format != AV_PIX_FMT_YUV420P) {
            const char* name = av_get_pix_fmt_name(format);
            return std::unexpected(VideoError{fmt::format("picture format {} is not 4:2:0", name ? name : "unknown")});
        }
        DecodedPicture p;
        p.width = static_cast<std::uint64_t>(f.width);
        p.height = static_cast<std::uint64_t>(f.height);
        // Rounded up, since an odd last column or row has chroma of its own: a width of 641 gives
        // 321.
        p.chroma_width = (p.width + 1) / 2;
        p.chroma_height = (p.height + 1) / 2;
        GW_TRY_VOID(check_size(p.width, p.height));
        const std::uint64_t bytes = p.width * p.height + 2 * p.chroma_width * p.chroma_height;
        // Compares with what is left instead of adding, so the sum cannot overflow. With a limit
        // of 1,000,000 bytes, 640x448 pictures take 430,080 each: two fit, and the third is
        // refused with 139,840 left.
        if (bytes > max_bytes_ - std::min(decoded_bytes_, max_bytes_))
            return std::unexpected(
                VideoError{fmt::format("the pictures of this stretch take more than {:#x} bytes", max_bytes_)});
        decoded_bytes_ += bytes;
        p.y = copy_plane(f.data[0], f.linesize[0], p.width, p.height);
        p.cb = copy_plane(f.data[1], f.linesize[1], p.chroma_width, p.chroma_height);
        p.cr = copy_plane(f.data[2], f.linesize[2], p.chroma_width, p.chroma_height);
        // The shift binds tighter than the bitwise or, so the repeat count lands in the high byte.
        // A key picture with top field first and a repeat count of 1 gives 1 | 4 | 0x100 = 0x105.
        p.flags = static_cast<std::uint16_t>((f.key_frame ? 1 : 0) | (f.interlaced_frame ? 2 : 0) |
                                             (f.top_field_first ? 4 : 0) | (f.repeat_pict & 0xFF) << 8);
        switch (f.pict_type) {
            case AV_PICTURE_TYPE_I: p.coding_type = 0; break;
            case AV_PICTURE_TYPE_P: p.coding_type = 1; break;
            case AV_PICTURE_TYPE_B: p.coding_type = 2; break;
            default: p.coding_type = 3; break;
        }
        pictures_.push_back(std::move(p));
        return {};
    }

    std::unique_ptr<AVCodecContext, CodecContextFree> ctx_;
    std::unique_ptr<AVCodecParserContext, ParserFree> parser_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::vector<DecodedPicture> pictures_;
    std::uint64_t max_bytes_;
    // Total plane bytes of the pictures accepted so far. take() raises it only after the limit
    // test, so it stays within max_bytes_.
    std::uint64_t decoded_bytes_ = 0;
};

}  // namespace

std::expected<std::vector<DecodedPicture>, VideoError> decode_mpeg_video(std::span<const std::uint8_t> stream,
                                                                         std::uint64_t max_bytes) {
    // A new decoder for each call, so no reference pictures or byte counts carry over from one
    // stretch to the next.
    Decoder d(max_bytes);
    GW_TRY_VOID(d.open());
    return d.run(stream);
}

}  // namespace gw::platform

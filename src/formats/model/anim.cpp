/*
 * Decodes a block of variable-length channels into polynomial segments and evaluates them at a
 * given frame. parse_anim_channels walks the channel records back to back and stores a running end
 * frame in each segment; anim_value depends on that running sum to pick the segment for a frame.
 * anim_frame_clamp turns a time into the 1-based numbering that anim_value takes and does not
 * touch the channels.
 */
#include "formats/model/anim.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "core/console_math.hpp"

namespace gw {

namespace {

constexpr std::uint64_t HEADER = 64;

}  // namespace

FormatResult<AnimChannelBlock> parse_anim_channels(Bytes entry) {
    GW_TRY(const auto frame_count, read_u16_le(entry, 56));
    GW_TRY(const auto channel_count, read_u16_le(entry, 58));
    GW_TRY(const auto skeleton, read_u8(entry, 60));
    // The last frame counted from 0, which a channel's segments must reach: 30 frames give 29.
    // With 0 or 1 frames it is 0, so each channel still reads exactly one segment.
    const std::uint32_t threshold = frame_count == 0 ? 0u : frame_count - 1u;

    AnimChannelBlock block;
    // A channel takes at least its 4-byte header word.
    const std::uint64_t room = entry.size() > HEADER ? (entry.size() - HEADER) / 4 : 0;
    // The count comes from the data, so the reservation is capped by what the entry could hold:
    // 100 bytes allow at most (100 - 64) / 4 = 9 channels.
    block.channels.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(channel_count, room)));
    std::uint64_t s = HEADER;
    for (std::uint32_t c = 0; c < channel_count; ++c) {
        GW_TRY(const auto header, read_u32_le(entry, s));
        const std::uint64_t byte_length = header & 0xFFFF;
        std::uint64_t p = s + 4;
        std::uint32_t pair = 0;  // the last pair word read
        std::uint32_t end = 0;
        std::vector<AnimSegment> segments;
        // Segment 0 has its flags in the header's high half. Later flags come two to a word, low
        // half first: segment 1 reads a word, segment 2 uses its high half, segment 3 reads the
        // next. Coefficients lie between these words, so p must advance in exactly this order.
        for (std::uint32_t n = 0;; ++n) {
            std::uint32_t flags = 0;
            if (n == 0) {
                flags = header >> 16;
            } else if (n % 2 == 1) {
                GW_TRY(pair, read_u32_le(entry, p));
                p += 4;
                flags = pair & 0xFFFF;
            } else {
                flags = pair >> 16;
            }
            AnimSegment seg;
            for (std::size_t k = 0; k < 6; ++k) {
                if ((flags & (1u << k)) == 0) continue;
                GW_TRY(seg.c[k], read_f32_le(entry, p));
                p += 4;
            }
            // The low six flag bits select coefficients and the rest is the length in frames:
            // 0x0143 has c0 and c1 and lasts 5 frames.
            end += flags >> 6;
            seg.end_frame = end;
            segments.push_back(seg);
            const std::uint64_t used = p - s;
            if (end < threshold) {
                // Bounded by the 16-bit byte length: a channel cannot run on for ever.
                if (used > byte_length)
                    return std::unexpected(
                        FormatError::invalid(fmt::format("channel {}: segments overrun its byte length", c)));
                continue;
            }
            // The match must be exact, since byte_length, which includes the header word, is also
            // the step to the next channel.
            if (used != byte_length)
                return std::unexpected(FormatError::invalid(
                    fmt::format("channel {}: {} bytes used, header says {}", c, used, byte_length)));
            break;
        }
        block.channels.push_back(std::move(segments));
        s += byte_length;
    }
    GW_TRY(block.id, read_u32_le(entry, 0));
    GW_TRY(block.looping, read_u8(entry, 12));
    block.frame_count = frame_count;
    block.skeleton = skeleton;
    return block;
}

float anim_value(const AnimChannelBlock& block, std::uint64_t channel, std::uint32_t frame) {
    if (channel >= block.channels.size()) return 0.0f;
    const std::vector<AnimSegment>& segments = block.channels[channel];
    if (segments.empty()) return 0.0f;
    const std::uint32_t f = frame == 0 ? 0u : frame - 1u;
    const AnimSegment* seg = &segments.back();
    // The first segment ending at or after f wins: with ends 5 and 12, f = 5 takes the first and f
    // = 6 the second. Past the last end, the last segment stays in use.
    for (const AnimSegment& s : segments) {
        if (s.end_frame >= f) {
            seg = &s;
            break;
        }
    }
    // Evaluated at the frame counted from the animation's start, not the segment's.
    const float t = static_cast<float>(f);
    // Powers and sums are built one rounded step at a time, so regrouping them, for instance into
    // nested form, could change the low bits.
    const float t2 = rtz_mul(t, t), t3 = rtz_mul(t, t2), t4 = rtz_mul(t, t3), t5 = rtz_mul(t, t4);
    float r = rtz_add(seg->c[0], rtz_mul(seg->c[1], t));
    r = rtz_add(r, rtz_mul(seg->c[2], t2));
    r = rtz_add(r, rtz_mul(seg->c[3], t3));
    r = rtz_add(r, rtz_mul(seg->c[4], t4));
    return rtz_add(r, rtz_mul(seg->c[5], t5));
}

float anim_frame_clamp(const AnimChannelBlock& block, float time) {
    return anim_frame_clamp(block.frame_count, block.looping, time);
}

// With 30 frames, time 30 gives v = 31: looping returns fmod(30, 30) + 1 = 1, holding returns 30.
// A looping result can pass the frame count by a fraction: time 29.5 returns 30.5.
float anim_frame_clamp(std::uint32_t frame_count, std::uint8_t looping, float time) {
    const float n = frame_count == 0 ? 1.0f : static_cast<float>(frame_count);
    // A time that is not a number counts as 0, like a negative one.
    const float v = (time > 0.0f ? time : 0.0f) + 1.0f;
    if (v <= n) return v;
    // fmax, not std::max: an infinite time has a NaN remainder, which becomes the first frame.
    if (looping == 1) return std::fmax(std::fmod(v - 1.0f, n) + 1.0f, 1.0f);
    return n;
}

}  // namespace gw

/*
 * Writes an animation block as a fixed header followed by its channels. Each channel is built in
 * its own writer, because its length stands at its front and is known only once its segments are
 * written.
 */
#include "support/model/anim_builder.hpp"

#include "support/level/level_records.hpp"

namespace gw::test {

namespace {

// Bits 0 to 5 mark the coefficients present and the frame count sits above them. Ten frames with
// coefficients 0 and 2 give 640 + 5 = 645.
std::uint16_t flag_word(const AnimSegmentSpec& s) {
    std::uint16_t f = static_cast<std::uint16_t>(s.frames << 6);
    for (std::size_t k = 0; k < 6; ++k)
        if (s.coefficients[k]) f = static_cast<std::uint16_t>(f | (1u << k));
    return f;
}

void coefficients(LeWriter& w, const AnimSegmentSpec& s) {
    for (const auto& c : s.coefficients)
        if (c) w.f32(*c);
}

}  // namespace

std::vector<std::uint8_t> anim_entry(const AnimBlockSpec& spec) {
    LeWriter w;
    w.u32(spec.id).zeros(8).u8(spec.looping).zeros(43).u16(spec.frame_count);
    w.u16(spec.channel_count.value_or(static_cast<std::uint16_t>(spec.channels.size())));
    w.u8(spec.skeleton).zeros(3);
    for (const AnimChannelSpec& ch : spec.channels) {
        LeWriter c;
        const auto& segs = ch.segments;
        // The first word holds the place of the length. The first segment's flags share this word
        // pair, so the remaining segments pair up from index 1.
        c.u16(0).u16(segs.empty() ? 0 : flag_word(segs[0]));
        if (!segs.empty()) coefficients(c, segs[0]);
        for (std::size_t i = 1; i < segs.size(); i += 2) {
            const std::uint16_t odd = flag_word(segs[i]);
            // A last segment without a partner gets a zero flag word in the second place.
            const std::uint16_t even = i + 1 < segs.size() ? flag_word(segs[i + 1]) : 0;
            c.u16(odd).u16(even);
            coefficients(c, segs[i]);
            if (i + 1 < segs.size()) coefficients(c, segs[i + 1]);
        }
        auto bytes = std::move(c.bytes);
        // The length counts its own two bytes; an override changes the stated number but not the
        // data.
        const std::uint16_t length = ch.byte_length.value_or(static_cast<std::uint16_t>(bytes.size()));
        bytes[0] = static_cast<std::uint8_t>(length);
        bytes[1] = static_cast<std::uint8_t>(length >> 8);
        w.raw(bytes);
    }
    return std::move(w.bytes);
}

AnimChannelSpec constant_channel(float c0, std::uint16_t frames) {
    AnimSegmentSpec s;
    s.frames = frames;
    s.coefficients[0] = c0;
    return {{s}, {}};
}

}  // namespace gw::test

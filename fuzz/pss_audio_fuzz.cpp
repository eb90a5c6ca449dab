// The sound sub-stream of a movie: its SShd/SSbd header, its body and the
// decoding of PCM and PS-ADPCM bodies to stereo frames.
//
// Input: one sound sub-stream (the concatenated data of one audio sub-stream).
// The decoder is also handed the header fields as stored, unchecked: it must
// give no frames rather than fail for a header the parse refuses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/movie/pss.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes sub(data, size);

    if (size >= 40) {
        gw::AudioHeader raw;
        raw.kind = gw::le32(data + 8);
        raw.rate = gw::le32(data + 12);
        raw.channels = gw::le32(data + 16);
        raw.interleave = gw::le32(data + 20);
        raw.body_bytes = gw::le32(data + 36);
        // Far more frames than bytes would be a runaway allocation.
        const std::vector<gw::StereoFrame> frames = gw::decode_pss_audio(sub.subspan(40), raw);
        if (frames.size() > size * 2) __builtin_trap();
        const double seconds = gw::pss_audio_seconds(size - 40, raw);
        if (std::isnan(seconds) || seconds < 0) __builtin_trap();
    }

    auto header = gw::AudioHeader::parse(sub);
    auto parsed = gw::parse_pss_audio(sub);
    if (header.has_value() != parsed.has_value()) __builtin_trap();
    if (!parsed) return 0;
    const auto& [h, body] = *parsed;
    if (!(h == *header)) __builtin_trap();
    if (h.channels < 1 || h.channels > 2 || h.rate == 0 || h.interleave == 0 || h.interleave % 16 != 0)
        __builtin_trap();
    if (body.size() > h.body_bytes || (body.size() > 0 && body.data() != data + 40)) __builtin_trap();
    (void)h.to_string();

    const std::vector<gw::StereoFrame> frames = gw::decode_pss_audio(body, h);
    const std::uint64_t want = h.kind == gw::AudioHeader::PCM
                                   ? body.size() / (2 * std::uint64_t{h.channels})
                                   : body.size() / (std::uint64_t{h.channels} * h.interleave) * h.interleave / 16 * 28;
    if (frames.size() != want) __builtin_trap();
    if (h.channels == 1)
        for (const gw::StereoFrame& f : frames)
            if (f[0] != f[1]) __builtin_trap();
    const double seconds = gw::pss_audio_seconds(body.size(), h);
    if (std::abs(seconds * h.rate - static_cast<double>(want)) > 0.5) __builtin_trap();
    return 0;
}

// PS-ADPCM, the sound processor's 4-bit format: 16-byte blocks of 28 samples.
// One decoder for bank samples, speech streams, music and movie sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/buf.hpp"
#include "formats/sound/soundbank.hpp"

namespace gw {

inline constexpr std::size_t ADPCM_BLOCK_BYTES = 16;
inline constexpr std::size_t ADPCM_BLOCK_SAMPLES = 28;

// The decoder's memory: the last output and the one before it.
struct AdpcmHistory {
    std::int32_t s1 = 0;
    std::int32_t s2 = 0;
    bool operator==(const AdpcmHistory&) const = default;
};

namespace adpcm_detail {
inline constexpr std::int32_t K0[5] = {0, 60, 115, 98, 122};
inline constexpr std::int32_t K1[5] = {0, 0, -52, -55, -60};
}  // namespace adpcm_detail

// Decodes one 16-byte block (flags ignored) into 28 samples at `out`, carrying
// `h`. Inline: the music and movie decoders call it in their inner loops.
inline void decode_adpcm_block(const std::uint8_t* block, AdpcmHistory& h, std::int16_t* out) {
    const int shift = block[0] & 0x0F;
    const int filter = block[0] >> 4 > 4 ? 4 : block[0] >> 4;
    const std::int32_t k0 = adpcm_detail::K0[filter], k1 = adpcm_detail::K1[filter];
    std::int32_t s1 = h.s1, s2 = h.s2;
    for (std::size_t n = 0; n < ADPCM_BLOCK_SAMPLES; ++n) {
        const unsigned byte = block[2 + n / 2];
        const unsigned nibble = n % 2 == 0 ? byte & 0x0F : byte >> 4;
        // The nibble as the top four bits of a signed 16-bit word, then an
        // arithmetic shift: shift 15 of a negative nibble leaves -1.
        const std::int32_t d = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> shift;
        std::int32_t v = d + ((s1 * k0 + s2 * k1 + 32) >> 6);
        v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;  // the clamped value feeds the next prediction
        s2 = s1;
        s1 = v;
        out[n] = static_cast<std::int16_t>(v);
    }
    h.s1 = s1;
    h.s2 = s2;
}

// Every whole block of the input, 28 samples each; a short tail is ignored.
std::vector<std::int16_t> decode_adpcm(Bytes bytes);

// The block flags of one sample.
struct SampleScan {
    bool loop_seen = false;
    std::uint64_t loop_block = 0;  // meaningful when loop_seen
    std::uint64_t start = 0;
    std::uint64_t blocks = 0;  // up to and including the end block
    bool repeat = false;       // the end block's repeat bit
    bool operator==(const SampleScan&) const = default;
};

FormatResult<SampleScan> scan_sample(Bytes bytes, std::uint64_t start);

struct DecodedSample {
    std::vector<std::int16_t> samples;
    bool looping = false;
    std::uint64_t loop_start = 0;  // sample index; 0 without a loop start
};

FormatResult<DecodedSample> bank_sample(std::span<const ShfHeader> headers, Bytes sbf, std::uint64_t index);

// The stream's PS-ADPCM bytes inside STREAMS.BIN, as long as its end marker says.
FormatResult<Bytes> stream_data(Bytes bin, const StreamLutEntry& entry);

}  // namespace gw

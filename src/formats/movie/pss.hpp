// Movie files: an MPEG-2 program stream with one video stream and the sound in
// private stream 1. The walk over packs and packets, the demultiplexer, and the
// sound sub-stream's header and decoding.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/buf.hpp"

namespace gw {

enum class PssPacketKind : std::uint8_t { Video = 0, Audio = 1, Other = 2 };

struct PssPacket {
    std::optional<std::uint64_t> pts;
    std::optional<std::uint64_t> dts;
    Bytes payload;  // a slice of the file; for Audio the bytes after the sub-stream header
    std::uint64_t offset = 0;  // of the packet's start code
    PssPacketKind kind = PssPacketKind::Other;
    std::uint8_t stream_id = 0;  // the packet's code, or the sub-stream id for Audio
};

// The walk over a program stream. Nothing is resynchronised: the first
// malformed element is an error, and after an error or the end the walk yields
// nothing more.
class PssPackets {
public:
    explicit PssPackets(Bytes file) : bytes_(file) {}

    // The next packet; nullopt at the end.
    FormatResult<std::optional<PssPacket>> next();

    std::uint64_t pos() const { return pos_; }
    std::uint64_t packs() const { return packs_; }
    bool done() const { return done_; }
    bool end_code() const { return end_code_; }

private:
    FormatResult<std::optional<PssPacket>> fail(std::string message);

    Bytes bytes_;
    std::uint64_t pos_ = 0;
    std::uint64_t packs_ = 0;
    bool done_ = false;
    bool end_code_ = false;
};

// The 33-bit timestamp in the five bytes at `at`; nullopt when they do not fit.
std::optional<std::uint64_t> read_pts(Bytes bytes, std::uint64_t at);

struct Pss {
    std::optional<std::uint64_t> first_video_pts;
    std::vector<std::uint8_t> video;                          // every video packet's payload, in file order
    std::map<std::uint8_t, std::vector<std::uint8_t>> audio;  // per sub-stream id
    std::uint64_t packs = 0;
    std::uint64_t video_packets = 0;
    std::uint64_t audio_packets = 0;
    std::uint64_t other_packets = 0;
    std::uint64_t trailing_bytes = 0;
    bool end_code = false;

    static FormatResult<Pss> demux(Bytes file);
};

struct AudioHeader {
    std::uint32_t kind = 0;  // 1 = 16-bit PCM, 0x10 = PS-ADPCM
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t interleave = 0;  // bytes of one channel's block
    std::int32_t loop_start = 0;
    std::int32_t loop_end = 0;
    std::uint32_t body_bytes = 0;

    static constexpr std::uint32_t PCM = 1;
    static constexpr std::uint32_t SPU_ADPCM = 0x10;

    static FormatResult<AudioHeader> parse(Bytes substream);
    // "AudioHeader { kind: 16, rate: 48000, ... }"
    std::string to_string() const;
    bool operator==(const AudioHeader&) const = default;
};

// Channel 0, channel 1; mono sound is in both.
using StereoFrame = std::array<std::int16_t, 2>;

// The header and the body: the bytes from 40 on, `body_bytes` long or up to the end.
FormatResult<std::pair<AudioHeader, Bytes>> parse_pss_audio(Bytes substream);
std::vector<StereoFrame> decode_pss_audio(Bytes body, const AudioHeader& header);
double pss_audio_seconds(std::uint64_t body_len, const AudioHeader& header);

}  // namespace gw

template <>
struct fmt::formatter<gw::AudioHeader> : gw::TextFormatter {
    auto format(const gw::AudioHeader& h, fmt::format_context& ctx) const {
        return gw::TextFormatter::write(ctx, h.to_string());
    }
};

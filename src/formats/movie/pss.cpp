/*
 * Splits an MPEG-2 program stream into video bytes and per-id sound sub-streams, then turns one
 * sub-stream into stereo 16-bit frames. Pss::demux pulls packets from PssPackets::next until it
 * yields nullopt and appends their payloads to growing buffers, so data cut across packets becomes
 * contiguous again. A joined sub-stream goes to parse_pss_audio, which checks its 40-byte header
 * and cuts out the body for decode_pss_audio. The walk keeps its position and end flags between
 * calls, while the sound functions hold no state. Decoding and duration both take their frame
 * count from pss_frames.
 */
#include "formats/movie/pss.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "formats/sound/vag.hpp"

namespace gw {

namespace {

constexpr std::uint8_t CODE_PACK = 0xBA;
constexpr std::uint8_t CODE_END = 0xB9;
constexpr std::uint8_t CODE_PRIVATE_1 = 0xBD;
constexpr std::uint64_t PACK_HEADER_BYTES = 14;
constexpr std::uint64_t PACKET_HEADER_BYTES = 6;
// The 6-byte packet header, two flag bytes and one byte with the length of the optional fields,
// which start at byte 9.
constexpr std::uint64_t PES_HEADER_BYTES = 9;
constexpr std::uint64_t SUBSTREAM_HEADER_BYTES = 4;

// Tag and size of SShd (8 bytes), its 24 bytes of fields, then tag and size of SSbd (8 bytes): 8 +
// 24 + 8 = 40.
constexpr std::uint64_t AUDIO_HEADER_BYTES = 40;
constexpr std::uint32_t SSHD_BODY_BYTES = 24;

// "[00, 00, 01, ba]": up to `max` bytes from `at`.
std::string hex_list(Bytes bytes, std::uint64_t at, std::uint64_t max) {
    std::string out = "[";
    const std::uint64_t end = at >= bytes.size() ? at : std::min<std::uint64_t>(bytes.size(), at + max);
    for (std::uint64_t i = at; i < end; ++i) {
        if (i != at) out += ", ";
        out += fmt::format("{:02x}", bytes[i]);
    }
    return out + "]";
}

bool is_video(std::uint8_t code) { return code >= 0xE0 && code <= 0xEF; }
// Packets with other codes, such as 0xBB or 0xBE, have their payload straight after the 6-byte
// packet header.
bool has_pes_header(std::uint8_t code) { return code == CODE_PRIVATE_1 || (code >= 0xC0 && code <= 0xEF); }

}  // namespace

std::optional<std::uint64_t> read_pts(Bytes bytes, std::uint64_t at) {
    if (!detail::fits(at, 5, bytes.size())) return std::nullopt;
    const std::uint8_t* b = bytes.data() + at;
    // The value is stored as groups of 3, 15 and 15 bits, each followed by a marker bit that the
    // shifts drop. The bytes 21 00 05 bf 21 give 2 << 15 | 191 << 7 | 16 = 90000, one second of
    // the 90 kHz clock.
    return (std::uint64_t{b[0]} >> 1 & 7) << 30 | std::uint64_t{b[1]} << 22 | (std::uint64_t{b[2]} >> 1) << 15 |
           std::uint64_t{b[3]} << 7 | std::uint64_t{b[4]} >> 1;
}

FormatResult<std::optional<PssPacket>> PssPackets::fail(std::string message) {
    done_ = true;
    return std::unexpected(FormatError::invalid(std::move(message)));
}

// Loops over pack headers, which yield nothing, until there is a packet to return. pos_ moves past
// a packet before its inner headers are checked, so after a PES or sub-stream error pos() is
// already at that packet's end.
FormatResult<std::optional<PssPacket>> PssPackets::next() {
    const std::uint64_t len = bytes_.size();
    const std::uint8_t* b = bytes_.data();
    for (;;) {
        if (done_) return std::nullopt;
        // Fewer than four bytes left is an ordinary end, not an error, even if no end code was
        // seen.
        if (!detail::fits(pos_, 4, len)) {
            done_ = true;
            return std::nullopt;
        }
        const std::uint64_t pos = pos_;
        if (b[pos] != 0 || b[pos + 1] != 0 || b[pos + 2] != 1)
            return fail(fmt::format("pss: no start code at {:#x} ({})", pos, hex_list(bytes_, pos, 8)));
        const std::uint8_t code = b[pos + 3];
        if (code == CODE_PACK) {
            if (!detail::fits(pos, PACK_HEADER_BYTES, len))
                return fail(fmt::format("pss: truncated pack header at {:#x}", pos));
            // MPEG-2 packs have the top bits 01 here. An MPEG-1 pack header has another length, so
            // the fixed 14 bytes would miss the next start code.
            if ((b[pos + 4] & 0xC0) != 0x40) return fail(fmt::format("pss: pack at {:#x} is not MPEG-2", pos));
            // The low three bits of the header's last byte count the stuffing bytes after it: 0xFB
            // means 3, so the next start code is at pos + 17.
            pos_ = pos + PACK_HEADER_BYTES + (b[pos + 13] & 7);
            ++packs_;
            continue;
        }
        if (code == CODE_END) {
            pos_ = pos + 4;
            end_code_ = true;
            done_ = true;
            return std::nullopt;
        }
        // The pack and end codes are handled above. What is refused here has no length field to
        // step over.
        if (code < 0xBB) return fail(fmt::format("pss: unexpected start code {:#x} at {:#x}", code, pos));

        if (!detail::fits(pos, PACKET_HEADER_BYTES, len))
            return fail(fmt::format("pss: truncated packet header at {:#x}", pos));
        // Big-endian count of the bytes after this field: 07 ec is 2028, so the packet ends at pos
        // + 2034.
        const std::uint64_t length = std::uint64_t{b[pos + 4]} << 8 | b[pos + 5];
        const std::uint64_t end = pos + PACKET_HEADER_BYTES + length;
        if (end > len)
            return fail(fmt::format("pss: packet {:#x} at {:#x} runs past the end ({:#x} > {:#x})", code, pos, end, len));
        pos_ = end;

        PssPacket packet;
        packet.offset = pos;
        packet.stream_id = code;
        if (!has_pes_header(code)) {
            packet.payload = bytes_.subspan(pos + PACKET_HEADER_BYTES, length);
            return packet;
        }

        // The length is tested first, so bytes 6 to 8 are known to lie in the packet before they
        // are read.
        if (length < 3 || (b[pos + 6] & 0xC0) != 0x80)
            return fail(fmt::format("pss: packet {:#x} at {:#x} has no MPEG-2 PES header", code, pos));
        const std::uint8_t flags = b[pos + 7];
        const std::uint64_t hdl = b[pos + 8];
        // Compared with the packet's end, not the file's. This keeps payload_at <= end, so the
        // subtraction for the payload size cannot wrap.
        if (pos + PES_HEADER_BYTES + hdl > end)
            return fail(fmt::format("pss: PES header of {:#x} at {:#x} longer than the packet", code, pos));
        // A timestamp needs both its flag bit and enough header bytes; otherwise it stays empty,
        // so payload is not read as a time.
        if ((flags & 0x80) && hdl >= 5) packet.pts = read_pts(bytes_, pos + 9);
        // 0xC0 is both flag bits together: the DTS follows the 5-byte PTS, so the two need 10
        // header bytes.
        if (flags >= 0xC0 && hdl >= 10) packet.dts = read_pts(bytes_, pos + 14);
        const std::uint64_t payload_at = pos + PES_HEADER_BYTES + hdl;
        packet.payload = bytes_.subspan(payload_at, end - payload_at);

        if (code == CODE_PRIVATE_1) {
            const Bytes p = packet.payload;
            if (p.size() < SUBSTREAM_HEADER_BYTES || p[0] != 0xFF || (p[1] != 0xA0 && p[1] != 0xA1) || p[2] != 0x00)
                return fail(fmt::format("pss: private stream 1 at {:#x} has no audio sub-stream header ({})", pos,
                                        hex_list(p, 0, 4)));
            packet.kind = PssPacketKind::Audio;
            // The packet code is 0xBD for all of these, so the fourth header byte takes its place;
            // demux uses it as the key that keeps sub-streams apart.
            packet.stream_id = p[3];
            packet.payload = p.subspan(SUBSTREAM_HEADER_BYTES);
        } else if (is_video(code)) {
            packet.kind = PssPacketKind::Video;
        }
        return packet;
    }
}

FormatResult<Pss> Pss::demux(Bytes file) {
    Pss out;
    PssPackets walk(file);
    for (;;) {
        GW_TRY(const std::optional<PssPacket> next, walk.next());
        if (!next) break;
        const PssPacket& p = *next;
        switch (p.kind) {
            case PssPacketKind::Video:
                // Takes the first timestamp present, which may come from a later packet than the
                // first video packet.
                if (!out.first_video_pts && p.pts) out.first_video_pts = p.pts;
                out.video.insert(out.video.end(), p.payload.begin(), p.payload.end());
                ++out.video_packets;
                break;
            case PssPacketKind::Audio: {
                std::vector<std::uint8_t>& sub = out.audio[p.stream_id];
                sub.insert(sub.end(), p.payload.begin(), p.payload.end());
                ++out.audio_packets;
                break;
            }
            case PssPacketKind::Other:
                ++out.other_packets;
                break;
        }
    }
    out.packs = walk.packs();
    out.end_code = walk.end_code();
    // Stuffing bytes of a last pack header may claim more than the file holds;
    // the walk then stopped past the end and nothing trails.
    out.trailing_bytes = walk.pos() < file.size() ? file.size() - walk.pos() : 0;
    return out;
}

std::string AudioHeader::to_string() const {
    return fmt::format(
        "AudioHeader {{ kind: {}, rate: {}, channels: {}, interleave: {}, loop_start: {}, loop_end: {}, body_bytes: {} }}",
        kind, rate, channels, interleave, loop_start, loop_end, body_bytes);
}

FormatResult<AudioHeader> AudioHeader::parse(Bytes s) {
    if (s.size() < AUDIO_HEADER_BYTES)
        return std::unexpected(FormatError::invalid(fmt::format("pss audio: {} bytes, no SShd header", s.size())));
    const std::uint8_t* b = s.data();
    if (std::memcmp(b, "SShd", 4) != 0 || le32(b + 4) != SSHD_BODY_BYTES)
        return std::unexpected(FormatError::invalid(fmt::format("pss audio: bad SShd header {}", hex_list(s, 0, 8))));
    if (std::memcmp(b + 32, "SSbd", 4) != 0)
        return std::unexpected(FormatError::invalid(fmt::format("pss audio: no SSbd at 0x20 ({})", hex_list(s, 32, 4))));
    // The size test above covers every fixed offset read below, up to the word at 36.
    AudioHeader h;
    h.kind = le32(b + 8);
    h.rate = le32(b + 12);
    h.channels = le32(b + 16);
    h.interleave = le32(b + 20);
    h.loop_start = static_cast<std::int32_t>(le32(b + 24));
    h.loop_end = static_cast<std::int32_t>(le32(b + 28));
    h.body_bytes = le32(b + 36);
    if (h.kind != PCM && h.kind != SPU_ADPCM)
        return std::unexpected(FormatError::invalid(fmt::format(
            "pss audio: type {:#x} is neither SPU ADPCM ({:#x}) nor PCM ({:#x})", h.kind, SPU_ADPCM, PCM)));
    // An interleave that is a multiple of 16 keeps whole ADPCM blocks in each channel's run, so no
    // block is split between rows.
    if ((h.channels != 1 && h.channels != 2) || h.interleave == 0 || h.interleave % 16 != 0 || h.rate == 0)
        return std::unexpected(FormatError::invalid(fmt::format("pss audio: unsupported layout {}", h.to_string())));
    return h;
}

FormatResult<std::pair<AudioHeader, Bytes>> parse_pss_audio(Bytes substream) {
    GW_TRY(const AudioHeader header, AudioHeader::parse(substream));
    const Bytes rest = substream.subspan(AUDIO_HEADER_BYTES);
    // The stored size may exceed what was demuxed; the body is then cut to the bytes present. The
    // result is a view into `substream`, which must outlive it.
    return std::pair{header, rest.first(std::min<std::size_t>(rest.size(), header.body_bytes))};
}

namespace {

// Headers that AudioHeader::parse refuses (no channels, an unknown kind, ADPCM
// without an interleave) have no frames rather than a division by zero.
std::uint64_t pss_frames(std::uint64_t body_len, const AudioHeader& h) {
    if (h.channels == 0) return 0;
    if (h.kind == AudioHeader::PCM) return body_len / (2 * std::uint64_t{h.channels});
    if (h.kind != AudioHeader::SPU_ADPCM || h.interleave == 0) return 0;
    const std::uint64_t rows = body_len / (std::uint64_t{h.channels} * h.interleave);
    return std::uint64_t{h.interleave} * rows / ADPCM_BLOCK_BYTES * ADPCM_BLOCK_SAMPLES;
}

}  // namespace

// Sizes the output once from pss_frames, then fills it by index. Channels beyond the second are
// skipped, but still count in the row stride.
std::vector<StereoFrame> decode_pss_audio(Bytes body, const AudioHeader& h) {
    const std::uint64_t frames = pss_frames(body.size(), h);
    if (frames == 0) return {};
    std::vector<StereoFrame> out(frames);
    const std::uint64_t channels = std::min<std::uint32_t>(h.channels, 2);

    if (h.kind == AudioHeader::PCM) {
        const std::uint64_t d = h.interleave < 3 ? 2 : h.interleave;
        const std::uint64_t per_block = d / 2;
        for (std::uint64_t i = 0; i < frames; ++i) {
            const std::uint64_t row = i / per_block;
            // Start of the row plus the offset inside channel 0's run. With stereo and interleave
            // 512, frame 300 is in row 1 at 1024 + 2 * 44 = 1112, and its second channel is 512
            // bytes further on.
            const std::uint64_t at0 = row * h.channels * d + 2 * (i % per_block);
            for (std::uint64_t ch = 0; ch < channels; ++ch) {
                const std::uint64_t at = at0 + ch * d;
                // In a short last row a later channel's run can lie past the body's end; those
                // samples stay 0.
                if (detail::fits(at, 2, body.size()))
                    out[i][ch] = static_cast<std::int16_t>(le16(body.data() + at));
            }
            if (channels == 1) out[i][1] = out[i][0];
        }
        return out;
    }

    const std::uint64_t blocks_per_row = h.interleave / ADPCM_BLOCK_BYTES;
    const std::uint64_t rows = body.size() / (std::uint64_t{h.channels} * h.interleave);
    // Each ADPCM block is predicted from the channel's previous samples, so the histories live
    // outside the row loop and are kept per channel.
    std::array<AdpcmHistory, 2> history{};
    std::array<std::int16_t, ADPCM_BLOCK_SAMPLES> samples{};
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (std::uint64_t ch = 0; ch < channels; ++ch) {
            const std::uint8_t* block = body.data() + (r * h.channels + ch) * h.interleave;
            for (std::uint64_t k = 0; k < blocks_per_row; ++k) {
                decode_adpcm_block(block + k * ADPCM_BLOCK_BYTES, history[ch], samples.data());
                // Runs of one channel are consecutive in time across rows: at interleave 512 a row
                // holds 32 blocks, so row 1 starts at frame 32 * 28 = 896.
                StereoFrame* dst = out.data() + (r * blocks_per_row + k) * ADPCM_BLOCK_SAMPLES;
                for (std::size_t n = 0; n < ADPCM_BLOCK_SAMPLES; ++n) {
                    dst[n][ch] = samples[n];
                    if (channels == 1) dst[n][1] = samples[n];
                }
            }
        }
    }
    return out;
}

double pss_audio_seconds(std::uint64_t body_len, const AudioHeader& header) {
    if (header.rate == 0) return 0.0;
    return static_cast<double>(pss_frames(body_len, header)) / header.rate;
}

}  // namespace gw

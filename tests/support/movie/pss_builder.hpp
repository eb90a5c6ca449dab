// Builds MPEG-2 program streams the way movie files are laid out: pack headers
// (with stuffing), a system header, padding, PES packets with PTS/DTS, private
// stream 1 with the audio sub-stream header, the end code and trailing bytes.
// Also the SShd/SSbd sound sub-stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gw::test {

class PssBuilder {
public:
    // A 14-byte MPEG-2 pack header followed by `stuffing` (0..7) 0xFF bytes.
    PssBuilder& pack(std::uint8_t stuffing = 0, std::uint64_t scr = 0);
    // An MPEG-1 pack header (byte 4 = 0x21), which the reader refuses.
    PssBuilder& mpeg1_pack();
    PssBuilder& system_header();
    PssBuilder& padding(std::uint16_t bytes);
    // A PES packet of `code` (0xC0..0xEF or 0xBD) with the given timestamps;
    // `extra_header` zero bytes are added to the PES header data.
    PssBuilder& pes(std::uint8_t code, std::span<const std::uint8_t> payload, std::optional<std::uint64_t> pts = {},
                    std::optional<std::uint64_t> dts = {}, std::uint8_t extra_header = 0);
    PssBuilder& video(std::span<const std::uint8_t> payload, std::optional<std::uint64_t> pts = {},
                      std::optional<std::uint64_t> dts = {}, std::uint8_t stream = 0xE0) {
        return pes(stream, payload, pts, dts);
    }
    // Private stream 1 with the sub-stream header FF A0|A1 00 id.
    PssBuilder& audio(std::uint8_t substream, std::span<const std::uint8_t> data, std::optional<std::uint64_t> pts = {},
                      std::uint8_t variant = 0xA0);
    // A packet without a PES header (0xBB..0xBF, 0xF0..0xFF): 6-byte header and body.
    PssBuilder& plain_packet(std::uint8_t code, std::span<const std::uint8_t> body);
    PssBuilder& end_code();
    PssBuilder& raw(std::span<const std::uint8_t> bytes);

    // Splits an elementary stream into video packets of at most `chunk` bytes,
    // one pack before each, the first with a PTS.
    PssBuilder& video_stream(std::span<const std::uint8_t> es, std::size_t chunk = 2000);

    // Start offset of every element added, in order.
    const std::vector<std::size_t>& offsets() const { return offsets_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::size_t begin();
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> offsets_;
};

// The five timestamp bytes with marker bits, `prefix` in the top nibble.
std::vector<std::uint8_t> timestamp_bytes(std::uint8_t prefix, std::uint64_t ts);

struct SshdFields {
    std::uint32_t kind = 0x10;
    std::uint32_t rate = 48000;
    std::uint32_t channels = 2;
    std::uint32_t interleave = 512;
    std::int32_t loop_start = -1;
    std::int32_t loop_end = -1;
};
// "SShd", 24, the fields, "SSbd", body length (or `body_bytes` when given), body.
std::vector<std::uint8_t> sshd_substream(const SshdFields& f, std::span<const std::uint8_t> body,
                                         std::optional<std::uint32_t> body_bytes = {});

}  // namespace gw::test

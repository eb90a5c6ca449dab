/*
 * Appends the elements of an MPEG-2 program stream to one byte vector, in the order of the calls.
 * Each element first records its start offset through begin, then writes a start code and its
 * fields, so a test can find and damage a chosen element. Audio and video both go through pes,
 * which works out the header and length; video_stream cuts a long stream into such packets. No
 * order is enforced, which allows malformed streams too. sshd_substream stands apart and builds
 * the sound data that audio can carry.
 */
#include "support/movie/pss_builder.hpp"

#include <algorithm>
#include <stdexcept>

#include "support/le_writer.hpp"

namespace gw::test {

namespace {

// Takes the length as size_t so that the check sees it before it is narrowed; a 16-bit parameter
// would wrap silently. 2008 is written as 07 D8.
void put_be16(std::vector<std::uint8_t>& out, std::size_t len) {
    if (len > 0xFFFF) throw std::invalid_argument("packet longer than 65535 bytes");
    out.push_back(static_cast<std::uint8_t>(len >> 8));
    out.push_back(static_cast<std::uint8_t>(len));
}

void start_code(std::vector<std::uint8_t>& out, std::uint8_t code) {
    out.insert(out.end(), {0x00, 0x00, 0x01, code});
}

}  // namespace

// Splits the low 33 bits into groups of 3, 8, 7, 8 and 7, with a marker bit of 1 after the first,
// third and fifth. This keeps long runs of zeros, and so false start codes, out of the header.
// Prefix 2 with 3600 gives 21 00 01 1C 21.
std::vector<std::uint8_t> timestamp_bytes(std::uint8_t prefix, std::uint64_t ts) {
    return {
        static_cast<std::uint8_t>(prefix << 4 | ((ts >> 30) & 7) << 1 | 1),
        static_cast<std::uint8_t>(ts >> 22),
        static_cast<std::uint8_t>(((ts >> 15) & 0x7F) << 1 | 1),
        static_cast<std::uint8_t>(ts >> 7),
        static_cast<std::uint8_t>((ts & 0x7F) << 1 | 1),
    };
}

// Has to run before the element's first byte is added, and once per element, or the entries of
// offsets() no longer match the calls.
std::size_t PssBuilder::begin() {
    offsets_.push_back(bytes_.size());
    return bytes_.size();
}

PssBuilder& PssBuilder::pack(std::uint8_t stuffing, std::uint64_t scr) {
    // Checked before begin, so a refused call leaves the builder as it was.
    if (stuffing > 7) throw std::invalid_argument("at most 7 stuffing bytes");
    begin();
    start_code(bytes_, 0xBA);
    // SCR base (33 bits) and extension 0 with their marker bits, then the mux rate.
    const std::uint64_t b = scr;
    // The base is split around marker bits: bits 32 to 30, 29 to 15, then 14 to 0. An scr of 16000
    // gives 44 00 05 F4 04.
    bytes_.push_back(static_cast<std::uint8_t>(0x44 | ((b >> 30) & 7) << 3 | ((b >> 28) & 3)));
    bytes_.push_back(static_cast<std::uint8_t>(b >> 20));
    bytes_.push_back(static_cast<std::uint8_t>(((b >> 15) & 0x1F) << 3 | 0x04 | ((b >> 13) & 3)));
    bytes_.push_back(static_cast<std::uint8_t>(b >> 5));
    bytes_.push_back(static_cast<std::uint8_t>((b & 0x1F) << 3 | 0x04));
    bytes_.push_back(0x01);  // extension 0, marker
    const std::uint32_t mux_rate = 25200;  // 10.08 Mbit/s in 50-byte units
    // The 22-bit rate is followed by two marker bits: 25200 becomes 01 89 C3.
    bytes_.push_back(static_cast<std::uint8_t>(mux_rate >> 14));
    bytes_.push_back(static_cast<std::uint8_t>(mux_rate >> 6));
    bytes_.push_back(static_cast<std::uint8_t>((mux_rate & 0x3F) << 2 | 0x03));
    // The count sits in the low three bits under five reserved ones, hence the limit of 7. Three
    // stuffing bytes give 0xFB, then FF FF FF.
    bytes_.push_back(static_cast<std::uint8_t>(0xF8 | stuffing));
    bytes_.insert(bytes_.end(), stuffing, 0xFF);
    return *this;
}

// Twelve bytes in all, with no stuffing count. A reader tells the versions apart by the byte after
// the start code: its top bits are 0010 here and 01 in an MPEG-2 pack.
PssBuilder& PssBuilder::mpeg1_pack() {
    begin();
    start_code(bytes_, 0xBA);
    bytes_.insert(bytes_.end(), {0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01});
    return *this;
}

PssBuilder& PssBuilder::system_header() {
    begin();
    start_code(bytes_, 0xBB);
    const std::vector<std::uint8_t> body = {
        0x80, 0xC4, 0xE1,  // rate bound
        0x04,              // audio bound 1, fixed 0, CSPS 0
        0xE1,              // locks, marker, video bound 1
        0xFF,              // reserved
        0xE0, 0xE0, 0xE8,  // video stream buffer
        0xBD, 0xE0, 0x20,  // private stream 1 buffer
    };
    // The length is taken from the body, so a stream entry can be added above without changing a
    // second place.
    put_be16(bytes_, body.size());
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

PssBuilder& PssBuilder::padding(std::uint16_t n) {
    begin();
    start_code(bytes_, 0xBE);
    put_be16(bytes_, n);
    bytes_.insert(bytes_.end(), n, 0xFF);
    return *this;
}

// The header data is built before anything is appended, because both length fields depend on it.
// The bytes asked for by extra_header are 0xFF stuffing and follow the timestamps. The header
// length is a single byte, so beside two timestamps there is room for 245 of them.
PssBuilder& PssBuilder::pes(std::uint8_t code, std::span<const std::uint8_t> payload, std::optional<std::uint64_t> pts,
                            std::optional<std::uint64_t> dts, std::uint8_t extra_header) {
    if (dts && !pts) throw std::invalid_argument("a DTS needs a PTS");
    std::vector<std::uint8_t> header;
    std::uint8_t flags = 0;
    if (pts && dts) {
        flags = 0xC0;
        // The prefix repeats what the flags say: 3 marks a PTS that a DTS follows, 1 the DTS
        // itself, and 2 below a PTS that stands alone.
        auto p = timestamp_bytes(0x3, *pts), d = timestamp_bytes(0x1, *dts);
        header.insert(header.end(), p.begin(), p.end());
        header.insert(header.end(), d.begin(), d.end());
    } else if (pts) {
        flags = 0x80;
        auto p = timestamp_bytes(0x2, *pts);
        header.insert(header.end(), p.begin(), p.end());
    }
    header.insert(header.end(), extra_header, 0xFF);
    begin();
    start_code(bytes_, code);
    // The 3 counts the two flag bytes and the header length byte. A payload of 2000 bytes with a
    // PTS gives 3 + 5 + 2000 = 2008.
    put_be16(bytes_, 3 + header.size() + payload.size());
    bytes_.push_back(0x81);  // '10', original
    bytes_.push_back(flags);
    bytes_.push_back(static_cast<std::uint8_t>(header.size()));
    bytes_.insert(bytes_.end(), header.begin(), header.end());
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
}

PssBuilder& PssBuilder::audio(std::uint8_t substream, std::span<const std::uint8_t> data,
                              std::optional<std::uint64_t> pts, std::uint8_t variant) {
    // These four bytes are part of the PES payload, so they count towards the packet length.
    std::vector<std::uint8_t> payload = {0xFF, variant, 0x00, substream};
    payload.insert(payload.end(), data.begin(), data.end());
    return pes(0xBD, payload, pts);
}

PssBuilder& PssBuilder::plain_packet(std::uint8_t code, std::span<const std::uint8_t> body) {
    begin();
    start_code(bytes_, code);
    put_be16(bytes_, body.size());
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

// The end code has no length field, but it still gets an entry in offsets().
PssBuilder& PssBuilder::end_code() {
    begin();
    start_code(bytes_, 0xB9);
    return *this;
}

PssBuilder& PssBuilder::raw(std::span<const std::uint8_t> bytes) {
    begin();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// 4500 bytes with the default chunk become packets of 2000, 2000 and 500, with six new offsets
// since each packet has its own pack. An empty stream adds nothing. The chunk must be above 0, or
// the position never advances.
PssBuilder& PssBuilder::video_stream(std::span<const std::uint8_t> es, std::size_t chunk) {
    for (std::size_t at = 0; at < es.size(); at += chunk) {
        // The clock rises by 8 for each stream byte, so the packs carry 0, 16000, 32000 and never
        // run backwards.
        pack(0, at * 8);
        const std::size_t n = std::min(chunk, es.size() - at);
        video(es.subspan(at, n), at == 0 ? std::optional<std::uint64_t>(3600) : std::nullopt);
    }
    return *this;
}

std::vector<std::uint8_t> sshd_substream(const SshdFields& f, std::span<const std::uint8_t> body,
                                         std::optional<std::uint32_t> body_bytes) {
    std::vector<std::uint8_t> out = {'S', 'S', 'h', 'd'};
    // 24 is the size of the six 32-bit fields that follow, so the body starts at byte 40. A loop
    // value of -1 is stored as 0xFFFFFFFF.
    put_u32(out, 24);
    put_u32(out, f.kind);
    put_u32(out, f.rate);
    put_u32(out, f.channels);
    put_u32(out, f.interleave);
    put_u32(out, static_cast<std::uint32_t>(f.loop_start));
    put_u32(out, static_cast<std::uint32_t>(f.loop_end));
    out.insert(out.end(), {'S', 'S', 'b', 'd'});
    // A given body_bytes changes only the stated length, so the header can claim more or less than
    // what follows.
    put_u32(out, body_bytes.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace gw::test

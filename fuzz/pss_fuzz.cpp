// The movie container: the walk over packs and packets, the demultiplexer,
// timestamps, and the header and decoding of every sound sub-stream it finds.
//
// Input: a whole .PSS file.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "formats/movie/pss.hpp"

namespace {

bool inside(gw::Bytes outer, gw::Bytes inner) {
    if (inner.empty()) return true;
    return inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes file(data, size);

    // The walk by hand, gathering what the demultiplexer must agree with.
    gw::PssPackets walk(file);
    std::vector<std::uint8_t> video;
    std::map<std::uint8_t, std::vector<std::uint8_t>> audio;
    std::uint64_t counts[3] = {};
    std::uint64_t last_offset = 0;
    bool failed = false;
    for (bool first = true;; first = false) {
        auto next = walk.next();
        if (!next) {
            failed = true;
            if (!walk.done()) __builtin_trap();
            break;
        }
        if (!*next) break;
        const gw::PssPacket& p = **next;
        // Packets come in file order, with payloads inside the file and inside their packet.
        if (!inside(file, p.payload) || p.offset >= size) __builtin_trap();
        if (!first && p.offset <= last_offset) __builtin_trap();
        if (!p.payload.empty() && p.payload.data() < data + p.offset + 6) __builtin_trap();
        if (p.pts && *p.pts >> 33 != 0) __builtin_trap();
        if (p.dts && *p.dts >> 33 != 0) __builtin_trap();
        last_offset = p.offset;
        ++counts[static_cast<int>(p.kind)];
        if (p.kind == gw::PssPacketKind::Video) video.insert(video.end(), p.payload.begin(), p.payload.end());
        if (p.kind == gw::PssPacketKind::Audio) {
            std::vector<std::uint8_t>& sub = audio[p.stream_id];
            sub.insert(sub.end(), p.payload.begin(), p.payload.end());
        }
        (void)gw::read_pts(file, p.offset + 9);
    }
    // After the end or an error the walk yields nothing more.
    auto after = walk.next();
    if (!after || after->has_value()) __builtin_trap();

    // A timestamp needs five bytes.
    if (size >= 5 && !gw::read_pts(file, size - 5)) __builtin_trap();
    if (gw::read_pts(file, size - std::min<std::size_t>(size, 4)) || gw::read_pts(file, ~std::uint64_t{0} - 2))
        __builtin_trap();

    auto pss = gw::Pss::demux(file);
    if (pss.has_value() == failed) __builtin_trap();
    if (!pss) return 0;
    if (pss->video != video || pss->audio != audio) __builtin_trap();
    if (pss->video_packets != counts[0] || pss->audio_packets != counts[1] || pss->other_packets != counts[2])
        __builtin_trap();
    if (pss->packs != walk.packs() || pss->end_code != walk.end_code() || pss->trailing_bytes > size)
        __builtin_trap();

    for (const auto& [id, sub] : pss->audio) {
        auto parsed = gw::parse_pss_audio(sub);
        if (!parsed) continue;
        const auto& [header, body] = *parsed;
        if (!inside(sub, body) || body.size() > header.body_bytes) __builtin_trap();
        const std::vector<gw::StereoFrame> frames = gw::decode_pss_audio(body, header);
        const double seconds = gw::pss_audio_seconds(body.size(), header);
        if (!std::isfinite(seconds) || seconds < 0) __builtin_trap();
        if (std::abs(seconds * header.rate - static_cast<double>(frames.size())) > 0.5) __builtin_trap();
    }
    return 0;
}

// The music stream over a track read from an SMF file, driven frame by frame
// by requests and play positions that the input picks, with the voice shadow
// beside it as the sound system keeps one.
//
// Input: byte 0 the start section (signed), bytes 1-2 the SMF file's length n
// (little-endian, cut to what follows), then the SMF file, then the rest: the
// track's data, whose bytes also script the frames (one frame per byte, at
// most 400).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/music_stream.hpp"
#include "audio/voice_shadow.hpp"
#include "formats/sound/music.hpp"

namespace {

using namespace gw::audio;

// What must hold after every call, whatever the track holds.
void check(const MusicStream& s, const VoiceShadow& shadow) {
    const auto& blocks = s.blocks();
    if (blocks.size() > MUSIC_MAX_BLOCKS) __builtin_trap();
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const MusicBlock& b = blocks[k];
        if (b.length < 0 || b.length % 256 != 0) __builtin_trap();
        if (b.ring_position < 0 || b.ring_position % 256 != 0 || b.ring_position + b.length > MUSIC_RING_BYTES)
            __builtin_trap();
        if (k + 1 < blocks.size() && blocks[k + 1].start_frame != b.end_frame()) __builtin_trap();
    }
    if (!blocks.empty() && blocks.back().end_frame() != s.write_frame()) __builtin_trap();
    if (s.sent_frame() > s.write_frame()) __builtin_trap();
    if (s.ring_position() < 0 || s.ring_position() >= MUSIC_RING_BYTES) __builtin_trap();
    // Data shorter than a block sends fewer frames than the block counts,
    // never more; a cut below the play position leaves the queue empty there.
    if (!s.stopped() && shadow.music_queued_end() > std::max(s.sent_frame(), shadow.music_consumed()))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t smf_size = std::min<std::size_t>(size - 3, std::size_t{data[1]} | std::size_t{data[2]} << 8);
    const auto info = gw::parse_music_info(gw::Bytes(data + 3, smf_size));
    if (!info) return 0;
    const gw::Bytes rest(data + 3 + smf_size, size - 3 - smf_size);
    MusicTrack track = MusicTrack::from_info(*info, std::make_shared<const std::vector<std::uint8_t>>(rest.begin(), rest.end()));
    const auto sections = static_cast<std::int32_t>(std::min<std::size_t>(track.sections.size(), 1000));

    std::vector<MixCommand> commands;
    VoiceShadow shadow;
    MusicStream stream = MusicStream::create(std::move(track), static_cast<std::int8_t>(data[0]), commands);
    shadow.apply(commands);
    check(stream, shadow);
    std::uint64_t position = 0;
    for (std::size_t f = 0; f < std::min<std::size_t>(rest.size(), 400); ++f) {
        const std::uint8_t c = rest[f];
        if ((c & 3) == 0) stream.request(static_cast<std::int32_t>(c >> 3) % (sections + 2) - 1, (c & 4) != 0);
        shadow.tick();
        // The shadow's position, or an output's that ran ahead of it.
        position = std::max(position, shadow.music_consumed());
        if ((c & 0x40) != 0) position += std::uint64_t{c} * 97;
        commands.clear();
        const bool was_stopped = stream.stopped();
        stream.feed(position, commands);
        if (was_stopped && !commands.empty()) __builtin_trap();
        shadow.apply(commands);
        check(stream, shadow);
    }
    return 0;
}

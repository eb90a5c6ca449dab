// One interactive music track played through the mixer's music queue. The
// track is one long stretch of stereo ADPCM divided into sections; markers in
// the data say where the music loops, where it ends and where it may change
// to another section. The game asks for sections; the stream changes at the
// next suitable marker, or at once, without a gap.
//
// The data is walked in blocks that never cross the edge of a 30720-byte
// streaming ring. Positions count data bytes and music frames (256 bytes make
// 224 stereo frames, so frames = bytes x 7/8). Blocks are generated up to
// eight ahead but decoded and sent only up to the end of the second queued
// block, one MusicData per call at most.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "audio/mixer.hpp"
#include "formats/sound/music.hpp"

namespace gw::audio {

struct MusicSection {
    std::int32_t position = 0;      // byte offset into the track data, used rounded down to 256
    std::int32_t first_marker = 0;  // negative counts as 0
    // Bit 0 set: a request for this section switches at once.
    // MUSIC_SECTION_NO_POSITION: the section has no position of its own.
    std::uint8_t kind = 0;
    bool operator==(const MusicSection&) const = default;
};

inline constexpr std::uint8_t MUSIC_SECTION_NO_POSITION = 2;

struct MusicMarker {
    std::int32_t position = 0;  // byte position in the track data
    std::uint32_t type = 0;     // 5 and 9 end, 6 loops and is a switch point, 7 loops, others switch points
    std::int32_t target_position = 0;  // where a loop continues, in bytes
    std::int32_t target_marker = 0;    // the marker a loop continues with
    bool operator==(const MusicMarker&) const = default;
};

struct MusicTrack {
    std::vector<MusicSection> sections;
    std::vector<MusicMarker> markers;
    std::int32_t volume = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // interleaved stereo ADPCM, read-only

    // The track as the SMF description and the SSD bytes give it.
    static MusicTrack from_info(const MusicInfo& info, std::shared_ptr<const std::vector<std::uint8_t>> data);
};

struct MusicBlock {
    bool switch_point = false;        // the block holds at least one switch point
    std::int32_t switch_offset = 0;   // bytes from the block start to its last switch point
    std::uint64_t start_frame = 0;    // music frame since the stream's MusicClear
    std::int32_t start_byte = 0;      // position in the track data
    std::int32_t length = 0;          // bytes, a multiple of 256
    std::int32_t ring_position = 0;   // 0..30719 at the block start
    bool silence = false;             // yields length x 7/8 zero frames instead of data
    bool operator==(const MusicBlock&) const = default;

    std::uint64_t end_frame() const;
};

inline constexpr std::int32_t MUSIC_RING_BYTES = 30720;
// A section change is honoured only this many frames (one ring) after the previous one.
inline constexpr std::uint64_t MUSIC_SWITCH_FRAMES = 26880;
// An immediate change is heard at most this many frames after the play position.
inline constexpr std::uint64_t MUSIC_JUMP_FRAMES = 14336;
inline constexpr std::size_t MUSIC_MAX_BLOCKS = 8;

// Frames of `bytes` bytes of data: floor(bytes x 7 / 8), nothing for a negative count.
std::uint64_t music_frames(std::int64_t bytes);

class MusicStream {
public:
    // Appends MusicClear, starts at section max(start, 0) (or at byte 0 and
    // marker 0 when the track has no such section) and feeds position 0.
    static MusicStream create(MusicTrack track, std::int32_t start_section, std::vector<MixCommand>& commands);

    // One frame's step at play position `position` (music frames since the
    // stream's MusicClear); appends what the mixer needs.
    void feed(std::uint64_t position, std::vector<MixCommand>& commands);
    // An immediate change to `section`, heard at most MUSIC_JUMP_FRAMES after `position`.
    void jump_now(std::uint64_t position, std::int32_t section, std::vector<MixCommand>& commands);
    // The game's request for a section (negative: none). It stays until the
    // next request; a request that is not immediate for a section the track
    // does not have is dropped here, as there is no data to switch to.
    void request(std::int32_t section, bool immediate);

    // The gain of the SetMusicVolume command sent after each feed.
    float volume(std::int32_t a, std::int32_t b, std::int32_t c) const;

    std::int32_t committed_section() const { return committed_section_; }
    std::int32_t current_section() const { return current_section_; }
    std::int32_t pending_section() const { return pending_section_; }
    std::int32_t requested_section() const { return requested_section_; }
    bool stopped() const { return stopped_; }
    bool ended() const { return ended_; }
    const std::deque<MusicBlock>& blocks() const { return blocks_; }
    std::uint64_t sent_frame() const { return sent_frame_; }
    std::uint64_t write_frame() const { return write_frame_; }
    std::uint64_t switch_gate() const { return switch_gate_; }
    std::int32_t byte_position() const { return byte_position_; }
    std::int32_t ring_position() const { return ring_position_; }
    std::optional<std::uint64_t> commit_frame() const {
        return commit_pending_ ? std::optional(commit_frame_) : std::nullopt;
    }
    std::optional<std::uint64_t> end_frame() const { return end_pending_ ? std::optional(end_frame_) : std::nullopt; }
    const MusicDecodeState& decoder_state() const { return decoder_; }

private:
    const MusicSection* section(std::int32_t index) const;
    // Moves the data walk to the start of `index`: byte 0 and marker 0 when the track lacks it.
    void start_section(std::int32_t index);
    void switch_in_queue();
    void generate();
    MusicBlock next_block();
    void send(std::vector<MixCommand>& commands);

    bool commit_pending_ = false;
    std::uint64_t commit_frame_ = 0;
    std::int32_t commit_section_ = 0;
    bool end_pending_ = false;
    std::uint64_t end_frame_ = 0;
    MusicTrack track_;
    std::deque<MusicBlock> blocks_;  // at most MUSIC_MAX_BLOCKS
    std::int32_t requested_section_ = -1;
    bool request_immediate_ = false;
    MusicDecodeState decoder_;
    std::uint64_t marker_index_ = 0;  // the next marker to consider
    std::uint64_t write_frame_ = 0;   // where the next block starts
    std::uint64_t sent_frame_ = 0;    // frames already sent as MusicData
    std::uint64_t switch_gate_ = 0;   // play position from which a request that is not immediate is honoured
    std::int32_t byte_position_ = 0;  // data position of the next block
    std::int32_t ring_position_ = 0;
    std::int32_t pending_section_ = -1;  // waiting for a switch point
    std::int32_t current_section_ = 0;   // being generated
    std::int32_t committed_section_ = 0; // being heard
    bool ended_ = false;                 // an end marker has been generated
    bool stopped_ = false;
};

}  // namespace gw::audio

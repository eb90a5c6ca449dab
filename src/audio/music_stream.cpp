/*
 * Walks a track's markers to build a queue of blocks, decodes the near end of that queue, and
 * hands the mixer its commands. A call to feed settles what the play position has reached, drops
 * played blocks, takes up a request, re-cuts the queue, refills it and sends, in that order. Two
 * scales run side by side: byte_position_ moves through the track data and leaps at loops and
 * section changes, while write_frame_ counts output frames. A section is current once it is
 * generated but committed only once the play position reaches it.
 */
#include "audio/music_stream.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "audio/wrapping.hpp"

namespace gw::audio {

namespace {

constexpr std::int32_t rounded_down(std::int32_t position) {
    // The unsigned mask rounds toward minus infinity: 1000 gives 768 and -1 gives -256.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(position) & ~0xFFu);
}

constexpr bool ends_track(std::uint32_t type) { return type == 5 || type == 9; }
constexpr std::uint32_t LOOP_AND_SWITCH = 6;
constexpr std::uint32_t LOOP = 7;

// Bytes to the next multiple of 256 at or below `position`, counted from `from`; never negative.
std::int32_t offset_of(std::int32_t position, std::int32_t from) {
    // The subtraction is done in 64 bits so that far-apart positions cannot overflow. Position
    // 1000 counted from 512 gives 768 - 512 = 256.
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{rounded_down(position)} - from, 0));
}

std::uint32_t first_marker_of(std::int32_t first) { return static_cast<std::uint32_t>(std::max(first, 0)); }

}  // namespace

// Whole 256-byte chunks convert without a remainder (256 to 224, 30720 to 26880), so the frame
// counts of successive blocks add up without drift.
std::uint64_t music_frames(std::int64_t bytes) { return bytes <= 0 ? 0 : static_cast<std::uint64_t>(bytes) * 7 / 8; }

std::uint64_t MusicBlock::end_frame() const { return start_frame + music_frames(length); }

// The marker's word20 lands in target_position and its word28 in target_marker, by the field order
// of MusicMarker. The sample data is shared, not copied.
MusicTrack MusicTrack::from_info(const MusicInfo& info, std::shared_ptr<const std::vector<std::uint8_t>> data) {
    MusicTrack track;
    track.sections.reserve(info.segments.size());
    for (const MusicSegment& s : info.segments)
        track.sections.push_back({static_cast<std::int32_t>(s.ssd_offset), static_cast<std::int32_t>(s.first_marker),
                                  s.kind});
    track.markers.reserve(info.markers.size());
    for (const gw::MusicMarker& m : info.markers)
        track.markers.push_back({static_cast<std::int32_t>(m.position), m.kind, static_cast<std::int32_t>(m.word20),
                                 static_cast<std::int32_t>(m.word28)});
    track.volume = static_cast<std::int32_t>(info.word16);
    track.data = std::move(data);
    return track;
}

const MusicSection* MusicStream::section(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= track_.sections.size()) return nullptr;
    return &track_.sections[static_cast<std::size_t>(index)];
}

void MusicStream::start_section(std::int32_t index) {
    const MusicSection* s = section(index);
    byte_position_ = s ? rounded_down(s->position) : 0;
    marker_index_ = s ? first_marker_of(s->first_marker) : 0;
}

MusicStream MusicStream::create(MusicTrack track, std::int32_t start_section, std::vector<MixCommand>& commands) {
    // The clear must come before the data that feed appends below, because frame 0 is counted from
    // it.
    commands.emplace_back(MixCommand::MusicClear{});
    MusicStream m;
    m.track_ = std::move(track);
    m.start_section(std::max(start_section, 0));
    // The raw argument is kept: a start of -1 plays section 0 but leaves current_section_ at -1,
    // so a later request for 0 counts as a change.
    m.current_section_ = start_section;
    m.committed_section_ = start_section;
    m.switch_gate_ = MUSIC_SWITCH_FRAMES;
    m.feed(0, commands);
    return m;
}

void MusicStream::request(std::int32_t section_index, bool immediate) {
    // A negative index passes and clears the request, but not a pending_section_ that feed has
    // already taken from it.
    if (section_index >= 0 && !immediate && !section(section_index)) return;
    requested_section_ = section_index;
    request_immediate_ = immediate;
}

void MusicStream::feed(std::uint64_t position, std::vector<MixCommand>& commands) {
    if (stopped_) return;
    // This runs before the request test below, which must see the new gate. The gate counts from
    // the commit frame, not from position, so a late call does not move it.
    if (commit_pending_ && position >= commit_frame_) {
        committed_section_ = commit_section_;
        switch_gate_ = commit_frame_ + MUSIC_SWITCH_FRAMES;
        commit_pending_ = false;
    }
    if (end_pending_ && position >= end_frame_) {
        stopped_ = true;
        commands.emplace_back(MixCommand::MusicClear{});
        return;
    }
    // The first block is playing; it goes once the second has started.
    while (blocks_.size() >= 2 && blocks_[1].start_frame <= position) blocks_.pop_front();

    const std::int32_t r = requested_section_;
    // While a change from 1 to 2 is generated but not yet heard, current is 2 and committed is 1,
    // so a request for either waits. Going back to 1 becomes possible only after 2 is committed,
    // and unless immediate, only another 26880 frames later.
    if (r >= 0 && r != current_section_ && r != committed_section_ &&
        (request_immediate_ || position >= switch_gate_)) {
        pending_section_ = r;
        const MusicSection* s = section(r);
        const std::uint8_t kind = s ? s->kind : MUSIC_SECTION_NO_POSITION;
        // Other kinds stay pending until a switch point turns up, in the queue or in newly
        // generated blocks.
        if ((kind & 1) != 0 || request_immediate_) {
            if (kind != MUSIC_SECTION_NO_POSITION && !ended_) jump_now(position, r, commands);
            pending_section_ = -1;
        }
    }

    // Cutting comes first so that generate refills behind the cut, and sending comes last so that
    // it sees the final queue.
    switch_in_queue();
    generate();
    send(commands);
}

// The first two blocks are never changed here: the first is playing and the second is being sent.
void MusicStream::switch_in_queue() {
    if (pending_section_ < 0 || blocks_.size() < 3) return;
    const auto at = std::find_if(blocks_.begin() + 2, blocks_.end(),
                                 [](const MusicBlock& b) { return b.switch_point && !b.silence; });
    // A pending section always exists: a request for a missing one is dropped or taken at once.
    const MusicSection* s = section(pending_section_);
    if (at == blocks_.end() || !s) return;
    blocks_.erase(at + 1, blocks_.end());
    MusicBlock& b = blocks_.back();
    // The block now stops at its last switch point. With start_frame 26880 and switch_offset 2560,
    // writing resumes at 26880 + 2240 = 29120. An offset of 0 leaves an empty block, which send
    // skips.
    b.length = b.switch_offset;
    write_frame_ = b.start_frame + music_frames(b.switch_offset);
    ring_position_ = (b.ring_position + b.switch_offset) % MUSIC_RING_BYTES;
    byte_position_ = rounded_down(s->position);
    marker_index_ = first_marker_of(s->first_marker);
    current_section_ = pending_section_;
    pending_section_ = -1;
    // An end marker already generated lay at or behind the cut, so it no longer applies.
    ended_ = false;
    end_pending_ = false;
    commit_pending_ = true;
    commit_frame_ = write_frame_;
    commit_section_ = current_section_;
}

void MusicStream::generate() {
    for (int n = 0; n < 64 && blocks_.size() < MUSIC_MAX_BLOCKS; ++n) {
        // After an end, one block of silence and then nothing more.
        if (ended_ && !blocks_.empty() && blocks_.back().silence) return;
        // next_block moves only the data position and the marker index. It reads write_frame_ and
        // ring_position_ as the block's start, so both advance after it returns.
        const MusicBlock b = next_block();
        blocks_.push_back(b);
        write_frame_ += music_frames(b.length);
        ring_position_ = (ring_position_ + b.length) % MUSIC_RING_BYTES;
    }
}

MusicBlock MusicStream::next_block() {
    MusicBlock b{.start_frame = write_frame_, .start_byte = byte_position_, .ring_position = ring_position_};
    // Never 0, as ring_position_ stays below MUSIC_RING_BYTES.
    const std::int32_t room = MUSIC_RING_BYTES - ring_position_;
    if (ended_) {
        b.silence = true;
        b.length = std::min(room, 6144);
        return b;
    }
    // Positions are the game's 32-bit values; past the top they wrap as its own do.
    const std::int32_t t = wrap_add(byte_position_, room);
    // The walk expects markers in ascending position. One exactly at byte_position_ still counts
    // and gives offset 0.
    const std::vector<MusicMarker>& markers = track_.markers;
    while (marker_index_ < markers.size() && markers[marker_index_].position < byte_position_) ++marker_index_;
    const auto plain = [&] {
        b.length = room;
        byte_position_ = t;
        return b;
    };
    // A marker exactly at t belongs to the next block.
    if (marker_index_ >= markers.size() || markers[marker_index_].position >= t) return plain();

    const auto end_at = [&](std::int32_t offset) {
        b.length = offset;
        ended_ = true;
        end_pending_ = true;
        // write_frame_ is still this block's start here: 26880 with an offset of 1024 ends at
        // 26880 + 896 = 27776.
        end_frame_ = write_frame_ + music_frames(offset);
        byte_position_ = wrap_add(byte_position_, offset);
        return b;
    };
    const auto loop_at = [&](const MusicMarker& m, std::int32_t offset) {
        b.length = offset;
        marker_index_ = first_marker_of(m.target_marker);
        byte_position_ = rounded_down(m.target_position);
        return b;
    };
    const auto switch_point_at = [&](std::int32_t offset) {
        b.switch_point = true;
        b.switch_offset = offset;
    };

    const MusicMarker& m = markers[marker_index_];
    const std::int32_t offset = offset_of(m.position, byte_position_);
    // End and loop markers are tested before the pending section, which therefore waits past them.
    // Type 6 is tested after it, so a pending section wins over that loop.
    if (ends_track(m.type)) return end_at(offset);
    if (m.type == LOOP) return loop_at(m, offset);
    if (pending_section_ >= 0) {
        // Any other marker is where the pending section takes over.
        b.length = offset;
        const std::int32_t s = std::exchange(pending_section_, -1);
        current_section_ = s;
        const MusicSection* to = section(s);
        if (to && to->kind != MUSIC_SECTION_NO_POSITION) {
            byte_position_ = rounded_down(to->position);
            marker_index_ = first_marker_of(to->first_marker);
        } else {
            // Without a position of its own, the section changes in number only and the data runs
            // on. The marker index stays put, so the next block meets the same marker again at
            // offset 0, now with nothing pending.
            byte_position_ = wrap_add(byte_position_, offset);
        }
        commit_pending_ = true;
        commit_frame_ = write_frame_ + music_frames(offset);
        commit_section_ = s;
        return b;
    }
    // With nothing pending the block is not cut here; the offset is recorded so that
    // switch_in_queue can cut it later.
    switch_point_at(offset);
    if (m.type == LOOP_AND_SWITCH) return loop_at(m, offset);
    // A plain switch point: the walk goes on over the markers before the ring's edge.
    for (++marker_index_; marker_index_ < markers.size() && markers[marker_index_].position < t; ++marker_index_) {
        const MusicMarker& next = markers[marker_index_];
        const std::int32_t at = offset_of(next.position, byte_position_);
        if (ends_track(next.type)) return end_at(at);
        if (next.type == LOOP) return loop_at(next, at);
        // Later switch points overwrite earlier ones: from byte 0, markers at 2000 and 9000 leave
        // 1792 and then 8960.
        switch_point_at(at);
        if (next.type == LOOP_AND_SWITCH) return loop_at(next, at);
    }
    return plain();
}

void MusicStream::send(std::vector<MixCommand>& commands) {
    // Blocks from the third on stay unsent, which is what lets switch_in_queue rewrite them.
    const std::uint64_t target = blocks_.size() >= 2 ? blocks_[1].end_frame() : write_frame_;
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& data = track_.data ? *track_.data : none;
    std::vector<StereoFrame> frames;
    for (const MusicBlock& b : blocks_) {
        const std::uint64_t end = b.end_frame();
        // Blocks go out whole or not at all; one that starts before sent_frame_ has already been
        // handled.
        if (b.start_frame < sent_frame_ || b.length <= 0 || b.start_frame >= target || end <= sent_frame_) continue;
        if (b.silence) {
            frames.resize(frames.size() + music_frames(b.length));
        } else {
            const std::int64_t from = std::max(b.start_byte, 0);
            const std::int64_t to = std::min<std::int64_t>(std::int64_t{b.start_byte} + b.length,
                                                           static_cast<std::int64_t>(data.size()));
            if (from < to) {
                // ADPCM builds on earlier samples and decoder_ carries that state from call to
                // call, so blocks must be decoded in play order, once each.
                const std::vector<std::uint32_t> decoded = decode_music_chunks(
                    decoder_, Bytes(data).subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
                const std::size_t at = frames.size();
                frames.resize(at + decoded.size());
                // The low 16 bits of a decoded word fill the frame's first channel, the high 16
                // bits its second.
                for (std::size_t k = 0; k < decoded.size(); ++k)
                    frames[at + k] = {static_cast<std::int16_t>(decoded[k] & 0xFFFF),
                                      static_cast<std::int16_t>(decoded[k] >> 16)};
            }
        }
        sent_frame_ = end;
    }
    if (!frames.empty()) commands.emplace_back(MixCommand::MusicData{std::move(frames)});
}

void MusicStream::jump_now(std::uint64_t position, std::int32_t section_index, std::vector<MixCommand>& commands) {
    const std::uint64_t cut = position + MUSIC_JUMP_FRAMES;
    current_section_ = section_index;
    std::uint64_t e = cut;
    if (!blocks_.empty()) {
        while (blocks_.size() > 1 && blocks_.back().start_frame >= cut) blocks_.pop_back();
        MusicBlock& last = blocks_.back();
        if (last.end_frame() > cut) {
            // A whole number of 256-byte chunks that ends at or before the cut.
            // (shorter than the block was, so it fits its length's type).
            const std::uint64_t frames = cut > last.start_frame ? cut - last.start_frame : 0;
            // Frames turn back into bytes and round down to a chunk: 1000 frames give 1142 bytes,
            // kept as 1024, or 896 frames. A block starting at or after the cut becomes empty.
            last.length = static_cast<std::int32_t>(frames * 8 / 7 & ~std::uint64_t{0xFF});
        }
        e = last.end_frame();
    }
    // The mixer already holds frames beyond the new end. They are withdrawn, and sent_frame_ drops
    // back so that the new section's blocks count as unsent.
    if (sent_frame_ > e) {
        commands.emplace_back(MixCommand::MusicTruncate{e});
        sent_frame_ = e;
    }
    write_frame_ = e;
    start_section(section_index);
    ring_position_ = 0;
    ended_ = false;
    end_pending_ = false;
    // The section counts as committed at once, without waiting for the play position to reach e.
    committed_section_ = section_index;
    commit_pending_ = false;
    switch_gate_ = e + MUSIC_SWITCH_FRAMES;
}

// Each division truncates before the next step, so the order affects the result. With a 50, b 100,
// track volume 100 and c 10000, v runs 50, 50, 25, 4095, a gain of about 0.25: half the level
// gives a quarter of the gain.
float MusicStream::volume(std::int32_t a, std::int32_t b, std::int32_t c) const {
    std::int32_t v = wrap_mul(wrap_mul(a, b), track_.volume) / 10000;
    v = wrap_mul(v, c) / 10000;
    v = wrap_mul(v, v) / 100;
    v = wrap_mul(v, 16383) / 100;
    return static_cast<float>(std::clamp(v, 0, 16383)) / 16383.0f;
}

}  // namespace gw::audio

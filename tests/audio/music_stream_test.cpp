// The music stream on built tracks: the blocks it walks, the commands it
// queues for the mixer, its section changes, and, run frame by frame against
// the voice shadow's play position, the mixer's queue compared frame for frame
// with the track's bytes decoded in the order the track's markers give.
#include "audio/music_stream.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/voice_shadow.hpp"
#include "support/audio/mix_kit.hpp"
#include "support/audio/music_kit.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"

namespace gw::audio {
namespace music_stream_test {

using test::describe;

// A stream with the mixer's queue and the voice shadow beside it: each game
// frame the shadow advances one tick and the stream is fed its music position,
// as the sound system does when there is no output.
struct StreamRun {
    std::vector<MixCommand> commands;
    std::optional<MusicStream> stream;
    test::MusicQueue queue;
    VoiceShadow shadow;
    std::string last;  // the commands of the latest call

    StreamRun(MusicTrack track, std::int32_t start) {
        stream = MusicStream::create(std::move(track), start, commands);
        pass();
    }
    void pass() {
        last = describe(commands);
        shadow.apply(commands);
        queue.apply(std::move(commands));
        commands.clear();
    }
    // One frame; returns what it sent.
    const std::string& frame() {
        shadow.tick();
        stream->feed(shadow.music_consumed(), commands);
        pass();
        return last;
    }
    const std::string& feed(std::uint64_t position) {
        stream->feed(position, commands);
        pass();
        return last;
    }
    std::vector<StereoFrame> queued() const { return {queue.frames().begin(), queue.frames().end()}; }
};

// The first frame at which two runs of frames differ, as a message; empty when equal.
std::string difference(const std::vector<StereoFrame>& got, const std::vector<StereoFrame>& want) {
    for (std::size_t k = 0; k < std::min(got.size(), want.size()); ++k)
        if (got[k] != want[k]) return "frames differ from frame " + std::to_string(k);
    if (got.size() != want.size())
        return "got " + std::to_string(got.size()) + " frames, want " + std::to_string(want.size());
    return {};
}

// The data bytes as they are heard: `start` onwards inside the loop [from, to), for `frames` frames.
test::ByteVec heard(const MusicTrack& t, std::size_t start, std::size_t from, std::size_t to, std::uint64_t frames) {
    return test::looped_bytes(*t.data, start, from, to, frames * 8 / 7);
}

TEST(MusicStream, StopsOneSilenceBlockAfterAnEndMarker) {
    StreamRun run(test::music_track({{0, 0, 0}}, {{512, 5, 0, 0}}, 4), 0);
    // 448 frames of data, then one silence block of 6144 bytes: nothing more is generated.
    EXPECT_EQ(run.last, "clear data(5824)");
    ASSERT_EQ(run.stream->blocks().size(), 2u);
    EXPECT_EQ(run.stream->blocks()[0], (MusicBlock{.start_frame = 0, .start_byte = 0, .length = 512}));
    EXPECT_EQ(run.stream->blocks()[1],
              (MusicBlock{.start_frame = 448, .start_byte = 512, .length = 6144, .ring_position = 512, .silence = true}));
    EXPECT_EQ(run.stream->end_frame(), 448u);

    MusicDecodeState state;
    std::vector<StereoFrame> want = test::decode_frames(state, test::music_data(4, 1));
    want.resize(448);
    want.resize(5824);  // and silence
    EXPECT_EQ(difference(run.queued(), want), "");

    EXPECT_EQ(run.feed(447), "");
    EXPECT_FALSE(run.stream->stopped());
    EXPECT_EQ(run.feed(448), "clear");
    EXPECT_TRUE(run.stream->stopped());
    EXPECT_EQ(run.feed(100000), "");
    EXPECT_TRUE(run.queued().empty());
}

// A loop of 30464 bytes makes every other block end at the ring's edge: from
// ring position 30464 a plain block is 256 bytes (224 frames) long.
TEST(MusicStream, KeepsEveryBlockInsideTheRing) {
    const MusicTrack track = test::music_track({{0, 0, 0}}, {{30464, 7, 0, 0}}, 120);
    StreamRun run(track, 0);
    const auto& blocks = run.stream->blocks();
    ASSERT_EQ(blocks.size(), 8u);
    EXPECT_EQ(blocks[0].length, 30464);
    EXPECT_EQ(blocks[1].ring_position, 30464);
    EXPECT_EQ(blocks[1].length, 256);
    EXPECT_EQ(blocks[1].end_frame() - blocks[1].start_frame, 224u);
    for (int f = 0; f < 1500; ++f) {
        run.frame();
        std::uint64_t at = run.stream->blocks().front().start_frame;
        for (const MusicBlock& b : run.stream->blocks()) {
            ASSERT_EQ(b.ring_position % 256, 0) << f;
            ASSERT_EQ(b.length % 256, 0) << f;
            ASSERT_LE(b.ring_position + b.length, MUSIC_RING_BYTES) << f;
            ASSERT_EQ(b.start_frame, at) << f;  // no gap and no overlap between blocks
            at = b.end_frame();
        }
    }
    const std::vector<StereoFrame> got = run.queued();
    EXPECT_EQ(got.size(), run.stream->sent_frame());
    MusicDecodeState state;
    EXPECT_EQ(difference(got, test::decode_frames(state, heard(track, 0, 0, 30464, got.size()))), "");
}

// The first blocks of a track whose markers lie within the first ring: a
// plain marker records a switch point and the walk goes on over the markers
// before the ring's edge, each later one moving the switch point, until an
// end or a loop closes the block.
TEST(MusicStream, WalksTheMarkersOfABlock) {
    struct Row {
        const char* name;
        std::vector<MusicSection> sections;
        std::vector<MusicMarker> markers;
        std::vector<MusicBlock> first;
    };
    const Row rows[] = {
        {"two plain markers: the later one is the switch point",
         {{0, 0, 0}},
         {{1000, 1, 0, 0}, {5000, 1, 0, 0}},
         {{true, 4864, 0, 0, 30720, 0, false}, {false, 0, 26880, 30720, 30720, 0, false}}},
        {"a plain marker, then an end",
         {{0, 0, 0}},
         {{1000, 1, 0, 0}, {5000, 5, 0, 0}},
         {{true, 768, 0, 0, 4864, 0, false}, {false, 0, 4256, 4864, 6144, 4864, true}}},
        {"a plain marker, then a loop that is a switch point",
         {{0, 0, 0}},
         {{1000, 1, 0, 0}, {5000, 6, 256, 0}},
         {{true, 4864, 0, 0, 4864, 0, false}, {true, 4608, 4256, 256, 4608, 4864, false}}},
        {"a plain marker, then a plain loop",
         {{0, 0, 0}},
         {{1000, 1, 0, 0}, {5000, 7, 512, 1}},
         {{true, 768, 0, 0, 4864, 0, false}, {false, 0, 4256, 512, 4352, 4864, false}}},
        {"an end in the second ring",
         {{0, 0, 0}},
         {{40000, 9, 0, 0}},
         {{false, 0, 0, 0, 30720, 0, false}, {false, 0, 26880, 30720, 9216, 0, false}}},
        {"markers before the section's position are passed over",
         {{8192, 0, 0}},
         {{1000, 5, 0, 0}, {9000, 3, 0, 0}},
         {{true, 768, 0, 8192, 30720, 0, false}}},
        {"a negative first marker counts as 0",
         {{0, -4, 0}},
         {{600, 7, 0, 0}},
         {{false, 0, 0, 0, 512, 0, false}, {false, 0, 448, 0, 512, 512, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StreamRun run(test::music_track(row.sections, row.markers, 4), 0);
        const auto& blocks = run.stream->blocks();
        ASSERT_GE(blocks.size(), row.first.size());
        for (std::size_t k = 0; k < row.first.size(); ++k) EXPECT_EQ(blocks[k], row.first[k]) << "block " << k;
    }
}

TEST(MusicStream, SendsWhatTheDataHoldsAndMovesOnToTheBlocksEnd) {
    struct Row {
        const char* name;
        MusicTrack track;
        std::string sent;
        std::uint64_t sent_frame;
    };
    const Row rows[] = {
        // Two blocks of 30720 bytes are sent, but only 2560 bytes exist.
        {"data shorter than the block", test::music_track({{0, 0, 0}}, {}, 10), "clear data(2240)", 53760},
        {"no data", test::music_track({{0, 0, 0}}, {}, 0), "clear", 53760},
        // The block starts 512 bytes before the data: it reads from byte 0 to its end.
        {"a negative position", test::music_track({{-512, 0, 0}}, {}, 4), "clear data(896)", 53760},
        {"data beyond the block", test::music_track({{0, 0, 0}}, {}, 300), "clear data(53760)", 53760},
        {"a section the track lacks starts at byte 0", test::music_track({}, {}, 300), "clear data(53760)", 53760},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StreamRun run(row.track, 0);
        EXPECT_EQ(run.last, row.sent);
        EXPECT_EQ(run.stream->sent_frame(), row.sent_frame);
        EXPECT_EQ(run.shadow.music_queued_end(), run.queued().size());
    }
}

// Section 0 loops over [0, 8192) at a marker that is also a switch point;
// section 1 loops over [8192, 12288) with a plain loop; section 2 is section
// 1 but switches at once; section 3 has no position of its own.
MusicTrack two_loops() {
    return test::music_track({{0, 0, 0}, {8192, 1, 0}, {8192, 1, 1}, {4096, 1, 2}},
                             {{8192, 6, 0, 0}, {12288, 7, 8192, 1}}, 48);
}

TEST(MusicStream, ChangesSectionAtTheFirstSwitchPointFromTheThirdBlockOn) {
    const MusicTrack track = two_loops();
    StreamRun run(track, 0);
    run.stream->request(1, false);
    // Before the gate the request is not considered.
    while (run.shadow.music_consumed() + 534 < MUSIC_SWITCH_FRAMES) {
        run.frame();
        ASSERT_EQ(run.stream->pending_section(), -1);
        ASSERT_EQ(run.stream->current_section(), 0);
    }
    std::optional<std::uint64_t> commit;
    while (!commit) {
        run.frame();
        commit = run.stream->commit_frame();
    }
    EXPECT_GE(run.shadow.music_consumed(), MUSIC_SWITCH_FRAMES);
    EXPECT_EQ(run.stream->current_section(), 1);
    // The change sits at the end of the first block from the third on that
    // holds a switch point: the loop points of section 0.
    const auto& blocks = run.stream->blocks();
    std::size_t at = 2;
    while (at < blocks.size() && !blocks[at].switch_point) ++at;
    ASSERT_LT(at, blocks.size());
    EXPECT_EQ(blocks[at].length, blocks[at].switch_offset);
    EXPECT_EQ(blocks[at].end_frame(), *commit);
    EXPECT_EQ(*commit % 7168, 0u);

    // The request for the section being generated, or the one being heard, changes nothing.
    run.stream->request(1, false);
    run.frame();
    run.stream->request(0, true);
    EXPECT_EQ(run.frame().find("trunc"), std::string::npos);
    EXPECT_EQ(run.stream->current_section(), 1);
    run.stream->request(-1, false);

    while (run.shadow.music_consumed() < *commit) {
        EXPECT_EQ(run.stream->committed_section(), 0);
        run.frame();
    }
    run.frame();
    EXPECT_EQ(run.stream->committed_section(), 1);
    EXPECT_EQ(run.stream->switch_gate(), *commit + MUSIC_SWITCH_FRAMES);
    for (int f = 0; f < 200; ++f) run.frame();

    // Gapless: section 0's loop up to the commit frame, then section 1's.
    const std::vector<StereoFrame> got = run.queued();
    ASSERT_EQ(got.size(), run.stream->sent_frame());
    test::ByteVec bytes = heard(track, 0, 0, 8192, *commit);
    const test::ByteVec after = heard(track, 8192, 8192, 12288, got.size() - *commit);
    bytes.insert(bytes.end(), after.begin(), after.end());
    MusicDecodeState state;
    EXPECT_EQ(difference(got, test::decode_frames(state, bytes)), "");
}

// The strongest frequency of sox's spectrum of `frames` frames of the queue from `first`.
double sox_peak(const test::TempDir& dir, const std::vector<StereoFrame>& queue, std::uint64_t first,
                std::uint64_t frames) {
    const auto file = dir.path() / "music.raw";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(queue.data()),
                  static_cast<std::streamsize>(queue.size() * sizeof(StereoFrame)));
    }
    int status = 0;
    const std::string said = test::run_command(
        fmt::format("sox -t raw -r 32000 -e signed-integer -b 16 -c 2 {} -n trim {}s {}s remix 1 stat -freq 2>&1",
                    test::quoted(file), first, frames),
        &status);
    EXPECT_EQ(status, 0) << said;
    // Lines of "frequency power"; the other lines of the report do not read as two numbers.
    std::istringstream lines(said);
    double peak = 0.0, strongest = 0.0;
    for (std::string line; std::getline(lines, line);) {
        double hz = 0.0, power = 0.0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %c", &hz, &power, &rest) == 2 && hz > 0.0 && power > strongest) {
            strongest = power;
            peak = hz;
        }
    }
    EXPECT_GT(strongest, 0.0) << said;
    return peak;
}

// Section 0 a 1 kHz tone, section 1 a 2 kHz one, looped as in two_loops:
// sox, reading the mixer's queue on its own, hears the low tone up to the
// commit frame and the high one from it.
TEST(MusicStream, SoxHearsTheSectionChangeAtTheCommitFrame) {
    if (!test::have_program("sox")) GTEST_SKIP() << "sox is not installed: the music is not heard independently";
    MusicTrack track = two_loops();
    test::ByteVec data = test::tone_data(32, 1000.0);
    const test::ByteVec high = test::tone_data(16, 2000.0);
    data.insert(data.end(), high.begin(), high.end());
    track.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));

    StreamRun run(track, 0);
    run.stream->request(1, false);
    while (!run.stream->commit_frame()) run.frame();
    const std::uint64_t commit = *run.stream->commit_frame();
    while (run.shadow.music_consumed() < commit + 6400) run.frame();
    const std::vector<StereoFrame> queue = run.queued();
    ASSERT_GE(queue.size(), commit + 6400);

    const test::TempDir dir;
    // 0.2 s on each side of the change, to within a bin of sox's 4096-point spectrum.
    EXPECT_NEAR(sox_peak(dir, queue, commit - 6400, 6400), 1000.0, 8.0);
    EXPECT_NEAR(sox_peak(dir, queue, commit, 6400), 2000.0, 8.0);
}

// A long stretch of section 0 with its first switch point 249856 bytes in,
// beyond the eight queued blocks: the change happens as the block that reaches
// the marker is generated.
MusicTrack long_run() {
    return test::music_track({{0, 0, 0}, {262144, 1, 0}, {4096, 0, 2}}, {{250000, 1, 0, 0}, {300000, 3, 0, 0}},
                             1144, 3);
}

TEST(MusicStream, ChangesSectionAtTheFirstMarkerOfANewBlockWithoutQueuedSwitchPoints) {
    const MusicTrack track = long_run();
    StreamRun run(track, 0);
    run.stream->request(1, false);
    while (!run.stream->commit_frame()) run.frame();
    EXPECT_EQ(*run.stream->commit_frame(), 249856u * 7 / 8);
    while (run.shadow.music_consumed() <= 249856u * 7 / 8 + 20000) run.frame();
    EXPECT_EQ(run.stream->committed_section(), 1);

    const std::vector<StereoFrame> got = run.queued();
    test::ByteVec bytes(track.data->begin(), track.data->begin() + 249856);
    bytes.insert(bytes.end(), track.data->begin() + 262144, track.data->end());
    MusicDecodeState state;
    std::vector<StereoFrame> want = test::decode_frames(state, bytes);
    ASSERT_LE(got.size(), want.size());
    want.resize(got.size());
    EXPECT_EQ(difference(got, want), "");
}

TEST(MusicStream, AnImmediateChangeCutsTheQueueAtAChunkWithin14336Frames) {
    const MusicTrack track = long_run();
    StreamRun run(track, 0);
    EXPECT_EQ(run.stream->sent_frame(), 53760u);
    run.stream->request(1, true);
    // 20000 frames are sent beyond the play position; the cut falls 21216
    // frames into the playing block, which keeps 24064 of its bytes.
    EXPECT_EQ(run.feed(33760), "trunc(47936) data(26880)");
    EXPECT_LE(47936u, 33760u + MUSIC_JUMP_FRAMES);
    EXPECT_EQ((47936u - 26880u) % 224, 0u);
    EXPECT_EQ(run.stream->committed_section(), 1);
    EXPECT_EQ(run.stream->current_section(), 1);
    EXPECT_EQ(run.stream->switch_gate(), 47936u + MUSIC_SWITCH_FRAMES);
    EXPECT_EQ(run.shadow.music_queued_end(), 47936u + 26880u);

    // Old data up to the cut, decoded as it was sent; then section 1 with the carried state.
    MusicDecodeState state;
    std::vector<StereoFrame> want = test::decode_frames(state, std::span(*track.data).first(61440));
    want.resize(47936);
    const std::vector<StereoFrame> next = test::decode_frames(state, std::span(*track.data).subspan(262144, 30720));
    want.insert(want.end(), next.begin(), next.end());
    EXPECT_EQ(difference(run.queued(), want), "");
}

TEST(MusicStream, DropsRequestsItCannotHonour) {
    struct Row {
        const char* name;
        std::int32_t section;
        bool immediate;
    };
    const Row rows[] = {
        {"an immediate change to a section without a position", 2, true},
        {"an immediate change to a section the track lacks", 9, true},
        {"a queued change to a section the track lacks", 9, false},
        {"no section", -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MusicTrack track = long_run();
        StreamRun run(track, 0);
        run.feed(30000);
        const std::deque<MusicBlock> blocks = run.stream->blocks();
        run.stream->request(row.section, row.immediate);
        EXPECT_EQ(run.feed(31000), "");
        EXPECT_EQ(run.stream->pending_section(), -1);
        EXPECT_EQ(run.stream->current_section(), 0);
        EXPECT_EQ(run.stream->blocks(), blocks);
        // A later request still works.
        run.stream->request(1, true);
        EXPECT_EQ(run.feed(32000).substr(0, 5), "trunc");
        EXPECT_EQ(run.stream->committed_section(), 1);
    }

    // A queued request for a missing section leaves the earlier request standing.
    StreamRun run(two_loops(), 0);
    run.stream->request(1, false);
    run.stream->request(7, false);
    EXPECT_EQ(run.stream->requested_section(), 1);
}

TEST(MusicStream, ASectionThatSwitchesAtOnceNeedsNoImmediateRequestButWaitsForTheGate) {
    const MusicTrack track = two_loops();
    StreamRun run(track, 0);
    run.stream->request(2, false);
    run.feed(MUSIC_SWITCH_FRAMES - 1);
    EXPECT_EQ(run.stream->current_section(), 0);
    run.feed(MUSIC_SWITCH_FRAMES);
    EXPECT_EQ(run.stream->current_section(), 2);
    EXPECT_EQ(run.stream->committed_section(), 2);
    EXPECT_EQ(run.stream->pending_section(), -1);
}

TEST(MusicStream, AnEndedStreamTakesNoImmediateChange) {
    StreamRun run(test::music_track({{0, 0, 0}, {0, 0, 0}}, {{512, 9, 0, 0}}, 4), 0);
    run.stream->request(1, true);
    EXPECT_EQ(run.feed(100), "");
    EXPECT_EQ(run.stream->current_section(), 0);
    EXPECT_TRUE(run.stream->ended());
}

TEST(MusicStream, ComputesTheVolumeInWrapping32BitSteps) {
    struct Row {
        std::int32_t volume, a, b, c;
        float gain;
    };
    const Row rows[] = {
        {100, 100, 100, 10000, 1.0f},
        {100, 100, 100, 5000, 4095.0f / 16383.0f},
        {64, 100, 100, 10000, 6553.0f / 16383.0f},
        {127, 70, 80, 9000, 6389.0f / 16383.0f},
        {-5, 100, 100, 10000, 0.0f},
        {100, -100, 100, 10000, 1.0f},  // the square makes it positive again
        {100, 100, 100, 1000000, 0.0f},  // 10000 squared wraps below zero
        {100, 4000, 4000, 10000, 0.0f},
    };
    for (const Row& row : rows) {
        MusicTrack t;
        t.volume = row.volume;
        std::vector<MixCommand> commands;
        const MusicStream stream = MusicStream::create(t, 0, commands);
        EXPECT_EQ(stream.volume(row.a, row.b, row.c), row.gain) << row.volume << " " << row.a << " " << row.c;
    }
}

TEST(MusicTrack, TakesTheSectionsMarkersAndVolumeOfTheTrackDescription) {
    const std::vector<MusicSegment> segments = {{0x1234, 3, true, 1}, {0xFFFFFF00, 0xFFFFFFFF, true, 2}};
    const std::vector<gw::MusicMarker> markers = {{9, 0x800, 7, 0x100, 2}, {9, 0x900, 5, 0xFFFFFFFF, 0x80000000}};
    auto info = parse_music_info(test::smf_file(segments, markers, 0xFFFFFFF6).bytes);
    ASSERT_TRUE(info) << info.error().message();
    auto data = std::make_shared<const std::vector<std::uint8_t>>(3, 1);
    const MusicTrack t = MusicTrack::from_info(*info, data);
    EXPECT_EQ(t.sections, (std::vector<MusicSection>{{0x1234, 3, 1}, {-256, -1, 2}}));
    EXPECT_EQ(t.markers, (std::vector<MusicMarker>{{0x800, 7, 0x100, 2}, {0x900, 5, -1, std::numeric_limits<std::int32_t>::min()}}));
    EXPECT_EQ(t.volume, -10);
    EXPECT_EQ(t.data, data);
}

}  // namespace music_stream_test
}  // namespace gw::audio

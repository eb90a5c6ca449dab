/*
 * Checks the reading of MPEG-2 program stream movies in stages. PssPackets walks the elements one
 * at a time, Pss::demux joins their payloads into one video stream and numbered sound streams, and
 * the audio functions parse a sound stream's header and decode its body to stereo frames.
 * PssBuilder makes most of the streams and records where each element starts, which gives the
 * expected offsets. Malformed input is matched by its exact error message, so rewording a message
 * means changing the tables here. Two tests use ffmpeg to cross-check or to supply a foreign file,
 * and skip without it.
 */
#include "formats/movie/pss.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/sound/vag.hpp"
#include "support/bytes.hpp"
#include "support/expect.hpp"
#include "support/le_writer.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::bytes_of;
using test::ByteVec;
using test::error_of;

// Copies a byte view into a vector, so that the assertions compare contents by value.
ByteVec vec(Bytes b) { return ByteVec(b.begin(), b.end()); }

TEST(PssPackets, WalksEveryKindOfElement) {
    const ByteVec v1 = bytes_of("video one"), v2 = bytes_of("video two"), a = bytes_of("sound"),
                  mp = bytes_of("mpeg audio"), other = bytes_of("nav");
    test::PssBuilder b;
    // The numbers on the right are indices into offsets(), which the element column of the table
    // below uses.
    b.pack(5, 1234)          // 0
        .system_header()     // 1
        .padding(7)          // 2
        .video(v1, 0x1FFFFFFFFull, 0x123456789ull)  // 3: PTS and DTS, 33 bits
        .audio(5, a, 9000, 0xA1)                    // 4
        .pes(0xC0, mp, 4500)                        // 5
        .video(v2, {}, {}, 0xE1)                    // 6
        .plain_packet(0xBF, other)                  // 7
        .end_code()                                 // 8
        .raw(test::counting_bytes(10));
    // The fixed part is 14 bytes, and 14 + 5 = 19. The walk has to step over the stuffing to find
    // the system header.
    ASSERT_EQ(b.offsets()[1] - b.offsets()[0], 19u);  // a pack header with stuffing 5

    struct Want { PssPacketKind kind; std::uint8_t id; ByteVec payload; std::optional<std::uint64_t> pts, dts; std::size_t element; };
    // The pack header (0) and the end code (8) are not yielded as packets, so the table starts at
    // 1. The system header's payload starts after its 4-byte start code and 2-byte length. A sound
    // packet reports its sub-stream number 5 as the id, while MPEG audio 0xC0 counts as Other. The
    // PTS 0x1FFFFFFFF has all 33 bits set, so it would not survive 32-bit arithmetic.
    const Want want[] = {
        {PssPacketKind::Other, 0xBB, vec(Bytes(b.bytes()).subspan(b.offsets()[1] + 6, 12)), {}, {}, 1},
        {PssPacketKind::Other, 0xBE, ByteVec(7, 0xFF), {}, {}, 2},
        {PssPacketKind::Video, 0xE0, v1, 0x1FFFFFFFFull, 0x123456789ull, 3},
        {PssPacketKind::Audio, 5, a, 9000, {}, 4},
        {PssPacketKind::Other, 0xC0, mp, 4500, {}, 5},
        {PssPacketKind::Video, 0xE1, v2, {}, {}, 6},
        {PssPacketKind::Other, 0xBF, other, {}, {}, 7},
    };
    PssPackets walk(b.bytes());
    for (const Want& w : want) {
        SCOPED_TRACE(w.element);
        auto next = walk.next();
        ASSERT_TRUE(next) << next.error().message();
        ASSERT_TRUE(next->has_value());
        const PssPacket& p = **next;
        EXPECT_EQ(p.kind, w.kind);
        EXPECT_EQ(p.stream_id, w.id);
        EXPECT_EQ(vec(p.payload), w.payload);
        EXPECT_EQ(p.pts, w.pts);
        EXPECT_EQ(p.dts, w.dts);
        EXPECT_EQ(p.offset, b.offsets()[w.element]);
    }
    // The end is a success without a value, which keeps it apart from an error. Asking again
    // afterwards must give the same answer.
    auto end = walk.next();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->has_value());
    EXPECT_TRUE(walk.end_code());
    EXPECT_EQ(walk.packs(), 1u);
    EXPECT_FALSE(walk.next().value().has_value());

    auto pss = Pss::demux(b.bytes());
    ASSERT_TRUE(pss) << pss.error().message();
    // Taken from the first video packet; the second has no timestamp and must not clear it.
    EXPECT_EQ(pss->first_video_pts, 0x1FFFFFFFFull);
    ByteVec both_videos = v1;
    both_videos.insert(both_videos.end(), v2.begin(), v2.end());
    EXPECT_EQ(pss->video, both_videos);
    ASSERT_EQ(pss->audio.size(), 1u);
    EXPECT_EQ(pss->audio.at(5), a);
    EXPECT_EQ(pss->packs, 1u);
    EXPECT_EQ(pss->video_packets, 2u);
    EXPECT_EQ(pss->audio_packets, 1u);
    // The system header, the padding, the MPEG audio and the 0xBF packet. Their payloads go into
    // neither the video nor the sound.
    EXPECT_EQ(pss->other_packets, 4u);
    // The bytes after the end code are counted but not parsed; as elements they would fail for
    // lack of a start code.
    EXPECT_EQ(pss->trailing_bytes, 10u);
    EXPECT_TRUE(pss->end_code);
}

TEST(PssPackets, TakesATimestampOnlyWhenTheHeaderHoldsIt) {
    // Flags 0x80 (PTS) but a header data length of 4: no PTS; of 5: a PTS.
    for (const std::uint8_t hdl : {std::uint8_t{4}, std::uint8_t{5}}) {
        SCOPED_TRACE(int{hdl});
        // The packet length counts two flag bytes, the header length byte, hdl bytes of header
        // data and two payload bytes: 9 for hdl 4, 10 for hdl 5.
        ByteVec packet = {0x00, 0x00, 0x01, 0xE0, 0x00, static_cast<std::uint8_t>(3 + hdl + 2), 0x80, 0x80, hdl};
        const ByteVec ts = test::timestamp_bytes(2, 90000);
        packet.insert(packet.end(), ts.begin(), ts.begin() + hdl);
        packet.insert(packet.end(), {0xAA, 0xBB});
        auto p = PssPackets(packet).next();
        ASSERT_TRUE(p && p->has_value());
        EXPECT_EQ((*p)->pts, hdl == 5 ? std::optional<std::uint64_t>(90000) : std::nullopt);
        // The payload is the same in both cases, because it is found from the header length
        // whether or not a timestamp was read.
        EXPECT_EQ(vec((*p)->payload), (ByteVec{0xAA, 0xBB}));
    }
    EXPECT_EQ(read_pts(test::timestamp_bytes(3, 0x1ABCDEF01ull), 0), 0x1ABCDEF01ull);
    // A timestamp takes 5 bytes, and only 4 remain from position 2.
    EXPECT_EQ(read_pts(ByteVec(6), 2), std::nullopt);
}

TEST(PssDemux, HandlesShortFilesAndStuffingPastTheEnd) {
    const ByteVec three = {0x00, 0x00, 0x01};
    auto pss = Pss::demux(three);
    ASSERT_TRUE(pss);
    // Too short for a start code, so the bytes count as trailing and are not an error.
    EXPECT_EQ(pss->trailing_bytes, 3u);
    EXPECT_FALSE(pss->end_code);
    EXPECT_TRUE(pss->video.empty());

    // A last pack header that claims 7 stuffing bytes the file does not have.
    test::PssBuilder b;
    // The whole header would be 14 + 7 = 21 bytes; cut to 16, it keeps its fixed part and two
    // stuffing bytes. The position must stop at the end of the file, or the trailing count of 0
    // would be wrong.
    b.pack(7);
    ByteVec cut = b.bytes();
    cut.resize(16);
    pss = Pss::demux(cut);
    ASSERT_TRUE(pss) << pss.error().message();
    EXPECT_EQ(pss->packs, 1u);
    EXPECT_EQ(pss->trailing_bytes, 0u);
}

TEST(PssPackets, ReportsEveryMalformedElement) {
    const ByteVec payload = bytes_of("abc");
    // Puts one valid 14-byte pack header before the element under test, which is why most messages
    // below name 0xe.
    auto with = [](auto build) {
        test::PssBuilder b;
        b.pack();
        build(b);
        return b.bytes();
    };
    ByteVec truncated_pack = with([](auto&) {});
    // One byte less than the fixed part. Unlike missing stuffing, this is an error.
    truncated_pack.resize(13);
    ByteVec past_end = with([&](auto& b) { b.video(payload); });
    // The packet ends at 14 + 6 + 3 header bytes + 3 payload bytes = 26 (0x1a), and the file now
    // has 25 (0x19).
    past_end.pop_back();
    ByteVec not_pes = with([&](auto& b) { b.video(payload); });
    not_pes[14 + 6] = 0x0F;  // an MPEG-1 packet's stuffing/flags byte
    // Two bytes cannot hold the three fixed header bytes that follow the packet length, even
    // though the first looks like an MPEG-2 flag byte.
    ByteVec too_short = with([](auto& b) { b.plain_packet(0xE0, ByteVec{0x80, 0x00}); });
    ByteVec long_header = with([&](auto& b) { b.video(payload); });
    long_header[14 + 8] = 7;  // header data longer than the 3 payload bytes
    const ByteVec bad_sub = {0xFF, 0xA2, 0x00, 0x05, 0x01};

    struct Row { const char* name; ByteVec file; std::string message; };
    // Messages about unknown bytes print at most eight of them for a missing start code and four
    // for a sub-stream header, and fewer when the data ends sooner.
    const Row rows[] = {
        {"no start code", {0x00, 0x00, 0x02, 0xBA, 1, 2, 3, 4, 5, 6},
         "pss: no start code at 0x0 ([00, 00, 02, ba, 01, 02, 03, 04])"},
        {"no start code near the end", with([](auto& b) { b.raw(ByteVec{0x47, 0x40, 0x00, 0x10}); }),
         "pss: no start code at 0xe ([47, 40, 00, 10])"},
        {"truncated pack", truncated_pack, "pss: truncated pack header at 0x0"},
        {"MPEG-1 pack", with([](auto& b) { b.mpeg1_pack().padding(4); }), "pss: pack at 0xe is not MPEG-2"},
        {"sequence header", with([](auto& b) { b.raw(ByteVec{0x00, 0x00, 0x01, 0xB3, 0x0B}); }),
         "pss: unexpected start code 0xb3 at 0xe"},
        {"truncated packet", with([](auto& b) { b.raw(ByteVec{0x00, 0x00, 0x01, 0xE0, 0x00}); }),
         "pss: truncated packet header at 0xe"},
        {"past the end", past_end, "pss: packet 0xe0 at 0xe runs past the end (0x1a > 0x19)"},
        {"not a PES header", not_pes, "pss: packet 0xe0 at 0xe has no MPEG-2 PES header"},
        {"PES length below 3", too_short, "pss: packet 0xe0 at 0xe has no MPEG-2 PES header"},
        {"long PES header", long_header, "pss: PES header of 0xe0 at 0xe longer than the packet"},
        {"bad sub-stream", with([&](auto& b) { b.pes(0xBD, bad_sub); }),
         "pss: private stream 1 at 0xe has no audio sub-stream header ([ff, a2, 00, 05])"},
        {"short sub-stream", with([&](auto& b) { b.pes(0xBD, ByteVec{0xFF, 0xA0}); }),
         "pss: private stream 1 at 0xe has no audio sub-stream header ([ff, a0])"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(Pss::demux(row.file)), row.message);
        // The walk yields nothing after its error.
        PssPackets walk(row.file);
        // Each file fails within a few steps. The bound keeps a walk that never fails from looping
        // forever, and the assertion inside rejects one that ends quietly before reporting its
        // error.
        for (int i = 0; i < 5; ++i) {
            auto next = walk.next();
            if (!next) break;
            ASSERT_TRUE(next->has_value());
        }
        EXPECT_TRUE(walk.done());
        // After the error the walk acts as if it were at its end: next() succeeds without a value
        // and does not repeat the error.
        EXPECT_FALSE(walk.next().value().has_value());
    }
}

TEST(PssDemux, GivesTheSameVideoBytesAsFfmpeg) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, 176, 144, 14);
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    test::PssBuilder b;
    b.pack(3).system_header();
    const std::vector<std::uint8_t> sound = test::sshd_substream({}, test::adpcm_blocks(64, 1));
    b.audio(0, sound, 3000);
    // The stream is split over many packets, so the comparison below shows that demux joins the
    // pieces without loss or extra bytes.
    b.video_stream(*es, 2000).padding(100).end_code();
    const auto movie = dir.write("x.pss", b.bytes());
    const auto out = dir.path() / "x.m2v";
    int status = 0;
    // Stream copy keeps ffmpeg from encoding again, so its output can be compared byte for byte.
    // Its error text is sent to the captured output for the assertion message.
    const std::string log = test::run_command("ffmpeg -nostdin -v error -y -i " + test::quoted(movie) +
                                              " -map 0:v -c copy -f mpeg2video " + test::quoted(out) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;

    auto pss = Pss::demux(b.bytes());
    ASSERT_TRUE(pss) << pss.error().message();
    EXPECT_EQ(pss->video, *es);
    EXPECT_EQ(pss->video, test::read_bytes(out));
    EXPECT_EQ(pss->first_video_pts, 3600u);
    EXPECT_EQ(pss->audio.at(0), sound);
    EXPECT_TRUE(pss->end_code);
}

TEST(PssDemux, RefusesAVobWhosePrivateStreamIsNotMovieSound) {
    if (!test::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    test::TempDir dir;
    const auto vob = dir.path() / "x.vob";
    int status = 0;
    test::run_command("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=176x144:rate=25 "
                      "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 0.5 -c:v mpeg2video -c:a ac3 -f vob " +
                          test::quoted(vob),
                      &status);
    if (status != 0) GTEST_SKIP() << "ffmpeg cannot write a VOB with AC-3 sound";
    // The packet's offset and the later bytes depend on how ffmpeg writes the file, so only the
    // fixed parts of the message are checked.
    const std::string message = error_of(Pss::demux(test::read_bytes(vob)));
    // AC-3 in private stream 1 starts with its own sub-stream number 0x80.
    EXPECT_TRUE(message.starts_with("pss: private stream 1 at 0x")) << message;
    EXPECT_NE(message.find(" has no audio sub-stream header ([80, "), std::string::npos) << message;
}

TEST(AudioHeader, ParsesAndPrintsItsFields) {
    const test::SshdFields f{0x10, 44100, 2, 512, -1, 1000};
    // The body has 100 bytes but the header declares 64, to show that the declared size cuts it.
    const ByteVec s = test::sshd_substream(f, ByteVec(100, 7), 64);
    auto parsed = parse_pss_audio(s);
    ASSERT_TRUE(parsed) << parsed.error().message();
    const AudioHeader& h = parsed->first;
    EXPECT_EQ(h, (AudioHeader{0x10, 44100, 2, 512, -1, 1000, 64}));
    // The body starts after 40 bytes: an 8-byte SShd tag and size, 24 bytes of fields, then the
    // 8-byte SSbd tag and size. Equal pointers show that the body is a view into the input and not
    // a copy.
    EXPECT_EQ(parsed->second.data(), s.data() + 40);
    EXPECT_EQ(parsed->second.size(), 64u);
    EXPECT_EQ(h.to_string(),
              "AudioHeader { kind: 16, rate: 44100, channels: 2, interleave: 512, loop_start: -1, loop_end: 1000, "
              "body_bytes: 64 }");
    // A body shorter than its header says ends at the end of the data.
    EXPECT_EQ(parse_pss_audio(test::sshd_substream(f, ByteVec(10), 5000)).value().second.size(), 10u);
}

TEST(AudioHeader, ReportsEveryBadHeader) {
    // Changes one thing in a header that is otherwise accepted, so each row can fail only for the
    // reason it names.
    auto with = [](auto change) {
        test::SshdFields f;
        change(f);
        return test::sshd_substream(f, {});
    };
    ByteVec bad_magic = with([](auto&) {});
    bad_magic[1] = 's';
    ByteVec bad_size = with([](auto&) {});
    // The size word must be 24 (0x18); 23 appears as 17 in the message.
    bad_size[4] = 23;
    ByteVec no_ssbd = with([](auto&) {});
    // The SSbd tag starts at 32 (0x20), so index 35 is its last letter.
    no_ssbd[35] = 'D';

    struct Row { const char* name; ByteVec bytes; std::string message; };
    // An unknown type is refused before the layout is looked at, with a message of its own. The
    // layout message prints the whole parsed header, so it also pins the default fields. The rate
    // 0 row uses PCM, which shows that the layout rules are not limited to ADPCM.
    const Row rows[] = {
        {"short", ByteVec(39), "pss audio: 39 bytes, no SShd header"},
        {"magic", bad_magic, "pss audio: bad SShd header [53, 73, 68, 64, 18, 00, 00, 00]"},
        {"size word", bad_size, "pss audio: bad SShd header [53, 53, 68, 64, 17, 00, 00, 00]"},
        {"no SSbd", no_ssbd, "pss audio: no SSbd at 0x20 ([53, 53, 62, 44])"},
        {"kind 2", with([](auto& f) { f.kind = 2; }),
         "pss audio: type 0x2 is neither SPU ADPCM (0x10) nor PCM (0x1)"},
        {"interleave 8", with([](auto& f) { f.interleave = 8; }),
         "pss audio: unsupported layout AudioHeader { kind: 16, rate: 48000, channels: 2, interleave: 8, "
         "loop_start: -1, loop_end: -1, body_bytes: 0 }"},
        {"3 channels", with([](auto& f) { f.channels = 3; }),
         "pss audio: unsupported layout AudioHeader { kind: 16, rate: 48000, channels: 3, interleave: 512, "
         "loop_start: -1, loop_end: -1, body_bytes: 0 }"},
        {"interleave 0", with([](auto& f) { f.interleave = 0; }),
         "pss audio: unsupported layout AudioHeader { kind: 16, rate: 48000, channels: 2, interleave: 0, "
         "loop_start: -1, loop_end: -1, body_bytes: 0 }"},
        {"rate 0", with([](auto& f) { f.rate = 0; f.kind = 1; }),
         "pss audio: unsupported layout AudioHeader { kind: 1, rate: 0, channels: 2, interleave: 512, "
         "loop_start: -1, loop_end: -1, body_bytes: 0 }"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(AudioHeader::parse(row.bytes)), row.message);
    }
}

TEST(PssAudio, DecodesStereoAdpcmRowByRowWithCarriedHistory) {
    // body_bytes is 0 here and in the other headers below: the decoder and the duration go by the
    // size of the body they are given.
    const AudioHeader h{0x10, 48000, 2, 512, 0, 0, 0};
    // Two rows: each channel's blocks, taken together, are one PS-ADPCM stream.
    const ByteVec left = test::adpcm_blocks(64, 11), right = test::adpcm_blocks(64, 12);
    ByteVec body;
    for (std::size_t row = 0; row < 2; ++row) {
        body.insert(body.end(), left.begin() + static_cast<std::ptrdiff_t>(512 * row), left.begin() + static_cast<std::ptrdiff_t>(512 * row + 512));
        body.insert(body.end(), right.begin() + static_cast<std::ptrdiff_t>(512 * row), right.begin() + static_cast<std::ptrdiff_t>(512 * row + 512));
    }
    const auto frames = decode_pss_audio(body, h);
    // Each 16-byte block decodes to 28 samples: 64 x 28 = 1792 per channel.
    ASSERT_EQ(frames.size(), 1792u);
    // Each channel decoded in one go is the reference. Starting the second row with cleared
    // history would make the frames differ from index 896 on.
    const auto l = decode_adpcm(left), r = decode_adpcm(right);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i][0], l[i]) << i;
        ASSERT_EQ(frames[i][1], r[i]) << i;
    }
    // One missing byte leaves the second row incomplete, and the row is dropped for both channels:
    // 32 blocks x 28 = 896 frames remain. The duration below must follow the same rule.
    EXPECT_EQ(decode_pss_audio(Bytes(body).first(2047), h).size(), 896u);
    EXPECT_DOUBLE_EQ(pss_audio_seconds(2048, h), 1792.0 / 48000.0);
    EXPECT_DOUBLE_EQ(pss_audio_seconds(2047, h), 896.0 / 48000.0);

    // Mono sound goes to both channels.
    const AudioHeader mono{0x10, 22050, 1, 16, 0, 0, 0};
    // 48 bytes are three blocks of 16, so 3 x 28 = 84 frames.
    const auto m = decode_pss_audio(Bytes(left).first(48), mono);
    ASSERT_EQ(m.size(), 84u);
    for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i], (StereoFrame{l[i], l[i]}));
}

TEST(PssAudio, DecodesPcmBlocksAndLeavesMissingSamplesSilent) {
    // Stereo, 16-byte blocks: 8 frames per row; a 40-byte body has 10 frames,
    // of which frames 8 and 9 have channel 0 in the body and channel 1 past it.
    ByteVec body;
    // Samples 0 to 7 are 100 to 107, 8 to 15 are -1 to -8 and 16 to 19 are 216 to 219. The cast
    // stores negative values as two's complement.
    for (int i = 0; i < 20; ++i) test::put_u16(body, static_cast<std::uint16_t>(i < 8 ? 100 + i : i < 16 ? -(i - 7) : 200 + i));
    const AudioHeader stereo{1, 48000, 2, 16, 0, 0, 0};
    const auto frames = decode_pss_audio(body, stereo);
    // PCM counts frames from the total size, 40 / (2 channels x 2 bytes) = 10, where ADPCM counts
    // whole rows. Samples 218 and 219 would belong to frames 10 and 11 and are not output.
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames[0], (StereoFrame{100, -1}));
    EXPECT_EQ(frames[7], (StereoFrame{107, -8}));
    EXPECT_EQ(frames[8], (StereoFrame{216, 0}));
    EXPECT_EQ(frames[9], (StereoFrame{217, 0}));
    EXPECT_DOUBLE_EQ(pss_audio_seconds(40, stereo), 10.0 / 48000.0);

    const AudioHeader mono{1, 8000, 1, 16, 0, 0, 0};
    // Seven bytes hold three whole samples; the odd last byte is ignored.
    const auto m = decode_pss_audio(Bytes(body).first(7), mono);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2], (StereoFrame{102, 102}));
}

}  // namespace
}  // namespace gw

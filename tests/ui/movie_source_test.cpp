// Movies on a disc image: the name rules, the errors of opening one, its audio
// stream, the GOP chunk index, the still picture and the command-line probe,
// against streams ffmpeg encodes and ffprobe counts.
#include "ui/movie_source.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/png.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/expect.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw::ui {
namespace movie_source_test {

using ByteVec = std::vector<std::uint8_t>;

// Concatenates the parts in the order given, with nothing between them, so an offset in the result
// is the sum of the sizes before it. The chunk tests work out their expected ranges that way.
ByteVec join(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const ByteVec& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// 640 x 480, frame-rate code 3.
const ByteVec SEQUENCE = {0x00, 0x00, 0x01, 0xB3, 0x28, 0x01, 0xE0, 0x13};
// An eight-byte group header. The closed flag is bit 0x40 of the last byte, so a reader needs all
// eight bytes to tell a closed GOP from an open one.
ByteVec gop(bool closed) {
    return {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, static_cast<std::uint8_t>(closed ? 0x40 : 0)};
}
// An eight-byte picture: start code, a zero byte, the type in bits 3 to 5 of the sixth byte, and
// two filler bytes. Type 1 gives 0x08, type 2 gives 0x10 and type 3 gives 0x18. It has no slices,
// so it serves header scans but not decoding.
ByteVec picture(int type) { return {0x00, 0x00, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(type << 3), 0xAA, 0xBB}; }

// A disc image file with the given files in the movie folder.
std::filesystem::path movie_disc(const test::TempDir& dir, const std::map<std::string, ByteVec>& files) {
    test::IsoBuilder b;
    // Map keys are bare file names and must already be in the upper-case form that movie_name
    // produces, as the tests look the files up through it.
    for (const auto& [name, bytes] : files) b.add_file(fmt::format("/MOVIES/30_FPS/{}", name), bytes);
    return b.build().write(dir.path() / "movies.iso");
}

// Throws instead of using ASSERT_TRUE, because googletest's fatal assertions need a function that
// returns void. The exception still fails the running test.
IsoImage open_disc(const std::filesystem::path& path) {
    auto image = IsoImage::open(path);
    if (!image) throw std::runtime_error(image.error().message());
    return std::move(*image);
}

// The rows pin two results that part ways: the file name comes from the whole stem, while the hash
// comes from its first eight bytes at most.
TEST(MovieName, FollowsTheNameRules) {
    struct Row {
        const char* name;
        const char* file;
        // Zero when those bytes are no hexadecimal number, so "intro" and the empty name share a
        // hash and differ only in the file name.
        std::uint32_t hash;
    };
    // Repeated 0x prefixes all go. Mixed suffixes depend on their order: "x.pss.PSS" loses both,
    // but "07100001.PSS.pss" loses only the last and keeps a 12-byte stem. An eight-byte number is
    // written out again as eight digits, so "+7100001" becomes 07100001, while the shorter "abc"
    // is not padded. "0123456789" keeps ten digits in the name, yet its hash stops at 0x01234567.
    const Row rows[] = {
        {"0x07100001.pss", "07100001.PSS", 0x7100001},
        {"07100001", "07100001.PSS", 0x7100001},
        {"07100001.PSS", "07100001.PSS", 0x7100001},
        {"0x0x07100001.PSS.PSS", "07100001.PSS", 0x7100001},
        {"07100001.PSS.pss", "07100001.PSS.PSS", 0x7100001},  // a 12-byte stem
        {"7100001a", "7100001A.PSS", 0x7100001A},
        {"+7100001", "07100001.PSS", 0x7100001},
        {"abc", "ABC.PSS", 0xABC},
        {"intro", "INTRO.PSS", 0},
        {"0123456789", "0123456789.PSS", 0x1234567},
        {"x.pss.PSS", "X.PSS", 0},
        // The eighth byte inside a character: the hash sees a non-digit, the
        // file name keeps the whole stem, upper-cased by ASCII only.
        {"1234567\xC3\xA9z", "1234567\xC3\xA9Z.PSS", 0},
        {"", ".PSS", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(movie_name(row.name), (MovieName{row.file, row.hash}));
    }
}

// Follows a playable movie from the disc image through the name rules and the demuxer to the
// header fields.
TEST(OpenMovie, ReadsTheFirstSequenceHeaderAndKeepsTheStreams) {
    test::TempDir dir;
    const ByteVec video = join({SEQUENCE, gop(true), picture(1)});
    const ByteVec sound = test::sshd_substream({}, ByteVec(64, 0));
    const IsoImage image = open_disc(movie_disc(dir, {{"07100001.PSS", test::movie_pss(video, sound)}}));
    auto file = open_movie(image, "0x07100001.pss");
    ASSERT_TRUE(file) << file.error().message();
    EXPECT_EQ(file->file_name, "07100001.PSS");
    EXPECT_EQ(file->hash, 0x7100001u);
    // The size is two 12-bit fields packed into three bytes: 28 01 E0 splits into 0x280 = 640 and
    // 0x1E0 = 480. The low half of the next byte, 0x13, is the rate code 3.
    EXPECT_EQ(file->width, 640u);
    EXPECT_EQ(file->height, 480u);
    EXPECT_EQ(file->frame_rate_code, 3u);
    // Both elementary streams must come back byte for byte, without any pack or packet headers
    // left in them.
    EXPECT_EQ(file->pss.video, video);
    EXPECT_EQ(file->pss.audio.at(0), sound);
}

// Each way of failing has its own message, and a file that is absent is told apart from one that
// is present with zero bytes.
TEST(OpenMovie, RefusesWhatItCannotPlay) {
    test::TempDir dir;
    const IsoImage image = open_disc(
        movie_disc(dir, {{"STUB.PSS", {}},
                         {"NOHEADER.PSS", test::movie_pss(join({gop(true), picture(1)}))},
                         // The header's four bytes are cut off by the end.
                         {"CUT.PSS", test::movie_pss(join({gop(true), picture(1), {0x00, 0x00, 0x01, 0xB3, 0x28}}))},
                         {"GARBAGE.PSS", ByteVec(100, 0x55)}}));
    struct Row {
        const char* name;
        std::string message;
    };
    const Row rows[] = {
        {"07100002", "/MOVIES/30_FPS/07100002.PSS is not in the image tree"},
        {"stub",
         "/MOVIES/30_FPS/STUB.PSS is a stub on this image (the slim on-foot ISO has no movie data); point "
         "GW_MOVIE_ISO (or GW_ISO) at an image with movies"},
        {"noheader", "no MPEG sequence header in the video stream"},
        {"cut", "no MPEG sequence header in the video stream"},
    };
    for (const Row& row : rows) {
        // The names are lower case and lack the suffix, so the messages also show that the path
        // quoted is the one made by the name rules, not the text typed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(test::error_of(open_movie(image, row.name)), row.message);
    }
    // Only the prefix is compared: it shows that the failure came from the demuxer, while the rest
    // of the wording is left to that reader.
    EXPECT_TRUE(test::error_of(open_movie(image, "garbage")).starts_with("pss: "));
}

// The choice goes by sub-stream number alone, not by which stream can be read.
TEST(MovieAudioStream, TakesTheLowestSubStreamAndPassesItsReadersErrorOn) {
    const ByteVec low = test::sshd_substream({.kind = 1, .rate = 22050, .channels = 1}, ByteVec(40, 1));
    MovieFile file;
    EXPECT_EQ(test::error_of(movie_audio_stream(file)), "movie has no audio stream");
    // Sub-stream 3 is put in first and holds no valid header, so success below proves that number
    // 1 was taken by its key and not by the order of insertion.
    file.pss.audio[3] = ByteVec(50, 0);
    file.pss.audio[1] = low;
    auto audio = movie_audio_stream(file);
    ASSERT_TRUE(audio) << audio.error().message();
    EXPECT_EQ(audio->header.rate, 22050u);
    EXPECT_EQ(audio->body.size(), 40u);
    // Number 0 is now the lowest and unreadable. Its error must come out even though number 1
    // would still parse, so there is no fallback to the next stream.
    file.pss.audio[0] = ByteVec(50, 0);
    EXPECT_TRUE(test::error_of(movie_audio_stream(file)).starts_with("pss audio: "));
}

// Expected chunks are written as lead-in range, start, end and picture count. Ranges are half
// open: one chunk's end is the next one's start, and the last ends with the stream.
TEST(ChunkIndex, MakesOneChunkPerGopWithPicturesAndLeadInsForOpenOnes) {
    using Range = std::pair<std::uint64_t, std::uint64_t>;
    struct Row {
        const char* name;
        ByteVec video;
        // Bytes ahead of the first GOP, which belong to no chunk: 8 when a sequence header leads,
        // 0 when the stream starts with a GOP.
        std::uint64_t prefix;
        std::vector<GopChunk> chunks;
    };
    // All three sizes are 8. In the first row the chunks are therefore 8 to 32 and 32 to 48; in
    // the second, the open GOP at 24 has the lead-in 8 to 24.
    const std::uint64_t s = SEQUENCE.size(), g = 8, p = 8;
    // In the third row the GOP at 24 to 32 has no pictures and makes no chunk, but it is still the
    // lead-in of the open GOP at 32. In the fourth, the seven stray bytes stay in the only chunk,
    // which ends at 31. In the last, the bare four-byte picture code counts, and the chunk ends at
    // 12.
    const Row rows[] = {
        {"closed GOPs only: no lead-ins",
         join({SEQUENCE, gop(true), picture(1), picture(2), gop(true), picture(1)}),
         s,
         {{std::nullopt, s, s + g + 2 * p, 2}, {std::nullopt, s + g + 2 * p, s + 2 * g + 3 * p, 1}}},
        {"the first GOP open has none; the next open one has it",
         join({SEQUENCE, gop(false), picture(1), gop(false), picture(3), picture(1)}),
         s,
         {{std::nullopt, s, s + g + p, 1}, {Range{s, s + g + p}, s + g + p, s + 2 * g + 3 * p, 2}}},
        {"an open GOP after a GOP without pictures takes that one as its lead-in",
         join({SEQUENCE, gop(true), picture(1), gop(true), gop(false), picture(3)}),
         s,
         {{std::nullopt, s, s + g + p, 1}, {Range{s + g + p, s + 2 * g + p}, s + 2 * g + p, s + 3 * g + 2 * p, 1}}},
        {"a GOP code among the last seven bytes is no GOP",
         join({SEQUENCE, gop(true), picture(1), {0x00, 0x00, 0x01, 0xB8, 0x00, 0x00, 0x00}}),
         s,
         {{std::nullopt, s, s + g + p + 7, 1}}},
        {"a picture code at the range's very end counts",
         join({gop(true), {0x00, 0x00, 0x01, 0x00}}),
         0,
         {{std::nullopt, 0, g + 4, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto index = build_chunk_index(row.video, "X.PSS");
        ASSERT_TRUE(index) << index.error().message();
        EXPECT_EQ(index->prefix_length, row.prefix);
        EXPECT_EQ(index->chunks, row.chunks);
    }
    // Three ways to end up without a chunk: pictures but no GOP, GOPs but no pictures, and no
    // bytes at all. An empty index is reported as an error.
    for (const ByteVec& bare : {join({SEQUENCE, picture(1)}), join({SEQUENCE, gop(true), gop(false)}), ByteVec{}})
        EXPECT_EQ(test::error_of(build_chunk_index(bare, "X.PSS")), "no decodable GOP chunks in X.PSS");
}

TEST(ChunkIndex, SmallRoutinesOfTheStill) {
    // Neighbouring offsets are paired, and a pair that does not increase is dropped: 10 to 10 is
    // empty and 30 to 20 runs backwards. A single offset has no partner and gives nothing.
    EXPECT_EQ(gop_chunk_ranges({0, 10, 10, 30, 20}),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 10}, {10, 30}}));
    EXPECT_EQ(gop_chunk_ranges({5}).size(), 0u);
    // Keeps the offsets whose flag is set, in their order. Fed with the result of scan_gops, it
    // gives the offsets of the closed GOPs.
    EXPECT_EQ(collect_present_values({{8, true}, {20, false}, {40, true}}), (std::vector<std::uint64_t>{8, 40}));
    EXPECT_EQ(collect_chained({{1, -2}, {3, 4}}), (std::vector<std::int16_t>{1, -2, 3, 4}));
    // The second GOP header has only six of its eight bytes, so the byte with the closed flag is
    // missing and the scan must not record it.
    const ByteVec cut_gop = join({SEQUENCE, gop(true), picture(1), {0x00, 0x00, 0x01, 0xB8, 0x00, 0x00}});
    EXPECT_EQ(scan_gops(cut_gop), (std::vector<RecordedGop>{{8, true}}));
}

// ffprobe's count of the stream's pictures.
std::optional<std::uint64_t> ffprobe_pictures(const std::filesystem::path& es) {
    // The options reduce the output to the bare number of frames read, which is what the
    // conversion below needs.
    auto out = test::run_tool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                          "stream=nb_read_frames", "-of", "csv=p=0", es.string()});
    if (!out) return std::nullopt;
    // stoull stops at the line end after the digits, but throws on output that does not start with
    // a number.
    return std::stoull(*out);
}

// The reference values come from the bare elementary stream, decoded here directly and counted by
// ffprobe, so the probe is checked against a path that skips the disc and the container.
TEST(MovieProbe, PrintsTheSummaryAndWritesThePictureAsAPng) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.width = 64, .height = 48, .frames = 20});
    if (!es || !test::have_program("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const std::optional<std::uint64_t> ffprobe_count = ffprobe_pictures(dir.write("es.m2v", *es));
    ASSERT_TRUE(ffprobe_count);
    // 11025 Hz mono PCM: 2205 frames of two bytes are 0.2 s.
    const ByteVec sound = test::sshd_substream({.kind = 1, .rate = 11025, .channels = 1}, ByteVec(4410, 0));
    const ByteVec pss = test::movie_pss(*es, sound);
    const IsoImage image = open_disc(movie_disc(dir, {{"07100001.PSS", pss}}));
    const auto whole = mpeg2_open(*es);
    ASSERT_TRUE(whole);
    // Ties the decoder to ffprobe first: were the counts to differ, picture 12 of this decode
    // would be a poor reference for the still.
    ASSERT_EQ(whole->size(), *ffprobe_count);
    const PictureCounts counts = count_pictures(*es);
    EXPECT_EQ(counts.total, *ffprobe_count);
    const auto demuxed = Pss::demux(pss);
    ASSERT_TRUE(demuxed);

    // Keeps what is written in memory, under the name it is given. The other operations report
    // success with empty results.
    struct FakeFolder final : Folder {
        std::map<std::string, ByteVec> files;
        std::expected<std::vector<std::string>, IoError> names() const override { return {}; }
        std::expected<ByteVec, IoError> read(std::string_view) const override { return {}; }
        std::expected<void, IoError> replace(std::string_view name, std::span<const std::uint8_t> bytes) override {
            files[std::string(name)] = ByteVec(bytes.begin(), bytes.end());
            return {};
        }
        std::expected<void, IoError> remove(std::string_view) override { return {}; }
    } folder;
    const std::filesystem::path out = dir.path() / "pic.png";
    testing::internal::CaptureStderr();
    const auto probed = movie_probe(image, "07100001", 12, out, folder);
    // The capture is ended before the assertion. A fatal failure with the capture still running
    // would upset the next one, as googletest allows one stderr capture at a time.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(probed) << probed.error().message();
    const ByteVec png = write_png(64, 48, mpeg2_frame_to_rgba((*whole)[12]));
    // The folder gets the bare file name, while the printed line shows the full output path.
    EXPECT_EQ(folder.files.at("pic.png"), png);
    EXPECT_EQ(err, fmt::format("07100001.PSS: {} packs, {} video pkts, 1 audio pkts, video 64x48 frc 5, {} pictures "
                               "(I{} P{} B{}), audio kind 1 11025 Hz x 1 ch, 0.20 s\nframe 12 -> {} ({} bytes)\n",
                               demuxed->packs, demuxed->video_packets, counts.total, counts.i_pictures,
                               counts.p_pictures, counts.b_pictures, out.string(), png.size()));

    // This one capture spans both failing calls below and is read after the second.
    testing::internal::CaptureStderr();
    // Pictures count from 0, so 20 is the first number past the end of a 20-picture movie.
    EXPECT_EQ(test::error_of(movie_probe(image, "07100001", 20, out, folder)),
              fmt::format("no frame 20 (the movie has {} pictures)", *ffprobe_count));
    struct FullFolder final : Folder {
        std::expected<std::vector<std::string>, IoError> names() const override { return {}; }
        std::expected<ByteVec, IoError> read(std::string_view) const override { return {}; }
        std::expected<void, IoError> replace(std::string_view, std::span<const std::uint8_t>) override {
            return std::unexpected(IoError::from_errno(ENOSPC));
        }
        std::expected<void, IoError> remove(std::string_view) override { return {}; }
    } full;
    // The write error is passed on unchanged, and the line that announces the picture must not
    // appear, since nothing was stored.
    EXPECT_EQ(test::error_of(movie_probe(image, "07100001", 3, out, full)), std::strerror(ENOSPC));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("frame 3 ->"), std::string::npos);
}

// The audio stream is looked up before the summary is printed and before the picture is written,
// so a silent movie leaves no output behind.
TEST(MovieProbe, EndsOnAMovieWithoutSoundBeforeAnyLine) {
    test::TempDir dir;
    const IsoImage image =
        open_disc(movie_disc(dir, {{"07100001.PSS", test::movie_pss(join({SEQUENCE, gop(true), picture(1)}))}}));
    test::TempDir out;
    struct NoFolder final : Folder {
        std::expected<std::vector<std::string>, IoError> names() const override { return {}; }
        std::expected<ByteVec, IoError> read(std::string_view) const override { return {}; }
        std::expected<void, IoError> replace(std::string_view, std::span<const std::uint8_t>) override {
            // Makes the test fail if a write is tried at all, even if the probe then returns the
            // expected error.
            ADD_FAILURE() << "nothing is written";
            return {};
        }
        std::expected<void, IoError> remove(std::string_view) override { return {}; }
    } folder;
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::error_of(movie_probe(image, "07100001", 0, out.path() / "x.png", folder)),
              "movie has no audio stream");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Stills taken through the GOP index must equal the same pictures of a full decode, both when
// closed GOPs allow a start in mid-stream and when none does.
TEST(MovieFirstFrame, GivesPictureNOfTheClosedGopThatHoldsIt) {
    test::TempDir dir;
    auto closed = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = 20, .closed_gops = true});
    auto open = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = 20});
    if (!closed || !open) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    // The open stream without its one closed GOP: decoded as one range from 0.
    ByteVec none_closed = *open;
    const std::vector<RecordedGop> gops = scan_gops(none_closed);
    ASSERT_FALSE(gops.empty());
    // Clears bit 0x40, the closed flag, in the last byte of the first GOP header. The picture data
    // is untouched, so the stream still decodes to the same 20 pictures.
    none_closed[gops.front().offset + 7] &= 0xBF;
    ASSERT_EQ(collect_present_values(scan_gops(none_closed)).size(), 0u);

    const auto image =
        movie_disc(dir, {{"07100001.PSS", test::movie_pss(*closed)}, {"07100002.PSS", test::movie_pss(none_closed)}});
    for (const auto& [id, es] : {std::pair{0x07100001u, &*closed}, std::pair{0x07100002u, &none_closed}}) {
        SCOPED_TRACE(id);
        const auto whole = mpeg2_open(*es);
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole->size(), 20u);
        // Takes the first and last pictures and some between, including the neighbours 5 and 6, so
        // an error of one in the numbering shows.
        for (std::uint64_t n : {0u, 5u, 6u, 13u, 19u}) {
            auto still = movie_first_frame(image, id, n);
            ASSERT_TRUE(still) << still.error().message();
            EXPECT_EQ(still->movie_id, id);
            EXPECT_EQ(still->width, 64u);
            EXPECT_EQ(still->height, 32u);
            EXPECT_EQ(still->rgba, mpeg2_frame_to_rgba((*whole)[n])) << n;
        }
        // The message counts the ranges searched: one for each closed GOP, or a single range when
        // there is none.
        const std::uint64_t ranges = id == 0x07100001u ? collect_present_values(scan_gops(*es)).size() : 1;
        EXPECT_EQ(test::error_of(movie_first_frame(image, id, 20)),
                  fmt::format("no frame 20 in the first {} chunks (the movie has 20 pictures)", ranges));
    }
    // The numeric id is written as eight hexadecimal digits to make the file name, and the missing
    // file gives the same text as open_movie.
    EXPECT_EQ(test::error_of(movie_first_frame(image, 0x07100003, 0)),
              "/MOVIES/30_FPS/07100003.PSS is not in the image tree");
}

}  // namespace movie_source_test
}  // namespace gw::ui

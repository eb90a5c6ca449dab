// The movie decode pool: its pictures in order against the whole stream
// decoded in one go (and against ffmpeg's own hashes), looping, a chunk the
// decoder refuses, the lead-in filter, and stopping workers that wait on
// full queues.
#include "ui/movie_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/sha256.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/temp_dir.hpp"

namespace gw::ui {
namespace movie_pool_test {

using ByteVec = std::vector<std::uint8_t>;

ByteVec picture(int type, std::uint8_t body) {
    return {0x00, 0x00, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(type << 3), body};
}
ByteVec join(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const ByteVec& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A sequence header claiming 4000 x 3000, above the decoder's limit: a chunk
// whose pictures follow it is refused.
const ByteVec OVERSIZE_SEQUENCE = {0x00, 0x00, 0x01, 0xB3, 0xFA, 0x0B, 0xB8, 0x13, 0xFF, 0xFF, 0xE0, 0x18};

MovieFile movie_of(ByteVec video, std::uint32_t hash = 0x07100001) {
    MovieFile file;
    file.pss.video = std::move(video);
    file.file_name = fmt::format("{:08X}.PSS", hash);
    file.hash = hash;
    return file;
}

// Takes pictures until `count` came or the source ended; gives up after a
// generous while, so a fault shows as a short list rather than a hang.
std::vector<VideoFrame> take(FrameSource& source, std::size_t count) {
    std::vector<VideoFrame> out;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (out.size() < count && !source.ended() && std::chrono::steady_clock::now() < give_up) {
        if (source.next())
            out.push_back(*source.current());
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return out;
}

void expect_same_planes(const VideoFrame& got, const VideoFrame& want, std::size_t at) {
    EXPECT_EQ(got.width, want.width) << at;
    EXPECT_EQ(got.height, want.height) << at;
    EXPECT_TRUE(got.y == want.y && got.cb == want.cb && got.cr == want.cr) << "planes differ at picture " << at;
}

TEST(LeadInBytes, LeavesOutTheBPicturesBeforeTheSecondReference) {
    const ByteVec header = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00};
    struct Row {
        const char* name;
        ByteVec bytes;
        ByteVec want;
    };
    const Row rows[] = {
        {"I B B P B B P",
         join({header, picture(1, 0), picture(3, 1), picture(3, 2), picture(2, 3), picture(3, 4), picture(3, 5),
               picture(2, 6)}),
         join({header, picture(1, 0), picture(2, 3), picture(3, 4), picture(3, 5), picture(2, 6)})},
        {"leading B pictures of an open GOP",
         join({header, picture(1, 0), picture(3, 1), picture(2, 2), picture(3, 3)}),
         join({header, picture(1, 0), picture(2, 2), picture(3, 3)})},
        {"a type byte past the end is copied", join({header, picture(1, 0), {0x00, 0x00, 0x01, 0x00, 0x00}}),
         join({header, picture(1, 0), {0x00, 0x00, 0x01, 0x00, 0x00}})},
        {"no picture: all of it is the header", header, header},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lead_in_bytes(row.bytes), row.want);
    }
}

TEST(FrameSource, RefusesAMovieWithoutChunks) {
    const ByteVec no_gop = {0x00, 0x00, 0x01, 0xB3, 0x28, 0x01, 0xE0, 0x13};
    auto source = FrameSource::start(movie_of(no_gop), false);
    ASSERT_FALSE(source);
    EXPECT_EQ(source.error().message(), "no decodable GOP chunks in 07100001.PSS");
}

// The pool's pictures, one chunk per worker in turn, are the whole stream's
// decoded in one go, plane for plane, for open GOPs (decoded behind their
// lead-in) and closed ones alike, from one chunk to twelve.
TEST(FrameSource, GivesThePicturesOfTheWholeStreamInOrder) {
    test::TempDir dir;
    if (!test::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    struct Row {
        int frames;
        bool closed;
    };
    for (const Row row : {Row{4, false}, Row{24, false}, Row{70, false}, Row{6, true}, Row{31, true}, Row{72, true}}) {
        SCOPED_TRACE(fmt::format("{} pictures, {} GOPs", row.frames, row.closed ? "closed" : "open"));
        auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = row.frames, .closed_gops = row.closed});
        ASSERT_TRUE(es);
        const auto whole = mpeg2_open(*es);
        ASSERT_TRUE(whole) << whole.error().message();
        ASSERT_EQ(whole->size(), static_cast<std::size_t>(row.frames));
        const auto index = build_chunk_index(*es, "X.PSS");
        ASSERT_TRUE(index);
        EXPECT_GE(index->chunks.size(), static_cast<std::size_t>((row.frames + 5) / 6));
        EXPECT_EQ(std::ranges::any_of(index->chunks, [](const GopChunk& c) { return c.lead_in.has_value(); }),
                  !row.closed && index->chunks.size() > 1);

        auto source = FrameSource::start(movie_of(*es), false);
        ASSERT_TRUE(source) << source.error().message();
        const std::vector<VideoFrame> got = take(*source, whole->size() + 1);
        ASSERT_EQ(got.size(), whole->size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            expect_same_planes(got[i], (*whole)[i], i);
            EXPECT_EQ(test::painted_index(got[i]), static_cast<int>(i));
        }
        EXPECT_TRUE(source->ended());
        EXPECT_FALSE(source->next());
    }
}

TEST(FrameSource, ALoopingMovieStartsAgainAtItsFirstChunkAndNeverEnds) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = 22});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    const auto whole = mpeg2_open(*es);
    ASSERT_TRUE(whole);
    auto source = FrameSource::start(movie_of(*es), true);
    ASSERT_TRUE(source);
    const std::vector<VideoFrame> got = take(*source, 3 * whole->size() + 5);
    ASSERT_EQ(got.size(), 3 * whole->size() + 5);
    for (std::size_t i = 0; i < got.size(); ++i) expect_same_planes(got[i], (*whole)[i % whole->size()], i);
    EXPECT_FALSE(source->ended());
}

// ffmpeg's own hash of each picture it decodes, against the same hash of the
// pool's planes.
TEST(FrameSource, MatchesFfmpegsHashOfEveryPicture) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.width = 96, .height = 64, .frames = 40});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    const auto file = dir.write("es.m2v", *es);
    auto hashes = test::run_tool("ffmpeg", {"-nostdin", "-v", "error", "-f", "mpegvideo", "-i", file.string(), "-f",
                                            "framehash", "-hash", "sha256", "-"});
    ASSERT_TRUE(hashes);
    std::vector<std::string> want;
    std::istringstream lines(*hashes);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("#") && line.size() > 64) want.push_back(line.substr(line.size() - 64));
    ASSERT_EQ(want.size(), 40u);

    auto source = FrameSource::start(movie_of(*es), false);
    ASSERT_TRUE(source);
    const std::vector<VideoFrame> got = take(*source, 41);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const ByteVec planes = join({got[i].y, got[i].cb, got[i].cr});
        EXPECT_EQ(to_hex(sha256(planes)), want[i]) << i;
    }
}

// Worker 0 takes chunks 0, 4 and 8; chunk 4 makes the decoder fail (its
// pictures claim a size above the decoder's limit): only its chunk end comes,
// and chunk 8's pictures follow.
TEST(DecodeWorker, SendsOnlyTheChunkEndOfAChunkTheDecoderRefuses) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = 24, .closed_gops = true});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    const auto index = build_chunk_index(*es, "X.PSS");
    ASSERT_TRUE(index);
    ASSERT_GE(index->chunks.size(), 3u);
    auto shared = std::make_shared<DecodeShared>();
    shared->prefix.assign(es->begin(), es->begin() + static_cast<std::ptrdiff_t>(index->prefix_length));
    shared->video = *es;
    const GopChunk& second = index->chunks[1];
    const std::uint64_t bad_start = shared->video.size();
    shared->video.insert(shared->video.end(), OVERSIZE_SEQUENCE.begin(), OVERSIZE_SEQUENCE.end());
    shared->video.insert(shared->video.end(), es->begin() + static_cast<std::ptrdiff_t>(second.start),
                         es->begin() + static_cast<std::ptrdiff_t>(second.end));
    const GopChunk bad{std::nullopt, bad_start, shared->video.size(), second.pictures};
    shared->chunks = {index->chunks[0], bad, bad, bad, bad, bad, bad, bad, index->chunks[2]};

    auto [tx, rx] = platform::make_channel<FrameMessage>();
    decode_worker(shared, std::make_shared<std::atomic<bool>>(false), 0, std::move(tx));
    std::string kinds;
    for (;;) {
        auto got = rx.try_receive();
        auto* message = std::get_if<FrameMessage>(&got);
        if (!message) break;
        kinds += "p|."[static_cast<int>(message->kind)];
    }
    EXPECT_EQ(kinds,
              std::string(index->chunks[0].pictures, 'p') + "||" + std::string(index->chunks[2].pictures, 'p') + "|.");
}

// Five chunks the decoder refuses come first: one call reads their five chunk
// ends and stops there without a picture; the next call gives the first
// picture of the sixth chunk.
TEST(FrameSource, ReadsAtMostFiveMessagesPerCall) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = 12, .closed_gops = true});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    const auto index = build_chunk_index(*es, "X.PSS");
    ASSERT_TRUE(index);
    const GopChunk& first = index->chunks.front();
    ByteVec refused = join({{0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40}, OVERSIZE_SEQUENCE});
    refused.insert(refused.end(), es->begin() + static_cast<std::ptrdiff_t>(first.start + 8),
                   es->begin() + static_cast<std::ptrdiff_t>(first.end));
    ByteVec video(es->begin(), es->begin() + static_cast<std::ptrdiff_t>(index->prefix_length));
    for (int i = 0; i < 5; ++i) video.insert(video.end(), refused.begin(), refused.end());
    video.insert(video.end(), es->begin() + static_cast<std::ptrdiff_t>(first.start), es->end());

    auto source = FrameSource::start(movie_of(video), false);
    ASSERT_TRUE(source);
    // Every worker has decoded (or refused) its first chunks by then, also
    // under ThreadSanitizer on a busy machine.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(source->next());
    EXPECT_FALSE(source->ended());
    ASSERT_TRUE(source->next());
    EXPECT_EQ(test::painted_index(*source->current()), 0);
    const std::vector<VideoFrame> rest = take(*source, 100);
    ASSERT_EQ(rest.size(), 11u);
    for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(test::painted_index(rest[i]), static_cast<int>(i + 1));
}

// The names of this process's threads that begin with `prefix`.
std::multiset<std::string> thread_names(const std::string& prefix) {
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with(prefix)) names.insert(name);
    }
    return names;
}

// All four workers wait on full queues and nobody takes a picture: stopping
// empties the queues, the sends complete, the workers see the flag and end.
TEST(FrameSource, StopsWorkersThatAllWaitOnFullQueues) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = 24});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    auto source = FrameSource::start(movie_of(*es, 0x0A0B0C0D), true);
    ASSERT_TRUE(source);
    // Looping small pictures fill 15 messages per queue within milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The system keeps 15 bytes of a name: the worker's digit is cut off.
    EXPECT_EQ(thread_names("movie-"),
              (std::multiset<std::string>{"movie-0A0B0C0D-", "movie-0A0B0C0D-", "movie-0A0B0C0D-", "movie-0A0B0C0D-"}));
    const auto before = std::chrono::steady_clock::now();
    source->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(thread_names("movie-").empty());
    EXPECT_FALSE(source->next());
    EXPECT_FALSE(source->current().has_value());
    source->stop();  // twice is harmless
}

TEST(FrameSource, ReleasingASourceMidwayStopsItsWorkers) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.frames = 30});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    {
        auto source = FrameSource::start(movie_of(*es, 0x07300001), false);
        ASSERT_TRUE(source);
        ASSERT_EQ(take(*source, 3).size(), 3u);
        FrameSource moved = std::move(*source);
        EXPECT_TRUE(moved.current().has_value());
    }
    EXPECT_TRUE(thread_names("movie-07300001").empty());
}

}  // namespace movie_pool_test
}  // namespace gw::ui

// A movie player's pictures and sound: the pump on the audio clock and on the
// wall clock, the start of its sound with the first picture and the ways it
// stays silent, the sound callback against a double-precision reference, the
// timing line and its log file, and the disc service's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/channel.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/platform/fake_audio.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "ui/movie_player.hpp"
#include "ui/movie_pool.hpp"

namespace gw::ui {
namespace movie_playback_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A 2 × 2 picture whose luma is `y`.
VideoFrame frame(std::uint8_t y) {
    VideoFrame f;
    f.width = 2;
    f.height = 2;
    // A 2 × 2 picture carries four luma samples but one sample of each chroma plane. Chroma 128 is
    // neutral, so the colour depends on `y` alone.
    f.y.assign(4, y);
    f.cb.assign(1, 128);
    f.cr.assign(1, 128);
    return f;
}

// The luma a picture came from, read back from its RGBA (grey: R = G = B).
std::uint8_t red_of(const MoviePicture* p) { return p ? p->rgba.at(0) : 0; }

// A player over a queue the test fills, on a stepped clock and a fake audio host.
struct Rig {
    // Members are destroyed in reverse order, so the player goes first, while the host its system
    // points to and the folder its log goes to still exist. Keep `player` last.
    test::FakeAudioHost host;
    test::TempDir folder;
    // Shared with the clock function handed to the player, which holds its own copy of the
    // pointer, so a test that adds to `*now` moves the time the player sees.
    std::shared_ptr<Clock::time_point> now = std::make_shared<Clock::time_point>(100s);
    std::optional<platform::Sender<FrameMessage>> feed;
    MoviePlayer player;

    explicit Rig(std::uint64_t sound_frames, bool loop = false, std::uint32_t id = 0x07100001) {
        player.movie_id = id;
        player.looping = loop;
        player.system = std::make_shared<const MovieSystem>(
            MovieSystem{&host, [p = folder.path()] { return p; }, [n = now] { return *n; }});
        if (sound_frames > 0) {
            std::vector<std::int16_t> s(sound_frames * 2);
            // Values run from -10000 to 9999. The arithmetic is in unsigned size_t, so a result
            // below zero wraps and the cast to 16 bits brings it back: i = 0 gives -10000, and i =
            // 21 gives 20517 % 20000 - 10000 = -9483.
            for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>((i * 977) % 20000 - 10000);
            player.samples = std::make_shared<const std::vector<std::int16_t>>(std::move(s));
        }
        auto [sender, queue] = platform::make_channel<FrameMessage>();
        std::vector<platform::Receiver<FrameMessage>> queues;
        queues.push_back(std::move(queue));
        player.frames.emplace(FrameSource::over_queues(std::move(queues), loop));
        feed.emplace(std::move(sender));
    }
    void send(std::uint8_t first, int count) {
        for (int k = 0; k < count; ++k)
            (void)feed->send(FrameMessage{FrameMessage::Kind::Picture, frame(static_cast<std::uint8_t>(first + k))});
    }
    // The device plays `frames` stereo frames.
    void play(std::size_t frames) {
        // Two floats per stereo frame. The samples are thrown away; the pull matters because it
        // moves the audio clock.
        std::vector<float> buffer(frames * 2);
        host.pull(std::span<float>(buffer));
    }
    std::string log() const {
        const auto path = folder.path() / "movie-timing.log";
        return std::filesystem::exists(path) ? test::read_text(path) : std::string();
    }
};

TEST(MoviePump, AudioClockTakesThePicturesDueAndShowsTheLast) {
    Rig rig(48000);
    rig.send(16, 1);
    EXPECT_EQ(red_of(rig.player.next_frame()), 0) << "the first picture is converted";
    ASSERT_TRUE(rig.player.has_audio());
    ASSERT_TRUE(rig.host.stream->playing);
    EXPECT_EQ(rig.host.stream->type, platform::SampleType::F32);
    rig.play(4800);  // 0.1 s: picture 3 is due, three behind the one taken
    // These arrive after the sound has moved on, so one call has to catch up: it takes lumas 100,
    // 101 and 102 as pictures 1 to 3, drops the first two unconverted and leaves 103 in the queue.
    rig.send(100, 4);
    const MoviePicture* shown = rig.player.next_frame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rig.player.taken, 4u);
    EXPECT_EQ(rig.player.stats.dropped, 2u);
    EXPECT_EQ(rig.player.stats.converted, 2u);
    EXPECT_EQ(rig.player.stats.worst_lag, 2u);
    EXPECT_TRUE(rig.player.stats.audio_clock);
    const std::vector<std::uint8_t> want = mpeg2_frame_to_rgba(frame(102));
    EXPECT_EQ(shown->rgba, want);
    // The audio clock has not moved: nothing more is taken.
    rig.player.next_frame();
    EXPECT_EQ(rig.player.taken, 4u);
}

TEST(MoviePump, WallClockPauseReanchorsWithoutDropping) {
    Rig rig(0);  // no sound
    rig.send(16, 10);
    rig.player.next_frame();
    EXPECT_EQ(rig.player.taken, 1u);
    EXPECT_FALSE(rig.player.has_audio());
    EXPECT_EQ(rig.host.operations, 0) << "a movie without sound asks nothing of the host";
    *rig.now += 1s;
    // A full second is the time of 30 pictures, yet one is taken: on the wall clock a long pause
    // moves the clock's start instead of skipping pictures.
    rig.player.next_frame();
    EXPECT_EQ(rig.player.taken, 2u);
    EXPECT_EQ(rig.player.stats.dropped, 0u);
    // The new start puts the picture just taken, index 1, exactly at its due time. The comparison
    // is exact, so the cast here must round to the clock's ticks just as the player does.
    EXPECT_EQ(*rig.player.clock_start, *rig.now - std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(1.0 / 30.0)));
    EXPECT_EQ(rig.player.stats.long_gaps, 1u);
    EXPECT_EQ(rig.player.stats.worst_gap_ms, 1000.0);
    // Then one picture per 1/30 s.
    for (int k = 0; k < 3; ++k) {
        *rig.now += 34ms;
        rig.player.next_frame();
    }
    // From the new start the steps reach about 67.3, 101.3 and 135.3 ms, each just past the next
    // due time of 66.7, 100 and 133.3 ms, so each call takes one picture: 2 + 3 = 5.
    EXPECT_EQ(rig.player.taken, 5u);
    const std::optional<std::string> line = rig.player.timing_line(1234);
    ASSERT_TRUE(line);
    // The one gap over 50 ms is the pause; the 34 ms steps stay below the limit. `(stopped early)`
    // appears because the player is not finished: five of the ten pictures are still queued.
    EXPECT_EQ(*line,
              "t=1234 movie 07100001: 5 pictures, 5 shown, 0 dropped to keep up, worst 0 behind the audio, 5 redraws, "
              "worst redraw gap 1000 ms, 1 gaps over 50 ms, clock wall (stopped early)\n");
}

TEST(MoviePump, PlayedOutSoundGoesOnOnTheWallClock) {
    // 100 frames last about 2.1 ms at 48000 Hz, well short of picture 1's due time of 33.3 ms. A
    // clock that stopped with the sound would hold the movie on its first picture.
    Rig rig(100);
    rig.send(16, 10);
    rig.player.next_frame();
    ASSERT_TRUE(rig.player.has_audio());
    rig.play(256);  // past the last frame: the rest is silence
    for (int k = 0; k < 4; ++k) {
        *rig.now += 34ms;
        rig.player.next_frame();
    }
    EXPECT_EQ(rig.player.taken, 5u);
    EXPECT_EQ(rig.player.stats.dropped, 0u);
}

TEST(MoviePump, StreamEndFinishesAndTheLineSaysAudio) {
    Rig rig(48000);
    rig.send(16, 1);
    (void)rig.feed->send(FrameMessage::stream_end());
    rig.player.next_frame();
    // 1600 frames at 48000 Hz are 1/30 s, the exact moment picture 1 falls due. A shorter pull
    // would leave the end message unread and `finished` false.
    rig.play(1600);  // the second picture is due: the source says it has none
    rig.player.next_frame();
    EXPECT_TRUE(rig.player.finished);
    // Without a tick count the `t=` part is left out and the line begins with a space; being
    // finished, it also lacks `(stopped early)`.
    const std::optional<std::string> line = rig.player.timing_line(std::nullopt);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->starts_with(" movie 07100001: 1 pictures, 1 shown,")) << *line;
    EXPECT_TRUE(line->ends_with("clock audio\n")) << *line;
    testing::internal::CaptureStderr();
    std::move(rig.player).stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.ends_with("clock audio\n")) << err;
    EXPECT_EQ(rig.log(), err) << "the log keeps the same line";
    EXPECT_TRUE(rig.host.stream->dropped);
}

TEST(MoviePump, FirstCallWithAnEmptyQueueStartsNoSound) {
    Rig rig(48000);
    EXPECT_EQ(rig.player.next_frame(), nullptr);
    // The sound waits for the first picture so that the two begin together, and an empty queue
    // must therefore leave the host untouched.
    EXPECT_EQ(rig.host.operations, 0);
    rig.send(16, 1);
    EXPECT_NE(rig.player.next_frame(), nullptr);
    EXPECT_TRUE(rig.player.has_audio());
}

TEST(MoviePump, SilentStartsTable) {
    struct Row {
        const char* name;
        // Breaks one thing in the host. It runs after the rig is built but before the first
        // `next_frame`, which is when the player first turns to the host.
        void (*set)(test::FakeAudioHost&);
        const char* want_err;
    };
    for (const Row& r : {
             Row{"no device", [](test::FakeAudioHost& h) { h.device = false; },
                 "movie: no output device; running silent\n"},
             Row{"no configuration", [](test::FakeAudioHost& h) { h.config.reset(); },
                 "movie: no output config; running silent\n"},
             Row{"a format the host cannot convert", [](test::FakeAudioHost& h) { h.config->format.reset(); },
                 "movie audio: unsupported sample format; running silent\n"},
             Row{"a stream that cannot be built", [](test::FakeAudioHost& h) { h.build_error = "busy"; }, ""},
             // Its position would never move: the wall clock goes on instead.
             Row{"a stream that fails to start", [](test::FakeAudioHost& h) { h.play_error = "boom"; },
                 "movie audio: boom\n"},
         }) {
        SCOPED_TRACE(r.name);
        Rig rig(48000);
        r.set(rig.host);
        rig.send(16, 10);
        testing::internal::CaptureStderr();
        rig.player.next_frame();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.want_err);
        EXPECT_FALSE(rig.player.has_audio());
        for (int k = 0; k < 3; ++k) {
            *rig.now += 34ms;
            rig.player.next_frame();
        }
        EXPECT_EQ(rig.player.taken, 4u) << "pictures keep coming at 30 a second";
        EXPECT_FALSE(rig.player.stats.audio_clock);
    }
}

TEST(MoviePump, SilentSwitchOpensNoStreamAndWritesNoLog) {
    // Declared before the rig, it outlives it, so the variable still holds when the player starts,
    // stops and is destroyed.
    const test::ScopedVariable silent("GW_SILENT", "1");
    Rig rig(48000);
    rig.send(16, 3);
    rig.player.next_frame();
    *rig.now += 34ms;
    rig.player.next_frame();
    EXPECT_EQ(rig.host.operations, 0);
    testing::internal::CaptureStderr();
    std::move(rig.player).stop();
    // The switch keeps the line out of the log file, not off stderr.
    EXPECT_TRUE(testing::internal::GetCapturedStderr().ends_with("clock wall (stopped early)\n"));
    EXPECT_EQ(rig.log(), "");
}

TEST(MoviePump, LinesOnlyForOnceStartedMoviesDrawnTwice) {
    {
        Rig once(0);
        once.send(16, 2);
        once.player.next_frame();
        // A single redraw is too few for a line, so `stop` writes neither to stderr nor to the
        // log.
        EXPECT_FALSE(once.player.timing_line(1));
        testing::internal::CaptureStderr();
        std::move(once.player).stop();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(once.log(), "");
    }
    Rig loop(100, true, 0x073A0048);
    loop.send(16, 3);
    loop.player.next_frame();
    loop.play(300);  // wraps around the sound
    *loop.now += 34ms;
    loop.player.next_frame();
    EXPECT_FALSE(loop.player.stats.audio_clock) << "a looping movie runs on the wall clock";
    EXPECT_EQ(loop.player.taken, 2u);
    EXPECT_FALSE(loop.player.finished);
    EXPECT_FALSE(loop.player.timing_line(1));
}

TEST(MoviePump, ReplacingAPlayerEndsItOnce) {
    Rig rig(0);
    rig.send(16, 3);
    rig.player.next_frame();
    *rig.now += 34ms;
    rig.player.next_frame();
    testing::internal::CaptureStderr();
    // Move assignment has to end the old player, which writes its line and releases its queue. The
    // empty player that takes its place has drawn nothing, so moving and stopping it adds no
    // second line.
    rig.player = MoviePlayer{};
    MoviePlayer moved = std::move(rig.player);
    std::move(moved).stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(rig.feed->send(FrameMessage::chunk_end())) << "the queue was let go";
}

// One output sample in double precision from the same source frames and
// fraction, and the two terms' larger magnitude. Each float term rounds three
// times (the gain, 1 - f, the weight) and the sum once: at most 3.5 units of
// the larger term apart, whatever the cancellation between the two.
struct Reference {
    double value, scale;
};
Reference reference(const std::vector<std::int16_t>& s, double position, int side, double gain) {
    const auto i = static_cast<std::size_t>(position);
    // The fraction is rounded to float before use, so that its own rounding does not count against
    // the callback.
    const double f = static_cast<float>(position - static_cast<double>(i));
    const double a = s[2 * i + side] / 32768.0 * gain * 0.25 * (1 - f);
    const double b = s[2 * i + 2 + side] / 32768.0 * gain * 0.25 * f;
    return {a + b, std::max(std::abs(a), std::abs(b))};
}

// The step from |x| as a float to the next float above it. The target 2f + 1 lies above f even
// when f is 0, where the result is the smallest positive float; for 1.0 it is 2^-23.
float ulp(double x) {
    const auto f = static_cast<float>(std::abs(x));
    return std::nextafter(f, 2.0f * f + 1.0f) - f;
}

TEST(MovieAudioCallback, MatchesTheReferenceOnEveryChannelLayout) {
    std::vector<std::int16_t> s(2 * 64);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(((i * 7919) % 65536) - 32768);
    const auto samples = std::make_shared<const std::vector<std::int16_t>>(s);
    constexpr double STEP = 0.37;
    for (const std::uint32_t channels : {1u, 2u, 6u}) {
        for (const bool loop : {false, true}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, loop " << loop);
            MovieAudio a{samples, 0.0, std::make_shared<std::atomic<std::uint64_t>>(0), channels, 64, STEP,
                         100.0f * MOVIE_GAIN_PER_VOLUME, loop};
            // For two and six channels the extra sample ends the buffer inside a frame; for mono
            // it is simply a 201st frame.
            std::vector<float> out(channels * 200 + 1);  // the last frame cut short
            movie_audio_callback(a, out);
            double position = 0.0;
            std::size_t k = 0;
            while (k < out.size()) {
                // Source frame 63 is the last and has no successor to blend with, so the sound
                // ends at position 63. That comes after 171 output frames, as 170 * 0.37 = 62.9
                // and 171 * 0.37 = 63.27. A loop restarts at exactly 0 and discards the 0.27.
                if (position >= 63.0) {
                    if (!loop) break;
                    position = 0.0;
                }
                for (std::uint32_t c = 0; c < channels && k < out.size(); ++c, ++k) {
                    // Even output channels take the left sample and odd ones the right, so mono
                    // hears the left side alone and six channels repeat the pair three times.
                    const Reference want = reference(s, position, static_cast<int>(c % 2), a.gain);
                    EXPECT_LE(std::abs(out[k] - want.value), 4.0f * ulp(want.scale)) << "sample " << k;
                }
                position += STEP;
            }
            EXPECT_EQ(k < out.size(), !loop) << "200 frames of 0.37 run past 64 source frames";
            for (; k < out.size(); ++k) EXPECT_EQ(out[k], 0.0f) << "silence after the end, sample " << k;
            // The callback publishes its position as the bits of a double inside an integer
            // atomic, so a reader must cast them back.
            EXPECT_EQ(std::bit_cast<double>(a.published->load()), a.position);
        }
    }
}

TEST(DiscMovies, RefusesUnknownIdsBeforeTouchingTheImage) {
    test::FakeAudioHost host;
    DiscMovieService movies(MovieSystem{&host, {}, {}});
    const std::filesystem::path missing = "/nonexistent/disc.iso";
    // Both calls name an image that does not exist, so the kind of error tells which check ran
    // first: the unknown id is refused by the list, while the known one gets as far as the image
    // and carries a cause.
    const auto unknown = movies.front_end_movie(missing, 0x07200001, false, 100);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, MovieStartError::Kind::NotWhitelisted);
    const auto known = movies.front_end_movie(missing, 0x07100001, false, 100);
    ASSERT_FALSE(known);
    EXPECT_EQ(known.error().kind, MovieStartError::Kind::NoMovieData);
    EXPECT_FALSE(known.error().cause.empty());
    EXPECT_EQ(host.operations, 0);
}

// Movies of picture start codes without a GOP: the decode pool cannot start,
// and the player lives on its tick timer alone.
TEST(DiscMovies, LengthSoundAndTimerOfAStartedMovie) {
    test::TempDir dir;
    std::vector<std::uint8_t> video = {0x00, 0x00, 0x01, 0xB3, 0x28, 0x01, 0xE0, 0x13};
    for (int k = 0; k < 45; ++k) video.insert(video.end(), {0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0xAA, 0xBB});
    const std::vector<std::uint8_t> pcm(2 * 24000, 0x11);  // 1 s of mono 16-bit samples
    const std::vector<std::uint8_t> sound = test::sshd_substream({.kind = 1, .rate = 24000, .channels = 1}, pcm);
    const std::filesystem::path image = test::IsoBuilder{}
                                            .add_file("/MOVIES/30_FPS/07100005.PSS", test::movie_pss(video))
                                            .add_file("/MOVIES/30_FPS/07100009.PSS", test::movie_pss(video, sound))
                                            .build()
                                            .write(dir.path() / "movies.iso");
    struct Row {
        const char* name;
        std::uint32_t id;
        bool loop;
        // Where there is sound its length decides: 1 s gives 60 ticks, although the 45 pictures
        // would give 90.
        std::uint32_t ticks;
        bool timer;
        std::size_t samples;
        double rate;
    };
    for (const Row& r : {
             Row{"no sound: 45 pictures are 1.5 s", 0x07100005, false, 90, true, 0, 48000.0},
             Row{"sound: its 1 s, mono made stereo", 0x07100009, false, 60, true, 48000, 24000.0},
             Row{"a looping backdrop runs no timer", 0x07100009, true, 60, false, 48000, 24000.0},
         }) {
        SCOPED_TRACE(r.name);
        test::FakeAudioHost host;
        DiscMovieService movies(MovieSystem{&host, {}, {}});
        testing::internal::CaptureStderr();
        auto started = movies.front_end_movie(image, r.id, r.loop, 80);
        // A pool that cannot start is reported here but is no error: the service still returns a
        // player, with `frames` empty.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  fmt::format("movie: {:08X}: no decodable GOP chunks in {:08X}.PSS\n", r.id, r.id));
        ASSERT_TRUE(started) << started.error().cause;
        EXPECT_EQ(started->ticks_total, r.ticks);
        EXPECT_EQ(started->ticks_left, r.ticks);
        EXPECT_EQ(started->timer_active, r.timer);
        EXPECT_EQ(started->samples ? started->samples->size() : 0, r.samples);
        EXPECT_EQ(started->sample_rate, r.rate);
        EXPECT_EQ(started->volume, 80u);
        EXPECT_FALSE(started->frames);
        EXPECT_EQ(started->next_frame(), nullptr) << "no picture and no sound without a frame source";
        // This holds for the rows with samples too, as sound starts with the first picture and
        // none comes.
        EXPECT_EQ(host.operations, 0);
    }
    DiscMovieService movies(MovieSystem{});
    // This id passes the list, but its file was left out of the image built above, so the lookup
    // in the image is what fails.
    const auto missing = movies.front_end_movie(image, 0x07100001, false, 100);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, MovieStartError::Kind::NoMovieData);
    EXPECT_EQ(missing.error().cause, "/MOVIES/30_FPS/07100001.PSS is not in the image tree");
}

}  // namespace movie_playback_test
}  // namespace gw::ui

// The front end's movie state against a scripted movie service: a movie over
// the front end started, standing in by its subtitle length, replacing a
// looping backdrop and running out on the movie ticks; briefings decoded
// ahead; the movie volume; and the front end's own service on a disc image.
#include "app/frame/front_end_movie_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/level/subtitle_archive.hpp"
#include "support/temp_dir.hpp"
#include "support/ui/scripted_movie_service.hpp"

namespace gw::app {
namespace front_end_movie_state_test {

using test::ScriptedMovieService;
using Start = ScriptedMovieService::Start;

// What one call gave back: whether the movie state took charge of the frame, and what it wrote to
// stderr.
struct Step {
    bool handled = false;
    std::string err;
};

// Runs one frame of the movie state. The menu state and the player are passed by reference and
// keep their changes, so calling it again with the same ones plays the next frame.
Step step(ui::MenuState& m, std::optional<ui::MoviePlayer>& p, ScriptedMovieService& movies) {
    testing::internal::CaptureStderr();
    const bool handled = step_movie_state(m, p, movies, "movies.iso");
    return {handled, testing::internal::GetCapturedStderr()};
}

// Builds a menu whose state stack has 6, the movie state, on top of 3. The movie to play is named
// by movie_level.
ui::MenuState movie_state(std::uint32_t id) {
    ui::MenuState m;
    m.flow.states = {3, 6};
    m.flow.movie_level = id;
    return m;
}

// Covers the first frame of the movie state and the one after it. The subtitle length goes into
// movie_left when the start fails; a movie that plays leaves it at 0 even if it has subtitles,
// since the player itself then tells when it ends.
TEST(MovieState, StartingTheMovieOverTheFrontEnd) {
    // Two empty cues and a length of 300; the log counts the cues and the countdown uses the
    // length.
    const ui::SubtitleTrack track{{{}, {}}, 300};
    struct Row {
        const char* name;
        std::uint32_t id;
        std::optional<ui::MovieStartError> error;  // none: it plays
        bool track;
        std::string want_err;
        bool want_playing;
        std::uint32_t want_timer;
        std::size_t want_starts;
    };
    const auto not_allowed = ui::MovieStartError{ui::MovieStartError::Kind::NotWhitelisted, ""};
    const auto no_data = ui::MovieStartError{ui::MovieStartError::Kind::NoMovieData, "gone"};
    for (const Row& r : {
             Row{"movie 0: no player, not playing", 0, std::nullopt, false, "", false, 0, 0},
             Row{"plays", 0x07300001, std::nullopt, false, "movie: playing 07300001 (state 6)\n", true, 0, 1},
             Row{"plays with subtitles", 0x07300001, std::nullopt, true,
                 "movie: subtitle track 07300001 → 2 entries, length 300\nmovie: playing 07300001 (state 6)\n", true, 0,
                 1},
             Row{"not allowed: the subtitle length stands in", 0x07300002, not_allowed, true,
                 "movie: subtitle track 07300002 → 2 entries, length 300\n"
                 "movie: 07300002 not started: NotWhitelisted — the headless countdown stands in\n",
                 false, 300, 1},
             Row{"no data, no subtitles: no timer", 0x07300003, no_data, false,
                 "movie: 07300003 not started: NoMovieData — the headless countdown stands in\n", false, 0, 1},
         }) {
        SCOPED_TRACE(r.name);
        ScriptedMovieService movies;
        if (r.error)
            movies.errors[r.id] = *r.error;
        else
            movies.movies[r.id] = {.seconds = 2.0};
        if (r.track) movies.subtitles[r.id] = track;
        ui::MenuState m = movie_state(r.id);
        // Starts as the opposite of what is expected, so both setting and clearing the hold must
        // really happen.
        m.flow.movie_hold = r.want_playing ? 0 : 1;
        std::optional<ui::MoviePlayer> p;
        const Step s = step(m, p, movies);
        EXPECT_TRUE(s.handled);
        EXPECT_EQ(s.err, r.want_err);
        EXPECT_EQ(m.flow.movie_hold != 0, r.want_playing);
        EXPECT_EQ(m.flow.movie_left, r.want_timer);
        EXPECT_EQ(movies.starts.size(), r.want_starts);
        EXPECT_EQ(p.has_value(), r.want_playing);
        if (r.want_starts > 0) {
            // Started without looping and at volume 100, which is what the volume gives when the
            // option has not been set.
            EXPECT_EQ(movies.starts[0], (Start{r.id, false, 100}));
        }
        // A failed start is not tried again, and says nothing more.
        const Step again = step(m, p, movies);
        EXPECT_TRUE(again.handled);
        if (!r.want_playing) {
            EXPECT_EQ(again.err, "");
            EXPECT_EQ(movies.starts.size(), r.want_starts);
        }
    }
}

// The front end's own service reads the track from the disc image, so the
// line counts the script's cues and the countdown runs for its length.
TEST(MovieState, TheFrontEndsServiceReadsTheTrackFromTheDisc) {
    using test::operator+;
    test::TempDir dir;
    const auto image = test::subtitle_disc(
        dir, {{"0600095d", test::subtitle_script({test::cue_open(0x21, 2) + test::cue_close(30) +
                                                  test::cue_open(0x22, 4) + test::cue_close(90)},
                                                 240)}});
    // The movie system is empty, so no movie can start and the subtitle length from the disc has
    // to stand in.
    ui::DiscMovieService movies(ui::MovieSystem{});
    ui::MenuState m = movie_state(0x07300004);
    std::optional<ui::MoviePlayer> p;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(step_movie_state(m, p, movies, image));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "movie: subtitle track 07300004 → 2 entries, length 240\n"
              "movie: 07300004 not started: NoMovieData — the headless countdown stands in\n");
    ASSERT_TRUE(m.flow.subtitles.has_value());
    // Each cue takes its time from the closing mark, so the one opened with 0x21 and 2 and closed
    // at 30 becomes 30, 0x21, 2.
    EXPECT_EQ(m.flow.subtitles->cues, (std::vector<ui::SubtitleCue>{{30, 0x21, 2}, {90, 0x22, 4}}));
    // The countdown is the script's own length of 240, not the time of its last cue, 90.
    EXPECT_EQ(m.flow.movie_left, 240u);
}

// At 60 ticks a second, 0.05 seconds make 3 ticks. The movie moves by the difference between
// movie_age and movie_ticks_seen, so the two must be equal when it starts or it would jump ahead.
TEST(MovieState, TheMovieRunsOutOnTheMovieTicks) {
    ScriptedMovieService movies;
    movies.movies[0x07300001] = {.seconds = 0.05};  // 3 ticks
    ui::MenuState m = movie_state(0x07300001);
    // From 0xFFFFFFFF to 0 is one tick in unsigned arithmetic. The counts 0, 1 and 2 below are
    // therefore the first, second and third tick, and the third ends the movie.
    m.flow.movie_age = m.movie_ticks_seen = 0xFFFFFFFF;  // the counter wraps on the way
    std::optional<ui::MoviePlayer> p;
    step(m, p, movies);
    ASSERT_TRUE(p);
    struct Tick {
        std::uint32_t ticks;
        bool playing;
    };
    for (const Tick& t : {Tick{0, true}, Tick{1, true}, Tick{2, false}}) {
        SCOPED_TRACE(t.ticks);
        m.flow.movie_age = t.ticks;
        EXPECT_TRUE(step(m, p, movies).handled);
        EXPECT_EQ(m.movie_ticks_seen, t.ticks);
        EXPECT_EQ(m.flow.movie_hold != 0, t.playing);
    }
    EXPECT_TRUE(p);  // a finished player stays until the front end leaves the state
}

// A looping backdrop has to make way for a movie state or a pending briefing, and the stop is
// logged and sent to the service with the backdrop's id. With neither of them the step leaves the
// player alone and returns false.
TEST(MovieState, ALoopingBackdropIsStoppedWithItsOwnId) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> stack;
        bool ahead;
        std::string want_err;
        bool want_handled;
    };
    for (const Row& r : {
             Row{"a movie state begins", {3, 6}, false,
                 "movie: stopped 073a0048 (state 6 replaces the backdrop)\n", true},
             Row{"a briefing is pending", {3}, true, "movie: stopped 073a0048 (a briefing is pending)\n", true},
             Row{"neither: the backdrop plays on", {3}, false, "", false},
         }) {
        SCOPED_TRACE(r.name);
        ScriptedMovieService movies;
        ui::MenuState m;
        m.flow.states = r.stack;
        m.briefing_ahead = r.ahead;
        // The briefing's own start would add lines and a new player; an id of this range is
        // skipped, so the stop is the whole result.
        m.briefing_id = 0x07200001;  // never decoded ahead
        std::optional<ui::MoviePlayer> p = movies.player(0x073A0048, true, {});
        const Step s = step(m, p, movies);
        EXPECT_EQ(s.handled, r.want_handled);
        EXPECT_EQ(s.err, r.want_err);
        EXPECT_EQ(p.has_value(), r.want_err.empty());
        EXPECT_EQ(movies.stopped(), r.want_err.empty() ? std::vector<std::uint32_t>{}
                                                      : std::vector<std::uint32_t>{0x073A0048});
    }
}

// A pending briefing is started before its state is entered, so that it is ready by then. This
// applies to ids beginning 0x071 and 0x073, and only when no player is there; in the other cases
// the frame still counts as handled.
TEST(MovieState, BriefingsDecodedAhead) {
    struct Row {
        const char* name;
        std::uint32_t id;
        bool startable;
        bool player_there;
        std::string want_err;
        std::size_t want_starts;
    };
    for (const Row& r : {
             Row{"0x071xxxxx", 0x07100001, true, false, "movie: decoding 07100001 ahead of state 6\n", 1},
             Row{"0x073xxxxx", 0x07300001, true, false, "movie: decoding 07300001 ahead of state 6\n", 1},
             Row{"0x072xxxxx is not", 0x07200001, true, false, "", 0},
             Row{"a player is already there", 0x07100001, true, true, "", 0},
             Row{"cannot start", 0x07100002, false, false,
                 "movie: 07100002 not started: NoMovieData — the headless countdown stands in\n", 1},
         }) {
        SCOPED_TRACE(r.name);
        ScriptedMovieService movies;
        if (r.startable) movies.movies[r.id] = {};
        ui::MenuState m;
        m.flow.states = {3};
        m.briefing_ahead = true;
        m.briefing_id = r.id;
        // A value other than the default 100 shows that the option's volume reaches the start.
        m.options.set(ui::EFFECTS_VOLUME_OPTION, 40);
        std::optional<ui::MoviePlayer> p;
        // This player does not loop, so it is not a backdrop to be stopped, and the briefing must
        // not replace it.
        if (r.player_there) p = movies.player(0x07100009, false, {});
        const Step s = step(m, p, movies);
        EXPECT_TRUE(s.handled);
        EXPECT_EQ(s.err, r.want_err);
        // Must hold before the first start is looked at below.
        ASSERT_EQ(movies.starts.size(), r.want_starts);
        if (r.want_starts > 0) {
            EXPECT_EQ(movies.starts[0], (Start{r.id, false, 40}));
        }
        if (r.startable && r.want_starts > 0) {
            ASSERT_TRUE(p);
            EXPECT_EQ(p->movie_id, r.id);
            // The hold is set while still in state 3, so the decoded movie is already marked as
            // playing.
            EXPECT_EQ(m.flow.movie_hold, 1u);
        }
    }
}

// The id alone starts nothing; without briefing_ahead the step reports the frame as not handled,
// which leaves the player to the backdrop code.
TEST(MovieState, NoBriefingWantedLeavesTheBackdropsToTheUpdate) {
    ScriptedMovieService movies;
    ui::MenuState m;
    m.flow.states = {3};
    m.briefing_id = 0x07100001;
    std::optional<ui::MoviePlayer> p;
    EXPECT_FALSE(step(m, p, movies).handled);
    EXPECT_TRUE(movies.starts.empty());
}

// A missing option gives 100 and a negative one is raised to 0, so -5 means silence; 0, 1 and 80
// pass through unchanged.
TEST(MovieState, VolumeRow) {
    struct Row {
        std::optional<std::int32_t> value;
        std::int32_t want;
    };
    for (const Row& r : {Row{std::nullopt, 100}, Row{-5, 0}, Row{0, 0}, Row{1, 1}, Row{80, 80}}) {
        SCOPED_TRACE(r.want);
        ui::MenuState m;
        if (r.value) m.options.set(ui::EFFECTS_VOLUME_OPTION, *r.value);
        EXPECT_EQ(menu_var_clamped(m), r.want);
    }
}

}  // namespace front_end_movie_state_test
}  // namespace gw::app

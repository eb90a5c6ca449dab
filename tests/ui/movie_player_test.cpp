// The movie player's clock on the front end's movie ticks (its warm-up before
// the first picture and its end timer), its duration in ticks, the start
// errors' names, and the least page logic's movie skip and Pause page.
#include "ui/movie_player.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "ui/page_switch.hpp"

namespace gw::ui {
namespace movie_player_test {

// `clock` and `picture` decide whether those optionals are set at all; the cases turn on their
// presence, not on the time or the pixels.
MoviePlayer player(bool clock, bool picture, std::uint32_t warm_up, bool timer, std::uint32_t left) {
    MoviePlayer p;
    p.movie_id = 0x07300001;
    if (clock) p.clock_start = std::chrono::steady_clock::time_point(std::chrono::seconds(5));
    if (picture) p.picture = MoviePicture{1, 1, {1, 2, 3, 4}};
    p.warm_up = warm_up;
    p.timer_active = timer;
    p.ticks_left = left;
    return p;
}

// Both wordings of the same clock: the warm-up counter is the pre-roll
// counter, the end timer the hold counter and `finished` the end flag.
TEST(MoviePlayerClock, AdvanceTable) {
    struct Row {
        const char* name;
        bool clock, picture;
        std::uint32_t warm_up;
        bool timer;
        std::uint32_t left, n;
        std::uint32_t want_warm_up, want_left;
        bool want_timer, want_finished;
    };
    // The ticks of one step go to a single counter. They go to the warm-up while the clock is set,
    // no picture is there and the warm-up is below 30, tested before adding: 29 + 5 gives 34 and
    // the timer gets none of the excess. Otherwise an active timer counts down and stops at 0, so
    // 10 ticks on 3 left do not wrap the unsigned count.
    for (const Row& r : {
             Row{"clock started, no picture: the warm-up takes the ticks", true, false, 0, true, 10, 5, 5, 10, true, false},
             Row{"pre-roll at 29 takes the whole step, the hold counter waits", true, false, 29, true, 10, 5, 34, 10,
                 true, false},
             Row{"warm-up at 30: the timer counts", true, false, 30, true, 10, 5, 30, 5, true, false},
             Row{"clock not started: the timer counts", false, false, 0, true, 10, 4, 0, 6, true, false},
             Row{"picture shown: the timer counts", true, true, 0, true, 10, 4, 0, 6, true, false},
             Row{"hold counter reaches 0: the end flag is set", true, true, 0, true, 3, 3, 0, 0, false, true},
             Row{"more ticks than left", true, true, 0, true, 3, 10, 0, 0, false, true},
             Row{"timer already at 0 finishes on the next tick", true, true, 0, true, 0, 1, 0, 0, false, true},
             Row{"no ticks: nothing moves", true, true, 0, true, 3, 0, 0, 3, true, false},
             Row{"no timer (looping or unknown length): never finishes", true, true, 0, false, 0, 50, 0, 0, false,
                 false},
         }) {
        SCOPED_TRACE(r.name);
        MoviePlayer p = player(r.clock, r.picture, r.warm_up, r.timer, r.left);
        p.advance(r.n);
        EXPECT_EQ(p.warm_up, r.want_warm_up);
        EXPECT_EQ(p.ticks_left, r.want_left);
        EXPECT_EQ(p.timer_active, r.want_timer);
        EXPECT_EQ(p.finished, r.want_finished);
    }
}

TEST(MoviePlayerClock, WaitingForAPictureHoldsTheTimerForThirtyTicksAtMost) {
    MoviePlayer p = player(true, false, 0, true, 100);
    // The first 30 ticks fill the warm-up and the other 10 come off the timer: 100 - 10 = 90. A
    // picture that never comes thus cannot keep the movie from ending.
    for (int tick = 0; tick < 40; ++tick) p.advance(1);
    EXPECT_EQ(p.ticks_left, 90u);
    EXPECT_FALSE(p.finished);
}

TEST(MoviePlayerClock, DurationInTicks) {
    struct Row {
        double seconds;
        std::uint32_t ticks;
    };
    // Seconds times 60, rounded to the nearest tick with a half going up: 1/120 s is 0.5 and gives
    // 1, 0.99/120 s is 0.495 and gives 0. Negative and NaN lengths give 0. 1e12 s is clamped to
    // the largest value, since converting a double that does not fit the integer is undefined.
    for (const Row& r : {Row{2.0, 120}, Row{0.5, 30}, Row{90.0, 5400}, Row{1.0 / 120.0, 1}, Row{0.99 / 120.0, 0},
                         Row{0.0, 0}, Row{-3.0, 0},
                         Row{std::numeric_limits<double>::quiet_NaN(), 0},
                         Row{1e12, std::numeric_limits<std::uint32_t>::max()}}) {
        SCOPED_TRACE(r.seconds);
        EXPECT_EQ(MoviePlayer::duration_ticks(r.seconds), r.ticks);
    }
}

TEST(MovieStart, ErrorNames) {
    EXPECT_EQ((MovieStartError{MovieStartError::Kind::NotWhitelisted, ""}.name()), "NotWhitelisted");
    EXPECT_EQ((MovieStartError{MovieStartError::Kind::NoMovieData, "x"}.name()), "NoMovieData");
}

TEST(GameFlow, SkipMovieTable) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> stack, want_stack;
        std::uint8_t want_flag;
        bool want_result;
    };
    // The last element is the top, and a 6 there makes the call succeed. It is popped when another
    // state lies below, and the flag then follows the state uncovered: 1 for 3 and 9, 0 for the
    // others here. A lone 6 stays, so the stack does not become empty.
    for (const Row& r : {
             Row{"[3, 6] pops to 3", {3, 6}, {3}, 1, true},
             Row{"[9, 6] pops to 9", {9, 6}, {9}, 1, true},
             Row{"[7, 6] pops to 7", {7, 6}, {7}, 0, true},
             Row{"[2, 6] pops to 2", {2, 6}, {2}, 0, true},
             Row{"[12, 6]: an unknown state gives 0", {12, 6}, {12}, 0, true},
             Row{"a lone 6 stays, its flag is 6's", {6}, {6}, 0, true},
             Row{"no movie on top: nothing", {6, 3}, {6, 3}, 7, false},
             Row{"an empty stack is state 0", {}, {}, 7, false},
         }) {
        SCOPED_TRACE(r.name);
        MenuState m;
        m.flow.states = r.stack;
        // None of the successful rows expects this value, so a 7 afterwards shows that a refused
        // skip left the flag alone.
        m.flow.requested = 7;
        EXPECT_EQ(m.flow.skip_movie(), r.want_result);
        EXPECT_EQ(m.flow.states, r.want_stack);
        EXPECT_EQ(m.flow.requested, r.want_flag);
    }
}

TEST(PageSwitch, PauseOpensOverAGameLevelOnly) {
    struct Row {
        std::uint32_t level;
        Page page, want_page;
        bool want;
    };
    // Opening needs both a level that allows it and a page other than Pause. The second row has
    // such a level but is already paused; the last two are refused for their level and keep Main.
    for (const Row& r : {Row{0x07000004, Page::Main, Page::Pause, true}, Row{0x07000004, Page::Pause, Page::Pause, false},
                         Row{0, Page::Main, Page::Main, false}, Row{0x07000048, Page::Main, Page::Main, false}}) {
        SCOPED_TRACE(r.level);
        MenuState m;
        m.flow.current_level = r.level;
        m.page = r.page;
        EXPECT_EQ(menu_pause_open(m), r.want);
        EXPECT_EQ(m.page, r.want_page);
    }
}

}  // namespace movie_player_test
}  // namespace gw::ui

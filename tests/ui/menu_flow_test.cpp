// The front end's tick and actions against tables worked out by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/menu_input.hpp"
#include "ui/menu_tick.hpp"

namespace gw::ui {
namespace menu_flow_test {

// A reset state with flow states 1 and 2. The list works as a stack whose last entry is the
// current state. Tests that need another page set it afterwards.
MenuState title() {
    MenuState m = MenuState::reset(false);
    m.flow.states = {1, 2};
    return m;
}

TEST(GameFlowTick, TheHandOverStatesAgainstHandTables) {
    GameFlow lone;
    // State 3 hands over to the level. With nothing beneath it, it turns into 4; in the second
    // case, with 1 and 2 beneath it, it is taken off and they stay.
    lone.states = {3};
    lone.level = 0x07000005;
    EXPECT_TRUE(lone.load_step());
    EXPECT_EQ(lone.states, (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(lone.current_level, 0x07000005u);

    GameFlow flow;
    flow.states = {1, 2, 3};
    flow.level = 0x07000005;
    EXPECT_TRUE(flow.load_step());
    EXPECT_EQ(flow.states, (std::vector<std::uint8_t>{1, 2}));

    // A mission's intro movie: state 6 runs its length, then the movie
    // level's end names the mission's own level.
    GameFlow movie;
    movie.states = {1, 2};
    // The request sets bit 0x00100000 in the level, which makes 0x07000001 into the movie level
    // 0x07100001.
    movie.request_level(0x07000001, 0, false);
    EXPECT_EQ(movie.level, 0x07100001u);
    // The first step doesn't finish the load: it puts the movie state on top of 3 and returns
    // false.
    EXPECT_FALSE(movie.load_step());
    EXPECT_EQ(movie.states, (std::vector<std::uint8_t>{1, 2, 3, MOVIE_STATE}));
    // Shortened by hand so that three ticks are enough: two bring it from 3 to 1 and the third
    // takes the movie state off.
    movie.movie_left = 3;
    for (int i = 0; i < 2; ++i) movie.tick();
    EXPECT_EQ(movie.states, (std::vector<std::uint8_t>{1, 2, 3, MOVIE_STATE}));
    movie.tick();  // it was 1: the movie ends
    EXPECT_EQ(movie.states, (std::vector<std::uint8_t>{1, 2, 3}));
    // This step returns false as well, but now because it has left a new request in pending, for
    // the level without the movie bit.
    EXPECT_FALSE(movie.load_step());
    EXPECT_EQ(movie.pending, (GameFlow::Pending{1, 0x07000001}));
}

TEST(MenuTick, TheParisProgramShowsItsBoxOnTheThirdTickAndMovesOn) {
    MenuState m = title();
    ASSERT_TRUE(menu_input(m, MenuAction::Accept));
    ASSERT_EQ(m.page, Page::ParisEnum);
    // Every tick that shows the box is noted, so a box that stays one tick too long gives {3, 4}
    // and fails.
    std::vector<int> box_ticks;
    int hero_tick = 0;
    // The limit of 8 ends the loop if the page never changes; hero_tick then stays 0 and the check
    // below fails.
    for (int tick = 1; tick <= 8 && hero_tick == 0; ++tick) {
        menu_tick(m);
        if (m.paris_shown != 0) box_ticks.push_back(tick);
        if (m.page == Page::EstHero) hero_tick = tick;
    }
    // Setup on tick 1, the wait on tick 2, the box on tick 3, the end marker on tick 4.
    EXPECT_EQ(box_ticks, (std::vector<int>{3}));
    EXPECT_EQ(hero_tick, 4);
    // The hero movie runs until skipped after three seconds, then Main.
    for (int i = 0; i < 200; ++i) menu_tick(m);
    // After 200 ticks the page is still there, so time alone doesn't end it.
    EXPECT_EQ(m.page, Page::EstHero);
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    menu_tick(m);
    EXPECT_EQ(m.page, Page::Main);
    EXPECT_EQ(m.movie_page, 0);
}

TEST(MenuTick, DelayedSwitchesAndTheirFades) {
    struct Row {
        const char* name;
        void (*start)(MenuState&);
        int switch_tick;
        // The fade value on the very tick of the switch. It then counts down by itself.
        std::int32_t fade_after;
    };
    // Both kinds of switch wait before they change the page: 10 ticks for the quick one, 19 for
    // the fading one, which arrives with a fade of 15.
    for (const Row& r : {
             Row{"quick", [](MenuState& m) { quick_switch(m, Page::Difficulty, 2); }, 10, 0},
             Row{"fade", [](MenuState& m) { fade_switch(m, Page::Difficulty, 2); }, 19, 15},
         }) {
        SCOPED_TRACE(r.name);
        MenuState m = title();
        m.page = Page::Main;
        r.start(m);
        int at = 0;
        for (int tick = 1; tick <= 40 && at == 0; ++tick) {
            menu_tick(m);
            if (m.page == Page::Difficulty) at = tick;
        }
        EXPECT_EQ(at, r.switch_tick);
        // The last argument of both switch functions is the cursor on the new page.
        EXPECT_EQ(m.cursor, 2u);
        EXPECT_EQ(m.fade, r.fade_after);
        // A fade of 15 needs these 15 ticks to reach 0, and a fade of 0 must stay there.
        for (int i = 0; i < 15; ++i) menu_tick(m);
        EXPECT_EQ(m.fade, 0);
    }
}

TEST(MenuTick, TheAttractMovieStartsAtExactly2700IdleTicks) {
    MenuState m = title();
    m.page = Page::Main;
    std::vector<std::uint32_t> movies;
    for (int round = 0; round < 3; ++round) {
        // The first tick below makes this 2699 and the second 2700, the one count that starts the
        // movie.
        m.idle_ticks = 2698;
        menu_tick(m);
        EXPECT_EQ(m.movie_page2, 0);
        menu_tick(m);
        EXPECT_EQ(m.movie_page2, 1);
        movies.push_back(m.attract_movie);
        // Taken back by hand, so that a second start on the next tick would show.
        m.movie_page2 = 0;
        menu_tick(m);  // 2701: nothing more
        EXPECT_EQ(m.movie_page2, 0);
    }
    // The two movies take turns. The state has to live across the rounds for this, so it is
    // created outside the loop.
    EXPECT_EQ(movies, (std::vector<std::uint32_t>{ATTRACT_MOVIE_A, ATTRACT_MOVIE_B, ATTRACT_MOVIE_A}));
}

TEST(MenuTick, TheCursorAnimationWrapsBelowTwoPi) {
    MenuState m = title();
    // 6.2 is just below 2π (about 6.283). The next step passes it, and the angle restarts at
    // exactly 0 without carrying the remainder over.
    m.cursor_anim = 6.2f;
    menu_tick(m);
    EXPECT_EQ(m.cursor_anim, 0.0f);
}

// The wobble and the pulse are the sines of their angles, to the bit, over
// several wraps, from the start and from angles off the usual cycle.
TEST(MenuTick, TheAnimationsAreTheSinesOfTheirAngles) {
    // The starts cover the usual cycle, an angle between its steps, one just before the wrap, and
    // negative zero, which equals zero but has other bits.
    for (const float start : {0.0f, 0.05f, 6.2f, -0.0f}) {
        SCOPED_TRACE(start);
        MenuState m = title();
        m.cursor_anim = start;
        m.pulse_anim = start;
        int off = 0;
        for (int tick = 0; tick < 400; ++tick) {
            menu_tick(m);
            if (tick == 150) m.cursor_anim = 0.0f;  // as a cursor move resets it
            // The cast cuts towards zero: an angle of 0.05 gives 64 × 0.04998 = 3.2, so 3.
            const auto wobble = static_cast<std::int16_t>(64.0f * std::sin(m.cursor_anim));
            const float pulse = 1.0f + std::sin(m.pulse_anim) * 0.03125f;
            // On tick 150 the angle was changed after the wobble had been computed from the old
            // one, so the two don't belong together.
            if (tick != 150 && m.cursor_wobble != wobble) ++off;
            // Comparing bits rejects even a difference in the last place. Misses are counted so
            // that a failure prints one number and not hundreds of messages.
            if (std::bit_cast<std::uint32_t>(m.pulse_scale) != std::bit_cast<std::uint32_t>(pulse)) ++off;
        }
        EXPECT_EQ(off, 0);
    }
}

TEST(MenuTick, TheCreditsLeaveOnTick8377) {
    MenuState m = title();
    m.page = Page::Credits;
    m.credits_next = 0;
    int left = 0;
    // The limit lies beyond the expected tick, so credits that never leave end the loop with left
    // still 0.
    for (int tick = 1; tick <= 9000 && left == 0; ++tick) {
        menu_tick(m);
        if (m.page != Page::Credits) left = tick;
    }
    EXPECT_EQ(left, 8377);
    EXPECT_EQ(m.page, Page::Main);
    EXPECT_EQ(m.credits.lines, 578u);
}

TEST(MenuInput, TheMissionListKeepsToAvailableMissions) {
    MenuState m = title();
    m.page = Page::MissionSelect;
    m.cursor = 1;
    // Only missions 0 and 1: Down from 1 skips 2 to 11 and lands on 0, a driving mission.
    EXPECT_TRUE(menu_input(m, MenuAction::Down));
    EXPECT_EQ(m.cursor, 0u);
    EXPECT_TRUE(menu_input(m, MenuAction::Right));  // Accept here
    EXPECT_EQ(m.notice, "Mission 1 is a driving mission.\nDriving isn't in this game yet -\nthe next mission is unlocked.");
    // A driving mission gives a notice in place of a load.
    EXPECT_EQ(m.load_pending, 0u);
    // Mission 4 opens with mission 2 (2 and 3 drive).
    EXPECT_FALSE(mission_available(m, 4));
    // Unlocking mission 2 is enough to open 4; nothing is set for 4 itself. The highest available
    // mission is therefore 4, not 2.
    m.unlocked[2] = 1;
    EXPECT_TRUE(mission_available(m, 4));
    EXPECT_EQ(highest_available_mission(m), 4u);
}

TEST(MenuInput, AMissionStartFadesAndAsksForItsLevelOnce) {
    MenuState m = title();
    m.page = Page::MissionSelect;
    // Opens the list as a whole, so the cursor can stand on mission 4 without unlocking the ones
    // before it.
    m.all_unlocked = 1;
    m.cursor = 4;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.load_pending, 1u);
    EXPECT_EQ(m.load_level, 0x07000001u);
    // The flow has already moved on inside the Accept: 3 and 8 lie on top of the title's states
    // without a menu_tick in between.
    EXPECT_EQ(m.flow.states, (std::vector<std::uint8_t>{1, 2, 3, 8}));
    EXPECT_EQ(m.music_started, 0);
    // A second Accept while the load is asked for does nothing.
    EXPECT_FALSE(menu_input(m, MenuAction::Accept));
}

TEST(MenuInput, ChecksBeforeThePages) {
    MenuState m = title();
    m.page = Page::Main;
    m.input_blocked = 1;
    // Blocked input is refused, yet it still clears the hover. The cursor stays at 0.
    m.hover = 2;
    EXPECT_FALSE(menu_input(m, MenuAction::Down));
    EXPECT_FALSE(m.hover);
    EXPECT_EQ(m.cursor, 0u);
    m.input_blocked = 0;
    m.notice = "x";
    // Emptied first, so the single cue expected below has to come from closing the notice, and the
    // six refused actions must add none.
    m.sound_cues.clear();
    for (MenuAction a : {MenuAction::Up, MenuAction::Down, MenuAction::Left, MenuAction::Right, MenuAction::ButtonY,
                         MenuAction::ButtonX})
        EXPECT_FALSE(menu_input(m, a));
    EXPECT_TRUE(menu_input(m, MenuAction::Back));
    EXPECT_FALSE(m.notice);
    EXPECT_EQ(m.sound_cues, (std::vector<SoundCue>{{474, 0}}));
}

TEST(MenuInput, TheCodenamePageMovesDownForBothAndAsksTwice) {
    MenuState m = title();
    m.page = Page::Codename;
    m.cursor = 0;
    m.sound_cues.clear();
    // Up moves down here as well: from 0 to 1, then past the last row to 0. Neither move makes a
    // sound.
    EXPECT_TRUE(menu_input(m, MenuAction::Up));
    EXPECT_EQ(m.cursor, 1u);
    EXPECT_TRUE(menu_input(m, MenuAction::Up));
    EXPECT_EQ(m.cursor, 0u);  // two rows without profiles
    EXPECT_TRUE(m.sound_cues.empty());
    m.cursor = 1;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    // The first Accept asks and sets nothing pending. The second one requests the page.
    EXPECT_EQ(m.pending_page, NO_PENDING_PAGE);
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.pending_page, static_cast<std::uint8_t>(Page::Difficulty));
}

TEST(MenuInput, OptionsTakeOnlyTheirLastRow) {
    MenuState m = title();
    m.page = Page::Options;
    // On row 0 even Back is refused, so the page can't be left from there.
    m.cursor = 0;
    EXPECT_FALSE(menu_input(m, MenuAction::Back));
    EXPECT_FALSE(menu_input(m, MenuAction::Accept));
    m.cursor = 2;
    EXPECT_TRUE(menu_input(m, MenuAction::Back));
    EXPECT_EQ(m.page, Page::Main);
    // Main opens with its cursor on row 2, which is set for the return and happens to equal the
    // row just left.
    EXPECT_EQ(m.cursor, 2u);
}

}  // namespace menu_flow_test
}  // namespace gw::ui

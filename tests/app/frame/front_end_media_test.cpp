// The front end's media phases: its movies, its music requests (the credits
// music read from a disc), the credits music fade, the sound steps and the
// option rows reaching the input settings, the level and the settings copy.
#include "app/frame/front_end_media.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/level_audio.hpp"
#include "app/frame/menu_requests.hpp"
#include "support/app/app_kit.hpp"
#include "support/audio/sfx_kit.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"
#include "support/ui/menu_kit.hpp"
#include "support/ui/scripted_movie_service.hpp"

namespace gw::app {
namespace front_end_media_test {

// Tests register this id with the scripted service so that the Main page's loop can start. The
// expected stderr texts write the same id as eight hex digits, 07330048.
constexpr std::uint32_t MAIN_BACKDROP = 0x07330048;
constexpr std::uint32_t SECOND_BACKDROP = 0x07350048;

// A kit without a level whose front end plays the test's movies.
struct MovieKit {
    // The app owns the scripted service, and the kit keeps a plain pointer to it so that a test
    // can add movies and count starts after the hand-over. The pointer has to be taken before the
    // move, because the unique_ptr is empty afterwards.
    MovieKit() {
        auto service = std::make_unique<test::ScriptedMovieService>();
        movies = service.get();
        k.app.movies = std::move(service);
        k.app.front_end.emplace();
        k.app.front_end->page = ui::Page::Options;  // no backdrop
    }
    // One movies phase with `ticks` movie ticks; its stderr lines.
    std::string run(std::uint32_t ticks = 0) {
        // The tick count is set, not added to, so each call stands for one frame of that length.
        // Two calls of run(30) move a movie on by 60 ticks.
        k.app.clocks.movie_ticks = ticks;
        // Capturing around this single phase keeps the lines of different frames apart, so a test
        // can tell the frame that starts a movie from the one that stops it.
        testing::internal::CaptureStderr();
        front_end_movies(k.app);
        return testing::internal::GetCapturedStderr();
    }
    ui::MenuState& fe() { return *k.app.front_end; }

    // No level is loaded in this kit; tests that need a scene use MusicKit or a default AppKit
    // instead.
    test::AppKit k{std::nullopt};
    // Not owned: it points into k.app.movies and is valid as long as the app keeps that service.
    test::ScriptedMovieService* movies = nullptr;
};

// The log lines print the kind's name, so tests that use this error expect "NotWhitelisted" in the
// text.
const ui::MovieStartError NOT_WHITELISTED{ui::MovieStartError::Kind::NotWhitelisted, ""};

// Covers the phase when no front end is open. A finished player is dropped and logged, while one
// still running is left alone without a word.
TEST(FrontEndMovies, WithoutAFrontEndOnlyAnEndedMovieIsStopped) {
    for (const bool finished : {false, true}) {
        MovieKit m;
        m.k.app.front_end.reset();
        // The player is put in place directly, since without a front end there is no page or
        // request that could start one.
        m.k.app.movie_player = m.movies->player(0x07100001, false, {});
        m.k.app.movie_player->finished = finished;
        const std::string err = m.run(5);
        EXPECT_EQ(m.k.app.movie_player.has_value(), !finished);
        EXPECT_EQ(err, finished ? "movie: stopped 07100001 (no front-end page)\n" : "");
    }
}

// Covers how the attract picks its movie from the list and how attract_running is cleared. A movie
// that runs out leaves its player in place for this phase, so the "ends" row still finds a player
// although the attract has closed.
TEST(FrontEndMovies, TheAttractPlaysItsEntryAndClosesWhenItEndsOrCannotStart) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> list;
        std::size_t position;
        bool fails;
        std::uint32_t ticks;
        // An id of 0 means that no player is expected, and the checks on the player and the music
        // are then skipped.
        std::uint32_t want_id;
        bool want_running;
        std::string want_err;
    };
    // Movies last 2.0 seconds here, which is 120 ticks at 60 a second: 10 ticks leave the attract
    // running, 200 end it in the same phase that started it. Position 9 in a list of two is
    // brought back to index 1, the last entry.
    const Row rows[] = {
        {"plays", {0x07200001, 0x07200002}, 1, false, 10, 0x07200002, true, "movie: playing 07200002 (attract)\n"},
        {"past the end plays the last", {0x07200001, 0x07200002}, 9, false, 10, 0x07200002, true,
         "movie: playing 07200002 (attract)\n"},
        {"ends", {0x07200001}, 0, false, 200, 0x07200001, false, "movie: playing 07200001 (attract)\n"},
        {"cannot start", {0x07200001}, 0, true, 10, 0, false,
         "movie: 07200001 not started: NotWhitelisted — the attract closes at once\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MovieKit m;
        for (const std::uint32_t id : r.list) m.movies->movies[id] = {.seconds = 2.0};
        // The movie is registered as well, so the failing row also relies on the service letting
        // an error win over an available movie.
        if (r.fails) m.movies->errors[r.list[0]] = NOT_WHITELISTED;
        m.fe().attract_request = m.fe().attract_running = true;
        m.fe().attract_list = r.list;
        m.fe().attract_position = r.position;
        // The menu music counts as playing, which gives the started attract something to stop.
        m.fe().front_end_music = 1;
        EXPECT_EQ(m.run(r.ticks), r.want_err);
        EXPECT_EQ(m.fe().attract_running, r.want_running);
        EXPECT_EQ(m.fe().attract_shown, r.want_running);
        if (r.want_id != 0) {
            ASSERT_TRUE(m.k.app.movie_player);
            EXPECT_EQ(m.k.app.movie_player->movie_id, r.want_id);
            EXPECT_FALSE(m.k.app.movie_player->looping);
            // A started attract stops the menu music.
            EXPECT_EQ(m.fe().music_requests, (std::vector<ui::MusicRequest>{{ui::MUSIC_STOP}}));
        }
    }
}

// Three phases of one tick each are far short of the movie's 120 ticks, so the stop can come from
// nothing but the cleared attract_running flag.
TEST(FrontEndMovies, AnAttractThatNoLongerRunsStopsTheMovie) {
    MovieKit m;
    m.movies->movies[0x07200001] = {.seconds = 2.0};
    m.fe().attract_request = m.fe().attract_running = true;
    m.fe().attract_list = {0x07200001};
    m.run(1);
    m.run(1);
    EXPECT_EQ(m.movies->starts.size(), 1u);  // a running attract plays on
    m.fe().attract_running = false;
    EXPECT_EQ(m.run(1), "movie: stopped 07200001\n");
    EXPECT_FALSE(m.k.app.movie_player);
}

// Either way the intro ends on intro_next_page with its request and movie id cleared. A failed
// start gets there in the first phase; a movie that plays needs the second one, as 1.0 second is
// 60 ticks and each phase brings 30.
TEST(FrontEndMovies, TheIntroMovesToItsPageWhenItEndsOrCannotStart) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        MovieKit m;
        m.movies->movies[0x07000101] = {.seconds = 1.0};
        if (fails) m.movies->errors[0x07000101] = NOT_WHITELISTED;
        m.fe().intro_request = true;
        m.fe().intro_movie = 0x07000101;
        m.fe().intro_next_page = ui::Page::Main;
        m.fe().page = ui::Page::Intro;
        const std::string first = m.run(30);
        if (fails) {
            EXPECT_EQ(first, "movie: 07000101 not started: NotWhitelisted — the headless countdown carries the intro\n");
        } else {
            EXPECT_EQ(first, "movie: playing 07000101 (intro)\n");
            // Half of the movie has run at this point, so the page must not have changed yet.
            EXPECT_EQ(m.fe().page, ui::Page::Intro);
            m.run(30);
        }
        EXPECT_FALSE(m.fe().intro_request);
        EXPECT_EQ(m.fe().intro_movie, 0u);
        EXPECT_EQ(m.fe().page, ui::Page::Main);
        EXPECT_EQ(m.fe().music_started, 1);  // the page entry ran
    }
}

// The win page movie is timed by fe_ticks and not by the movie clock, so 1000 movie ticks leave it
// at its start. It is still up after 59 front-end ticks and stops at the 60th, when the credits
// take over.
TEST(FrontEndMovies, TheWinPageMovieRunsOnTheFrontEndsTicksThenTheCreditsRoll) {
    MovieKit m;
    m.movies->movies[WIN_PAGE_MOVIE] = {.seconds = 1.0};  // 60 ticks
    m.fe().page = ui::Page::WinGame;
    m.fe().win_movie_request = true;
    // A position left over from an earlier roll; it must be back at 0 when the credits open, or
    // they would start part of the way through.
    m.fe().credits_position = 500;
    EXPECT_EQ(m.run(1000), "movie: playing 073f0048 (win page)\n");  // movie ticks do not move it
    EXPECT_EQ(m.fe().page, ui::Page::WinGame);
    m.fe().fe_ticks += 59;
    m.run(0);
    EXPECT_EQ(m.fe().page, ui::Page::WinGame);
    m.fe().fe_ticks += 1;
    EXPECT_EQ(m.run(0), "movie: stopped 073f0048\n");
    EXPECT_EQ(m.fe().page, ui::Page::Credits);
    EXPECT_EQ(m.fe().credits_return_page, ui::Page::WinGame);
    EXPECT_EQ(m.fe().credits_position, 0u);
    // The menu music was not marked as playing, so entering the credits asks for a stop and then a
    // fresh start. The next test marks it as playing and gets no requests.
    EXPECT_EQ(m.fe().music_requests, (std::vector<ui::MusicRequest>{{ui::MUSIC_STOP}, {ui::MUSIC_START, 471}}));
}

// The movie is not registered with the service, so the start fails with NoMovieData and the page
// changes in that same phase. With front_end_music already set, the page entry has no reason to
// restart the track.
TEST(FrontEndMovies, AWinPageMovieThatCannotStartGoesToTheCreditsWithoutMusicWhenItPlays) {
    MovieKit m;
    m.fe().page = ui::Page::WinGame;
    m.fe().win_movie_request = true;
    m.fe().front_end_music = 1;
    EXPECT_EQ(m.run(0), "movie: 073f0048 not started: NoMovieData — the win page goes straight to the credits\n");
    EXPECT_EQ(m.fe().page, ui::Page::Credits);
    EXPECT_TRUE(m.fe().music_requests.empty());
}

// Follows one player through several page changes. A backdrop is started when the wanted id
// changes, so a failed id is not tried again every frame, but going to another page and back
// starts it anew.
TEST(FrontEndMovies, PageBackdropsLoopAndAFailedOneWaitsForTheNextBackdrop) {
    MovieKit m;
    m.movies->movies[MAIN_BACKDROP] = {};
    m.fe().page = ui::Page::Main;
    EXPECT_EQ(m.run(1), "movie: looping 07330048 (page backdrop)\n");
    ASSERT_TRUE(m.k.app.movie_player);
    EXPECT_TRUE(m.k.app.movie_player->looping);
    EXPECT_EQ(m.run(1), "");  // plays on
    m.fe().page = ui::Page::Results;  // the second backdrop, not on this disc
    EXPECT_EQ(m.run(1),
              "movie: stopped 07330048\nmovie: 07350048 not started: NoMovieData — the dark plate stands in\n");
    EXPECT_EQ(m.run(1), "");
    // Failed starts are recorded too: one for the Main loop and one for the missing backdrop. The
    // quiet phase before this added none.
    EXPECT_EQ(m.movies->starts.size(), 2u);
    // The page stays the same while its screen changes, so the wanted backdrop depends on this
    // flag as well as on the page.
    m.fe().results_flag = true;  // the Results page's other screen has no backdrop
    EXPECT_EQ(m.run(1), "");
    m.fe().page = ui::Page::Main;
    EXPECT_EQ(m.run(1), "movie: looping 07330048 (page backdrop)\n");
    // Main's backdrop is started a second time, because its player was dropped when the Results
    // page took over.
    EXPECT_EQ(m.movies->starts.size(), 3u);
}

// Leaving one of the music break movies has to bring the menu music back. The track follows the
// player's music choice: the alternative choice gives 1136 where the other tests see 471.
TEST(FrontEndMovies, LeavingAMusicBreakMovieResumesTheMenuMusic) {
    MovieKit m;
    // Set directly, as if an earlier page had started it; the Options page wants no movie, so the
    // phase stops it.
    m.k.app.movie_player = m.movies->player(MUSIC_BREAK_MOVIES[1], false, {});
    m.fe().music_choice = ui::FRONT_END_SOUND_ALT_CHOICE;
    m.fe().page = ui::Page::Options;
    EXPECT_EQ(m.run(0), "movie: stopped 073b0048\n");
    EXPECT_EQ(m.fe().music_requests, (std::vector<ui::MusicRequest>{{ui::MUSIC_STOP}, {ui::MUSIC_START, 1136}}));
}

// The request is passed on as the pending level, and the front end stays open because the level
// asked for is its own.
TEST(FrontEndMovies, TheFrontEndsStartRequestBecomesThePendingLevel) {
    MovieKit m;
    m.fe().start_request = ui::FRONT_END_LEVEL;
    m.run(0);
    EXPECT_EQ(m.k.app.pending_level, ui::FRONT_END_LEVEL);
    EXPECT_TRUE(m.k.app.front_end);  // the front end's own level keeps it open
}

TEST(FrontEndMovies, TheMovieImageIsReadEveryFrame) {
    App app;
    app.image_path = "game.iso";
    {
        // While the variable is set it wins over the app's own image path. The inner scope ends
        // before the second check, so the change must show on the very next call, with nothing
        // remembered from the first.
        test::ScopedVariable v("GW_MOVIE_ISO", "movies.iso");
        EXPECT_EQ(movie_image(app), "movies.iso");
    }
    // A null value removes the variable, which also keeps the fallback check independent of the
    // environment the tests are run in.
    test::ScopedVariable unset("GW_MOVIE_ISO", nullptr);
    EXPECT_EQ(movie_image(app), "game.iso");
}

// Maps pages to screen ids. The Results page has two screens chosen by results_flag, and a page
// number outside the table, 200 here, falls back to the Start page's id.
TEST(FrontEndMovies, ScreenIdsOfPages) {
    struct Row {
        ui::Page page;
        bool results_flag;
        std::uint32_t want;
    };
    const Row rows[] = {
        {ui::Page::Start, false, 0x40000009},   {ui::Page::Main, false, 0x40000002},
        {ui::Page::Results, false, 0x40000036}, {ui::Page::Results, true, 0x40000042},
        {ui::Page::MpMode, false, 0x50000001},  {ui::Page::CheatMedal, false, 0x4000004C},
        {static_cast<ui::Page>(200), false, 0x40000009},
    };
    for (const Row& r : rows) {
        ui::MenuState menu;
        menu.page = r.page;
        menu.results_flag = r.results_flag;
        EXPECT_EQ(page_screen_id(menu), r.want) << static_cast<int>(r.page);
    }
}

// The menu music sounds and a cue, all looping so that only a stop ends them.
test::SfxBank menu_bank() {
    test::SfxBank b;
    // The sample is four blocks of 16 bytes. Changing the second byte of the first block and of
    // the last one, at offset 3 * 16 + 1 = 49, turns the one-shot into a loop.
    test::ByteVec loop = test::one_shot(4);
    loop[1] = 0x04;
    loop[3 * 16 + 1] = 0x03;
    b.sample(loop, 1);
    // One set of parameters serves all three ids, so the tests can tell the sounds apart by id
    // alone.
    const SfxParams p = test::sfx_params(0, 0, 10, 1);
    b.sound(ui::FRONT_END_SOUND, p).sound(ui::FRONT_END_SOUND_ALT, p).sound(472, p);
    return b;
}

// The sound ids of the items no stop has ended, newest first.
std::vector<std::uint32_t> live_ids(const audio::SoundSystem& s) {
    std::vector<std::uint32_t> ids;
    // Items that were stopped can still be in the list with killed set, so counting the items
    // would not show what is playing.
    for (const audio::SoundItem& item : s.items)
        if (!item.killed) ids.push_back(item.sound_id);
    return ids;
}

// The updates a sound system has run: each one moves its clock by 17.
std::int32_t updates(const audio::SoundSystem& s) { return s.clock / 17; }

// A kit on the front-end level with a sound system that knows the menu's sounds.
struct MusicKit {
    // Builds the audio completely before handing it over. Both plain pointers are taken while the
    // local still owns it; they stay valid after the move because moving a unique_ptr does not
    // move the object it points to.
    MusicKit() {
        auto audio = std::make_unique<LevelAudio>();
        audio->sound_system = test::sound_system_with({{0, menu_bank()}});
        sound = &*audio->sound_system;
        // game_audio borrows the same object that scene.sound owns from the next line on, so the
        // two must refer to one LevelAudio.
        k.app.scene->game_audio = audio.get();
        k.app.scene->scene.sound = std::move(audio);
        // Menu tracks start on this level id; a test that changes it to a game level expects
        // silence.
        k.app.level_id = ui::FRONT_END_LEVEL;
        k.app.front_end.emplace();
    }
    test::AppKit k;
    // Points into the LevelAudio owned by the scene, so it must not be used once the scene is
    // gone.
    audio::SoundSystem* sound = nullptr;
};

// Checks what a page change puts on the request list, in order, without a sound system. The order
// matters: leaving the credits comes first, then the restore if a track was saved, then the stop
// and the new start.
TEST(FrontEndMusic, PageChangesQueueTheirRequests) {
    struct Row {
        const char* name;
        // The page the music last followed. 255 stands for none yet, so the first page counts as a
        // change.
        std::uint8_t from;
        ui::Page to;
        bool playing;
        // The track that was playing before the credits. Without one, leaving the credits queues
        // no restore.
        std::optional<std::uint32_t> saved;
        std::vector<ui::MusicRequest> want;
    };
    const Row rows[] = {
        {"first page", 255, ui::Page::Main, false, {}, {{ui::MUSIC_STOP}, {ui::MUSIC_START, 471}}},
        {"main page while playing", 255, ui::Page::Main, true, {}, {}},
        {"a quiet page", 255, ui::Page::Options, false, {}, {}},
        {"the credits", 1, ui::Page::Credits, true, {}, {{ui::MUSIC_STOP}, {ui::MUSIC_CREDITS, 39, 100}}},
        {"out of the credits", 40, ui::Page::Options, false, 471,
         {{ui::MUSIC_LEAVE_CREDITS}, {ui::MUSIC_RESTORE, 471}, {ui::MUSIC_STOP}, {ui::MUSIC_START, 471}}},
        {"out of the credits to Main", 40, ui::Page::Main, false, {},
         {{ui::MUSIC_LEAVE_CREDITS}, {ui::MUSIC_STOP}, {ui::MUSIC_START, 471}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ui::MenuState menu;
        menu.page = r.to;
        menu.front_end_music = r.playing ? 1 : 0;
        std::uint8_t music_page = r.from;
        queue_page_music(menu, music_page, {r.saved});
        EXPECT_EQ(menu.music_requests, r.want);
        // The page is remembered even when the change queued nothing; otherwise a quiet page would
        // be taken for a change again on every frame.
        EXPECT_EQ(music_page, static_cast<std::uint8_t>(r.to));
        queue_page_music(menu, music_page, {r.saved});  // the same page again queues nothing
        EXPECT_EQ(menu.music_requests.size(), r.want.size());
    }
}

// Each list goes to the sound system through its own source: the stops and
// cues together, passing over the menu music; each music request after them.
TEST(FrontEndMusic, TheMenuListsReachTheSoundSystem) {
    MusicKit m;
    ui::MenuState& menu = *m.k.app.front_end;
    // The second cue names the menu track, which this list may not start. It is passed over, so
    // the 471 found playing below comes from the music requests.
    menu.sound_cues = {{472, 7}, {ui::FRONT_END_SOUND, 7}};
    // Handled one after another: 1136 starts, the stop ends it, then 471 starts. If they were
    // merged into one update, the stop could not fall between the two starts.
    menu.music_requests = {{ui::MUSIC_START, ui::FRONT_END_SOUND_ALT}, {ui::MUSIC_STOP}, {ui::MUSIC_START, 471}};
    take_menu_sounds(m.k.app);
    // One update for the cues and three for the music requests make 4.
    EXPECT_EQ(updates(*m.sound), 4);  // the cues, then one for each request
    EXPECT_EQ(live_ids(*m.sound), (std::vector<std::uint32_t>{471, 472}));
    EXPECT_EQ(m.sound->items.at(0).handle, 2u);  // the second handle: 1136 took the first
    EXPECT_EQ(m.k.app.menu_track, 471u);
    // Every heading stands without entries, so the lists were emptied and the next frame will not
    // play them again.
    EXPECT_EQ(test::menu_requests_text(menu), "stops; cues; music");

    // Both ids are named, but just the cue 472 ends; 471 counts as menu music and plays on until a
    // music request stops it.
    menu.music_stops = {471, 472};  // the stop-and-play lists never stop the menu music
    take_menu_sounds(m.k.app);
    EXPECT_EQ(live_ids(*m.sound), std::vector<std::uint32_t>{471});
    menu.music_requests = {{ui::MUSIC_STOP}};  // the stop list always does
    take_menu_sounds(m.k.app);
    EXPECT_TRUE(live_ids(*m.sound).empty());
}

// Runs the whole phase, in which the page change queues its requests and the same call uses them
// up. Zero seconds are passed, so the result does not depend on elapsed time.
TEST(FrontEndMusic, MenuTracksStartAndStopAsSoundItems) {
    MusicKit m;
    m.k.app.front_end->page = ui::Page::Main;
    front_end_music_sound(m.k.app, 0.0f);
    EXPECT_EQ(live_ids(*m.sound), std::vector<std::uint32_t>{471});
    EXPECT_EQ(m.k.app.front_end->front_end_music, 1u);
    EXPECT_TRUE(m.k.app.front_end->music_requests.empty());
    // Going to the credits stops the menu track first and then looks for the credits files. With
    // no such files the front end stays silent, and front_end_music drops to 0 accordingly.
    m.k.app.front_end->page = ui::Page::Credits;
    testing::internal::CaptureStderr();
    front_end_music_sound(m.k.app, 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "menu music: track 0x27 files not on the disc — no credits music\n");
    EXPECT_TRUE(live_ids(*m.sound).empty());
    EXPECT_EQ(m.k.app.front_end->front_end_music, 0u);
    // Remembered on the way into the credits even though their music failed, so that leaving them
    // can restore track 471.
    EXPECT_EQ(m.k.app.saved_menu_track, 471u);
}

TEST(FrontEndSound, ALevelHeldAtItsFirstTickStepsNoSoundWhetherOrNotAClosedPanelExists) {
    // Owed 5 with one tick of time: held still, nothing is stepped and nothing
    // stays owed; with the panel open the sound takes what it owes less two.
    struct Row {
        const char* name;
        bool panel;
        bool open;
        std::int32_t steps;
    };
    // An open panel counts as a reason for the level to stand still, so sound goes on: 5 owed less
    // two gives 3 steps. A panel that exists but is closed must behave exactly like having none.
    const Row rows[] = {{"no panel", false, false, 0}, {"a closed panel", true, false, 0}, {"an open panel", true, true, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MusicKit m;
        // With a front end open the sound would step by the front end's own rule, so it is removed
        // and a game level is set to reach the held-still case.
        m.k.app.front_end.reset();
        m.k.app.level_id = 0x07000001;
        if (r.panel) {
            m.k.app.dev_panel = std::make_unique<DevState>();
            m.k.app.dev_panel->open = r.open;
        }
        m.k.app.sound_owed = 5;
        // A sixtieth of a second is one tick.
        front_end_music_sound(m.k.app, 1.0f / 60.0f);
        EXPECT_EQ(updates(*m.sound), r.steps);
    }
}

// The Main page would normally ask for track 471, but on a game level the sound system must not
// receive it.
TEST(FrontEndMusic, OnAGameLevelNoMenuTrackStarts) {
    MusicKit m;
    m.k.app.level_id = 0x07000001;
    m.k.app.front_end->page = ui::Page::Main;
    front_end_music_sound(m.k.app, 0.0f);
    EXPECT_TRUE(m.sound->items.empty());
}

TEST(FrontEndMusic, NoRequestsWhileTheAttractRuns) {
    MusicKit m;
    m.k.app.front_end->page = ui::Page::Main;
    m.k.app.front_end->attract_running = true;
    front_end_music_sound(m.k.app, 0.0f);
    // The page has not been marked as followed, so the change to Main is still there to be noticed
    // once the attract is over.
    EXPECT_EQ(m.k.app.music_page, 255);
    // Each music request would cost one update, so a clock still at zero shows that nothing was
    // passed on.
    EXPECT_EQ(updates(*m.sound), 0);
}

// The credits track needs three files: the index that turns track 39 into a file number, the SMF
// and the SSD. Each row after the first leaves one of them out, and each gives the same message
// and no music table.
TEST(FrontEndMusic, TheCreditsMusicIsReadFromTheMovieDisc) {
    const MusicSegment segments[] = {{0, 0, false}};
    const MusicMarker markers[] = {{0, 0, 1, 0, 0}};
    const test::SmfFile smf = test::smf_file(segments, markers);
    // Counting bytes make a wrong offset or length visible when the loaded data is compared as a
    // whole.
    const std::vector<std::uint8_t> ssd = test::counting_bytes(3000);
    struct Row {
        const char* name;
        bool index;
        bool smf;
        bool ssd;
        bool want;
    };
    const Row rows[] = {
        {"whole", true, true, true, true},
        {"no index", false, true, true, false},
        {"no SMF", true, false, true, false},
        {"no SSD", true, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Track 39 is the index's second word: file number 2.
        const std::uint32_t words[] = {7, 39, 12};
        test::IsoBuilder builder;
        builder.add_file("/PS2/ENGLISH/X.BIN", {1});
        if (r.index) builder.add_file("/PS2/MFXINFO.MXI", test::words_file(words));
        if (r.smf) builder.add_file("/PS2/MUSIC/MFX_0/MFX_2.SMF", smf.bytes);
        if (r.ssd) builder.add_file("/PS2/MUSIC/MFX_0/MFX_2.SSD", ssd);
        test::TempDir dir;
        const std::filesystem::path movies = dir.write("movies.iso", builder.build().bytes);
        // Kept in a named string so that the characters passed to the variable below outlive that
        // call.
        const std::string movies_path = movies.string();
        test::ScopedVariable v("GW_MOVIE_ISO", movies_path.c_str());
        MusicKit m;
        // Placed on the list directly, so the test does not depend on how a page change words the
        // request.
        m.k.app.front_end->music_requests = {{ui::MUSIC_CREDITS, 39, 55}};
        testing::internal::CaptureStderr();
        take_menu_sounds(m.k.app);
        const std::string err = testing::internal::GetCapturedStderr();
        // An assertion that ends the test on failure, because the checks below look inside the
        // table.
        ASSERT_EQ(m.sound->music_table().has_value(), r.want);
        if (r.want) {
            // The credits track becomes the music table, and the next update starts it.
            EXPECT_EQ(err, "");
            EXPECT_EQ(m.sound->music_table()->number, 39u);
            EXPECT_EQ(*m.sound->music_table()->track.data, ssd);
            // Taking the request has queued a command, but the stream does not exist until the
            // sound system is updated once more.
            EXPECT_EQ(m.sound->music_commands(), (std::vector<audio::MusicCommand>{{0, 39, 0}}));
            m.sound->update(audio::NoRequests{});
            EXPECT_TRUE(m.sound->music_stream.has_value());
        } else {
            EXPECT_EQ(err, "menu music: track 0x27 files not on the disc — no credits music\n");
        }
    }
}

// The fade multiplies a 700th of the saved volume by the distance to position 8092. At 7749 that
// distance is 343, so 70 / 700 * 343 = 34.3.
TEST(CreditsFade, FadesLinearlyToZero) {
    struct Row {
        float saved;
        std::uint32_t position;
        float want;
    };
    // Position 7405 still gives the full 70 and 7406 is the first faded value, 68.6. From 8092 on
    // the result stays at 0; at 9000 the distance would be negative, and the volume must not
    // follow it.
    const Row rows[] = {
        {70.0f, 0, 70.0f},     {70.0f, 7405, 70.0f},       {70.0f, 7406, 70.0f / 700.0f * 686.0f},
        {70.0f, 7749, 34.3f},  {70.0f, 8092, 0.0f},        {70.0f, 9000, 0.0f},
        {0.0f, 7749, 0.0f},    {0.0f, 9000, 0.0f},
    };
    for (const Row& r : rows) {
        const float got = credits_music_volume(r.saved, r.position);
        // Checked by itself so that a NaN is named as such, above all in the rows with a saved
        // volume of 0.
        EXPECT_FALSE(std::isnan(got)) << r.position;
        EXPECT_NEAR(got, r.want, 1e-4f) << r.saved << " at " << r.position;
    }
}

TEST(ApplyOptions, RowsReachTheInputSettings) {
    struct Row {
        ui::OptionSettings values;
        bool invert;
        bool crouch;
    };
    // A missing row counts as off, and any value other than 0 counts as on, which is why -3 is
    // used for the crouch row.
    const Row rows[] = {
        {{}, false, false},
        {ui::OptionSettings::from_pairs({{ui::INVERT_LOOK_OPTION, 1}}), true, false},
        {ui::OptionSettings::from_pairs({{ui::TOGGLE_CROUCH_OPTION, -3}}), false, true},
        {ui::OptionSettings::from_pairs({{ui::INVERT_LOOK_OPTION, 0}, {ui::TOGGLE_CROUCH_OPTION, 1}}), false, true},
    };
    for (const Row& r : rows) {
        test::AppKit k(std::nullopt);
        // Both settings start as the opposite of the expected result, so the test fails if
        // apply_options leaves either one untouched.
        k.app.input.invert_look = !r.invert;
        k.app.input.toggle_crouch = !r.crouch;
        k.app.front_end.emplace();
        k.app.front_end->options = r.values;
        apply_options(k.app);
        EXPECT_EQ(k.app.input.invert_look, r.invert);
        EXPECT_EQ(k.app.input.toggle_crouch, r.crouch);
        EXPECT_EQ(k.app.settings_copy, r.values);
    }
}

// The settings copy is taken whenever a front end exists and is otherwise left as it was. It
// therefore follows edits made between calls, but not an edit that was never applied.
TEST(ApplyOptions, CopyOutlivesTheFrontEndAndFollowsItsChanges) {
    test::AppKit k(std::nullopt);
    apply_options(k.app);
    EXPECT_FALSE(k.app.settings_copy.has_value());  // never a front end: nothing to copy
    k.app.front_end.emplace();
    k.app.front_end->options = ui::OptionSettings::from_pairs({{ui::INVERT_LOOK_OPTION, 1}});
    apply_options(k.app);
    k.app.front_end->options.set(ui::INVERT_LOOK_OPTION, 0);
    apply_options(k.app);
    EXPECT_FALSE(k.app.input.invert_look);
    // This change is lost on purpose: the front end goes away before the next apply_options, so
    // the copy keeps the 0 from the call before.
    k.app.front_end->options.set(ui::INVERT_LOOK_OPTION, 1);
    k.app.front_end.reset();
    k.app.input.invert_look = false;
    apply_options(k.app);  // the copy taken while the front end was up still holds
    EXPECT_FALSE(k.app.input.invert_look);
    EXPECT_EQ(k.app.settings_copy, ui::OptionSettings::from_pairs({{ui::INVERT_LOOK_OPTION, 0}}));
}

// The App keeps the front end's screen offsets while no front end exists.
TEST(ApplyOptions, TheScreenOffsetsAreKeptBeyondTheFrontEnd) {
    test::AppKit k(std::nullopt);
    // Values that differ from the front end's show that a call without a front end does not
    // overwrite them.
    k.app.screen_offset = {7, 7};
    apply_options(k.app);
    EXPECT_EQ(k.app.screen_offset, (std::array<std::int32_t, 2>{7, 7}));
    k.app.front_end.emplace();
    k.app.front_end->screen_offset = {-24, 8};
    apply_options(k.app);
    EXPECT_EQ(k.app.screen_offset, (std::array<std::int32_t, 2>{-24, 8}));
    k.app.front_end.reset();
    apply_options(k.app);
    EXPECT_EQ(k.app.screen_offset, (std::array<std::int32_t, 2>{-24, 8}));
}

// Checks where each field of the level's options comes from. Nearly every option has a different
// value, so a mix-up between two of them shows in the result.
TEST(ApplyOptions, RowsReachTheLevel) {
    const ui::OptionSettings values = ui::OptionSettings::from_pairs({{0x1000011B, 2},  {0x10000129, 5},  {0x100001CB, 3},
                                                          {0x10000124, 4},  {0x10000226, 6},  {0x1000023B, 7},
                                                          {0x10000136, -1}, {ui::TOGGLE_CROUCH_OPTION, 1}});
    struct Row {
        const char* name;
        bool online;
        bool alternative;
        std::optional<ReplayOptions> replay;
        LevelOptions want;
    };
    // The aim is 2 from the level's own option, but 5 as soon as a session exists or the level has
    // the alternative aim set. In the replay row the aim, the first two array values and the flag
    // after the array come from the replay's header, while 6, 7 and 1 still come from the settings
    // copy.
    const Row rows[] = {
        {"own aim", false, false, {}, {2, {3, 4, 6, 7, 1}, true, false}},
        {"online", true, false, {}, {5, {3, 4, 6, 7, 1}, true, false}},
        {"the level takes the alternative", false, true, {}, {5, {3, 4, 6, 7, 1}, true, true}},
        {"a replay's options", false, false, ReplayOptions{true, false, false, true}, {1, {0, 1, 6, 7, 1}, false, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        test::AppKit k;
        k.app.scene->options.alternative_aim = r.alternative;
        if (r.online) k.app.match_session = test::ScriptedSession::make().first;
        if (r.replay) k.app.replay_playback.emplace().replay.header.options = r.replay;
        // Set without any front end, so the level has to read the copy and not the menu.
        k.app.settings_copy = values;
        apply_options(k.app);
        EXPECT_EQ(k.app.scene->options, r.want);
    }
}

// The option becomes a plain 0 or 1 in the simulation: 6 gives 1, while 0, a missing option or a
// missing copy gives 0.
TEST(ApplyOptions, ThePulseOptionMakesTheLevelsPickUpsPulse) {
    struct Row {
        const char* name;
        std::optional<ui::OptionSettings> copy;
        std::uint8_t want;
    };
    const Row rows[] = {
        {"on", ui::OptionSettings::from_pairs({{0x10000226, 6}}), 1},
        {"off", ui::OptionSettings::from_pairs({{0x10000226, 0}}), 0},
        {"not among the options", ui::OptionSettings::from_pairs({{0x10000124, 1}}), 0},
        {"no options", std::nullopt, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        test::AppKit k;
        k.app.scene->scene.sim.emplace();
        // Starting from the opposite value shows that the off cases really write 0 and do not just
        // leave it there.
        k.app.scene->scene.sim->pickup_pulse = 1 - r.want;
        k.app.settings_copy = r.copy;
        apply_options(k.app);
        EXPECT_EQ(k.app.scene->scene.sim->pickup_pulse, r.want);
    }
}

// With no settings copy the level's auto aim follows the input settings. One kit is used for both
// values, so the second pass shows that the option is also turned off again.
TEST(ApplyOptions, WithoutACopyTheLevelTakesTheWindowsAutoAim) {
    test::AppKit k;
    for (const bool aim : {true, false}) {
        k.app.input.auto_aim = aim;
        apply_options(k.app);
        EXPECT_EQ(k.app.scene->options.auto_aim, aim ? 1 : 0);
    }
}

// Checks how many steps the sound runs this frame and how much debt is carried over. Steps beyond
// the cap of 8 are dropped on the front end but stay owed on a level.
TEST(SoundSteps, PerBranch) {
    struct Row {
        const char* name;
        SoundStepCase c;
        std::uint32_t ticks;
        std::uint32_t owed;
        std::uint32_t want_steps;
        std::uint32_t want_owed;
    };
    // With 5 owed and 1 tick, an unstepped level runs 5 - 2 = 3 steps, keeps 2 and adds the tick,
    // leaving 3. If the game stepped the sound itself, no steps are run and the debt is cut to 2
    // before the tick is added, again 3. A pending load pays everything at once: 5 + 1 = 6 steps
    // and nothing left. In the last row the sum would overflow, so the debt stays at the largest
    // value.
    const Row rows[] = {
        {"paused", {.game_paused = true, .front_end = true}, 3, 5, 0, 0},
        {"front end", {.front_end = true}, 1, 2, 3, 0},
        {"front end, capped", {.front_end = true}, 6, 6, 8, 0},
        {"held still", {.held_still = true}, 1, 4, 0, 0},
        {"stepped by the game", {.stepped_by_game = true}, 1, 5, 0, 3},
        {"stepped by the game, little owed", {.stepped_by_game = true}, 1, 1, 0, 2},
        {"stepped by the game, load pending", {.load_pending = true, .stepped_by_game = true}, 1, 5, 6, 0},
        {"not stepped", {}, 1, 5, 3, 3},
        {"not stepped, little owed", {}, 2, 1, 0, 3},
        {"not stepped, load pending", {.load_pending = true}, 2, 1, 3, 0},
        {"huge owed", {}, 0xFFFFFFFFu, 0xFFFFFFFFu, 8, 0xFFFFFFFFu},
    };
    for (const Row& r : rows) {
        // sound_steps writes the new debt back through its argument, so it works on a copy of the
        // row's value.
        std::uint32_t owed = r.owed;
        EXPECT_EQ(sound_steps(r.ticks, owed, r.c), r.want_steps) << r.name;
        EXPECT_EQ(owed, r.want_owed) << r.name;
    }
}

}  // namespace front_end_media_test
}  // namespace gw::app

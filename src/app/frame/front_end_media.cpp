/*
 * Drives the movie player shared by the front end's pages and turns the menu's state into music
 * requests, sound steps and options. An attract, intro or win-page request gets the player first;
 * without one, the movie states and then the page backdrop have their turn. A step ends its movie
 * by changing the menu's page or flags, and the music phase compares that page with the last one
 * it handled to queue requests. A movie that cannot start leaves by the same path as one that
 * ended, or leaves the player empty, so it holds no page back.
 */
#include "app/frame/front_end_media.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/draw/window_tables.hpp"
#include "app/frame/front_end_movie_state.hpp"
#include "app/frame/level_start.hpp"
#include "app/frame/menu_requests.hpp"
#include "app/frame/tick_clock.hpp"
#include "app/load/disc_files.hpp"
#include "core/console_convert.hpp"
#include "core/diag.hpp"
#include "core/switches.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/sound/music.hpp"
#include "ui/page_switch.hpp"

namespace gw::app {
namespace {

// Screen ids of the pages 1..46; page 0 and any other has its own.
constexpr std::array<std::uint32_t, 47> SCREEN_IDS{
    0x40000009, 0x40000002, 0x40000025, 0x40000023, 0x4000001C, 0x4000002B, 0x4000003A, 0x4000003B,
    0x4000003C, 0x4000003D, 0x40000068, 0x4000004B, 0x40000036, 0x40000037, 0x4000001B, 0x4000001D,
    0x40000022, 0x40000020, 0x4000002D, 0x4000002E, 0x40000031, 0x40000047, 0x40000019, 0x4000001A,
    0x40000013, 0x40000051, 0x40000012, 0x40000014, 0x40000017, 0x40000028, 0x40000027, 0x4000003F,
    0x4000002C, 0x40000049, 0x40000033, 0x50000001, 0x50000002, 0x50000003, 0x50000004, 0x50000005,
    0x40000030, 0x40000032, 0x4000004A, 0x40000043, 0x40000038, 0x40000053, 0x4000004C,
};
constexpr std::uint32_t RESULTS_SCREEN_WITH_FLAG = 0x40000042;

// The option rows the level takes.
constexpr std::uint32_t AUTO_AIM_ROW = 0x1000011B;
// Read instead of the auto-aim row during a match session or when the level has `alternative_aim`
// set; either row ends in the level's `auto_aim`.
constexpr std::uint32_t ALTERNATIVE_AIM_ROW = 0x10000129;
// The order matters: entry i fills the level's option byte i, while byte 4 comes from the crouch
// setting. The third row is also the pick-up pulse's.
constexpr std::array<std::uint32_t, 4> OPTION_BYTE_ROWS{0x100001CB, 0x10000124, 0x10000226, 0x1000023B};
constexpr std::uint32_t OPTION_FLAG_ROW = 0x10000136;
// The option that makes pick-ups near the player pulse.
constexpr std::uint32_t PICKUP_PULSE_ROW = 0x10000226;

// Stops whatever plays and starts the front-end music, unless it plays already.
void resume_menu_music(ui::MenuState& menu) {
    // The flag stands for menu music already requested, so repeated calls queue nothing. Code that
    // stops this music has to clear the flag, or the music would not come back here.
    if (menu.front_end_music != 0) return;
    menu.front_end_music = 1;
    menu.music_requests.push_back({ui::MUSIC_STOP});
    menu.music_requests.push_back({ui::MUSIC_START, ui::front_end_sound(menu.music_choice)});
}

// Empties the player before the movie is stopped, and reads the id first because the stop consumes
// the object. An empty player is no error and prints nothing.
void stop_movie(std::optional<ui::MoviePlayer>& player, std::string_view why = {}) {
    if (!player) return;
    ui::MoviePlayer stopped = std::move(*player);
    player.reset();
    const std::uint32_t id = stopped.movie_id;
    std::move(stopped).stop();
    diag_text(why.empty() ? fmt::format("movie: stopped {:08x}\n", id)
                          : fmt::format("movie: stopped {:08x} ({})\n", id, why));
}

// Starts `id` not looping unless `player` already plays it and it has not
// ended. False when the start failed; the line names what carries on then.
bool keep_or_start(App& app, const std::filesystem::path& image, std::uint32_t id, std::string_view kind,
                   std::string_view fallback, bool& started) {
    // Stays false for a movie that merely carries on, so a caller can tie one-time work to a real
    // start.
    started = false;
    std::optional<ui::MoviePlayer>& player = app.movie_player;
    if (player && player->movie_id == id && !player->finished) return true;
    stop_movie(player);
    auto result = app.movies->front_end_movie(image, id, false, menu_var_clamped(*app.front_end));
    if (!result) {
        diag_text(fmt::format("movie: {:08x} not started: {} — {}\n", id, result.error().name(), fallback));
        return false;
    }
    diag_text(fmt::format("movie: playing {:08x} ({})\n", id, kind));
    player = std::move(*result);
    started = true;
    return true;
}

// Plays the entry at `attract_position`, which is only read here: the end of a movie closes the
// attract rather than moving to the next entry.
void attract_step(App& app, const std::filesystem::path& image) {
    ui::MenuState& fe = *app.front_end;
    std::optional<ui::MoviePlayer>& player = app.movie_player;
    if (!fe.attract_running || fe.attract_list.empty()) {
        stop_movie(player);
        return;
    }
    // Past the end of the list the last entry plays again.
    const std::uint32_t id = fe.attract_list[std::min(fe.attract_position, fe.attract_list.size() - 1)];
    bool started = false;
    if (!keep_or_start(app, image, id, "attract", "the attract closes at once", started)) {
        fe.attract_running = false;
        fe.attract_shown = false;
        return;
    }
    // Only a real start silences the menu music, and the cleared flag lets `resume_menu_music`
    // bring it back.
    if (started && fe.front_end_music != 0) {
        fe.music_requests.push_back({ui::MUSIC_STOP});
        fe.front_end_music = 0;
    }
    player->advance(app.clocks.movie_ticks);
    if (player->finished) {
        fe.attract_running = false;
        fe.attract_shown = false;
    } else {
        fe.attract_shown = true;
    }
}

// A failed start and a finished movie share one way out, which drops the request and enters the
// next page, so a missing movie cannot hold the menu on the intro.
void intro_step(App& app, const std::filesystem::path& image) {
    ui::MenuState& fe = *app.front_end;
    bool started = false;
    const bool playing =
        keep_or_start(app, image, fe.intro_movie, "intro", "the headless countdown carries the intro", started);
    if (playing) app.movie_player->advance(app.clocks.movie_ticks);
    if (playing && !app.movie_player->finished) return;
    fe.intro_request = false;
    fe.intro_movie = 0;
    fe.page = fe.intro_next_page;
    // The intro's countdown starts afresh on the next movie.
    fe.flow.movie_left = 0;
    // Cleared so that an earlier failed attempt does not keep state 6 from trying its next movie.
    fe.movie_tried = false;
    ui::menu_page_enter(fe);
}

// Once the movie has ended or failed to start, the page moves to the credits, with the win page as
// their return page. That change also ends this step, which is chosen only on the win page.
void win_page_step(App& app, const std::filesystem::path& image) {
    ui::MenuState& fe = *app.front_end;
    bool started = false;
    const bool playing = keep_or_start(app, image, WIN_PAGE_MOVIE, "win page",
                                       "the win page goes straight to the credits", started);
    // The win page's movie runs on the front end's own ticks.
    const std::uint32_t ticks = fe.fe_ticks - fe.win_ticks_seen;
    // Updated even when no movie plays, so ticks are not counted twice: 130 now with 127 seen
    // advances by 3.
    fe.win_ticks_seen = fe.fe_ticks;
    if (playing) app.movie_player->advance(ticks);
    if (playing && !app.movie_player->finished) return;
    stop_movie(app.movie_player);
    resume_menu_music(fe);
    if (fe.page != ui::Page::Credits) {
        fe.credits_return_page = ui::Page::WinGame;
        fe.credits_position = 0;
        fe.page = ui::Page::Credits;
    }
}

void backdrop_step(App& app, const std::filesystem::path& image) {
    ui::MenuState& fe = *app.front_end;
    std::optional<ui::MoviePlayer>& player = app.movie_player;
    if (step_movie_state(fe, player, *app.movies, image)) return;
    const std::uint32_t backdrop = page_backdrop_movie(page_screen_id(fe));
    if (player && !player->finished && std::ranges::find(MUSIC_BREAK_MOVIES, player->movie_id) != std::end(MUSIC_BREAK_MOVIES)) {
        fe.music_requests.push_back({ui::MUSIC_STOP});
        fe.music_requests.push_back({ui::MUSIC_START, ui::front_end_sound(fe.music_choice)});
    }
    // A running backdrop plays on; one that failed is not tried again until
    // the page's backdrop changes.
    if (player && player->movie_id == backdrop && !player->finished) return;
    // With the player empty, an id already tried is left alone, which covers a failed start and a
    // page without a backdrop. A backdrop that ended still sits in the player, so it passes this
    // test and is started again.
    if (!player && backdrop == app.backdrop_tried) return;
    stop_movie(player);
    // Noted before the attempt, because a failed start returns with the player empty and the test
    // above needs this id.
    app.backdrop_tried = backdrop;
    if (backdrop == 0) return;
    auto result = app.movies->front_end_movie(image, backdrop, true, menu_var_clamped(fe));
    if (!result) {
        diag_text(fmt::format("movie: {:08x} not started: {} — the dark plate stands in\n", backdrop,
                              result.error().name()));
        return;
    }
    diag_text(fmt::format("movie: looping {:08x} (page backdrop)\n", backdrop));
    player = std::move(*result);
}

}  // namespace

std::filesystem::path movie_image(const App& app) { return movie_iso_path(app.image_path); }

std::uint32_t page_screen_id(const ui::MenuState& menu) {
    if (menu.page == ui::Page::Results && menu.results_flag) return RESULTS_SCREEN_WITH_FLAG;
    const auto page = static_cast<std::size_t>(menu.page);
    // A page number of 47 or more takes entry 0 instead of reading past the table.
    return page < SCREEN_IDS.size() ? SCREEN_IDS[page] : SCREEN_IDS[0];
}

// With a front end, one movie step runs per frame in the order of the tests, so a pending intro
// waits for the attract.
void front_end_movies(App& app) {
    const std::filesystem::path image = movie_image(app);
    if (!app.front_end) {
        if (app.movie_player && app.movie_player->finished) stop_movie(app.movie_player, "no front-end page");
        return;
    }
    take_front_end_new_game(app);
    const ui::MenuState& fe = *app.front_end;
    if (fe.attract_request)
        attract_step(app, image);
    else if (fe.intro_request)
        intro_step(app, image);
    else if (fe.page == ui::Page::WinGame && fe.win_movie_request)
        win_page_step(app, image);
    else
        backdrop_step(app, image);
    take_front_end_start(app);
}

// Acts once per page change. From Credits to Main the queue gets the leave request, the restore if
// a sound was saved, a stop and a start; the flag set with them makes the main page's own resume
// do nothing, so the track is not started twice.
void queue_page_music(ui::MenuState& menu, std::uint8_t& music_page, const MenuTracks& tracks) {
    const auto page = static_cast<std::uint8_t>(menu.page);
    if (page == music_page) return;
    std::vector<ui::MusicRequest>& queue = menu.music_requests;
    if (music_page == static_cast<std::uint8_t>(ui::Page::Credits)) {
        queue.push_back({ui::MUSIC_LEAVE_CREDITS});
        if (tracks.saved) queue.push_back({ui::MUSIC_RESTORE, *tracks.saved});
        queue.push_back({ui::MUSIC_STOP});
        queue.push_back({ui::MUSIC_START, ui::front_end_sound(menu.music_choice)});
        menu.front_end_music = 1;
    }
    switch (menu.page) {
        case ui::Page::Start:
        case ui::Page::Main:
        case ui::Page::MissionSelect:
        case ui::Page::Results:
        case ui::Page::MpDebriefing:
            resume_menu_music(menu);
            break;
        case ui::Page::Credits: {
            // The credits track replaces the menu music, so the flag must not claim that the menu
            // music still plays.
            menu.front_end_music = 0;
            queue.push_back({ui::MUSIC_STOP});
            // A missing volume counts as 100, and a negative one becomes 0 before the cast, which
            // would turn -1 into 4294967295.
            const std::int32_t volume = menu.options.get_or(ui::MUSIC_VOLUME_OPTION, 100);
            queue.push_back({ui::MUSIC_CREDITS, ui::CREDITS_TRACK, static_cast<std::uint32_t>(std::max(volume, 0))});
            break;
        }
        default:
            break;
    }
    music_page = page;
}

// Looks up the track's file number in the disc's index and builds both file names from it. A
// failure at any step gives no music rather than a partial result.
std::optional<audio::CreditsMusic> read_credits_music(const std::filesystem::path& image, std::uint32_t track) {
    auto iso = IsoImage::open(image);
    if (!iso) return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> index = read_disc_file(*iso, "PS2/MFXINFO.MXI");
    if (!index) return std::nullopt;
    const std::optional<std::uint32_t> file = music_track_entry(*index, track);
    if (!file) return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> smf = read_disc_file(*iso, music_track_path(*file, "SMF"));
    const std::optional<IsoEntry> ssd_entry = iso->find(music_track_path(*file, "SSD"));
    if (!smf || !ssd_entry) return std::nullopt;
    FormatResult<MusicInfo> info = parse_music_info(*smf);
    if (!info) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> ssd = read_disc_extent(*iso, ssd_entry->extent, ssd_entry->size);
    if (!ssd) return std::nullopt;
    return audio::CreditsMusic{track, std::move(*info), std::move(*ssd)};
}

// A saved volume of 70 at position 7742 gives 70 / 700 × 350 = 35. The divisor exceeds the 687
// positions of the fade, so the first step, at 7406, already drops to 98 percent.
float credits_music_volume(float saved, std::uint32_t position) {
    if (position <= CREDITS_FADE_START) return saved;
    if (position >= CREDITS_FADE_END) return 0.0f;
    // Multiplying the saved volume (never dividing by it) keeps a zero volume at 0.
    return saved / 700.0f * static_cast<float>(CREDITS_FADE_END - position);
}

// The first case that holds decides, so a pause outranks an open front end. Steps above the cap
// are lost, because `owed` is settled before it: 10 new ticks and 2 owed with a front end give 12,
// of which 8 run and 4 are dropped.
std::uint32_t sound_steps(std::uint32_t ticks, std::uint32_t& owed, const SoundStepCase& c) {
    std::uint64_t steps = 0;
    const std::uint64_t both = std::uint64_t{ticks} + owed;
    if (c.game_paused) {
        // Dropped rather than kept, so the sound does not race to catch up after the pause.
        owed = 0;
    } else if (c.front_end || c.load_pending) {
        steps = both;
        owed = 0;
    } else if (c.held_still) {
        owed = 0;
    } else if (c.stepped_by_game) {
        // No steps run here; the new ticks are added to at most 2 older ones, so 5 owed and 1 new
        // leave 3.
        owed = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{ticks} + 2, both));
    } else {
        // Holds the last two owed ticks back. From nothing owed and 1 tick a frame, `owed` goes 1,
        // 2, 3 without a step; after that each frame runs 1 step and `owed` stays at 3.
        steps = owed < 2 ? 0 : owed - 2;
        owed = static_cast<std::uint32_t>(std::min<std::uint64_t>(both - steps, 0xFFFFFFFFu));
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, MAX_SOUND_STEPS));
}

void front_end_music_sound(App& app, float dt) {
    // While the attract runs the page is not compared, so a page change made meanwhile is noticed
    // in the first frame after it.
    if (app.front_end && !app.front_end->attract_running) {
        queue_page_music(*app.front_end, app.music_page, {app.saved_menu_track});
        take_menu_sounds(app);
    }
    // The sound clock carries its rest as the movie clock does.
    const std::uint32_t ticks = movie_ticks(app.clocks.sound_clock, dt);
    const SoundStepCase c{
        .game_paused = app.clocks.game_paused,
        .front_end = app.front_end.has_value(),
        .load_pending = app.pending_load.has_value() || app.pending_level.has_value(),
        .held_still = !app.input.dev_pause && !app.start_match_clock && app.scene &&
                      (!app.dev_panel || !app.dev_panel->open) && app.clocks.sim_clock == 0.0,
        .stepped_by_game = app.sound_stepped,
    };
    const std::uint32_t steps = sound_steps(ticks, app.sound_owed, c);
    if (audio::SoundSystem* s = app.sound())
        for (std::uint32_t i = 0; i < steps; ++i) s->update(audio::NoRequests{});
}

// Works from a copy that outlives the front end, so a level keeps its settings after the menu
// closes. Volumes and input settings are handed over even when there is no level.
void apply_options(App& app) {
    if (app.front_end && (!app.settings_copy || *app.settings_copy != app.front_end->options))
        app.settings_copy = app.front_end->options;
    // The App keeps the front end's screen offsets for the next front end,
    // which takes them over the ones the settings file holds.
    if (app.front_end) app.screen_offset = app.front_end->screen_offset;
    sim::Sim* sim = app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr;
    if (!app.settings_copy) {
        if (app.scene) app.scene->options.auto_aim = app.input.auto_aim ? 1 : 0;
        if (sim) sim->pickup_pulse = 0;
        return;
    }
    const ui::OptionSettings& rows = *app.settings_copy;
    // A missing row reads as 0, which turns a switch off and a volume silent.
    const auto row = [&rows](std::uint32_t id) { return rows.get_or(id, 0); };
    if (audio::SoundSystem* s = app.sound()) {
        auto music = static_cast<float>(row(ui::MUSIC_VOLUME_OPTION));
        if (app.front_end && app.front_end->page == ui::Page::Credits)
            music = credits_music_volume(music, app.front_end->credits_position);
        // Only the value handed over fades; the stored option stays, so the full volume returns
        // once the credits page is left.
        s->set_volumes(saturate_i32(music), row(ui::EFFECTS_VOLUME_OPTION));
    }
    app.input.invert_look = row(ui::INVERT_LOOK_OPTION) != 0;
    app.input.toggle_crouch = row(ui::TOGGLE_CROUCH_OPTION) != 0;
    if (!app.scene) return;
    LevelOptions& level = app.scene->options;
    const bool own_aim = !app.match_session && !level.alternative_aim;
    level.auto_aim = row(own_aim ? AUTO_AIM_ROW : ALTERNATIVE_AIM_ROW);
    for (std::size_t i = 0; i < OPTION_BYTE_ROWS.size(); ++i)
        level.bytes[i] = static_cast<std::uint8_t>(row(OPTION_BYTE_ROWS[i]));
    level.bytes[4] = app.input.toggle_crouch ? 1 : 0;
    level.flag = row(OPTION_FLAG_ROW) != 0;
    if (sim) sim->pickup_pulse = row(PICKUP_PULSE_ROW) != 0 ? 1 : 0;
    // A replay runs with the option flags it was recorded with.
    if (app.replay_playback && app.replay_playback->replay.header.options)
        apply_replay_options(*app.replay_playback->replay.header.options, level);
}

}  // namespace gw::app

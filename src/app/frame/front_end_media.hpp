// What the game window does for the front end every frame besides its
// pages: the movies it plays (the attract loop, the intro, the win page's
// movie, the pages' looping backdrops), its music requests (the credits music
// read from the disc on demand), the pacing of its sound steps, and the
// options as the game takes them: the option map copied when it changed, the
// music and sound volumes handed to the sound system (the music fading out at
// the end of the credits roll), the look and crouch settings handed to the
// input and the level's aiming and option bytes.
#pragma once

#include <cstdint>
#include <filesystem>

#include "app/draw/window_tables.hpp"
#include "audio/sound_system.hpp"
#include "ui/menu_state.hpp"

namespace gw::app {

struct App;

// The movies' disc image of the app's game image (`movie_iso_path`).
std::filesystem::path movie_image(const App& app);

// The screen id of the front end's page (the Results page has two).
std::uint32_t page_screen_id(const ui::MenuState& menu);

// The two movies whose end brings the menu music back (the win page's movie
// is `WIN_PAGE_MOVIE`).
inline constexpr std::uint32_t MUSIC_BREAK_MOVIES[2] = {0x073A0048, 0x073B0048};

// The update's movies phase: without a front end an ended movie is stopped;
// with one, its new-game request is taken, its attract, intro, win-page or
// page-backdrop movie is started, advanced and stopped, and its start
// request becomes the pending level.
void front_end_movies(App& app);

// The credits roll positions over which the music fades out.
inline constexpr std::uint32_t CREDITS_FADE_START = 7405;
inline constexpr std::uint32_t CREDITS_FADE_END = 8092;

// The music volume at a credits roll position: the saved volume up to the
// fade's start, then saved / 700 × (8092 − position), 0 from the fade's end on.
float credits_music_volume(float saved, std::uint32_t position);

// What decides how many front-end sound steps a frame runs.
struct SoundStepCase {
    bool game_paused = false;      // the game view was paused in the previous frame
    bool front_end = false;
    bool load_pending = false;
    bool held_still = false;       // no front end, nothing pending or paused, a level at its first tick
    bool stepped_by_game = false;  // the game's ticks stepped the sound in the previous frame
};

inline constexpr std::uint32_t MAX_SOUND_STEPS = 8;

// The frame's sound steps for `ticks` new sound ticks; `owed` is the count
// still owed, updated. At most MAX_SOUND_STEPS.
std::uint32_t sound_steps(std::uint32_t ticks, std::uint32_t& owed, const SoundStepCase& c);

// The music requests a page change queues: leaving the credits brings the
// saved or the menu track back, the main pages resume the menu music and the
// credits play their own track.
struct MenuTracks {
    std::optional<std::uint32_t> saved;  // the sound saved on entering the credits
};
void queue_page_music(ui::MenuState& menu, std::uint8_t& music_page, const MenuTracks& tracks);

// The credits track's two files from the movie disc; none when one is missing.
std::optional<audio::CreditsMusic> read_credits_music(const std::filesystem::path& image, std::uint32_t track);

// The update's music and sound phase: the page's music requests (not while
// the attract runs) and the sound steps of the frame.
void front_end_music_sound(App& app, float dt);

// The update's options phase.
void apply_options(App& app);

}  // namespace gw::app

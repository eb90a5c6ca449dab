// The front end's options as the game takes them every frame: the option map
// copied when it changed, the music and sound volumes handed to the sound
// system (the music fading out at the end of the credits roll) and the look
// and crouch settings handed to the input.
#pragma once

#include <cstdint>

namespace gw::app {

struct App;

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

// The update's music and sound phase: the sound steps of the frame.
void front_end_music_sound(App& app, float dt);

// The update's options phase.
void apply_options(App& app);

}  // namespace gw::app

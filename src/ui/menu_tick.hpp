// The front end's 60 Hz tick: the game-flow stack first, then (unless a
// level is being handed over) the fades, the delayed page switch, the
// cursor animations, the story pages, the credits roll, the title blink and
// the attract movie that starts after 45 seconds without input.
#pragma once

#include "ui/menu_state.hpp"

namespace gw::ui {

// Story movie lengths in ticks, by `story_index`, and the hero page's movie.
inline constexpr std::uint32_t STORY_MOVIE_TICKS_0 = 192;
inline constexpr std::uint32_t STORY_MOVIE_TICKS_1 = 658;
inline constexpr std::uint32_t HERO_MOVIE_TICKS = 3512;
// The idle tick count at which the attract movie starts, and its two movies.
inline constexpr std::uint32_t ATTRACT_IDLE_TICKS = 2700;
inline constexpr std::uint32_t ATTRACT_MOVIE_A = 0x073A0048;
inline constexpr std::uint32_t ATTRACT_MOVIE_B = 0x073B0048;
// The credits roll: a line every 14 ticks up to 578 lines, over at tick
// 8358, and the page left from tick 8377 on.
inline constexpr std::uint32_t CREDITS_LINE_TICKS = 14;
inline constexpr std::uint32_t CREDITS_LINES = 578;
inline constexpr std::uint32_t CREDITS_COLUMNS = 26;
inline constexpr std::uint32_t CREDITS_DONE_TICKS = 8358;
inline constexpr std::uint32_t CREDITS_LEAVE_TICKS = 8377;

// One tick of the whole front end.
void menu_tick(MenuState& state);
// One tick of the ParisEnum page's program; true when its outer level finished.
bool paris_step(ParisScript& paris);
// What the tick does with the program after a step: a program in phase 0 or
// 4 is set going on the page's operation, a running one whose marker was
// cleared is finished (phase 7).
void paris_follow_phase(ParisScript& paris);
// One frame of the credits roll.
void credits_step(MenuState& state);

}  // namespace gw::ui

// The front end's movie state, stepped once a frame after the movie clock
// moved: a movie over the front end (state 6) is started or stands in by its
// subtitle length, a looping backdrop it replaces is stopped, an allowed
// briefing is decoded ahead, and the end timer runs on the movie ticks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "ui/menu_state.hpp"
#include "ui/movie_player.hpp"

namespace gw::app {

// True when the front end's movie business was handled this frame; false
// when it is in no movie state and wants no briefing decoded, so the page
// backdrops go on.
bool step_movie_state(ui::MenuState& menu, std::optional<ui::MoviePlayer>& player, ui::MovieService& movies,
                      const std::filesystem::path& image);

// Whether a level id names a movie (0x071xxxxx and 0x073xxxxx), which
// plays over the front end rather than as a game level.
bool movie_level(std::uint32_t id);

// The movie volume: the option row's value when positive, 0 when present and
// not positive, 100 without the row.
std::int32_t menu_var_clamped(const ui::MenuState& menu);

}  // namespace gw::app

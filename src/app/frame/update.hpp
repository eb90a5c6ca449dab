// The per-frame update of the game window (`App::update`, declared with the
// record): the front end, movies, the online match, level loading, the
// fixed-rate simulation, level exits and the front-end tick, in that order.
#pragma once

#include <cstdint>

#include "app/app.hpp"

namespace gw::app {

// The front end's page shown over a running game.
inline constexpr ui::Page PAUSE_PAGE = ui::Page::Pause;

// The frame's pause state: the developer pause, or a front end on the pause page.
bool pause_state(const App& app);

}  // namespace gw::app

// The game window carrying out what the front end asked for, once each: the
// menu's input, its requests after each input, closing it, and capturing the
// pointer for play. The operations are the `App`'s own (see app.hpp); this
// module holds their bodies.
#pragma once

#include <chrono>

#include "app/app.hpp"

namespace gw::app {

// The time a front-end movie must have played before Confirm skips it.
inline constexpr std::chrono::seconds MOVIE_SKIP_AFTER{1};

// Fills the bonus and Stats pages from the App's copy of the profile, with
// the text table for the Stats lines' labels; nothing without a copy.
void fill_bonus_pages(App& app);

}  // namespace gw::app

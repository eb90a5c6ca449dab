// The game window carrying out what the front end asked for, once each: the
// menu's input, its requests after each input, closing it, and capturing the
// pointer for play. The operations are the `App`'s own (see app.hpp); this
// module holds their bodies.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "app/app.hpp"

namespace gw::app {

// The time a front-end movie must have played before Confirm skips it.
inline constexpr std::chrono::seconds MOVIE_SKIP_AFTER{1};

// Gives a front end without profiles yet the configuration folder as the
// folder of its profiles, listed; nothing without a configuration folder.
void open_profile_folder(ui::MenuState& menu, const std::optional<std::filesystem::path>& config_folder);

// Fills the bonus and Stats pages from the App's copy of the profile, with
// the text table for the Stats lines' labels; nothing without a copy.
void fill_bonus_pages(App& app);

}  // namespace gw::app

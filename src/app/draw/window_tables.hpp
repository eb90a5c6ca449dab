// Small lookups of the game window: the character a physical key types into
// the menus, the movie behind a front-end screen and the movies' image, the picture behind a level's
// loading screen, and the size of the window's monitor.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/window.hpp"

namespace gw::app {

// The character a key types into a menu's text field (letters in upper case
// whatever the shift state, Semicolon as ':'), or -1 when it types none.
std::int32_t keycode_char(platform::Key key);
// The upper-case letter or the digit of a key, or none.
std::optional<char> keycode_alnum(platform::Key key);
// The movie that plays behind a front-end screen, 0 for none.
std::uint32_t page_backdrop_movie(std::uint32_t screen_id);
// The movie over the win page.
inline constexpr std::uint32_t WIN_PAGE_MOVIE = 0x073F0048;
// The movies' disc image: GW_MOVIE_ISO when it is set to text, else `disc`.
std::filesystem::path movie_iso_path(const std::filesystem::path& disc);
// The picture in "07000500.bin" behind a level's loading screen; the level's
// variants (bits 16 to 23) share it.
std::uint32_t level_backdrop_texture(std::uint32_t level_id);
// The width and height of the whole monitor (task bars included); (0, 0)
// when the platform cannot tell, and the callers then keep the size they have.
std::pair<std::uint32_t, std::uint32_t> monitor_size(std::optional<platform::DesktopRect> monitor);

}  // namespace gw::app

// The user's screenshots: a numbered PNG in "gw-shots" of the settings folder
// and, beside it, a one-line note of the level, where the camera or player
// stood and the frame, in a form that pastes back onto the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app.hpp"

namespace gw::app {

// "<n>-<level>.png": n at least 3 digits, the level 8 lowercase hex digits.
std::string screenshot_name(std::uint32_t number, std::uint32_t level);

// The first n of 1..9999 whose picture name for `level` is not in `folder`,
// else 0 (the picture 000 is then overwritten).
std::uint32_t next_screenshot_number(const std::filesystem::path& folder, std::uint32_t level);

// The clock clamped to 0..4294967295 and truncated (NaN counts 0).
std::uint32_t screenshot_frame(double tick_clock);

// The note's line without its line feed: the level, the where text, " frame "
// and the frame. With a simulation the where text places the player
// ("--kade x,y,z,yaw,pitch"), without one it is the camera's position.
std::string screenshot_note_line(const App& app);

// Takes a screenshot and returns the message the caller shows; never fails.
// With a GPU state (and GW_SHOT_RERENDER unset) the picture is the next
// frame's, read back later; otherwise it is drawn off screen at once.
std::string save_screenshot(App& app);

// The front end's state of a movie playing over it.
inline constexpr std::uint8_t MOVIE_STATE = 6;
// The front end is drawn at 16:9 into captures, whatever the window's shape.
inline constexpr float MENU_CAPTURE_ASPECT = 1.7777778f;

// What covers the scene in a capture of the current picture: none at all, an
// empty list, the front end, or the front end only when no movie picture was
// taken (else an empty list).
enum class CaptureOverlay : std::uint8_t { None, Empty, Menu, MenuUnlessPicture };
struct CaptureCover {
    bool take_picture = false;  // the movie player's current picture, when it has one
    CaptureOverlay overlay = CaptureOverlay::None;
    bool operator==(const CaptureCover&) const = default;
};
// The first of these that applies: no front end (the picture of a looping
// movie, no overlay); the movie state with a player and the movie-page flag
// clear (the picture, an empty list); the movie state with either movie flag
// or a player, or another state with either flag (the picture when there is
// a player, the front end when there is none); otherwise the front end over
// a looping movie's picture, unless a briefing is decoded ahead.
CaptureCover capture_cover(const std::optional<ui::MenuState>& front_end, const std::optional<ui::MoviePlayer>& player);

}  // namespace gw::app

// The game window's stored display settings, `display.toml` in the
// configuration folder: whether the window opens borderless full screen and,
// when one was stored, its inner size in pixels.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace gw::app {

// The window's stored state; `width` and `height` mean something only with `has_size`.
struct DisplaySettings {
    bool has_size = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool fullscreen = false;
    bool operator==(const DisplaySettings&) const = default;
};

// The sizes a stored window may have.
inline constexpr std::uint32_t MIN_WINDOW_WIDTH = 320;
inline constexpr std::uint32_t MIN_WINDOW_HEIGHT = 240;
inline constexpr std::uint32_t MAX_WINDOW_SIDE = 16384;

// "display.toml" in the configuration folder, or why there is none.
std::expected<std::filesystem::path, std::string> display_toml_path();
// The same file in a configuration folder already found.
std::filesystem::path display_toml_in(const std::filesystem::path& folder);

// Lines "key = value": "fullscreen" is full screen for exactly "true" and
// windowed for anything else; "width" (320..16384) and "height" (240..16384)
// are decimal with an optional "+". "#" starts a comment, lines without "="
// and other keys are passed over, and the last line of a key decides: a size
// needs the last width and the last height both good. A missing or
// unreadable file, or one that is not UTF-8, gives no size and windowed.
DisplaySettings load_display_settings(const std::filesystem::path& path);
// The same from the file's text.
DisplaySettings parse_display_settings(std::string_view text);

// Writes "fullscreen = true|false", then "width = N" and "height = N" when a
// size is stored, in place of the old file (`replace_config_file`). The
// errors: "display dir <folder>: <error>", "display path <path> has no
// parent", "display write <path>: <error>".
std::expected<void, std::string> save_display_settings(const std::filesystem::path& path,
                                                       const DisplaySettings& settings);
// Loads the file, replaces its full-screen choice and saves it again; the
// size stays as stored.
std::expected<void, std::string> set_fullscreen_setting(const std::filesystem::path& path, bool fullscreen);

// The next preset window size (640 × 480, 800 × 600, 1280 × 960,
// 1600 × 1200, 1920 × 1440) from an inner width, comparing widths only:
// larger gives the smallest preset wider than `width`, smaller the largest
// narrower one; the preset must fit the monitor in both dimensions. None
// when there is no such preset.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pick_window_size(std::uint32_t width, std::uint32_t height,
                                                                        std::uint32_t monitor_width,
                                                                        std::uint32_t monitor_height, bool larger);

}  // namespace gw::app

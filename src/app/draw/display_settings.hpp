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

struct DisplaySettings {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // width, height
    bool fullscreen = false;
    bool operator==(const DisplaySettings&) const = default;
};

// "display.toml" in the configuration folder, or why there is none.
std::expected<std::filesystem::path, std::string> display_toml_path();
// The same file in a configuration folder already found.
std::filesystem::path display_toml_in(const std::filesystem::path& folder);

// Lines "fullscreen = true" or "= false", "width = N", "height = N"; "#"
// starts a comment, other lines are passed over. A size needs both numbers. A
// missing or unreadable file gives no size and no full screen.
DisplaySettings load_display_settings(const std::filesystem::path& path);
// The same from the file's text.
DisplaySettings parse_display_settings(std::string_view text);

// Writes "fullscreen = true|false", then "width = N" and "height = N" when a
// size is stored. The text goes to a temporary file in the same folder that
// is then renamed over the old one, so a crash never leaves half a file. The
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

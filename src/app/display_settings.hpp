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

}  // namespace gw::app

/*
 * Turns the settings file into a DisplaySettings and back, and steps the window through preset
 * sizes. Loading reads the text and parses it, falling back to the defaults when there is no text;
 * saving formats the whole text afresh and replaces the file. Changing full screen is a load
 * followed by a save.
 */
#include "app/draw/display_settings.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "app/entry/config_dir.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"

namespace gw::app {

std::expected<std::filesystem::path, std::string> display_toml_path() {
    const std::optional<std::filesystem::path> folder = config_dir();
    if (!folder) return std::unexpected(std::string("no configuration folder"));
    return display_toml_in(*folder);
}

std::filesystem::path display_toml_in(const std::filesystem::path& folder) { return folder / "display.toml"; }

namespace {

// A stored side: decimal digits with an optional "+", from `least` to MAX_WINDOW_SIDE.
std::optional<std::uint32_t> window_side(std::string_view text, std::uint32_t least) {
    const NumberResult<std::uint32_t> n = parse_u32(text);
    if (!n || *n < least || *n > MAX_WINDOW_SIDE) return std::nullopt;
    return *n;
}

}  // namespace

DisplaySettings parse_display_settings(std::string_view text) {
    DisplaySettings out;
    std::optional<std::uint32_t> width, height;
    // The bound is inclusive and `at` moves one past `end`, so a last line without a newline is
    // still read and the loop then stops; empty text makes one pass over an empty line.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        line = line.substr(0, line.find('#'));
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim_white_space(line.substr(0, eq));
        const std::string_view value = trim_white_space(line.substr(eq + 1));
        // A rejected number stores none over an earlier good one: "width = 800" followed by "width
        // = abc" leaves no width, and so no size.
        if (key == "fullscreen")
            out.fullscreen = value == "true";
        else if (key == "width")
            width = window_side(value, MIN_WINDOW_WIDTH);
        else if (key == "height")
            height = window_side(value, MIN_WINDOW_HEIGHT);
    }
    if (width && height) {
        out.has_size = true;
        out.width = *width;
        out.height = *height;
    }
    return out;
}

DisplaySettings load_display_settings(const std::filesystem::path& path) {
    const std::optional<std::string> text = read_config_text(path);
    return text ? parse_display_settings(*text) : DisplaySettings{};
}

std::expected<void, std::string> save_display_settings(const std::filesystem::path& path,
                                                       const DisplaySettings& settings) {
    std::string text = fmt::format("fullscreen = {}\n", settings.fullscreen ? "true" : "false");
    if (settings.has_size) text += fmt::format("width = {}\nheight = {}\n", settings.width, settings.height);
    return replace_config_file(path, text, "display");
}

// The file is rewritten from the parsed settings, so its comments, unknown keys and a size that
// failed the range check do not survive this call.
std::expected<void, std::string> set_fullscreen_setting(const std::filesystem::path& path, bool fullscreen) {
    DisplaySettings settings = load_display_settings(path);
    settings.fullscreen = fullscreen;
    return save_display_settings(path, settings);
}

// From width 1000 the larger step gives 1280 × 960 and the smaller 800 × 600. On a 1920 × 1080
// monitor nothing larger follows 1280, since 1200 and 1440 are both too high.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pick_window_size(std::uint32_t width, std::uint32_t /*height*/,
                                                                        std::uint32_t monitor_width,
                                                                        std::uint32_t monitor_height, bool larger) {
    static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> PRESETS{
        {{640, 480}, {800, 600}, {1280, 960}, {1600, 1200}, {1920, 1440}}};
    const auto fits = [&](const auto& p) { return p.first <= monitor_width && p.second <= monitor_height; };
    if (larger) {
        // Both searches take the first match, so they rely on PRESETS being sorted by rising
        // width.
        for (const auto& p : PRESETS)
            if (p.first > width && fits(p)) return p;
    } else {
        for (auto it = PRESETS.rbegin(); it != PRESETS.rend(); ++it)
            if (it->first < width && fits(*it)) return *it;
    }
    return std::nullopt;
}

}  // namespace gw::app

#include "app/draw/display_settings.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <sstream>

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

DisplaySettings parse_display_settings(std::string_view text) {
    DisplaySettings out;
    std::optional<std::uint32_t> width, height;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim_white_space(line.substr(0, eq));
        const std::string_view value = trim_white_space(line.substr(eq + 1));
        if (key == "fullscreen") {
            if (value == "true")
                out.fullscreen = true;
            else if (value == "false")
                out.fullscreen = false;
        } else if (key == "width" || key == "height") {
            const NumberResult<std::uint32_t> n = parse_u32(value);
            if (!n) continue;
            (key == "width" ? width : height) = *n;
        }
    }
    if (width && height) out.size = std::pair{*width, *height};
    return out;
}

DisplaySettings load_display_settings(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {};
    return parse_display_settings(text.str());
}

std::expected<void, std::string> save_display_settings(const std::filesystem::path& path,
                                                       const DisplaySettings& settings) {
    const std::filesystem::path folder = path.parent_path();
    if (folder.empty() || !path.has_filename())
        return std::unexpected(fmt::format("display path {} has no parent", path.string()));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(fmt::format("display dir {}: {}", folder.string(), ec.message()));

    std::string text = fmt::format("fullscreen = {}\n", settings.fullscreen ? "true" : "false");
    if (settings.size) text += fmt::format("width = {}\nheight = {}\n", settings.size->first, settings.size->second);

    const auto write_error = [&](const std::string& why) {
        return std::unexpected(fmt::format("display write {}: {}", path.string(), why));
    };
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return write_error(std::error_code(errno, std::generic_category()).message());
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return write_error("the file could not be written");
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        const std::string why = ec.message();
        std::filesystem::remove(temporary, ec);
        return write_error(why);
    }
    return {};
}

std::expected<void, std::string> set_fullscreen_setting(const std::filesystem::path& path, bool fullscreen) {
    DisplaySettings settings = load_display_settings(path);
    settings.fullscreen = fullscreen;
    return save_display_settings(path, settings);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> pick_window_size(std::uint32_t width, std::uint32_t /*height*/,
                                                                        std::uint32_t monitor_width,
                                                                        std::uint32_t monitor_height, bool larger) {
    static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> PRESETS{
        {{640, 480}, {800, 600}, {1280, 960}, {1600, 1200}, {1920, 1440}}};
    const auto fits = [&](const auto& p) { return p.first <= monitor_width && p.second <= monitor_height; };
    if (larger) {
        for (const auto& p : PRESETS)
            if (p.first > width && fits(p)) return p;
    } else {
        for (auto it = PRESETS.rbegin(); it != PRESETS.rend(); ++it)
            if (it->first < width && fits(*it)) return *it;
    }
    return std::nullopt;
}

}  // namespace gw::app

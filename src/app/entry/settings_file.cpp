#include "app/entry/settings_file.hpp"

#include <span>
#include <system_error>

#include <fmt/format.h>

#include "app/entry/config_dir.hpp"
#include "platform/folder.hpp"

namespace gw::app {

LoadedSettings load_settings(const std::optional<std::filesystem::path>& config_folder) {
    if (!config_folder) return {ui::OptionSettings::defaults(), std::nullopt};
    return load_option_settings(*config_folder / SETTINGS_FILE_NAME);
}

LoadedSettings load_option_settings(const std::filesystem::path& path) {
    LoadedSettings out{ui::OptionSettings::defaults(), std::nullopt};
    const std::optional<std::string> text = read_config_text(path);
    if (!text) {
        out.note = fmt::format("no settings file at {} — the defaults stand", path.string());
        return out;
    }
    const auto sections = ui::parse_settings_text(*text);
    if (!sections) {
        out.note = fmt::format("corrupt settings file {} ({}) — the defaults stand", path.string(), sections.error());
        return out;
    }
    out.options.apply_sections(*sections);
    return out;
}

std::expected<void, std::string> save_settings(const std::filesystem::path& path,
                                               const ui::OptionSettings& settings) {
    const std::filesystem::path folder = path.parent_path();
    if (folder.empty() || !path.has_filename())
        return std::unexpected(fmt::format("settings path {} has no parent", path.string()));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(fmt::format("settings dir {}: {}", folder.string(), ec.message()));
    const std::string text = ui::settings_text(settings);
    platform::DiskFolder disk(folder);
    const auto written = disk.replace(
        path.filename().string(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) return std::unexpected(fmt::format("settings write {}: {}", path.string(), written.error().text));
    return {};
}

}  // namespace gw::app

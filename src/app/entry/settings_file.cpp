/*
 * Loading always yields a complete set of options, falling back to the defaults with a note for a
 * bad file, while saving hands its error back to the caller.
 */
#include "app/entry/settings_file.hpp"

#include <fmt/core.h>

#include "app/entry/config_dir.hpp"

namespace gw::app {

LoadedSettings load_settings(const std::optional<std::filesystem::path>& config_folder) {
    // Having no folder is not a fault of the file, so no note is set and the caller has nothing to
    // print.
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
    // Parsing finishes before any value is applied, so a corrupt file leaves no option half
    // changed.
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
    return replace_config_file(path, ui::settings_text(settings), "settings");
}

}  // namespace gw::app

// The option settings between runs: "settings.toml" in the configuration
// folder, read at start and whenever a fresh front end is built, written when
// the front end keeps changed options.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/option_settings.hpp"

namespace gw::app {

inline constexpr std::string_view SETTINGS_FILE_NAME = "settings.toml";

// Loaded option values and, when the defaults stand because of the file, why
// (the caller prints it after "[settings] ").
struct LoadedSettings {
    ui::OptionSettings options;
    std::optional<std::string> note;
};

// The settings file of the configuration folder (`config_dir`, which the
// App keeps); without a folder, the defaults and no note.
LoadedSettings load_settings(const std::optional<std::filesystem::path>& config_folder);
// The defaults with the file's entries applied. A file that cannot be read
// as text (missing, unreadable, not UTF-8) gives "no settings file at <path>
// — the defaults stand", one that does not parse "corrupt settings file
// <path> (<error>) — the defaults stand"; the defaults stand whole either way.
LoadedSettings load_option_settings(const std::filesystem::path& path);
// Writes the values' text in place of the file (`replace_config_file`: a
// crash or a failed write leaves the old file whole). The errors: "settings path
// <path> has no parent", "settings dir <folder>: <error>", "settings write
// <path>: <error>".
std::expected<void, std::string> save_settings(const std::filesystem::path& path,
                                               const ui::OptionSettings& settings);

}  // namespace gw::app

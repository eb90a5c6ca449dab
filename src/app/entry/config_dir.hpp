// The user's configuration folder of the program, and the reading of the
// small text files kept in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace gw::app {

// GW_CONFIG_DIR when it is set to text, else GlasswingPort under
// XDG_CONFIG_HOME, else under $HOME/.config; none when none of these is known.
// Empty values count as unset. Nothing is created.
std::optional<std::filesystem::path> config_dir();
// The same folder, created with its missing parents; a failure to create it
// is passed over (whoever writes there reports its own error). Without a
// folder, ".", the current one.
std::filesystem::path ensure_config_dir();

// The whole text of a settings file of the folder; none when it cannot be
// read, is not UTF-8 or is larger than any file the program writes there.
std::optional<std::string> read_config_text(const std::filesystem::path& path);

}  // namespace gw::app

// The user's configuration folder of the program.
#pragma once

#include <filesystem>
#include <optional>

namespace gw::app {

// GW_CONFIG_DIR when it is set to text, else GlasswingPort under
// XDG_CONFIG_HOME, else under $HOME/.config; none when none of these is known.
// Empty values count as unset.
std::optional<std::filesystem::path> config_dir();

}  // namespace gw::app

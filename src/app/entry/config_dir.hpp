// The user's configuration folder of the program, and the reading of the
// small text files kept in it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gw::app {

// GW_CONFIG_DIR when it is set to text, else GlasswingPort under
// XDG_CONFIG_HOME, else under $HOME/.config; none when none of these is known.
// Empty values count as unset. Nothing is created.
std::optional<std::filesystem::path> config_dir();
// The same folder, created with its missing parents; a failure to create it
// is passed over (whoever writes there reports its own error). Without a
// folder, ".", the current one.
std::filesystem::path ensure_config_dir();

// The settings files hold a few dozen short lines; the cap keeps a file that
// is something else from being read whole into memory.
inline constexpr std::uint64_t MAX_CONFIG_TEXT_BYTES = 1 << 20;

// The whole text of a file of the folder; none when it cannot be read, is not
// UTF-8 or is larger than `max_bytes`.
std::optional<std::string> read_config_text(const std::filesystem::path& path,
                                            std::uint64_t max_bytes = MAX_CONFIG_TEXT_BYTES);

// Puts `text` in place of the file at `path`, its folder made first. The text
// goes to a temporary beside the file that is then renamed over it, so a crash
// or a failed write never leaves half a file: the old one stays whole. The
// errors begin with `what` ("settings", "display"): "<what> path <path> has
// no parent", "<what> dir <folder>: <error>", "<what> write <path>: <error>".
std::expected<void, std::string> replace_config_file(const std::filesystem::path& path, std::string_view text,
                                                     std::string_view what);

}  // namespace gw::app

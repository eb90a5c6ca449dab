// The facts every report carries about the build and the machine, and the
// scrubber that every report text passes before it is stored or sent: the
// reports go to a public tracker, so the user's home folder, login name and
// network addresses stay on the machine.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_info.hpp"

namespace gw::app {

// "0.1.38 (commit <40 hex>)".
std::string version_text();

// "<PRETTY_NAME>; <sysname> <release> <machine>", e.g. "Debian GNU/Linux 12
// (bookworm); Linux 6.1.0-18-amd64 x86_64"; either half alone when the other
// is unknown, "linux" when both are. Starts no process, so the crash path may
// call it.
std::string os_version_text();
std::string os_version_text(const std::optional<std::string>& pretty_name,
                            const std::optional<platform::KernelName>& kernel);

// The game's GPU adapter as "<name> (<back end>; driver <driver> <driver
// info>)", set once by the renderer's device request when the game's device
// is granted; none before (and in the launcher). Read from any thread
// without waiting.
std::optional<std::string> gpu_adapter_text();

// The text with, in this order: every occurrence of USERPROFILE and HOME
// (values longer than 3 bytes, each also with its backslashes as slashes)
// replaced by "%USERPROFILE%"; of USERNAME, USER and LOGNAME (longer than 2
// bytes) by "<user>"; and every dotted IPv4 address other than 127.x.x.x
// and 0.0.0.0 by "<ip>". The variables are read at every call; a variable
// that is unset or not UTF-8 is passed over.
std::string scrub_user_names(std::string_view text);

// The last `n` lines of "gw-view.log" in the configuration folder, joined
// by line feeds, decoded as UTF-8 (invalid bytes become U+FFFD) and
// scrubbed; none when there is no folder or the log cannot be read. A line
// ends at a line feed, a carriage return before it included.
inline constexpr std::size_t REPORT_LOG_LINES = 3000;
std::optional<std::string> log_tail(const std::optional<std::filesystem::path>& config_folder, std::size_t n);

}  // namespace gw::app

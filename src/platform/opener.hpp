// Handing an address to the desktop's browser and a file to its file
// manager. Both are outside effects of the program: they happen only on a
// desktop (a display is named in the environment), an address only when it
// is an https one, and the helper program is started directly with the
// address or folder as its one argument, never through a shell.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace gw::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // Opens `url` in the browser.
    virtual std::expected<void, std::string> open_url(const std::string& url) = 0;
    // Shows the folder that holds `file`.
    virtual std::expected<void, std::string> reveal(const std::filesystem::path& file) = 0;
};

// The desktop's own opener: `xdg-open`, its standard input on the null device.
class DesktopOpener final : public Opener {
public:
    std::expected<void, std::string> open_url(const std::string& url) override;
    std::expected<void, std::string> reveal(const std::filesystem::path& file) override;
};

// Why an open was refused before anything was started.
inline constexpr const char* NO_DISPLAY_ERROR = "no display";
inline constexpr const char* NOT_HTTPS_ERROR = "only https:// addresses are opened";

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY, not empty).
bool display_available();

}  // namespace gw::platform

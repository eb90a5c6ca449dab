// The desktop's top-level windows, as a watcher of another process sees them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gw::platform {

struct WindowRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TopLevelWindow {
    std::uint32_t pid = 0;  // 0 when the window does not tell
    bool visible = false;
    std::optional<WindowRect> client;  // none when the system could not tell
    std::string title;                 // UTF-8
};

enum class WindowWalk { Continue, Stop };

// Calls `visit` for each top-level window until it answers Stop. Where no
// display can be reached (no X server, a headless run) there are no windows.
void for_each_top_level_window(const std::function<WindowWalk(const TopLevelWindow&)>& visit);

}  // namespace gw::platform

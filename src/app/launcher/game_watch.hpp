// The game started from the launcher and watched until its window is on
// screen, and the launcher's update before each wait of its loop: the update
// thread's messages, the restart after an install, autoplay, the watch and
// the loop's pace. Nothing here ever waits on the game or the update thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/launcher/launcher_app.hpp"
#include "platform/process.hpp"

namespace gw::app {

// gw-view.log in the configuration folder; none when the folder is unknown.
std::optional<std::filesystem::path> game_log_path(const std::optional<std::filesystem::path>& config_folder);

// "exit code: N" for an exit, "signal: N" for a signal's end.
std::string ended_status_text(const platform::ChildEnd& end);

// Runs once each time the loop is about to wait for events.
void launcher_update_tick(LauncherApp& app);

}  // namespace gw::app

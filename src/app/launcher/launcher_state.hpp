// The launcher page's state: the one record from which the page is drawn,
// and which the launcher's entry, its actions and its game watcher change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/reports/report_archive.hpp"
#include "formats/disc/disc_check.hpp"

namespace gw::app {

// A disc image that passed the check.
struct CheckedDisc {
    std::filesystem::path path;  // as it was given
    DiscInfo check;
    std::uint64_t size = 0;  // the file's size in bytes; 0 when its metadata cannot be read
    bool operator==(const CheckedDisc&) const = default;
};

// The page's clickable things; the id is one byte.
enum class LauncherButton : std::uint8_t {
    SelectDisc = 0,  // the main button while no disc is set
    Play = 1,        // the main button once a disc is set
    ChangeDisc = 2,  // only while a disc is set
    ReportCrash = 3,  // only while a crash report is pending
    Quit = 4,
    DevToggle = 5,
    None = 255,
};

// The message of an unsent crash report found at start.
inline constexpr std::string_view CRASHED_LAST_TIME =
    "The game crashed last time. Please send us the crash report \u2014 it has what we need to fix it.";

struct LauncherState {
    std::optional<CheckedDisc> disc;  // what PLAY starts
    std::optional<std::string> message;  // the page's one message line
    std::optional<std::string> status;   // the update status line
    std::optional<PendingCrashReport> crash;
    float t = 0;            // the animation clock in seconds, written before each frame
    bool drop = false;      // a file is dragged over the window
    bool starting = false;  // the game has been started and is being watched
    bool updating = false;  // the update thread has not finished
    bool dev = false;       // PLAY adds --dev
    LauncherButton hover = LauncherButton::None;
    LauncherButton pressed = LauncherButton::None;  // where the left button went down
};

}  // namespace gw::app

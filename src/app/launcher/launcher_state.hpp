// The launcher page's state: the one record from which the page is drawn,
// and which the launcher's entry, its actions and its game watcher change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/disc/disc_check.hpp"

namespace gw::app {

// A disc image that passed the check.
struct CheckedDisc {
    std::filesystem::path path;  // as it was given
    DiscInfo check;
    std::uint64_t size = 0;  // the file's size in bytes; 0 when its metadata cannot be read
    bool operator==(const CheckedDisc&) const = default;
};

// A crash report of an earlier game run, not sent yet.
struct PendingCrashReport {
    std::filesystem::path archive;
    std::string text;  // its marker file's text
    bool operator==(const PendingCrashReport&) const = default;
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

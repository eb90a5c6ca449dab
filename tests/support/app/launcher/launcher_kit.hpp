// A launcher application without the desktop: a clock the test moves, a
// configuration folder of its own, a disc chooser and a restart that answer
// as the test says, a browser that opens nothing, the walk of a desktop the
// test lists, and a game starter whose games are the stub game's modes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/launcher_app.hpp"
#include "support/app/recording_opener.hpp"
#include "support/platform/fake_window.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

class LauncherKit {
public:
    LauncherKit();
    LauncherKit(const LauncherKit&) = delete;
    LauncherKit& operator=(const LauncherKit&) = delete;
    ~LauncherKit();

    // Gives the application a fake window of the page's size (scale 1).
    FakeWindow& attach_window();
    // A disc that passes the check, in the kit's folder.
    std::filesystem::path good_disc(std::string_view name = "retail.iso") const;
    // Moves the clock on.
    void advance(std::chrono::milliseconds by) { now += by; }
    // Waits (within the test's time-out) until the watched game has ended,
    // then runs one tick.
    void tick_until_game_ends();

    TempDir dir;
    std::filesystem::path cfg;  // the configuration folder
    std::optional<std::filesystem::path> folder;  // what the app is told: `cfg` unless cleared
    app::LauncherClock::time_point now{std::chrono::hours(1)};
    // The chooser's answer and how often it was opened, with its start
    // folders and owner windows.
    std::optional<std::filesystem::path> pick_answer;
    std::vector<std::optional<std::filesystem::path>> picks;
    std::vector<std::optional<std::uint64_t>> pick_owners;
    // The stub game's mode (and its argument) for the games started; each
    // start is kept as "<image> dev|plain".
    std::vector<std::string> game_mode{"never"};
    std::vector<std::string> starts;
    std::optional<std::string> start_error;
    // The desktop the walk sees; a window of pid 0 stands for the game's own.
    std::vector<platform::TopLevelWindow> desktop;
    std::optional<std::string> restart_error;
    int restarts = 0;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    app::LauncherApp app;
    std::shared_ptr<FakeWindow> window;
};

}  // namespace gw::test

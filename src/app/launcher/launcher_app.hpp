// The launcher's application: the one record the window loop owns for the
// launcher's whole run, the handling of every window event, the actions behind
// the page's buttons and the order of one frame. Everything the page shows
// comes from `state`; everything the user does ends in one of six actions.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/launcher/canvas.hpp"
#include "app/launcher/launcher_gpu.hpp"
#include "app/launcher/launcher_state.hpp"
#include "app/launcher/text.hpp"
#include "app/launcher/update_thread.hpp"
#include "core/error.hpp"
#include "platform/channel.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/top_level_windows.hpp"
#include "platform/window.hpp"

namespace gw::app {

using LauncherClock = std::chrono::steady_clock;

// What the launcher asks of the world outside its window. The production
// values start the real game, walk the desktop's windows and read the real
// configuration folder; the tests put stand-ins in their place.
struct LauncherServices {
    std::function<LauncherClock::time_point()> now = [] { return LauncherClock::now(); };
    // The running executable (`launcher_path`).
    std::function<std::expected<std::filesystem::path, Error>()> own_path;
    // Starts the game (`relaunch_as_game`): executable, disc image, log, developer flag.
    std::function<std::expected<platform::ChildProcess, Error>(
        const std::filesystem::path&, const std::filesystem::path&, const std::optional<std::filesystem::path>&, bool)>
        start_game;
    // The disc image chooser (`pick_disc_image`): owner window, start folder.
    std::function<std::optional<std::filesystem::path>(std::optional<std::uint64_t>,
                                                       const std::optional<std::filesystem::path>&)>
        pick_disc;
    // The desktop's top-level windows (`for_each_top_level_window`).
    std::function<void(const std::function<platform::WindowWalk(const platform::TopLevelWindow&)>&)> walk_windows;
    // Starts the launcher anew with this process's arguments, after an
    // installed update; the error is the system's text.
    std::function<std::expected<void, std::string>()> restart;
    // The configuration folder (`config_dir`), read when needed.
    std::function<std::optional<std::filesystem::path>()> config_folder;
    std::shared_ptr<platform::Opener> opener;
    // GW_LAUNCHER_AUTOPLAY is present: PLAY is pressed once without input.
    bool autoplay = false;
};

// The real world's services; `args` are the process's arguments, the
// program path first (the restart passes the rest on unchanged).
LauncherServices production_launcher_services(std::span<const std::string> args);

// What the launcher asks of its event loop.
struct LauncherLoop {
    bool exit = false;
    // When the loop is to wake again without an event; none: at the next event.
    std::optional<LauncherClock::time_point> wake_at;
};

// The texts the page shows for the launcher's own outcomes.
inline constexpr std::string_view GAME_CRASHED =
    "The game crashed. Please send us the crash report \u2014 it has what we need to fix it.";
inline constexpr std::string_view REPORT_THANKS =
    "Thanks! Finish the report in your browser and drag the zip from the folder into it.";
// How long the launcher watches a started game for its window.
inline constexpr std::chrono::seconds MAX_WATCH{60};
inline constexpr std::chrono::milliseconds VISIBLE_WAKE{16};
inline constexpr std::chrono::milliseconds MINIMISED_WAKE{250};

struct LauncherApp {
    LauncherServices services;
    LauncherLoop loop;
    std::optional<platform::ChildProcess> game;
    std::optional<platform::Receiver<UpdateMsg>> updates;
    FontSet fonts;
    Canvas page = Canvas::create(1, 1);
    Canvas backdrop = Canvas::create(1, 1);
    std::vector<std::uint8_t> pixels;
    LauncherState state;
    // The launcher window, once made; `gpu` puts frames into it (none where
    // no GPU could be set up, as in the tests without one).
    std::shared_ptr<platform::Window> window;
    std::optional<LauncherGpu> gpu;
    LauncherClock::time_point started_at;
    std::optional<LauncherClock::time_point> game_started_at;
    // The pointer in physical pixels; (-1, -1) after it left the window.
    std::array<float, 2> cursor{-1.0f, -1.0f};
    struct BackdropKey {
        std::uint32_t width = 0, height = 0;
        float scale = 0;  // 0 before the first paint
    } backdrop_key;
    bool shown = false;
    bool autoplayed = false;

    void window_event(const platform::WindowEventKind& event);
    // Runs a button's action, then asks for a redraw when the window exists.
    void action(LauncherButton id);
    void choose_disc();
    // Checks the image; on success remembers it in launcher.toml and shows it.
    void use_disc(const std::filesystem::path& path);
    // Starts the game, or explains why not (game_watch.cpp).
    void play();
    // The button under the pointer and the pointer's shape.
    void hover_update();
};

// Draws and presents one frame; the window is shown after its first.
void launcher_frame(LauncherApp& app);

}  // namespace gw::app

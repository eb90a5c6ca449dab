/*
 * Runs the launcher from its arguments to its exit. With --shot it writes a picture of the page
 * and returns without opening a window. Otherwise it finds the fonts, builds the page's state from
 * the command line, the settings and any crash report, starts the update thread and enters the
 * window loop. The parts share one LauncherApp, and setting its loop.exit is how event handlers
 * and the update tick end the program.
 */
#include "app/launcher/launcher.hpp"

#include <fmt/core.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "app/entry/config_dir.hpp"
#include "app/launcher/disc_check.hpp"
#include "app/launcher/game_watch.hpp"
#include "app/launcher/launcher_app.hpp"
#include "app/launcher/launcher_gpu.hpp"
#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/notices.hpp"
#include "app/launcher/state_picture.hpp"
#include "app/launcher/text.hpp"
#include "app/launcher/update_install.hpp"
#include "app/launcher/update_thread.hpp"
#include "app/reports/report_archive.hpp"
#include "platform/thread.hpp"
#include "platform/window.hpp"
#include "render/gpu_device.hpp"

namespace gw::app {
namespace {

// The chores of the launcher's own folder: the notices file, the game copy an
// older version left there, and the clean-up of the previous update's files.
void tend_own_folder() {
    const std::optional<std::filesystem::path> folder = exe_dir();
    if (!folder) return;
    write_notices_file();
    // Failure to remove the old copy is ignored, including the usual case where there is none.
    std::error_code ignored;
    std::filesystem::remove(*folder / "glasswingport-game", ignored);
    (void)platform::spawn_detached("", [dir = *folder, name = own_exe_name()]() mutable {
        // The thread owns its copies of the folder and the name, so it doesn't depend on this
        // function's locals.
        cleanup_thread_main(std::move(dir), std::move(name));
    });
}

// The page's state at start: the disc of the command line (remembered when
// it passes) or the remembered one, developer mode from the settings, and an
// unsent crash report.
LauncherState start_state(const std::optional<std::string>& disc_argument,
                          const std::optional<std::filesystem::path>& folder) {
    LauncherState state;
    const std::optional<std::filesystem::path> settings_file =
        folder ? std::optional(*folder / "launcher.toml") : std::nullopt;
    bool read_settings = true;
    if (disc_argument) {
        std::expected<CheckedDisc, std::string> checked = check_disc(*disc_argument);
        if (checked) {
            (void)remember_disc(*disc_argument, settings_file);
            state.disc = std::move(*checked);
            read_settings = false;  // developer mode starts off
        } else {
            state.message = std::move(checked.error());
        }
    }
    // A disc argument that failed its check still lets the settings be read: the remembered disc
    // may fill in, while the argument's error stays on the page.
    if (read_settings && settings_file) {
        const LauncherSettings settings = load_launcher_settings(*settings_file);
        state.dev = settings.dev;
        if (settings.iso) {
            std::expected<CheckedDisc, std::string> checked = check_disc(*settings.iso);
            if (checked)
                state.disc = std::move(*checked);
            else if (!state.message)
                state.message = fmt::format("{}: {}", *settings.iso, checked.error());
        }
    }
    // Done last, so the crash notice replaces a message about a disc.
    if (std::optional<PendingCrashReport> crash = find_pending_crash_report(folder)) {
        state.message = std::string(CRASHED_LAST_TIME);
        state.crash = std::move(*crash);
    }
    return state;
}

// The window loop: events, then the update tick, then a sleep until the
// tick's wake-up time.
void run_launcher_loop(LauncherApp& app, platform::WindowSystem& windows) {
    launcher_window_new(app, windows, render::default_instance_maker());
    while (!app.loop.exit) {
        for (const platform::Event& event : windows.poll_events()) {
            const auto* e = std::get_if<platform::WindowEvent>(&event);
            // Events of other kinds or other windows are passed over, as are those arriving once
            // the window is gone.
            if (e == nullptr || !app.window || e->window != app.window->id()) continue;
            app.window_event(e->kind);
            // Leaves at once, dropping the rest of the batch, so no event or tick is handled after
            // an exit request.
            if (app.loop.exit) return;
        }
        // Cleared so that an old time can't carry over; if the tick sets none, the loop sleeps for
        // VISIBLE_WAKE.
        app.loop.wake_at.reset();
        launcher_update_tick(app);
        if (app.loop.exit) return;
        std::this_thread::sleep_until(app.loop.wake_at.value_or(LauncherClock::now() + VISIBLE_WAKE));
    }
}

}  // namespace

std::expected<void, Error> launcher_main(std::span<const std::string> args) {
    // Skips the program name; an empty argument list gives an empty span.
    const std::span<const std::string> options = args.subspan(args.empty() ? 0 : 1);
    // Handled before the font search below, and hands over the font roots itself.
    if (const std::optional<std::string> shot = option_value(options, "--shot"))
        return write_state_picture(options, *shot, system_font_roots());
    std::optional<std::string> disc_argument;
    // The first argument that doesn't start with two dashes is the disc; later ones are ignored.
    for (const std::string& a : options) {
        if (a.starts_with("--")) continue;
        disc_argument = a;
        break;
    }
    std::optional<FontSet> fonts = find_system_fonts(system_font_roots());
    if (!fonts) return std::unexpected(Error(fmt::format("no usable system font ({})", FONT_FAMILY)));
    LauncherApp app;
    app.services = production_launcher_services(args);
    // The state must be complete before the update thread is started from it.
    app.state = start_state(disc_argument, config_dir());
    tend_own_folder();
    app.updates = start_update_thread(app.state);
    app.fonts = std::move(*fonts);
    app.started_at = app.services.now();
    const std::unique_ptr<platform::WindowSystem> windows = platform::open_sdl_window_system();
    run_launcher_loop(app, *windows);
    return {};
}

}  // namespace gw::app

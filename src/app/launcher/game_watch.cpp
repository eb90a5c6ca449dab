/*
 * Pressing play starts the game as a child process, and launcher_update_tick then polls it once
 * per tick without blocking. app.game and app.game_started_at are set together by play and cleared
 * together when the game ends or can't be polled; the watch runs only while both are set. The
 * launcher leaves its loop when the game's window appears, the game exits with code 0, the watch
 * times out or an update restarts it. Other endings bring the page back with a message.
 */
#include "app/launcher/game_watch.hpp"

#include <fmt/core.h>

#include <system_error>
#include <utility>

#include "app/launcher/launcher_handoff.hpp"
#include "app/reports/report_archive.hpp"

namespace gw::app {
namespace {

std::optional<std::filesystem::path> folder_of(const LauncherServices& services) {
    return services.config_folder ? services.config_folder() : std::nullopt;
}

// The watched game has ended: what the page says about it.
void game_ended(LauncherApp& app, const platform::ChildEnd& end) {
    // `end` belongs to the poll result held by watch_game, so it stays valid after app.game is
    // reset below.
    const std::optional<std::filesystem::path> folder = folder_of(app.services);
    const std::optional<std::filesystem::path> log = game_log_path(folder);
    // The log is read only now: the game no longer writes it.
    const std::optional<std::string> last_line = log ? read_text_file(*log) : std::nullopt;
    app.state.starting = false;
    app.game.reset();
    app.game_started_at.reset();
    // A signal's end has no exit code 0 to match, so it goes on to the crash and message handling.
    if (end.exit_code == 0) {
        app.loop.exit = true;
        return;
    }
    if (std::optional<PendingCrashReport> report = find_pending_crash_report(folder)) {
        app.state.message = std::string(GAME_CRASHED);
        app.state.crash = std::move(*report);
    }
    // A crash report takes precedence over the plain status line, which would otherwise replace
    // its message.
    if (app.state.crash) return;
    const std::string status = ended_status_text(end);
    app.state.message = last_line ? fmt::format("The game stopped ({}): {}", status, *last_line)
                                  : fmt::format("The game stopped ({}). See {}.", status,
                                                log ? log->string() : std::string());
}

void watch_game(LauncherApp& app) {
    const std::expected<std::optional<platform::ChildEnd>, IoError> asked = app.game->poll();
    if (!asked) {
        app.state.message = "The game couldn't be watched: " + asked.error().text;
        app.state.starting = false;
        app.game.reset();
        app.game_started_at.reset();
        return;
    }
    // An empty result means the game is still running.
    if (*asked) {
        game_ended(app, **asked);
        return;
    }
    // Windows are matched by the child's process id; without a window walker the probe stays
    // unfound and only the time limit ends the watch.
    GameWindowProbe probe{static_cast<std::uint32_t>(app.game->pid()), false};
    if (app.services.walk_windows)
        app.services.walk_windows([&](const platform::TopLevelWindow& w) { return probe_game_window(w, probe); });
    // On screen: the game has taken over. Never seen after a minute: the
    // launcher gives up and leaves the game to itself.
    if (probe.found || app.services.now() - *app.game_started_at > MAX_WATCH) app.loop.exit = true;
}

}  // namespace

std::optional<std::filesystem::path> game_log_path(const std::optional<std::filesystem::path>& config_folder) {
    if (!config_folder) return std::nullopt;
    return *config_folder / "gw-view.log";
}

std::string ended_status_text(const platform::ChildEnd& end) {
    if (end.signal) return fmt::format("signal: {}", *end.signal);
    return fmt::format("exit code: {}", end.exit_code.value_or(0));
}

// Without a disc the button opens the chooser instead. State changes only after the start has
// succeeded, so a failed start leaves the page usable with its error shown.
void LauncherApp::play() {
    if (state.updating) return;
    if (!state.disc) {
        choose_disc();
        return;
    }
    if (!services.own_path || !services.start_game) return;
    const std::expected<std::filesystem::path, Error> exe = services.own_path();
    if (!exe) {
        state.message = error_chain_text(exe.error());
        return;
    }
    const std::optional<std::filesystem::path> log = game_log_path(folder_of(services));
    // Absolute, so that the game (in its own folder) opens the same file.
    std::error_code failed;
    std::filesystem::path image = std::filesystem::absolute(state.disc->path, failed);
    // If the absolute path can't be formed, the path is passed on as it was chosen.
    if (failed) image = state.disc->path;
    std::expected<platform::ChildProcess, Error> child = services.start_game(*exe, image, log, state.dev);
    if (!child) {
        state.message = error_chain_text(child.error());
        return;
    }
    game = std::move(*child);
    game_started_at = services.now();
    state.starting = true;
    state.message.reset();
    // The hover is cleared as the game starts, and the pointer goes back to an arrow only if it
    // was over a button.
    if (std::exchange(state.hover, LauncherButton::None) != LauncherButton::None && window)
        window->set_pointer_shape(platform::PointerShape::Arrow);
}

void launcher_update_tick(LauncherApp& app) {
    LauncherState& state = app.state;
    if (app.updates && apply_update_messages(state, app.updates)) {
        // Installed: the new launcher takes over with the same arguments.
        const std::expected<void, std::string> restarted =
            app.services.restart ? app.services.restart()
                                 : std::expected<void, std::string>(std::unexpected(std::string("no restart")));
        if (restarted) {
            app.loop.exit = true;
        } else {
            // Clearing the flag makes play work again, since it returns at once during an update.
            state.updating = false;
            state.status = fmt::format("Updated \u2014 restart the launcher to use it ({}).", restarted.error());
        }
    }
    // Autoplay waits until no update is running and is held back by any message, such as a crash
    // notice. The flag is set before play so that a failed start isn't tried again on each tick.
    if (!state.updating && !app.game && state.disc && !state.message && app.services.autoplay && !app.autoplayed) {
        app.autoplayed = true;
        app.play();
    }
    // This comes after autoplay, so a game started in this tick is polled in it too.
    if (app.game && app.game_started_at) watch_game(app);
    if (app.window) {
        const LauncherClock::time_point now = app.services.now();
        if (app.window->is_minimised()) {
            app.loop.wake_at = now + MINIMISED_WAKE;
        } else {
            app.window->request_redraw();
            app.loop.wake_at = now + VISIBLE_WAKE;
        }
    }
}

}  // namespace gw::app

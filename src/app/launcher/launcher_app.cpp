/*
 * Turns window events into button actions and draws the launcher's frames, all on the one
 * LauncherApp record. Events reach window_event, which updates the cursor, hover and press in
 * `state` and calls action or use_disc; those change `state`, and launcher_frame paints the page
 * from it. Contact with the game, the chooser, the browser and the settings folder goes through
 * LauncherServices, whose real values are built here. Hover has to be current before a press or
 * release is judged, so the mouse branch refreshes it first. The window stays hidden until
 * launcher_frame has finished its first pass.
 */
#include "app/launcher/launcher_app.hpp"

#include <fmt/core.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "app/entry/config_dir.hpp"
#include "app/launcher/disc_check.hpp"
#include "app/launcher/launcher_handoff.hpp"
#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/page.hpp"
#include "app/reports/crash_report.hpp"
#include "core/switches.hpp"

namespace gw::app {
namespace {

// Asks for the folder anew at each call. An empty result means there is nowhere to save: callers
// then skip the file and keep the change in memory only.
std::optional<std::filesystem::path> settings_path(const LauncherServices& services) {
    if (!services.config_folder) return std::nullopt;
    const std::optional<std::filesystem::path> folder = services.config_folder();
    if (!folder) return std::nullopt;
    return *folder / "launcher.toml";
}

// Half-open on both axes: a rectangle at x 10 with width 20 takes 10 up to but not including 30,
// so two buttons that touch never both claim a point.
bool inside(const Rect& r, float x, float y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

// Fills in every service except `now`, which keeps its default, the steady clock.
LauncherServices production_launcher_services(std::span<const std::string> args) {
    LauncherServices services;
    services.own_path = [] { return launcher_path(); };
    services.start_game = [](const std::filesystem::path& exe, const std::filesystem::path& image,
                             const std::optional<std::filesystem::path>& log,
                             bool dev) { return relaunch_as_game(exe, image, log, dev); };
    services.pick_disc = [](std::optional<std::uint64_t> owner, const std::optional<std::filesystem::path>& folder) {
        return pick_disc_image(owner, folder);
    };
    services.walk_windows = [](const std::function<platform::WindowWalk(const platform::TopLevelWindow&)>& visit) {
        platform::for_each_top_level_window(visit);
    };
    // The executable is found now: once an update is installed, the running
    // program's own path names the copy the install moved aside.
    std::expected<std::filesystem::path, IoError> exe = platform::executable_path();
    // Leaves out the program path. The test for an empty span matters because begin() + 1 would
    // then point past the end.
    std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    // The lambda owns its copies, since `args` is only a view and the restart may run much later.
    // A failed path lookup is kept as well and is reported only when a restart is asked for.
    services.restart = [exe = std::move(exe), rest = std::move(rest)]() -> std::expected<void, std::string> {
        if (!exe) return std::unexpected(exe.error().text);
        platform::ChildSpec spec;
        spec.program = *exe;
        spec.args = rest;
        spec.output = platform::ChildOutput::Inherit;
        const std::expected<platform::ChildProcess, platform::SpawnError> child = platform::spawn_child(spec);
        if (!child) return std::unexpected(child.error().io.text);
        return {};
    };
    services.config_folder = [] { return config_dir(); };
    services.opener = std::make_shared<platform::DesktopOpener>();
    services.autoplay = switch_present("GW_LAUNCHER_AUTOPLAY");
    return services;
}

// Picks the branch by the event's type at compile time; an event type without a branch is ignored.
// A `return` inside the lambda ends only this event's handling.
void LauncherApp::window_event(const platform::WindowEventKind& event) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, platform::WindowResized>) {
                // A size with a zero side is skipped, so the surface keeps its last usable size,
                // which is also the size launcher_frame draws at.
                if (gpu && e.width != 0 && e.height != 0) gpu->reconfigure(e.width, e.height);
            } else if constexpr (std::is_same_v<E, platform::WindowCloseRequested>) {
                loop.exit = true;
            } else if constexpr (std::is_same_v<E, platform::WindowFileHovered>) {
                state.drop = true;
            } else if constexpr (std::is_same_v<E, platform::WindowFileHoverEnded>) {
                state.drop = false;
            } else if constexpr (std::is_same_v<E, platform::WindowFileDropped>) {
                state.drop = false;
                // While the game is starting, a drop still clears the highlight but leaves the
                // disc alone.
                if (!state.starting) use_disc(e.path);
            } else if constexpr (std::is_same_v<E, platform::WindowKey>) {
                // Ignoring repeats makes a held Enter count as one press. Once the game is
                // starting no key acts, Escape included; the window's close request still does.
                if (!e.pressed || e.repeat || state.starting) return;
                switch (e.key) {
                    case platform::Key::KeyO: action(LauncherButton::ChangeDisc); break;
                    case platform::Key::Enter:
                    case platform::Key::Space:
                    case platform::Key::NumpadEnter:
                        action(state.disc ? LauncherButton::Play : LauncherButton::SelectDisc);
                        break;
                    case platform::Key::Escape: loop.exit = true; break;
                    default: break;
                }
            } else if constexpr (std::is_same_v<E, platform::WindowPointerMoved>) {
                cursor = {static_cast<float>(e.x), static_cast<float>(e.y)};
                hover_update();
            } else if constexpr (std::is_same_v<E, platform::WindowPointerLeft>) {
                // Moves the cursor off the page so that hover_update finds no button. Forgetting
                // the press as well means a release after the pointer has left is not a click.
                cursor = {-1.0f, -1.0f};
                hover_update();
                state.pressed = LauncherButton::None;
            } else if constexpr (std::is_same_v<E, platform::WindowMouseButton>) {
                if (e.button != platform::MouseButton::Left) return;
                // The page can have changed under a resting pointer since its last move, so the
                // hover is worked out again before it is used.
                hover_update();
                if (e.pressed) {
                    state.pressed = state.hover;
                    return;
                }
                // A click needs press and release on the same button: pressing PLAY, sliding to
                // another button and releasing does nothing. The press is cleared before the
                // action runs, so it cannot be used twice.
                const LauncherButton pressed = std::exchange(state.pressed, LauncherButton::None);
                if (pressed != LauncherButton::None && pressed == state.hover) action(pressed);
            } else if constexpr (std::is_same_v<E, platform::WindowScaleChanged>) {
                // A redraw is enough: launcher_frame compares the scale with its backdrop key and
                // repaints the backdrop itself.
                if (window) window->request_redraw();
            } else if constexpr (std::is_same_v<E, platform::WindowRedrawRequested>) {
                launcher_frame(*this);
            }
        },
        event);
}

// Keeps `state.hover` and the pointer's shape in step by changing the shape only where the hover
// changes.
void LauncherApp::hover_update() {
    const auto set_shape = [&](platform::PointerShape shape) {
        if (window) window->set_pointer_shape(shape);
    };
    // With no hover no mouse press can pick a button, which is what locks the page for the mouse
    // during a start or an update. The exchange resets the arrow once, not at every move.
    if (state.starting || state.updating) {
        if (std::exchange(state.hover, LauncherButton::None) != LauncherButton::None)
            set_shape(platform::PointerShape::Arrow);
        return;
    }
    // The cursor is in physical pixels and is divided by the scale to match the hit targets: 300
    // at scale 1.5 is tested as 200.
    const float scale = window ? static_cast<float>(window->scale_factor()) : 1.0f;
    const float x = cursor[0] / scale, y = cursor[1] / scale;
    LauncherButton under = LauncherButton::None;
    // The first match wins, so the order of the targets decides where two overlap.
    for (const HitTarget& target : launcher_hit_targets(state)) {
        if (inside(target.rect, x, y)) {
            under = target.id;
            break;
        }
    }
    if (under != LauncherButton::None && under != state.hover) {
        state.hover = under;
        set_shape(platform::PointerShape::Hand);
    } else if (under == LauncherButton::None && state.hover != LauncherButton::None) {
        state.hover = LauncherButton::None;
        set_shape(platform::PointerShape::Arrow);
    }
}

// Shared by mouse clicks and keys. Outcomes are left in `state`, and the redraw at the end makes
// them visible.
void LauncherApp::action(LauncherButton id) {
    switch (id) {
        case LauncherButton::SelectDisc:
        case LauncherButton::ChangeDisc: choose_disc(); break;
        case LauncherButton::Play: play(); break;
        case LauncherButton::ReportCrash: {
            // Takes the report out of the state, so the offer disappears after one try even if the
            // browser fails to open; the message then names the archive so that the user can still
            // find it.
            const std::optional<PendingCrashReport> crash = std::exchange(state.crash, std::nullopt);
            if (!crash) break;
            const std::expected<void, std::string> sent =
                services.opener ? write_crash_report(*services.opener, crash->archive, crash->text)
                                : std::expected<void, std::string>(std::unexpected(std::string("no browser")));
            state.message = sent ? std::string(REPORT_THANKS)
                                 : fmt::format("Couldn't open the browser ({}). The report is {}", sent.error(),
                                               crash->archive.string());
            break;
        }
        case LauncherButton::Quit: loop.exit = true; break;
        case LauncherButton::DevToggle: {
            // The switch flips in memory first and stays flipped if saving fails; the failure only
            // becomes the message.
            state.dev = !state.dev;
            if (const std::optional<std::filesystem::path> path = settings_path(services)) {
                // Loads the settings before changing one value, so the others loaded with it are
                // written back as they were.
                LauncherSettings settings = load_launcher_settings(*path);
                settings.dev = state.dev;
                if (const std::expected<void, std::string> saved = save_launcher_settings(settings, *path); !saved)
                    state.message = saved.error();
            }
            break;
        }
        case LauncherButton::None: break;
    }
    if (window) window->request_redraw();
}

void LauncherApp::choose_disc() {
    std::optional<std::filesystem::path> folder;
    // Starts the chooser beside the current image. A bare file name has no parent path, and then
    // no start folder is passed.
    if (state.disc && state.disc->path.has_parent_path()) folder = state.disc->path.parent_path();
    if (!services.pick_disc) return;
    const std::optional<std::uint64_t> owner = window ? window->native_id() : std::nullopt;
    const std::optional<std::filesystem::path> chosen = services.pick_disc(owner, folder);
    // No choice leaves the disc and the message as they were.
    if (chosen) use_disc(*chosen);
}

void LauncherApp::use_disc(const std::filesystem::path& path) {
    std::expected<CheckedDisc, std::string> checked = check_disc(path);
    // A rejected image only sets the message; the disc accepted earlier stays in place and can
    // still be played.
    if (!checked) {
        state.message = std::move(checked.error());
        return;
    }
    // Cleared before the save, because the save may set a message of its own that has to remain.
    state.message.reset();
    if (const std::optional<std::filesystem::path> settings = settings_path(services)) {
        if (const std::expected<void, std::string> saved = remember_disc(path, settings); !saved)
            state.message = "Couldn't save the launcher settings: " + saved.error();
    }
    // Reached even when saving failed: the disc can be used in this run, only the remembering is
    // lost.
    state.disc = std::move(*checked);
}

void launcher_frame(LauncherApp& app) {
    if (!app.window) return;
    // With a GPU the size is that of the configured surface, not of the window, so the page
    // matches the surface pixel for pixel even if the window has just changed.
    const auto [width, height] =
        app.gpu ? std::pair{app.gpu->config.width, app.gpu->config.height} : app.window->drawable_size();
    const float scale = static_cast<float>(app.window->scale_factor());
    LauncherApp::BackdropKey& key = app.backdrop_key;
    // The backdrop is painted only when size or scale changes, and reused for the frames between.
    // The key's scale starts at 0, which no real scale equals, so the first frame paints it.
    if (width != key.width || height != key.height || scale != key.scale) {
        if (app.backdrop.width != width || app.backdrop.height != height) app.backdrop = Canvas::create(width, height);
        app.backdrop.paint_backdrop(scale);
        key = {width, height, scale};
    }
    if (app.page.width != width || app.page.height != height) app.page = Canvas::create(width, height);
    // Seconds since the start as a float, from the replaceable clock, so a test can fix the moment
    // that is drawn.
    app.state.t = std::chrono::duration<float>(app.services.now() - app.started_at).count();
    draw_launcher_page(app.page, app.backdrop, app.fonts, app.state, scale);
    app.page.to_rgba8(app.pixels);
    if (app.gpu) app.gpu->present(app.pixels, app.page.width, app.page.height);
    if (!app.shown) {
        // Created hidden: the user never sees the window before this frame.
        app.window->show();
        // Runs once, with the first frame. A window that is minimised or already has the focus is
        // left as it is.
        if (!app.window->is_minimised() && !app.window->has_focus()) app.window->raise();
        app.shown = true;
    }
}

}  // namespace gw::app

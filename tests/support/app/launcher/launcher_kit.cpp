/*
 * Fills the launcher's services with closures over the kit, so a test steers the launcher by
 * setting the kit's fields and reads back what was asked from its lists. The closures hold the
 * kit's address, which therefore must not move while the application lives. Game starts are real
 * child processes running the stub program.
 */
#include "support/app/launcher/launcher_kit.hpp"

#include <signal.h>
#include <unistd.h>

#include "app/launcher/game_watch.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/retail_like_disc.hpp"

namespace gw::test {

// Members are built in declaration order: the temporary folder must stay ahead of the
// configuration path, and that ahead of its optional copy.
LauncherKit::LauncherKit() : cfg(dir.path() / "cfg"), folder(cfg) {
    std::filesystem::create_directories(cfg);
    app::LauncherServices& s = app.services;
    s.now = [this] { return now; };
    s.own_path = [] {
        return std::expected<std::filesystem::path, Error>(std::filesystem::path(test::STUB_GAME_PROGRAM));
    };
    s.start_game = [this](const std::filesystem::path& exe, const std::filesystem::path& image,
                          const std::optional<std::filesystem::path>& log,
                          bool dev) -> std::expected<platform::ChildProcess, Error> {
        // Recorded before the error is looked at, so a refused start is in the list too.
        starts.push_back(image.string() + (dev ? " dev" : " plain"));
        if (start_error) return std::unexpected(Error(*start_error));
        platform::ChildSpec spec;
        spec.program = exe;
        spec.args = game_mode;
        spec.log = log;
        auto child = platform::spawn_child(spec);
        if (!child) return std::unexpected(Error(child.error().io.text));
        return std::move(*child);
    };
    s.pick_disc = [this](std::optional<std::uint64_t> owner, const std::optional<std::filesystem::path>& start) {
        picks.push_back(start);
        pick_owners.push_back(owner);
        return pick_answer;
    };
    s.walk_windows = [this](const std::function<platform::WindowWalk(const platform::TopLevelWindow&)>& visit) {
        for (platform::TopLevelWindow w : desktop) {
            // Filled in on a copy at each walk, so the listed window keeps pid 0 and follows
            // whichever game is watched then; with no game it is visited with pid 0.
            if (w.pid == 0 && app.game) w.pid = static_cast<std::uint32_t>(app.game->pid());
            if (visit(w) == platform::WindowWalk::Stop) return;
        }
    };
    s.restart = [this]() -> std::expected<void, std::string> {
        ++restarts;
        if (restart_error) return std::unexpected(*restart_error);
        return {};
    };
    s.config_folder = [this] { return folder; };
    s.opener = opener;
    app.started_at = now;
}

LauncherKit::~LauncherKit() {
    // A game still watched is ended with the test.
    if (app.game) {
        ::kill(app.game->pid(), SIGKILL);
        (void)app.game->wait();
    }
}

FakeWindow& LauncherKit::attach_window() {
    platform::WindowAttributes attributes;
    attributes.inner_size = std::pair<std::uint32_t, std::uint32_t>{960, 560};
    attributes.visible = false;
    window = std::make_shared<FakeWindow>(1, attributes);
    window->size = {960, 560};
    app.window = window;
    return *window;
}

std::filesystem::path LauncherKit::good_disc(std::string_view name) const { return write_retail_like_disc(dir, name); }

void LauncherKit::tick_until_game_ends() {
    while (app.game) {
        // Leaves on a failed poll as well as on an end. The loop has no limit of its own, so a
        // game that never exits holds it here.
        if (auto end = app.game->poll(); !end || *end) break;
        ::usleep(2000);
    }
    app::launcher_update_tick(app);
}

}  // namespace gw::test

// The launcher on a virtual X display with lavapipe: the program itself shows
// its page (read back from the X server), hands the screen over to the game,
// and, in this process, stays with the message of a game that stopped.
// Without Xvfb these tests skip and say why; every GPU error fails them.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/launcher/game_watch.hpp"
#include "app/launcher/launcher_app.hpp"
#include "app/launcher/launcher_gpu.hpp"
#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/notices.hpp"
#include "app/launcher/page.hpp"
#include "platform/process.hpp"
#include "platform/window.hpp"
#include "render/gpu_device.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/launcher/launcher_kit.hpp"
#include "support/app/launcher/release_feed.hpp"
#include "support/launcher/canvas_oracle.hpp"
#include "support/platform/xvfb.hpp"
#include "support/render/png_reader.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "support/x11/x11_windows.hpp"

namespace gw::app {
namespace launcher_window_test {

using namespace std::chrono_literals;

// Bounded waits: a sanitizer build on a software GPU is slow to start.
constexpr auto WINDOW_WAIT = 90s;

// The launcher, as the user starts it, on the virtual display: a private
// configuration folder, no update check unless other variables say so, and
// the environment's own GPU.
class LauncherProcess {
public:
    using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;
    LauncherProcess(const std::filesystem::path& cfg, bool autoplay, const Variables& more = {},
                    const std::filesystem::path& program = test::GAME_PROGRAM) {
        // The GPU driver keeps allocations for the process's life on purpose.
        Variables all = {{"SDL_VIDEODRIVER", "x11"},
                         {"LSAN_OPTIONS", "detect_leaks=0"},
                         {"GW_CONFIG_DIR", cfg.string()},
                         {"GW_NO_UPDATE", "1"},
                         {"GW_LAUNCHER_AUTOPLAY", autoplay ? std::optional<std::string>("1") : std::nullopt}};
        all.insert(all.end(), more.begin(), more.end());
        for (const auto& [name, value] : all)
            variables_.push_back(std::make_unique<test::ScopedVariable>(name.c_str(), value ? value->c_str() : nullptr));
        platform::ChildSpec spec;
        spec.program = program;
        spec.output = platform::ChildOutput::Inherit;  // its GPU errors reach the test's output
        auto child = platform::spawn_child(spec);
        if (child) child_ = std::move(*child);
    }
    ~LauncherProcess() {
        if (child_ && !ended_) {
            ::kill(child_->pid(), SIGKILL);
            (void)child_->wait();
        }
    }
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    bool started() const { return child_.has_value(); }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(child_->pid()); }
    // How the launcher ended, asked until it has or `limit` has passed.
    std::optional<platform::ChildEnd> wait_for(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            const auto asked = child_->poll();
            if (!asked) return std::nullopt;
            if (*asked) {
                ended_ = true;
                return *asked;
            }
            ::usleep(20000);
        }
        return std::nullopt;
    }

private:
    std::vector<std::unique_ptr<test::ScopedVariable>> variables_;
    std::optional<platform::ChildProcess> child_;
    bool ended_ = false;
};

std::optional<std::string> no_display() {
    auto display = test::virtual_display();
    if (!display) return display.error();
    setenv("DISPLAY", display->c_str(), 1);
    return std::nullopt;
}

#define GW_NEED_DISPLAY()                                                                \
    if (const auto why = no_display()) GTEST_SKIP() << "no virtual X display: " << *why; \
    static_assert(true)

// A folder whose launcher.toml remembers the demo disc dressed as the release.
std::filesystem::path remembering_config(const test::TempDir& dir, std::filesystem::path& disc) {
    disc = test::write_launchable_demo_disc(dir);
    const std::filesystem::path cfg = dir.path() / "cfg";
    EXPECT_TRUE(remember_disc(disc, cfg / "launcher.toml").has_value());
    return cfg;
}

// Where the launcher opens on this display, from SDL's own view of it.
std::optional<std::pair<std::int32_t, std::int32_t>> expected_position() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return std::nullopt;
    float diagonal = 0, horizontal = 0, vertical = 0;
    const double scale =
        SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0 ? horizontal / 96.0 : 1.0;
    return launcher_window_position({bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h}, scale);
}

TEST(LauncherProcess, ShowsTheRememberedDiscsPageWhereItBelongs) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    std::filesystem::path disc;
    const std::filesystem::path cfg = remembering_config(dir, disc);
    LauncherProcess launcher(cfg, false);
    ASSERT_TRUE(launcher.started());
    const auto window = test::wait_for_x11_window(LAUNCHER_TITLE, launcher.pid(), WINDOW_WAIT);
    ASSERT_TRUE(window.has_value()) << window.error();
    ASSERT_EQ(window->width, 960u);
    ASSERT_EQ(window->height, 560u);
    if (const auto position = expected_position()) {
        EXPECT_EQ((std::pair{window->x, window->y}), *position);
    }
    // The window is mapped before its first frame reaches the server: read
    // it again until the corner is drawn (black is no colour of the backdrop),
    // within a bounded wait.
    auto rgb = test::x11_window_rgb(*window);
    ASSERT_TRUE(rgb.has_value()) << rgb.error();
    const auto drawn = [&] { return (*rgb)[959 * 3] != 0 || (*rgb)[959 * 3 + 1] != 0 || (*rgb)[959 * 3 + 2] != 0; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!drawn() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rgb = test::x11_window_rgb(*window);
        ASSERT_TRUE(rgb.has_value()) << rgb.error();
    }
    const auto at = [&](std::uint32_t x, std::uint32_t y, std::size_t k) {
        return (*rgb)[(static_cast<std::size_t>(y) * 960 + x) * 3 + k];
    };

    // The top right is the backdrop alone: the double-precision backdrop, within one step.
    int bad = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 944; i < 960; ++i) {
            const test::Px want = test::oracle_backdrop(i, j, 960, 560, 232.0, 270.0, 1.0);
            for (std::size_t k = 0; k < 3; ++k) {
                const int expected = test::oracle_byte(i, j, want[k]);
                const int got = at(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), k);
                if (std::abs(got - expected) > 1 && bad++ < 5)
                    ADD_FAILURE() << "backdrop at (" << i << ", " << j << ") component " << k << ": " << got
                                  << " against " << expected;
            }
        }

    // The right column's still parts are the picture of the same page, byte
    // for byte: title and card above the button, links and footer below.
    const std::filesystem::path shot = dir.path() / "ready.png";
    int status = -1;
    const std::string out =
        test::run_command(fmt::format("GW_CONFIG_DIR={} {} --shot {} --state ready --iso {} 2>&1", test::quoted(cfg),
                                      test::quoted(test::GAME_PROGRAM), test::quoted(shot), test::quoted(disc)),
                          &status);
    ASSERT_EQ(status, 0) << out;
    const auto png = test::read_png(shot);
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->width, 960u);
    LauncherState ready;
    ready.disc = CheckedDisc{};
    const Rect button = launcher_hit_targets(ready).front().rect;
    const auto still = [&](std::uint32_t y) {
        return y < static_cast<std::uint32_t>(button.y) - 24 || y >= static_cast<std::uint32_t>(button.y + button.h) + 24;
    };
    bad = 0;
    for (std::uint32_t y = 0; y < 560; ++y) {
        if (!still(y)) continue;
        for (std::uint32_t x = 462; x < 960; ++x)
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint8_t want = png->rgba[(static_cast<std::size_t>(y) * 960 + x) * 4 + k];
                if (at(x, y, k) != want && bad++ < 5)
                    ADD_FAILURE() << "page at (" << x << ", " << y << ") component " << k << ": "
                                  << int{at(x, y, k)} << " against the picture's " << int{want};
            }
    }
}

// With autoplay the launcher starts the game on the remembered disc and ends
// once the game's window is on screen; the game runs on.
TEST(LauncherProcess, AutoplayHandsTheScreenToTheGame) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    std::filesystem::path disc;
    const std::filesystem::path cfg = remembering_config(dir, disc);
    LauncherProcess launcher(cfg, true);
    ASSERT_TRUE(launcher.started());
    const std::optional<platform::ChildEnd> ended = launcher.wait_for(WINDOW_WAIT);
    ASSERT_TRUE(ended.has_value()) << test::read_text(cfg / "gw-view.log");
    EXPECT_EQ(*ended, (platform::ChildEnd{0, std::nullopt}));
    const auto game = test::wait_for_x11_window("gw-view", std::nullopt, 5s);
    ASSERT_TRUE(game.has_value()) << game.error() << "\n" << test::read_text(cfg / "gw-view.log");
    ASSERT_TRUE(game->pid.has_value());
    EXPECT_NE(*game->pid, launcher.pid());
    EXPECT_EQ(::kill(static_cast<pid_t>(*game->pid), SIGKILL), 0);
    EXPECT_FALSE(test::x11_window_shown(LAUNCHER_TITLE));
}

// The program itself, copied into a folder of its own, against the stand-in
// release: it fetches the release, but the build's key did not sign it, so
// nothing in its folder changes and the refused download leaves no stage.
// Autoplay waits for the update thread's last word, so the game's start
// (the launcher ends once its window shows) marks the check's end.
TEST(LauncherProcess, InstallsNothingItsKeyDidNotSign) {
    GW_NEED_DISPLAY();
    const test::ReleaseFeed feed;
    if (!feed.ready()) GTEST_SKIP() << feed.problem();
    test::TempDir dir;
    std::filesystem::path disc;
    const std::filesystem::path cfg = remembering_config(dir, disc);
    const std::filesystem::path program = dir.path() / "app" / "glasswingport";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(test::GAME_PROGRAM, program);
    dir.write_text("app/glasswingport-game", "left by an older version");
    const std::filesystem::path cache = dir.path() / "cache";
    LauncherProcess launcher(cfg, true,
                             {{"GW_NO_UPDATE", std::nullopt},
                              {"XDG_CACHE_HOME", cache.string()},
                              {"GW_UPDATE_API", feed.base("ok") + "/repos/o/n/releases?per_page=20"}},
                             program);
    ASSERT_TRUE(launcher.started());
    const std::optional<platform::ChildEnd> ended = launcher.wait_for(WINDOW_WAIT);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, (platform::ChildEnd{0, std::nullopt}));
    if (const auto game = test::wait_for_x11_window("gw-view", std::nullopt, 5s); game && game->pid)
        ::kill(static_cast<pid_t>(*game->pid), SIGKILL);
    const std::filesystem::path work = cache / "GlasswingPort" / "update";
    EXPECT_TRUE(std::filesystem::exists(work / "v0.1.39.sig"));
    EXPECT_FALSE(std::filesystem::exists(work / "stage-v0.1.39"));
    std::vector<std::string> in_folder;
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path()))
        in_folder.push_back(entry.path().filename());
    EXPECT_EQ(in_folder, (std::vector<std::string>{"glasswingport"}));
    EXPECT_EQ(test::read_text(cfg / NOTICES_FILE), notices_text());
}

// A game that stops with 3 leaves the launcher on screen with the coral
// message bar beside its text.
TEST(LauncherWindowOnScreen, AStoppedGamesMessageShowsInCoral) {
    GW_NEED_DISPLAY();
    const test::ScopedVariable driver("SDL_VIDEODRIVER", "x11");
    const std::optional<FontSet> fonts = find_system_fonts();
    if (!fonts) GTEST_SKIP() << "no system font";
    test::LauncherKit kit;
    kit.app.fonts = *fonts;
    kit.game_mode = {"exit3"};
    kit.app.state.disc = CheckedDisc{test::write_launchable_demo_disc(kit.dir), {}, 1};
    const std::unique_ptr<platform::WindowSystem> windows = platform::open_sdl_window_system();
    launcher_window_new(kit.app, *windows, render::default_instance_maker());
    ASSERT_TRUE(kit.app.gpu) << "no launcher window";
    kit.app.play();
    kit.tick_until_game_ends();
    ASSERT_TRUE(kit.app.state.message.has_value());
    EXPECT_TRUE(kit.app.state.message->starts_with("The game stopped (exit code: 3): ")) << *kit.app.state.message;
    const auto window = test::wait_for_x11_window(LAUNCHER_TITLE, std::nullopt, WINDOW_WAIT);
    ASSERT_TRUE(window.has_value()) << window.error();
    // Frames until the server holds one with the message (presentation may
    // lag a frame behind), within a bounded wait.
    const std::array<int, 3> coral{224, 112, 94};
    const std::size_t at = (506 * 960 + 469) * 3;
    std::array<int, 3> seen{};
    const auto until = std::chrono::steady_clock::now() + 30s;
    bool matched = false;
    while (!matched && std::chrono::steady_clock::now() < until) {
        launcher_frame(kit.app);
        (void)windows->poll_events();
        const auto rgb = test::x11_window_rgb(*window);
        ASSERT_TRUE(rgb.has_value()) << rgb.error();
        matched = true;
        for (std::size_t k = 0; k < 3; ++k) {
            seen[k] = (*rgb)[at + k];
            matched = matched && std::abs(seen[k] - coral[k]) <= 1;
        }
    }
    EXPECT_TRUE(matched) << "the pixel is " << seen[0] << ", " << seen[1] << ", " << seen[2];
    kit.app.gpu.reset();
    kit.app.window.reset();
}

// The desktop's clipboard through an SDL window: characters beyond the
// Basic Multilingual Plane round-trip, an empty text reads back as a text,
// and what is read is cut after 4096 UTF-16 units, a pair that would be
// split there read as U+FFFD.
TEST(SdlClipboard, KeepsTheClipboardsRules) {
    GW_NEED_DISPLAY();
    const test::ScopedVariable driver("SDL_VIDEODRIVER", "x11");
    const std::unique_ptr<platform::WindowSystem> windows = platform::open_sdl_window_system();
    auto made = windows->create_window({.title = "clipboard", .inner_size = std::pair(64u, 64u)});
    ASSERT_TRUE(made.has_value()) << made.error();
    platform::Window& window = **made;
    const std::string clef = "\xF0\x9D\x84\x9E";
    struct Row {
        const char* name;
        std::string set;
        std::string read;
    };
    const Row rows[] = {
        {"outside the plane", "a" + clef + "b", "a" + clef + "b"},
        {"empty", "", ""},
        {"5000 units", std::string(5000, 'a'), std::string(4096, 'a')},
        {"a pair across the cut", std::string(4095, 'b') + clef, std::string(4095, 'b') + "\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(window.clipboard_set_text(row.set));
        const std::expected<std::string, std::string> got = window.clipboard_get_text();
        ASSERT_TRUE(got.has_value()) << got.error();
        EXPECT_EQ(*got, row.read);
    }
}

}  // namespace launcher_window_test
}  // namespace gw::app

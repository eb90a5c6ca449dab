// The real program in developer mode on the demo disc, on a virtual display
// and lavapipe: the developer window opens beside the game window, draws its
// background and the active tab's accent in the colours the shader gives
// them, hides on its close request and comes back on the game window's F2.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/dev/dev_window_list.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/platform/xvfb.hpp"
#include "support/render/lavapipe.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "support/x11/x11_windows.hpp"

namespace gw::app {
namespace dev_window_x11_test {

// Polls until the condition holds or 20 seconds have passed.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// A colour's bytes as an 8-bit linear target stores it after the HUD gain.
std::array<int, 3> shaded(const DevColour& c, bool gain) {
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float v = gain ? std::min(c[i] * 1.1328125f, 1.0f) : c[i];
        out[i] = static_cast<int>(std::lround(v * 255.0f));
    }
    return out;
}

bool near(const std::optional<std::array<int, 3>>& got, const std::array<int, 3>& want) {
    if (!got) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs((*got)[i] - want[i]) > 1) return false;
    return true;
}

std::string text(const std::optional<std::array<int, 3>>& p) {
    return p ? std::to_string((*p)[0]) + "," + std::to_string((*p)[1]) + "," + std::to_string((*p)[2]) : "none";
}

TEST(DevWindowX11, OpensBesideTheGameHidesOnCloseAndComesBackOnF2) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::ScopedVariable on_display("DISPLAY", display->c_str());
    auto x = test::X11Windows::connect();
    ASSERT_TRUE(x) << x.error();
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    std::filesystem::create_directories(dir.path() / "cfg");
    std::ofstream(dir.path() / "cfg" / "display.toml") << "fullscreen = false\nwidth = 560\nheight = 420\n";
    const std::string env = "DISPLAY=" + *display + " SDL_VIDEODRIVER=x11 " + test::GPU_RUN +
                            " XDG_CACHE_HOME=" + test::quoted(dir.path() / "cache") + " timeout -s TERM -k 5 60";
    test::GameRun run;
    std::thread game([&] { run = test::run_game(test::GAME_PROGRAM, dir, {iso, "07000001", "--dev"}, env); });

    std::optional<std::uint64_t> game_window, dev_window;
    const bool opened = eventually([&] {
        game_window = x->find("gw-view");
        dev_window = x->find("Glasswing dev");
        return game_window && dev_window && x->mapped(*dev_window);
    });
    EXPECT_TRUE(opened);
    if (opened) {
        const auto g = x->rect(*game_window);
        const auto d = x->rect(*dev_window);
        ASSERT_TRUE(g && d);
        EXPECT_EQ(d->width, 640);
        EXPECT_EQ(d->height, 760);
        EXPECT_EQ(d->y, g->y);
        // The virtual screen is 1280 wide and runs no window manager (no frames).
        const int right = g->x + g->width;
        EXPECT_EQ(d->x, right + 8 + 640 <= 1280 ? right + 8 : std::max(0, 1280 - 640));

        // Between the header (32 high) and the first tab (from x 8, y 40).
        const std::array<int, 3> background = shaded(DEV_BACKGROUND, false);
        EXPECT_EQ(background, (std::array<int, 3>{18, 18, 23}));
        EXPECT_TRUE(eventually([&] { return near(x->pixel(*dev_window, 4, 36), background); }))
            << text(x->pixel(*dev_window, 4, 36));
        // Page 1's tab is active: its accent bar is 3 pixels wide at x 8.
        const std::array<int, 3> accent = shaded(DEV_ACCENT, true);
        EXPECT_TRUE(eventually([&] { return near(x->pixel(*dev_window, 9, 52), accent); }))
            << text(x->pixel(*dev_window, 9, 52));

        x->request_close(*dev_window);
        EXPECT_TRUE(eventually([&] { return !x->mapped(*dev_window); }));
        x->press_key(*game_window, "F2");
        EXPECT_TRUE(eventually([&] { return x->mapped(*dev_window); }));
        EXPECT_TRUE(eventually([&] { return near(x->pixel(*dev_window, 9, 52), accent); }))
            << text(x->pixel(*dev_window, 9, 52));
    }
    if (game_window) x->request_close(*game_window);
    game.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(test::holds(run.err, "dev window open beside the game (F2 raises it)\n")) << run.err;
    EXPECT_FALSE(test::holds(run.out + run.err, "GPU error:")) << run.err;
}

}  // namespace dev_window_x11_test
}  // namespace gw::app

// An `App` without a window, holding a level of the scene kits, with a clock
// the test moves and setters for the keys and the mouse.
//
//   test::AppKit k;                       // the regression kit's mission level
//   k.hold(platform::Key::KeyW);
//   for (int f = 0; f < 60; ++f) k.frame(1.0f / 60.0f);
//   EXPECT_EQ(k.sim().drones.frame, 60u);
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/load/loaded_level.hpp"
#include "app/frame/update.hpp"
#include "platform/window.hpp"
#include "support/platform/fake_window.hpp"
#include "support/scene/regression_kit.hpp"

namespace gw::test {

class AppKit {
public:
    // `level` absent: no level is loaded.
    explicit AppKit(std::optional<RegressionLevel> level = mission_level())
        : app([this] { return clock_now; }) {
        app.monotonic_clock = [this] { return clock_now; };
        if (level) {
            app.scene.emplace();
            app.scene->scene = build_regression_match(*level);
            app.level_id = level->tables.level_id;
        }
        app.phase_trace = &trace;
    }
    AppKit(const AppKit&) = delete;
    AppKit& operator=(const AppKit&) = delete;

    // One frame of `dt` seconds: the clock moves on, then the update runs.
    void frame(float dt) {
        clock_now += std::chrono::duration_cast<app::Instant::duration>(std::chrono::duration<double>(dt));
        app.update(dt);
    }

    void hold(platform::Key k) { app.input.held_keys.insert(k); }
    void release(platform::Key k) { app.input.held_keys.erase(k); }
    // A first press: held from now on and pressed until a tick takes it.
    void press(platform::Key k) {
        app.input.held_keys.insert(k);
        app.input.pressed_keys.insert(k);
    }
    void move_mouse(float yaw, float pitch) {
        app.input.look_delta[0] += yaw;
        app.input.look_delta[1] += pitch;
    }
    void buttons(bool left, bool right) {
        app.input.left_button_held = left;
        app.input.right_button_held = right;
    }

    sim::Sim& sim() { return *app.scene->scene.sim; }

    // Gives the App a window without a GPU whose pointer grabs are refused as asked.
    std::shared_ptr<FakeWindow> give_window(bool refuse_lock, bool refuse_confine) {
        platform::WindowAttributes attributes;
        attributes.title = "kit";
        auto window = std::make_shared<FakeWindow>(1, attributes);
        window->refuse_lock = refuse_lock;
        window->refuse_confine = refuse_confine;
        app.gpu.emplace();
        app.gpu->window = window;
        return window;
    }

    app::Instant clock_now{std::chrono::seconds(1000)};
    std::vector<std::string_view> trace;
    app::App app;
};

}  // namespace gw::test

// A developer window over a fake window: it records what the game window's
// loop asks of it and answers each list event with the layout a test gives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/dev/dev_window.hpp"
#include "support/platform/fake_window.hpp"

namespace gw::test {

class FakeDevWindow final : public app::DevWindow {
public:
    explicit FakeDevWindow(platform::WindowId id) : own(std::make_shared<FakeWindow>(id, platform::WindowAttributes{})) {}

    platform::Window& window() override { return *own; }
    void render(app::GpuState&, app::App&, app::DevPanel&) override { calls.push_back("render"); }
    void resize(app::GpuState&, std::uint32_t width, std::uint32_t height) override {
        calls.push_back(fmt::format("resize {} {}", width, height));
        own->request_redraw();
    }
    double scale_factor() const override { return scale; }
    app::DevWindowResponse layout_list(const platform::WindowEventKind&, app::DevPanel&,
                                       const std::vector<app::DevEntry>& rows, std::uint32_t width,
                                       std::uint32_t height, double s) override {
        calls.push_back(fmt::format("layout {} rows {}x{} at {}", rows.size(), width, height, s));
        return answer;
    }

    std::shared_ptr<FakeWindow> own;
    double scale = 1.0;
    app::DevWindowResponse answer = app::DevIgnored{};
    std::vector<std::string> calls;
};

}  // namespace gw::test

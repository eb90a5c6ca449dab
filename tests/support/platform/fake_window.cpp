/*
 * Builds fake windows and turns their redraw requests into events. create_window records each
 * window it makes, and poll_events walks that record, so a request surfaces only at the next poll.
 */
#include "support/platform/fake_window.hpp"

namespace gw::test {

FakeWindow::FakeWindow(platform::WindowId id, platform::WindowAttributes given)
    : attributes(std::move(given)), id_(id) {}

std::expected<std::shared_ptr<platform::Window>, std::string> FakeWindowSystem::create_window(
    const platform::WindowAttributes& attributes) {
    if (failure) return std::unexpected(*failure);
    auto window = std::make_shared<FakeWindow>(static_cast<platform::WindowId>(windows.size() + 1), attributes);
    // Minimised wins over a requested size, so such a window starts at 0 by 0.
    window->size = attributes.minimised ? std::pair<std::uint32_t, std::uint32_t>{0, 0}
                                        : attributes.inner_size.value_or(default_size);
    windows.push_back(window);
    return window;
}

std::vector<platform::Event> FakeWindowSystem::poll_events() {
    std::vector<platform::Event> out = std::move(queued);
    queued.clear();
    // Redraws follow the queued events; clearing the flag merges repeated requests into one.
    for (const auto& window : windows)
        if (std::exchange(window->redraw, false))
            out.push_back(platform::WindowEvent{window->id(), platform::WindowRedrawRequested{}});
    return out;
}

}  // namespace gw::test

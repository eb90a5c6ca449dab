#include "app/dev/dev_actions.hpp"

#include "app/app.hpp"

namespace gw::app {

std::vector<DevPage> DevPanel::build_pages(const App& /*app*/) const { return {}; }

std::optional<std::uint32_t> DevPanel::select(const App& /*app*/, std::array<float, 2> /*pointer*/,
                                              float /*aspect*/) const {
    return std::nullopt;
}

DevActionResult DevPanel::apply(App& /*app*/, const DevAction& /*action*/, Vec3 /*free_cam_pos*/,
                                float /*free_cam_yaw*/, bool /*noclip*/) {
    DevActionResult result;
    result.status = "developer tools are not built yet";
    return result;
}

void App::set_free_camera(bool on) { input.noclip = on; }

void App::dev_panel_click() {}

void App::dev_panel_action(const DevAction& /*action*/) {}

}  // namespace gw::app

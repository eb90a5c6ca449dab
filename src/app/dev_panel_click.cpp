// A click into the developer panel.
#include "app/app.hpp"

namespace gw::app {

void App::dev_panel_click() {}

}  // namespace gw::app

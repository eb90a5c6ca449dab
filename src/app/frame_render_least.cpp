// The frame's drawing after the update. Until the frame is drawn here, it
// only keeps the redraws coming.
#include "app/app.hpp"

namespace gw::app {

void App::render(float /*dt*/) {
    if (gpu && gpu->window) gpu->window->request_redraw();
}

}  // namespace gw::app

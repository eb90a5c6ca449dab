// The game window's keys.
#include "app/app.hpp"

namespace gw::app {

void App::key_event(platform::WindowId /*window*/, const platform::WindowKey& /*key*/) {}

}  // namespace gw::app

// A system without a desktop: there are no windows to walk.
#include "platform/top_level_windows.hpp"

namespace gw::platform {

void for_each_top_level_window(const std::function<WindowWalk(const TopLevelWindow&)>&) {}

}  // namespace gw::platform

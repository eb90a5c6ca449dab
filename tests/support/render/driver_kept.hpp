// Keeps the Vulkan driver named by VK_DRIVER_FILES loaded to the end of the
// process. lavapipe leaves a few small blocks behind at exit (its own, not
// ours); with the driver still loaded the leak report can name it and a
// suppression can pass over exactly those.
#pragma once

namespace gw::test {

void keep_driver_loaded();

}  // namespace gw::test

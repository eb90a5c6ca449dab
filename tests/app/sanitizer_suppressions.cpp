// The game window's tests load the desktop's and the Vulkan driver's
// libraries, which keep allocations for the life of the process on purpose.
// The driver stays loaded to the end in every test process, so that the leak
// report can name it even after the last device went.
#include "support/render/driver_kept.hpp"

namespace {
const bool DRIVER_KEPT = (gw::test::keep_driver_loaded(), true);
}  // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libdbus-1.so\nleak:libSDL2\nleak:libX11.so\nleak:libxcb\n"
           "leak:libVkLayer_khronos_validation\n";
}

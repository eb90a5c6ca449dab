// The game window's tests load the desktop's and the Vulkan driver's
// libraries, which keep allocations for the life of the process on purpose.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libdbus-1.so\nleak:libSDL2\nleak:libX11.so\nleak:libxcb\n"
           "leak:libVkLayer_khronos_validation\n";
}

// A request that the window handlers raise and the next frame render takes:
// a frame capture. Process-wide so that it can be raised from wherever the
// caller stands; the render swaps it back to false as it takes it. (The bug
// report's request is `report_requested`.)
#pragma once

#include <atomic>

namespace gw::app {

inline std::atomic<bool> CAPTURE_REQUEST{false};

}  // namespace gw::app

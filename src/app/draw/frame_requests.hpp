// Requests that the tick loop and the window handlers raise and the next
// frame render takes: a bug report of the current frame, and a frame capture.
// Process-wide because the crash and report paths raise them from wherever
// they stand; the render swaps each back to false as it takes it.
#pragma once

#include <atomic>

namespace gw::app {

inline std::atomic<bool> REPORT_REQUEST{false};
inline std::atomic<bool> CAPTURE_REQUEST{false};

}  // namespace gw::app

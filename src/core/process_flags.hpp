// Process-wide switches written once by the process entry, before any thread
// that reads them starts, and read by layers that cannot see the entry.
#pragma once

#include <atomic>

namespace gw {

// The process was started through the game entry (not a tool or a test).
extern std::atomic<bool> GAME_WINDOW_STARTED;

}  // namespace gw

/*
 * Defines the process-wide start flag, which is false until it is set.
 */
#include "core/process_flags.hpp"

namespace gw {

std::atomic<bool> GAME_WINDOW_STARTED{false};

}  // namespace gw

// Threads for a system that names none and tells nothing about its
// processors: the pose workers then fall back to running on the caller.
#include "platform/thread.hpp"

namespace gw::platform {

void set_thread_name(std::string_view) {}

std::optional<std::size_t> available_processors() { return std::nullopt; }

}  // namespace gw::platform

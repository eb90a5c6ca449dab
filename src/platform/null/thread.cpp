// Threads for a system that starts none, names none and tells nothing about
// its processors: the pose workers then fall back to running on the caller.
#include "platform/thread.hpp"

namespace gw::platform {

void set_thread_name(std::string_view) {}

bool spawn_detached(std::string_view, std::move_only_function<void()>) { return false; }

std::optional<std::size_t> available_processors() { return std::nullopt; }

}  // namespace gw::platform

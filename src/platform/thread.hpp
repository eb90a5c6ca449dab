// Threads as the pose workers and the level load need them: a name the
// debugger and the system's tools show, a thread nobody joins, and how many
// processors the process may use.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace gw::platform {

// Names the calling thread; names longer than the system allows are cut.
// Naming is a courtesy: a failure is ignored.
void set_thread_name(std::string_view name);

// Starts `body` on a new thread named `name` that nobody joins. False when
// the system cannot start a thread; `body` is then destroyed unrun, before
// the call returns.
bool spawn_detached(std::string_view name, std::move_only_function<void()> body);

// The number of processors available to the process; none when the system
// cannot tell.
std::optional<std::size_t> available_processors();

}  // namespace gw::platform

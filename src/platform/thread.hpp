// Threads as the pose workers need them: a name the debugger and the
// system's tools show, and how many processors the process may use.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace gw::platform {

// Names the calling thread; names longer than the system allows are cut.
// Naming is a courtesy: a failure is ignored.
void set_thread_name(std::string_view name);

// The number of processors available to the process; none when the system
// cannot tell.
std::optional<std::size_t> available_processors();

}  // namespace gw::platform

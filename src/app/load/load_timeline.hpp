// The load-stage timeline of the calling thread: each stage of a level load,
// and each phase of the scene build inside it, appends its label and how long
// it took. A thread's list starts empty on first use, is only ever appended
// to and lives as long as the thread, so a worker's marks and the window
// loop's never meet and need no lock.
#pragma once

#include <cstdint>
#include <string>

#include "scene/build.hpp"

namespace gw::app {

// The calling thread's list; the loader passes this same list to the scene
// build, so the build's phase marks land between the loader's own.
scene::LoadTimeline& thread_load_timeline();

// Appends (label, seconds since `start_ns` on `clock`) to the calling thread's list.
void mark_load_stage(std::string label, std::int64_t start_ns, scene::BuildClock& clock = scene::system_build_clock());

}  // namespace gw::app

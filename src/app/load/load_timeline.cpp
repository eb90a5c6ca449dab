/*
 * Gives each thread its own timeline and reads the clock at the moment of marking to end a stage.
 */
#include "app/load/load_timeline.hpp"

#include <utility>

namespace gw::app {

scene::LoadTimeline& thread_load_timeline() {
    thread_local scene::LoadTimeline timeline;
    return timeline;
}

void mark_load_stage(std::string label, std::int64_t start_ns, scene::BuildClock& clock) {
    scene::mark_load_stage(thread_load_timeline(), std::move(label), start_ns, clock.now_ns());
}

}  // namespace gw::app

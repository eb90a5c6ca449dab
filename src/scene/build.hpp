// The scene build of one loaded level: its phases in their fixed order, each
// closed by an entry of the load timeline, the simulation created in phase
// b9, and the final assembly of the `Scene` record.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gw::scene {

// The loader's stage-timing list: (label, seconds) in the order recorded.
struct LoadTimeline {
    std::vector<std::pair<std::string, double>> entries;
};

// Where the build reads the time; the platform's monotonic clock in play, a
// stepping fake in tests.
class BuildClock {
public:
    virtual ~BuildClock() = default;
    virtual std::int64_t now_ns() = 0;
};

// The platform's monotonic clock.
BuildClock& system_build_clock();

// Appends (label, seconds since `start_ns`) to the timeline.
void mark_load_stage(LoadTimeline& timeline, std::string label, std::int64_t start_ns, std::int64_t now_ns);

}  // namespace gw::scene

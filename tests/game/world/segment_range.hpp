// A firing range for the segment queries: one wall per lane, each lane a
// surface or an object that some filter lets a segment through. Lane i's wall
// stands across z = 0 from x = 2i to 2i + 1 (y from 0 to 2, facing -z); its
// segment runs from (2i + 0.5, 1, -1) to (2i + 0.5, 1, 1) and meets the wall
// at fraction 1/2.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/world/world.hpp"

namespace gw::test {

struct Lane {
    const char* name;
    std::uint8_t material = 0;
    std::uint32_t object_flags = 0;
    bool moving = false;
    std::uint64_t key = 0;  // moving lanes
    // segment_clear: the flag bits that let the segment through, and whether
    // nothing (but the skip list) ever lets it through or it is always clear.
    std::uint32_t clear_under = 0;
    bool always_clear = false;
    bool clear_when_skipping_broken = false;
    // The sweeps' filters that let the segment through.
    bool swept_past_class_14 = false;
    bool swept_past_pass_through = false;
};

struct SegmentRange {
    std::unique_ptr<world::World> world;
    std::vector<Lane> lanes;
    std::vector<std::uint32_t> models;  // per lane

    static Vec3 start(std::size_t lane) { return {2.0f * static_cast<float>(lane) + 0.5f, 1, -1}; }
    static Vec3 end(std::size_t lane) { return {2.0f * static_cast<float>(lane) + 0.5f, 1, 1}; }
};

// The range with its moving objects in place.
SegmentRange segment_range();

}  // namespace gw::test

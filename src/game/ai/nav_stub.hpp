// Stand-in for the tick's navigation and speech records until they land.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"

namespace gw::ai {

struct NavLink {
    Vec3 point;
    std::uint8_t flags = 0;
};

// A node owns its links, so copying it copies them too.
struct NavNode {
    Vec3 position;
    std::uint32_t flags = 0;
    std::vector<NavLink> links;
};

struct NavPathPoint {
    Vec3 position;
    std::uint8_t flags = 0;
};

struct NavPath {
    std::vector<NavPathPoint> points;
};

struct NavArea {
    std::uint8_t flags = 0;
    std::vector<NavNode> nodes;
    std::vector<float> link_lengths;
};

struct NavWall {
    Vec3 a, b;
    float h0 = 0.0f, h1 = 0.0f;
};

// A default graph reads as empty: present is 0, the lists hold nothing and both limits are 0. The
// lists own their elements, so a pointer or reference into one is lost when that list reallocates.
struct NavGraph {
    std::uint8_t present = 0;
    std::vector<NavNode> nodes;
    std::vector<NavPath> paths;
    std::vector<NavArea> areas;
    std::vector<NavWall> walls;
    bool has_walls = false;
    float step_limit = 0.0f;
    float slope_limit = 0.0f;
};

struct SpeechLine {
    std::uint32_t sound = 0;
    std::uint32_t suppress_key = 0;
    std::uint32_t cooldown = 0;
};

}  // namespace gw::ai

// The two steps of the renderer's visibility walk that belong to the scene:
// following the eye's cel from frame to frame through the portals it passes,
// and adding the near object cels that the portal walk missed but a straight
// line reaches. The walk owns the state both keep between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/cel_graph.hpp"
#include "game/world/planes.hpp"

namespace gw::world {
class World;
}

namespace gw::scene {

struct EyeCelState {
    std::uint64_t valid = 0;  // 0 or 1: whether `cel` holds the eye's cel
    std::uint64_t cel = 0;
    Vec3 last_eye;  // the eye position of the last call
};

struct EyeCel {
    bool valid = false;
    std::uint64_t cel = 0;
    bool operator==(const EyeCel&) const = default;
};

// The cel holding `eye`: the other side of the first portal (in portal order)
// of the previous cel that the path from the last eye position crosses, else
// the previous cel while its box holds the eye, else `cel_at_point`. Once the
// eye has a cel it keeps it while it stands outside every room cel, so a graph
// with cels always yields one.
EyeCel track_eye_cel(const world::CelGraph& graph, EyeCelState& state, const Vec3& eye, const world::World* world);

// Whether the segment from `from` to `to` crosses the triangle (a, b, c),
// ends included.
bool segment_crosses_triangle(const Vec3& from, const Vec3& to, const Vec3& a, const Vec3& b, const Vec3& c);

inline constexpr std::uint8_t RESCUE_BLOCKED = 0, RESCUE_CLEAR = 1, RESCUE_UNTESTED = 2;

struct RescueEntry {
    Vec3 eye;  // where the entry was last tested
    std::uint8_t result = RESCUE_UNTESTED;
};
// One entry per cel. The walk empties it when the collision world changes.
using RescueCache = std::vector<RescueEntry>;

// true when the segment from the first point to the second hits geometry.
using SegmentBlocked = std::function<bool(const Vec3&, const Vec3&)>;

// Marks (1) the object cels near the eye that `mask` (a byte per cel, at
// least as long as the cel list) leaves out, whose sphere meets the first
// four planes of `planes`, whose nearest box point lies within `reach` and
// which a segment to half a unit short of that point reaches; the count
// marked. A still eye reuses the cached results and tests no segment again.
std::uint64_t rescue_near_cels(const world::CelGraph& graph, std::span<std::uint8_t> mask, const Vec3& eye,
                               std::span<const world::Plane> planes, const SegmentBlocked& blocked, float reach,
                               RescueCache& cache);
std::uint64_t rescue_near_cels(const world::CelGraph& graph, std::span<std::uint8_t> mask, const Vec3& eye,
                               std::span<const world::Plane> planes, const world::World& world, float reach,
                               RescueCache& cache);

// The reach the visibility walk rescues cels within.
inline constexpr float RESCUE_REACH = 30.0f;

}  // namespace gw::scene

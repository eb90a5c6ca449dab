// The pieces of the renderer's visibility walk that tests and benchmarks
// drive alone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/world/cel_graph.hpp"
#include "render/draw_filter.hpp"

namespace gw::render {

// The walk's five planes: the four side planes, and a far plane facing back
// along the near plane's normal, 200 units ahead of the eye.
std::array<world::Plane, 5> walk_planes(const Frustum& frustum, const std::array<float, 3>& eye);

// Widens `set` by one portal hop: a cel of a portal whose two cels both lie
// in the set's range becomes visible when the other cel was visible before
// the pass (`before` receives that copy).
void widen_one_hop(const world::CelGraph& graph, std::vector<std::uint8_t>& set, std::vector<std::uint8_t>& before);

}  // namespace gw::render

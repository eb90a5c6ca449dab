// Small routines that walk one or two input lists into a new list, in input
// order. Each reserves its output only once a first element passes, so an
// input where nothing passes costs no allocation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gw::render {

// A node's box, minimum and maximum corners.
struct NodeBox {
    std::array<float, 3> min{}, max{};
    bool operator==(const NodeBox&) const = default;
};

// Every value from `start` to `end`, both included; none when `exhausted`
// or `end` < `start`.
std::vector<std::uint64_t> collect_range(std::uint64_t start, std::uint64_t end, bool exhausted);

// One byte per node: 1 for a node without a cel, else the set's byte of its
// cel. A cel outside the set stops the process (both come from one graph).
std::vector<std::uint8_t> collect_node_cel_flags(std::span<const std::optional<std::uint32_t>> node_cels,
                                                 std::span<const std::uint8_t> cel_set);

// Whether the box is inside every plane: for each plane the corner furthest
// along its normal gives normal · corner + d ≥ 0 (touching counts as inside).
bool box_in_frustum_step(const NodeBox& box, std::span<const std::array<float, 4>> planes);

// One byte per node: 1 when its box is inside the planes.
std::vector<std::uint8_t> collect_node_box_flags(std::span<const NodeBox> boxes,
                                                 std::span<const std::array<float, 4>> planes);

}  // namespace gw::render

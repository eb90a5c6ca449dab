// The level's AI volumes: oriented boxes placed for the guards' use, built once
// per level from the primary part's placements, with the containment test and
// the factor the guard tick takes from the volumes around a point. Also the
// conversion of the match bots' point records from relative to absolute.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"

namespace gw {
struct Level;
}

namespace gw::nav {

// The kind of volume whose value scales the guard tick's factor.
inline constexpr std::uint16_t AI_VOLUME_FACTOR_KIND = 0;

struct AiVolume {
    // Rows 0-2 the box's axes in world terms (not necessarily of unit length),
    // row 3 its centre and 1: a point of the box's own frame times this matrix
    // is the world point.
    Mat4 transform{};
    std::uint64_t placement_index = 0;  // in the primary part's placements, counting every placement
    std::array<float, 3> half_extent{};  // along the box's own x, y and z
    float value = 0.0f;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> slot;  // absent when built
    std::uint16_t kind = 0;  // 0 to 3
    bool operator==(const AiVolume&) const = default;
};

// The volumes of the level's primary part, in placement order; none without a
// primary part. Placements whose model cannot be found are left out, but they
// still count in the placement indices of the volumes after them.
std::vector<AiVolume> build_ai_volumes(const Level& level, std::uint32_t level_id);

// The point lies within the half extent along each of the box's axes, measured
// along the axis divided by its length; a point on a face is inside, a NaN
// measure is not.
bool volume_contains(const AiVolume& volume, Vec3 point);

// 1.0 times the value of every kind-0 volume that contains the point, in list
// order, each product rounded toward zero; times 0.75 when reduced.
float ai_volume_factor(std::span<const AiVolume> volumes, Vec3 point, bool reduced);

// A point record of the match bots, as the level holds it: the fields the
// conversion reads, in record order.
struct RelativePoints {
    std::array<std::uint8_t, 16> head{};  // carried over, never read
    std::uint32_t mode = 0;               // 1: A, B and C are offsets from P
    Vec3 a_offset;
    float d = 0.0f;
    Vec3 b_offset;
    Vec3 c_offset;
    Vec3 p;
    std::uint32_t tail = 0;  // carried over
};

struct AbsolutePoints {
    std::array<std::uint8_t, 16> head{};
    Vec3 p, a;
    float d = 0.0f;
    Vec3 b, c;
    std::uint32_t tail = 0;
    bool operator==(const AbsolutePoints&) const = default;
};

// Each record with its points made absolute (plain sums onto P); a record that
// is not relative collapses to P with d = 0.
std::vector<AbsolutePoints> absolute_points(std::span<const RelativePoints> records);

}  // namespace gw::nav

// Small services that guard creation, the guard tick and a few neighbours
// share: the guard placements' slot table, the placement lists the scene
// build takes, triangle transforms, the guards' distance from region edges,
// the watch zone codes, a segment against a placed object and the nearest
// navigation node.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/objects/drone.hpp"
#include "game/world/geometry.hpp"

namespace gw::ai {

struct NavArea;
struct NavWall;

// Three groups of eight values, each group read from two parameter words.
struct PlacementSlot {
    std::array<std::array<std::uint32_t, 8>, 3> groups{};
    bool operator==(const PlacementSlot&) const = default;
};

struct PlacementSlots {
    std::array<PlacementSlot, 17> slots{};
    bool operator==(const PlacementSlots&) const = default;

    // Reads a guard placement's parameters into the slot they name and answers
    // that slot's number; 0 when the descriptors are out of range. A valid
    // list whose group header is missing writes nothing but still answers its
    // slot.
    static std::uint32_t decode(PlacementSlots& table, std::span<const PlacementParam> params);
};

// The indices of the placements whose kind word, masked with 0xA0FF, is 0xFC.
std::vector<std::uint64_t> placements_of_kind_fc(std::span<const Placement> placements);

// Each corner through `transform_point`.
world::Triangle transform_triangle(const world::Triangle& t, const Mat4& m);
// Each corner p to ((translation + p.x row0) + p.y row1) + p.z row2.
world::Triangle transform_triangle_rows(const world::Triangle& t, const Mat4& object);

// Walls that a link of the navigation network crosses keep no guard off.
inline constexpr std::uint32_t WALL_CROSSED = 0x1C00;

// Keeps `point` at least `radius` away, horizontally, from the walls of the
// navigation network that bound `zone`, the world zone the guard stands in;
// without a zone it stays. Walls are taken from the last to the first and each
// sees the point the previous one moved.
Vec3 keep_off_edges(std::span<const NavWall> walls, Vec3 point, float radius, std::optional<std::uint64_t> zone);

// How far `point` lies in front of each watching guard's watch planes. A
// guard that copies a leader beyond the list gets 0.
void watch_zone_codes(std::span<objects::Drone> guards, Vec3 point);

struct ObjectSegmentHit {
    bool hit = false;
    float fraction = 0.0f;
    bool operator==(const ObjectSegmentHit&) const = default;
};

// The nearest front face of the object's triangles (given in its own frame)
// that the segment meets, and whether its material stops it: materials of 64
// and above never do, and 16 only when `ignore16` is clear.
ObjectSegmentHit segment_hits_object(const Mat4& object, std::span<const world::Triangle> triangles,
                                     std::span<const std::uint8_t> materials, bool ignore16, Vec3 start, Vec3 end);

struct NearestNode {
    bool found = false;
    std::uint64_t index = 0;
    bool operator==(const NearestNode&) const = default;
};

// The navigation area with the node nearest to `point`: a node within 4 in
// height beats any farther one, then the smaller horizontal distance wins
// (ties keep the earlier). Areas flagged 0x01, 0x04 or 0x08 are not used.
NearestNode nearest_nav_node(std::span<const NavArea> areas, Vec3 point);

// Per node of area `area`, how far `point` is to reach from there; supplied by
// the navigation set-up (an empty one answers an empty list).
using NodeClassSearch =
    std::function<std::vector<std::uint8_t>(std::span<const NavArea> areas, std::uint64_t area, Vec3 point)>;

// The one-sided segment-triangle test of the world (front faces only): the
// segment is `start` + t `d`, t in [0, 1].
std::optional<float> segment_triangle(const Vec3& start, const Vec3& d, const world::Triangle& triangle);

// The nearest front face of a list (a later triangle replaces only with a
// strictly smaller t): its index and t.
struct TriangleHit {
    std::size_t index = 0;
    float t = 0.0f;
};
std::optional<TriangleHit> nearest_triangle(std::span<const world::Triangle> triangles, const Vec3& start,
                                            const Vec3& end);

}  // namespace gw::ai

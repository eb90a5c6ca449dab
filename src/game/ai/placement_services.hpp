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

namespace gw::nav {
struct NavGraph;
}

namespace gw::ai {

using nav::NavGraph;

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
    // slot. `base`, when given, stands for parameters 16 and 21 (the developer
    // tools' spawns pass their own); without it they are read from the list
    // like the rest, as for a placement of the level.
    static std::uint32_t decode(PlacementSlots& table, std::span<const PlacementParam> params,
                                std::optional<std::uint32_t> base = std::nullopt);
};

// The indices of the placements whose kind word, masked with 0xA0FF, is 0xFC.
std::vector<std::uint64_t> placements_of_kind_fc(std::span<const Placement> placements);

// Each corner through `transform_point`.
world::Triangle transform_triangle(const world::Triangle& t, const Mat4& m);
// Each corner p to ((translation + p.x row0) + p.y row1) + p.z row2.
world::Triangle transform_triangle_rows(const world::Triangle& t, const Mat4& object);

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

// Per node of path `path`, how far `point` is to reach from there (a distance
// map); supplied by the navigation set-up (an empty one answers an empty list).
using NodeClassSearch = std::function<std::vector<std::uint8_t>(const NavGraph& nav, std::uint64_t path, Vec3 point)>;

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

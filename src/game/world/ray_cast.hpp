// The answer of a ray cast: the nearest blocking fraction along a segment and
// the see-through surfaces passed on the way there, each with its owner.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/collision_mesh.hpp"

namespace gw::world {

// A struck dynamic object as it stood: its key and its transform, copied so
// the caller needs no lock to read them.
struct OwnerRecord {
    std::uint64_t key = 0;
    Mat4 transform{};
};

// What a hit triangle belongs to: the world (static geometry, or a dynamic
// object without a motion record), with the cell whose node list holds the hit
// node of the static mesh; or a dynamic object.
struct RayOwner {
    enum class Tag : std::uint32_t { World = 0, Object = 1 };
    Tag tag = Tag::World;
    std::optional<std::uint32_t> cell;  // World only
    OwnerRecord record;                 // Object only

    static RayOwner in_world(std::optional<std::uint32_t> cell = std::nullopt) { return {Tag::World, cell, {}}; }
    static RayOwner of_object(const OwnerRecord& record) { return {Tag::Object, std::nullopt, record}; }
};

struct RayHit {
    RayOwner owner;
    float fraction = 0;  // along the segment, in [0, 1]
    Vec3 normal;         // unit normal of the hit triangle, facing against the segment
    std::uint8_t material = 0;
};

struct RayCast {
    std::optional<float> nearest;  // the nearest blocking fraction; none when nothing blocks
    std::vector<RayHit> hits;      // pass-through hits strictly before `nearest`, by fraction
};

// The one-sided segment-triangle test of the ray cast, dividing by the
// determinant (the node test of the collision tables multiplies by its
// reciprocal instead, and the two may differ in the last bit). The fraction t
// of a hit, or none: a back face, an edge-on triangle, a segment in the
// triangle's plane or one that misses.
std::optional<float> triangle_front_hit(const Vec3& start, const Vec3& direction, const Triangle& triangle);

// The slab test of a segment against an object's box grown by 0.001 on every
// side: dividing by the direction, a NaN fraction never narrows the interval.
bool segment_enters_grown_box(const Vec3& start, const Vec3& direction, const Vec3& min, const Vec3& max);

// The unit normal (b - a) x (c - a) over its length, the length taken as at least 1e-12.
Vec3 triangle_normal(const Triangle& triangle);

}  // namespace gw::world

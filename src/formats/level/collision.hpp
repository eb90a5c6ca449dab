// Collision geometry of a model: a node tree whose leaves own ranges of
// triangles, with quantised vertices and normals in a pool of 16-bit values.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "core/buf.hpp"

namespace gw {

using Vec3f = std::array<float, 3>;

struct CollisionLeaf {
    std::uint16_t a = 0;  // word A without the leaf bit
    std::uint16_t first = 0, end = 0;  // triangle range first .. end - 1
    std::uint16_t block = 0;           // pool base in units of 32 values
};

struct CollisionInner {
    std::uint16_t a = 0, b = 0;
};

struct CollisionNode {
    Vec3f box_a{}, box_b{}, offset{};
    float scale = 0;
    std::variant<CollisionLeaf, CollisionInner> kind;
};

struct CollisionTriangle {
    std::array<Vec3f, 3> corners{};  // winding agrees with the normal
    Vec3f normal{};
    std::uint8_t material = 0;
    float plane = 0;
};

struct MaterialTriangle {
    std::array<Vec3f, 3> corners{};
    std::uint8_t material = 0;
};

using TrianglePoints = std::array<Vec3f, 3>;

struct CollisionData {
    // Leaves may each claim the whole triangle range, so the expansion of one
    // set is bounded: sixteen times the most triangles a set can list. A higher
    // bound let a 600 KB payload ask for a quarter of a gigabyte per expansion.
    static constexpr std::uint64_t MAX_TRIANGLES = std::uint64_t{1} << 20;

    std::vector<CollisionNode> nodes;
    // i0, i1, i2, n. Named apart from triangles(), the expansion the rest of the program calls.
    std::vector<std::array<std::uint16_t, 4>> triangle_records;
    std::vector<std::uint16_t> pool;                      // taken as signed where used
    std::vector<std::uint8_t> materials;                  // one per triangle
    std::uint32_t version = 0;

    static FormatResult<CollisionData> parse(Bytes payload);

    // Leaves in node order, each leaf's triangles in index order. A leaf whose
    // range is reversed or runs past the triangle list fails the expansion.
    FormatResult<std::vector<CollisionTriangle>> triangles() const;
    FormatResult<std::vector<MaterialTriangle>> material_triangles() const;
    FormatResult<std::vector<TrianglePoints>> triangle_points() const;
};

}  // namespace gw

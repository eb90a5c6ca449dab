// One triangle table of the collision world: triangles with a material byte
// and two mark bytes each, cut into nodes of at most 16 triangles with a box,
// nodes grouped into blocks of 32 with a box, and a grid over the node boxes.
// Beside it live the primitive tests every query is made of.
//
// All tests are single precision with the operations in the order written
// here; the build forbids contraction into fused multiply-adds, so every
// machine gets the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/grid.hpp"

namespace gw::world {

// The front side is the side toward which (b - a) x (c - a) points.
struct Triangle {
    Vec3 a, b, c;
};

inline Vec3 sub(Vec3 p, Vec3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
inline Vec3 add(Vec3 p, Vec3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
inline Vec3 scale(Vec3 p, float s) { return {p.x * s, p.y * s, p.z * s}; }
inline float dot(Vec3 p, Vec3 q) { return (p.x * q.x + p.y * q.y) + p.z * q.z; }
inline Vec3 cross(Vec3 p, Vec3 q) {
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
// The smaller and the larger of two bounds, where a NaN on one side yields
// the other side, so a NaN candidate never replaces a bound (std::min and
// std::max would keep or take the NaN depending on the argument order).
inline float min_number(float a, float b) {
    if (a != a) return b;
    if (b != b) return a;
    return b < a ? b : a;
}
inline float max_number(float a, float b) {
    if (a != a) return b;
    if (b != b) return a;
    return b > a ? b : a;
}

inline float axis_of(const Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// A box with every coordinate finite and no maximum below its minimum.
bool box_valid(const Vec3& min, const Vec3& max);
// Lowers the low corner and raises the high corner to take in `p`; a NaN
// coordinate is passed over, so an axis of only NaN stays +inf / -inf (invalid).
inline void widen_box(Vec3& min, Vec3& max, const Vec3& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
}
// The box that holds nothing yet: +infinity low corner, -infinity high corner.
inline Vec3 empty_box_min() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, inf};
}
inline Vec3 empty_box_max() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {-inf, -inf, -inf};
}

// Query box q and box b overlap unless they are apart on some axis; touching
// boxes overlap and no margin is added.
bool boxes_overlap(const Vec3& q_min, const Vec3& q_max, const Vec3& b_min, const Vec3& b_max);

// Triangles first .. end - 1 of one object, with their box. While a mesh is
// assembled, `nodes` holds one such range per object instead.
struct Node {
    std::uint64_t first = 0, end = 0;
    Vec3 min, max;
};

// Nodes first .. end - 1, with the box around their boxes.
struct NodeBlock {
    std::uint64_t first = 0, end = 0;
    Vec3 min, max;
};

inline constexpr std::uint64_t NODE_TRIANGLES = 16;
inline constexpr std::uint64_t BLOCK_NODES = 32;

// Material byte: the low 6 bits are the surface class, 0x40 the pass-through bit.
inline constexpr std::uint8_t MATERIAL_PASS_THROUGH = 0x40;
inline constexpr std::uint8_t MATERIAL_CLASS_MASK = 0x3F;

struct CollisionMesh {
    // Four parallel per-triangle lists; objects follow one another.
    std::vector<Triangle> triangles;
    std::vector<std::uint8_t> materials;
    std::vector<std::uint8_t> pass_marks;       // 1: the owning map object's flag word has 0x40
    std::vector<std::uint8_t> one_sided_marks;  // 1: every material byte of the object is exactly 0x40
    // In object order and, within an object, in triangle order; a node never
    // spans two objects.
    std::vector<Node> nodes;
    // Block k covers nodes 32k .. 32k + 31, so node n is in block n / 32.
    std::vector<NodeBlock> blocks;
    std::vector<std::uint32_t> node_owners;  // the object number each node was cut from
    std::optional<WorldGrid> grid;
};

// Finishes an assembled mesh: cuts each object range into nodes of at most 16
// triangles (an empty object yields no node but keeps its number), groups the
// nodes into blocks of 32, and builds the grid over the node boxes.
void build_collision(CollisionMesh& mesh);

// The padded slab test of the segment from + t * direction, t in [0, 1],
// against the box grown by 0.001 on every side.
bool segment_overlaps_box(const Vec3& from, const Vec3& direction, const Vec3& min, const Vec3& max);

struct TriangleHit {
    bool hit = false;
    std::uint64_t triangle = 0;  // the hit triangle, or the range's end without a hit
};

// The one-sided test over triangles first .. end - 1, in ascending order,
// stopping at the first hit. A triangle seen from behind or exactly edge-on
// never hits; the bounds on u, v and t are inclusive.
TriangleHit node_triangles_hit(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end, const Vec3& from,
                               const Vec3& direction, bool skip_marked, bool skip_class_16);

// Two-sided crossing tests (either face counts).
bool segment_crosses_triangle(const Vec3& from, const Vec3& to, const Triangle& triangle);
// The same with u and v allowed down to -1e-9, so a segment through a shared
// edge of two triangles is not lost between them.
bool segment_crosses_triangle_loose(const Vec3& direction, const Vec3& from, const Triangle& triangle);

struct ClosestPoint {
    Vec3 point;
    bool on_boundary = false;  // false only for a point inside the face
};
ClosestPoint closest_point_on_triangle(const Vec3& p, const Triangle& triangle);

// The nodes of every block whose box overlaps the query box, in block order and
// within a block in node order; every node when the mesh has no blocks. The
// node boxes themselves are not tested.
class NodesInBox {
public:
    NodesInBox(const CollisionMesh& mesh, const Vec3& min, const Vec3& max);
    std::optional<std::uint32_t> next();
    // Skips n nodes, passing over whole ranges of accepted blocks at once.
    void skip(std::size_t n);
    // The number of nodes still to come, when it is known exactly: only once no
    // block is left to scan.
    std::optional<std::size_t> remaining_exact() const;

private:
    bool advance_block();

    const CollisionMesh* mesh_;
    Vec3 min_, max_;
    std::size_t next_block_ = 0;
    std::uint64_t front_ = 0, front_end_ = 0;  // the current block's nodes still to yield
};

}  // namespace gw::world

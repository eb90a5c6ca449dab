// One triangle table of the collision world: triangles with a material byte
// and two mark bytes each, cut into nodes of at most 16 triangles with a box,
// nodes grouped into blocks of 32 with a box, and a grid over the node boxes;
// with the one-sided node test and the box walk over its nodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"
#include "game/world/grid.hpp"

namespace gw::world {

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

    // Whether any triangle of the mesh meets the segment from the front.
    static bool segment_blocked(const CollisionMesh& mesh, const Vec3& start, const Vec3& end);
};

// Finishes an assembled mesh: cuts each object range into nodes of at most 16
// triangles (an empty object yields no node but keeps its number), groups the
// nodes into blocks of 32, and builds the grid over the node boxes.
void build_collision(CollisionMesh& mesh);

// Cuts one object range (triangles first .. end - 1, already in the mesh) into
// nodes of at most 16 triangles, as build_collision cuts it, appending them
// and their owner to `nodes` and `owners`.
void cut_object_nodes(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end, std::uint32_t owner,
                      std::vector<Node>& nodes, std::vector<std::uint32_t>& owners);

// Finishes a mesh whose nodes were cut already (by cut_object_nodes, object
// by object, in order): takes the nodes and their owners, groups them into
// blocks and builds the grid. The mesh comes out as build_collision makes it
// from the same object ranges.
void finish_collision(CollisionMesh& mesh, std::vector<Node> nodes, std::vector<std::uint32_t> owners);

struct TriangleHit {
    bool hit = false;
    std::uint64_t triangle = 0;  // the hit triangle, or the range's end without a hit
};

// The one-sided test over triangles first .. end - 1, in ascending order,
// stopping at the first hit. A triangle seen from behind or exactly edge-on
// never hits; the bounds on u, v and t are inclusive.
TriangleHit node_triangles_hit(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end, const Vec3& from,
                               const Vec3& direction, bool skip_marked, bool skip_class_16);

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

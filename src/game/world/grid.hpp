// The uniform grid over a mesh's node boxes, and the two ways segment queries
// use it: stop at the first node a caller's test accepts, or list every node
// whose box the segment may touch. Both fall back to a scan of the mesh's
// blocks when the grid cannot serve a segment, and under GW_GRID_VERIFY both
// check themselves against that scan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {

struct CollisionMesh;
struct ObjectMotion;
class NodeCandidates;

// Cubic cells of `cell_size` metres from `origin`; cell (x, y, z) has the index
// x + cells_x * (y + cells_y * z). Only node indexes are stored.
struct WorldGrid {
    std::vector<std::uint32_t> cell_starts;     // one per cell plus one: cell c is items[starts[c] .. starts[c+1])
    std::vector<std::uint32_t> items;           // each cell's nodes, ascending
    std::vector<std::uint32_t> overflow_nodes;  // nodes no cell holds, ascending
    std::uint64_t cells_x = 0, cells_y = 0, cells_z = 0;
    Vec3 origin;
    float cell_size = 0;

    // The aim is about 64 cells per axis, never cells under 2 metres.
    static constexpr double TARGET_CELLS = 262144.0;
    static constexpr float MIN_CELL_SIZE = 2.0f;
    // A level 1e7 m wide would ask for over half a billion cells, and a stray
    // coordinate near 1e30 for more than any memory holds. The cells double in
    // size until their count is at most sixteen times the aim; answers never
    // depend on the grid's shape, only the speed does.
    static constexpr double MAX_CELLS = 16.0 * TARGET_CELLS;
    // A node covering more cells than this is kept once, in `overflow_nodes`.
    static constexpr std::uint64_t MAX_NODE_CELLS = 4096;

    // None when no node has a valid box, or when the nodes' extent is not finite.
    static std::optional<WorldGrid> build(const CollisionMesh& mesh);

    enum class AnyHit : std::uint8_t {
        None = 0,      // no node on the segment's way is accepted
        Hit = 1,       // the test accepted a node
        Unusable = 2,  // the grid cannot serve this segment: the caller scans the blocks itself
    };

    // A caller's node test: anything callable with a node index, or with a
    // node's triangle range (first, end). Borrowed: it must outlive the query.
    class NodeTest {
    public:
        template <class F>
            requires(!std::is_same_v<std::remove_cvref_t<F>, NodeTest>)
        NodeTest(F&& test)
            : object_(const_cast<void*>(static_cast<const void*>(std::addressof(test)))),
              call_(&invoke<std::remove_reference_t<F>>) {}
        bool operator()(const CollisionMesh& mesh, std::uint32_t node) const { return call_(object_, mesh, node); }

    private:
        template <class F>
        static bool invoke(void* object, const CollisionMesh& mesh, std::uint32_t node) {
            F& f = *static_cast<F*>(object);
            if constexpr (std::is_invocable_r_v<bool, F&, std::uint64_t, std::uint64_t>) {
                const auto [first, end] = node_range(mesh, node);
                return f(first, end);
            } else {
                return f(node);
            }
        }
        static std::pair<std::uint64_t, std::uint64_t> node_range(const CollisionMesh& mesh, std::uint32_t node);

        void* object_;
        bool (*call_)(void*, const CollisionMesh&, std::uint32_t);
    };

    // Walks the cells from `from` to `to` and returns Hit at the first node that
    // passes its block's and its own box test and that `test` accepts; each node
    // is tested at most once per walk. A walk must not start another walk on
    // the same thread (the visit marks are per thread).
    static AnyHit any_hit(const CollisionMesh& mesh, const Vec3& from, const Vec3& to, NodeTest test);

    // The cells the segment's walk visits inside the grid, in walk order; none
    // when the grid cannot walk it (an end not finite or not below 1e6 in
    // magnitude, or more than 8000 cell widths).
    std::optional<std::vector<std::uint64_t>> cells_on(const Vec3& from, const Vec3& to) const;

    // Every node whose box a segment may touch. The grid serves segments of at
    // most 6 metres on every axis; longer ones, and those the grid cannot walk,
    // are answered by a block scan (every node when the mesh has no blocks).
    // The answer is the same nodes in the same order either way.
    static NodeCandidates candidates(const CollisionMesh& mesh, const Vec3& from, const Vec3& to);
};

// The nodes whose box a segment may touch, in ascending index order, from one
// of three sources: a list the grid made, every node of the mesh, or the nodes
// of the blocks the segment passes.
class NodeCandidates {
public:
    enum class Mode : std::uint8_t { List, AllNodes, Blocks };

    static NodeCandidates list(const CollisionMesh& mesh, std::span<const std::uint32_t> nodes);
    static NodeCandidates all_nodes(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction);
    static NodeCandidates blocks(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction);

    std::optional<std::uint32_t> next();
    Mode mode() const { return mode_; }

private:
    NodeCandidates(const CollisionMesh& mesh, Mode mode, const Vec3& from, const Vec3& direction)
        : mesh_(&mesh), mode_(mode), slab_(from, direction) {}

    const CollisionMesh* mesh_;
    Mode mode_;
    SegmentSlab slab_;  // the all-nodes and blocks modes test boxes with it
    // List mode: short lists (nearly all of them) live inline, so asking for
    // candidates allocates nothing.
    static constexpr std::size_t INLINE_NODES = 24;
    std::array<std::uint32_t, INLINE_NODES> inline_{};
    std::vector<std::uint32_t> list_;
    std::size_t listed_ = 0;                   // the list's length
    std::size_t at_ = 0;                       // list position, or the next node
    std::size_t block_ = 0;                    // blocks mode: the next block to test
    std::uint64_t block_node_ = 0, block_end_ = 0;  // blocks mode: the current block's nodes left
};

// The node tests of the segment queries. Each binds the mesh, the start point
// and the direction (to - from), and runs the one-sided triangle test over the
// node's triangles.
struct NodeHitAnyOptions {
    const CollisionMesh* mesh;
    Vec3 from, direction;
    bool skip_marked = false, skip_class_16 = false;
    bool operator()(std::uint32_t node) const;
};
struct NodeHitAnyRange {
    const CollisionMesh* mesh;
    Vec3 from, direction;
    bool skip_marked = false, skip_class_16 = false;
    bool operator()(std::uint64_t first, std::uint64_t end) const;
};
struct NodeHitAnyPlain {
    const CollisionMesh* mesh;
    Vec3 from, direction;
    bool operator()(std::uint32_t node) const;
};
// Pass-through triangles never block; with `use_exclusion`, neither do the
// nodes listed in `excluded`.
struct NodeHitAnyUnlisted {
    const CollisionMesh* mesh;
    Vec3 from, direction;
    std::span<const std::uint32_t> excluded;
    bool use_exclusion = false;
    bool operator()(std::uint32_t node) const;
};
// Over the dynamic mesh, whose node i is the object of motions[i]: an object
// whose key has bit 42 (ignored by rays) never blocks.
struct NodeHitAnyRayable {
    const CollisionMesh* mesh;
    Vec3 from, direction;
    const std::vector<ObjectMotion>* motions = nullptr;
    bool operator()(std::uint32_t node) const;
};

NodeHitAnyOptions node_hit_any_options(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                       bool skip_marked, bool skip_class_16);
NodeHitAnyRange node_hit_any_range(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                   bool skip_marked, bool skip_class_16);
NodeHitAnyPlain node_hit_any_plain(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction);
NodeHitAnyUnlisted node_hit_any_unlisted(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                         std::span<const std::uint32_t> excluded, bool use_exclusion);
NodeHitAnyRayable node_hit_any_rayable(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                       const std::vector<ObjectMotion>& motions);

}  // namespace gw::world

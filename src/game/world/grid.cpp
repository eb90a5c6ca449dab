#include "game/world/grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "core/float_lanes.hpp"
#include "core/host_libm.hpp"
#include "core/page_advice.hpp"
#include "core/switches.hpp"
#include "game/world/collision_mesh.hpp"
#include "game/world/grid_boxes.hpp"
#include "game/world/world_objects.hpp"

namespace gw::world {

namespace {

// Asked on every query: read once, then one load and one test.
bool verify_on() {
    static constinit const FastSwitch verify("GW_GRID_VERIFY");
    return verify.on();
}

std::string point_text(const Vec3& p) { return fmt::format("[{}, {}, {}]", p.x, p.y, p.z); }

// A difference between the grid and the scan is a broken grid: every later
// answer would be suspect, so the process stops with both answers shown.
template <class A>
[[noreturn]] void verify_failed(const char* what, const Vec3& from, const Vec3& to, const A& grid, const A& scan) {
    fmt::print(stderr, "grid {} from the scan for {} -> {}\n  grid: {}\n  scan: {}\n", what, point_text(from),
               point_text(to), grid, scan);
    std::fflush(stderr);
    std::abort();
}

// Conversions that saturate instead of overflowing; NaN becomes 0.
std::int64_t saturate_i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// saturate_i64(std::floor(v)) without the library's floor, which the
// default target has no instruction for. Below 2^62 in magnitude the
// truncation is exact and fits, and floor is the truncation less one
// where it rose (v negative with a fraction); elsewhere, an infinity and
// NaN included, the two calls themselves.
std::int64_t floor_to_i64(double v) {
    if (!(std::fabs(v) < 4611686018427387904.0)) return saturate_i64(std::floor(v));
    const auto truncated = static_cast<std::int64_t>(v);
    return static_cast<double>(truncated) > v ? truncated - 1 : truncated;
}

// A segment end the grid can take: finite and below 1e6 in magnitude.
bool walkable(const Vec3& p) {
    constexpr float LIMIT = 1e6f;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::fabs(p.x) < LIMIT &&
           std::fabs(p.y) < LIMIT && std::fabs(p.z) < LIMIT;
}

// The cell walk, in double precision: the start cell and, per axis, the step,
// the increment of the crossing parameter per cell and the next crossing.
struct GridWalk {
    std::array<std::int64_t, 3> cell{};
    std::array<std::int64_t, 3> step{};
    std::array<double, 3> increment{};
    std::array<double, 3> crossing{};
};

// A segment spanning more than this many cell widths (summed over the axes) is
// cheaper to answer by a block scan, and the bound keeps every walk short.
constexpr double MAX_WALK_CELLS = 8000.0;
// The walk goes on while the next crossing is within the segment, with room
// for the rounding of the crossings, so a segment ending on a face visits the
// cell behind it.
constexpr double WALK_END = 1.000001;

std::optional<GridWalk> start_walk(const WorldGrid& grid, const Vec3& from, const Vec3& to) {
    const double size = grid.cell_size;
    std::array<double, 3> s{}, d{};
    for (std::size_t a = 0; a < 3; ++a) {
        s[a] = (static_cast<double>(axis_of(from, a)) - static_cast<double>(axis_of(grid.origin, a))) / size;
        d[a] = (static_cast<double>(axis_of(to, a)) - static_cast<double>(axis_of(from, a))) / size;
    }
    if (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) > MAX_WALK_CELLS) return std::nullopt;
    constexpr double inf = std::numeric_limits<double>::infinity();
    GridWalk w;
    for (std::size_t a = 0; a < 3; ++a) {
        w.cell[a] = floor_to_i64(s[a]);
        w.step[a] = d[a] > 0.0 ? 1 : d[a] < 0.0 ? -1 : 0;
        w.increment[a] = d[a] == 0.0 ? inf : 1.0 / std::fabs(d[a]);
        const double c = static_cast<double>(w.cell[a]);
        w.crossing[a] = d[a] > 0.0 ? (c + 1.0 - s[a]) / d[a] : d[a] < 0.0 ? (c - s[a]) / d[a] : inf;
    }
    return w;
}

// The cell walk, one cell at a time. It steps the caller's walk in place:
// a copy of the walk costs a short query more than its first step.
class WalkCursor {
public:
    WalkCursor(const WorldGrid& grid, GridWalk& walk)
        : walk_(walk), counts_{grid.cells_x, grid.cells_y, grid.cells_z}, cells_x_(grid.cells_x),
          cells_y_(grid.cells_y) {}

    // The next cell of the walk that lies in the grid, or none at the walk's end.
    std::optional<std::uint64_t> next() {
        while (!done_) {
            bool inside = true;
            for (std::size_t a = 0; a < 3; ++a)
                inside = inside && walk_.cell[a] >= 0 && static_cast<std::uint64_t>(walk_.cell[a]) < counts_[a];
            std::uint64_t cell = 0;
            if (inside) {
                const auto x = static_cast<std::uint64_t>(walk_.cell[0]);
                const auto y = static_cast<std::uint64_t>(walk_.cell[1]);
                const auto z = static_cast<std::uint64_t>(walk_.cell[2]);
                cell = x + cells_x_ * (y + cells_y_ * z);
            }
            // Equal crossings step along x before y before z.
            const std::array<double, 3>& t = walk_.crossing;
            const std::size_t axis = (t[0] <= t[1] && t[0] <= t[2]) ? 0 : (t[1] <= t[2] ? 1 : 2);
            if (!(t[axis] <= WALK_END)) {
                done_ = true;
            } else {
                walk_.cell[axis] += walk_.step[axis];
                walk_.crossing[axis] += walk_.increment[axis];
            }
            if (inside) return cell;
        }
        return std::nullopt;
    }

private:
    GridWalk& walk_;
    std::array<std::uint64_t, 3> counts_;
    std::uint64_t cells_x_, cells_y_;
    bool done_ = false;
};

// Visits the cells of the walk that lie in the grid, in walk order, until
// `visit` returns true; returns whether it did.
template <class Visit>
bool run_walk(const WorldGrid& grid, GridWalk& walk, Visit&& visit) {
    WalkCursor cursor(grid, walk);
    while (const std::optional<std::uint64_t> cell = cursor.next())
        if (visit(*cell)) return true;
    return false;
}

// Walks the cells as run_walk does, but asks for the lists of the cell after
// the current one before visiting the current one: the walk waits on those
// loads, and a cell's visit gives them time to arrive. Prefetches change no
// answer.
template <class Visit>
bool run_walk_ahead(const WorldGrid& grid, GridWalk& walk, Visit&& visit) {
    WalkCursor cursor(grid, walk);
    std::optional<std::uint64_t> cell = cursor.next();
    while (cell) {
        const std::optional<std::uint64_t> after = cursor.next();
        if (after) __builtin_prefetch(grid.items.data() + grid.cell_starts[*after]);
        if (visit(*cell)) return true;
        cell = after;
    }
    return false;
}

// SegmentSlab::overlaps for the boxes the grid's cells list, three axes at
// once. It gives the same answer on those boxes:
// - The build lists a node in cells only when its box is valid (finite, no
//   maximum below its minimum), and a walk's ends are finite and below 1e6,
//   so the direction is finite and a non-flat axis has a finite, non-zero
//   reciprocal. Every crossing (lo - p) * r is then a number, never NaN (at
//   worst an overflow to an infinity), so the NaN cases of min_number and
//   max_number never arise and plain minimum and maximum pick the same values.
// - Each lane rounds the very operations of the scalar test (no contraction).
// - overlaps() narrows [0, 1] axis by axis and fails as soon as the interval
//   is empty; the near end only rises and the far end only falls, so it fails
//   exactly when the largest near end exceeds the smallest far end, which is
//   what is compared here.
// A segment flat on some axis keeps the scalar test (`usable` is false).
class CellSlab {
public:
    CellSlab(const Vec3& from, const Vec3& direction) {
        usable_ = true;
        for (std::size_t a = 0; a < 3; ++a) {
            const float d = axis_of(direction, a);
            if (std::fabs(d) < 1e-12f) usable_ = false;
            start_[a] = axis_of(from, a);
            reciprocal_[a] = 1.0f / d;  // as SegmentSlab forms it
        }
        start_[3] = 0;
        reciprocal_[3] = 0;
    }
    bool usable() const { return usable_; }

    // The node's box is valid (it is listed in a cell).
    bool overlaps(const Node& node) const {
        static_assert(offsetof(Node, max) == offsetof(Node, min) + 12 && sizeof(Node) == offsetof(Node, max) + 12);
        constexpr float PAD = 0.001f;
        // Lanes min.x min.y min.z max.x, and min.z max.x max.y max.z: two loads inside the node.
        Lanes low, high;
        std::memcpy(&low, &node.min, sizeof low);
        std::memcpy(&high, reinterpret_cast<const char*>(&node.max) - 4, sizeof high);
        high = __builtin_shufflevector(high, high, 1, 2, 3, 0);
        const Lanes pad = {PAD, PAD, PAD, PAD};
        const Lanes t1 = ((low - pad) - start_) * reciprocal_;
        const Lanes t2 = ((high + pad) - start_) * reciprocal_;
        // Per lane the nearer and the farther crossing; lane 3 (no axis)
        // gives 0 to the near end, and its far end is set to 1.
#if defined(__SSE__)
        // minps(a, b) is a < b ? a : b and maxps(a, b) is a > b ? a : b, lane
        // by lane, so these are the two selections below to the bit, NaN and
        // zeros of either sign included; as one instruction each.
        const __m128 a = reinterpret_cast<__m128>(t1), b = reinterpret_cast<__m128>(t2);
        const Lanes near = reinterpret_cast<Lanes>(_mm_min_ps(a, b));
        const Lanes far = reinterpret_cast<Lanes>(_mm_max_ps(b, a)) + far_floor_;
#else
        const Lanes near = t1 < t2 ? t1 : t2;
        const Lanes far = (t1 < t2 ? t2 : t1) + far_floor_;
#endif
        const Lanes near_turned = __builtin_shufflevector(near, near, 2, 3, 0, 1);
        const Lanes far_turned = __builtin_shufflevector(far, far, 2, 3, 0, 1);
        const Lanes near_2 = near > near_turned ? near : near_turned;
        const Lanes far_2 = far < far_turned ? far : far_turned;
        // Lanes 0 and 1 hold the two halves' nearer and farther ends. With no
        // NaN, the largest near end exceeds the smallest far end exactly when
        // some near end exceeds some far end: lane against lane, and lane
        // against the other lane.
        const Lanes far_crossed = __builtin_shufflevector(far_2, far_2, 1, 0, 3, 2);
        const LaneMasks apart = (near_2 > far_2) | (near_2 > far_crossed);
        return (lane_bits(apart) & 3u) == 0;
    }

private:
    Lanes start_{}, reciprocal_{};
    // Lane 3's crossings are both 0 (a finite number times 0), so adding 1
    // there makes its far end 1; the other lanes add 0, which changes no
    // number (an infinity stays an infinity, -0 + 0 = +0 compares the same).
    Lanes far_floor_ = {0, 0, 0, 1};
    bool usable_ = false;
};

// Asks for the triangles of a node ahead of its test.
void prefetch_triangles(const CollisionMesh& mesh, const Node& node) {
    if (node.first >= node.end || node.end > mesh.triangles.size()) return;
    const char* p = reinterpret_cast<const char*>(mesh.triangles.data() + node.first);
    const char* const end = reinterpret_cast<const char*>(mesh.triangles.data() + node.end);
    for (; p < end; p += 64) __builtin_prefetch(p);
    __builtin_prefetch(end - 1);
}

std::span<const std::uint32_t> cell_items(const WorldGrid& grid, std::uint64_t cell) {
    const std::uint32_t begin = grid.cell_starts[cell];
    const std::uint32_t end = grid.cell_starts[cell + 1];
    return std::span<const std::uint32_t>(grid.items).subspan(begin, end - begin);
}

// The visit marks of this thread's walks: a node whose mark equals the stamp
// was seen in the current walk, so no mark is cleared between walks.
struct VisitStamps {
    std::uint32_t stamp = 0;
    std::vector<std::uint32_t> marks;
};
thread_local VisitStamps visit_stamps;
// The candidate lists keep marks of their own: a list is complete before the
// caller sees it, so a caller may ask for candidates inside an any-hit walk.
thread_local VisitStamps candidate_stamps;

std::uint32_t next_stamp(VisitStamps& v, std::size_t node_count) {
    if (v.marks.size() < node_count) {
        // A resize clears every mark: an old mark equal to the restarted stamp
        // would hide its node from this walk.
        v.marks.assign(node_count, 0);
        v.stamp = 1;
    } else if (++v.stamp == 0) {
        std::fill(v.marks.begin(), v.marks.end(), 0u);
        v.stamp = 1;
    }
    return v.stamp;
}

void insertion_sort(std::vector<std::uint32_t>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        const std::uint32_t x = v[i];
        std::size_t j = i;
        for (; j > 0 && v[j - 1] > x; --j) v[j] = v[j - 1];
        v[j] = x;
    }
}

}  // namespace

std::optional<WorldGrid> WorldGrid::build(const CollisionMesh& mesh) {
    bool any = false;
    Vec3 low = empty_box_min(), high = empty_box_max();
    for (const Node& node : mesh.nodes) {
        if (!box_valid(node.min, node.max)) continue;
        any = true;
        widen_box(low, high, node.min);
        widen_box(low, high, node.max);
    }
    if (!any) return std::nullopt;

    std::array<double, 3> extent{};
    for (std::size_t a = 0; a < 3; ++a) {
        const float difference = axis_of(high, a) - axis_of(low, a);
        extent[a] = static_cast<double>(difference) + static_cast<double>(0.2f);
        // Finite boxes can still be apart by more than a float holds.
        if (!std::isfinite(extent[a])) return std::nullopt;
    }

    WorldGrid grid;
    grid.cell_size =
        std::max(static_cast<float>(host_cbrt(extent[0] * extent[1] * extent[2] / TARGET_CELLS)), MIN_CELL_SIZE);
    std::array<double, 3> counts{};
    for (;;) {
        for (std::size_t a = 0; a < 3; ++a) counts[a] = std::ceil(extent[a] / static_cast<double>(grid.cell_size));
        if (counts[0] * counts[1] * counts[2] <= MAX_CELLS) break;
        grid.cell_size *= 2.0f;
    }
    grid.cells_x = static_cast<std::uint64_t>(counts[0]);
    grid.cells_y = static_cast<std::uint64_t>(counts[1]);
    grid.cells_z = static_cast<std::uint64_t>(counts[2]);
    grid.origin = {low.x - 0.1f, low.y - 0.1f, low.z - 0.1f};

    // Cell ranges per node, in single precision; a node touching a face is
    // counted in the cells on both sides of it. A node's range is worked out
    // again where the lists are filled rather than kept: the same arithmetic
    // on the same box gives the same cells, and a large level's ranges would
    // be megabytes written once and read once.
    struct Span {
        std::array<std::uint64_t, 3> lo{}, hi{};
    };
    const std::array<std::uint64_t, 3> axis_cells{grid.cells_x, grid.cells_y, grid.cells_z};
    const std::uint64_t cell_count = grid.cells_x * grid.cells_y * grid.cells_z;
    // None when the box lies outside the grid on some axis.
    auto span_of = [&](const Node& node) -> std::optional<Span> {
        Span span;
        for (std::size_t a = 0; a < 3; ++a) {
            const float o = axis_of(grid.origin, a);
            const float lo = std::floor((axis_of(node.min, a) - 0.05f - o) / grid.cell_size);
            const float hi = std::floor((axis_of(node.max, a) + 0.05f - o) / grid.cell_size);
            const std::int64_t lo_cell = saturate_i64(static_cast<double>(lo));
            const std::int64_t hi_cell = saturate_i64(static_cast<double>(hi));
            const auto count = static_cast<std::int64_t>(axis_cells[a]);
            if (hi_cell < 0 || lo_cell >= count) return std::nullopt;
            span.lo[a] = static_cast<std::uint64_t>(std::max<std::int64_t>(lo_cell, 0));
            span.hi[a] = static_cast<std::uint64_t>(std::min<std::int64_t>(hi_cell, count - 1));
        }
        return span;
    };
    auto for_each_cell = [&](const Span& span, auto&& visit) {
        for (std::uint64_t z = span.lo[2]; z <= span.hi[2]; ++z)
            for (std::uint64_t y = span.lo[1]; y <= span.hi[1]; ++y)
                for (std::uint64_t x = span.lo[0]; x <= span.hi[0]; ++x)
                    visit(x + grid.cells_x * (y + grid.cells_y * z));
    };

    // Each cell's count goes in its own start, which a running sum then turns
    // into the end of its list.
    std::vector<std::uint32_t>& starts = grid.cell_starts;
    reserve_large_table(starts, cell_count + 1);
    starts.assign(cell_count + 1, 0);
    std::vector<std::uint8_t> in_cells(mesh.nodes.size(), 0);
    std::uint64_t total_items = 0;
    for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
        const Node& node = mesh.nodes[n];
        const std::optional<Span> span = box_valid(node.min, node.max) ? span_of(node) : std::nullopt;
        const std::uint64_t covered = !span ? 0
                                            : (span->hi[0] - span->lo[0] + 1) * (span->hi[1] - span->lo[1] + 1) *
                                                  (span->hi[2] - span->lo[2] + 1);
        // The lists are indexed in 32 bits; a node that would carry them past
        // that is kept once, in the overflow list, where queries still find it.
        const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - total_items;
        if (!span || covered > MAX_NODE_CELLS || covered > room) {
            grid.overflow_nodes.push_back(static_cast<std::uint32_t>(n));
            continue;
        }
        total_items += covered;
        in_cells[n] = 1;
        for_each_cell(*span, [&](std::uint64_t c) { ++starts[c]; });
    }
    std::uint32_t total = 0;
    for (std::uint64_t c = 0; c < cell_count; ++c) {
        total += starts[c];
        starts[c] = total;
    }
    starts[cell_count] = total;

    // Filled from the back, nodes in descending order: each cell's list comes
    // out ascending, and each start steps back from its list's end to its
    // list's beginning.
    reserve_large_table(grid.items, total);
    grid.items.resize(total);
    for (std::size_t n = mesh.nodes.size(); n-- > 0;) {
        if (in_cells[n] == 0) continue;
        for_each_cell(*span_of(mesh.nodes[n]), [&](std::uint64_t c) {
            grid.items[--starts[c]] = static_cast<std::uint32_t>(n);
        });
    }
    return grid;
}

std::optional<std::vector<std::uint64_t>> WorldGrid::cells_on(const Vec3& from, const Vec3& to) const {
    if (!walkable(from) || !walkable(to)) return std::nullopt;
    std::optional<GridWalk> walk = start_walk(*this, from, to);
    if (!walk) return std::nullopt;
    std::vector<std::uint64_t> cells;
    run_walk(*this, *walk, [&](std::uint64_t cell) {
        cells.push_back(cell);
        return false;
    });
    return cells;
}

std::pair<std::uint64_t, std::uint64_t> WorldGrid::NodeTest::node_range(const CollisionMesh& mesh,
                                                                        std::uint32_t node) {
    return {mesh.nodes[node].first, mesh.nodes[node].end};
}

WorldGrid::AnyHit WorldGrid::any_hit(const CollisionMesh& mesh, const Vec3& from, const Vec3& to, NodeTest test) {
    if (!mesh.grid || mesh.blocks.empty()) return AnyHit::Unusable;
    if (!walkable(from) || !walkable(to)) return AnyHit::Unusable;
    const WorldGrid& grid = *mesh.grid;
    std::optional<GridWalk> walk = start_walk(grid, from, to);
    if (!walk) return AnyHit::Unusable;

    VisitStamps& visits = visit_stamps;
    const std::uint32_t stamp = next_stamp(visits, mesh.nodes.size());
    // No walk starts inside this one, so the marks stay where they are; held
    // in a local, the thread's storage is looked up once per walk, not per node.
    std::uint32_t* const marks = visits.marks.data();
    const Vec3 direction = sub(to, from);
    const Node* const nodes = mesh.nodes.data();
    const NodeBlock* const blocks = mesh.blocks.data();
    // The scalar box test, set up only when a walk needs it (a segment flat
    // on some axis, or a node no cell lists): its setup is pure.
    std::optional<SegmentSlab> slab;
    // The node's own box is tested before its block's (most nodes fail their
    // own): both tests are pure, so their order changes no answer.
    auto accepts = [&](std::uint32_t n) {
        if (marks[n] == stamp) return false;
        marks[n] = stamp;
        const Node& node = nodes[n];
        const NodeBlock& block = blocks[n / BLOCK_NODES];
        return slab->overlaps(node.min, node.max) && slab->overlaps(block.min, block.max) && test(mesh, n);
    };
    // The nodes a cell lists have valid boxes, so their box test is the
    // three-lane one (see CellSlab) and their block's test is left out: the
    // block's box holds the node's (finish_collision widens it by every node
    // box of the block, so its bounds are at or beyond the node's, numbers or
    // infinities, never NaN). Each step of a crossing, (bound - pad - p) * r,
    // rounds monotonically, so on every axis the block's crossings lie at or
    // beyond the node's, the block's interval holds the node's, and a node
    // that passes its own test passes its block's.
    const CellSlab cell_slab(from, direction);
    bool hit = false;
    if (cell_slab.usable()) {
        hit = run_walk_ahead(grid, *walk, [&](std::uint64_t cell) {
            for (const std::uint32_t n : cell_items(grid, cell)) {
                if (marks[n] == stamp) continue;
                marks[n] = stamp;
                if (cell_slab.overlaps(nodes[n]) && test(mesh, n)) return true;
            }
            return false;
        });
    } else {
        slab.emplace(from, direction);
        hit = run_walk(grid, *walk, [&](std::uint64_t cell) {
            for (const std::uint32_t n : cell_items(grid, cell))
                if (accepts(n)) return true;
            return false;
        });
    }
    if (!hit && !grid.overflow_nodes.empty()) {
        if (!slab) slab.emplace(from, direction);
        hit = std::any_of(grid.overflow_nodes.begin(), grid.overflow_nodes.end(), accepts);
    }

    if (verify_on()) {
        bool scan = false;
        NodeCandidates scanned = NodeCandidates::blocks(mesh, from, direction);
        while (const std::optional<std::uint32_t> n = scanned.next()) {
            if (test(mesh, *n)) {
                scan = true;
                break;
            }
        }
        if (scan != hit) verify_failed("any-hit differs", from, to, int{hit}, int{scan});
    }
    return hit ? AnyHit::Hit : AnyHit::None;
}

NodeCandidates WorldGrid::candidates(const CollisionMesh& mesh, const Vec3& from, const Vec3& to) {
    // A mesh without nodes (the second mesh of most levels) has none to offer:
    // an empty list, without setting up a scan.
    if (mesh.nodes.empty()) return NodeCandidates::list(mesh, {});
    // Up to this length on every axis the walk is always the cheaper; past
    // it, the walk is taken while it crosses fewer cells than half the mesh's
    // blocks, since a block scan tests every block of the level however
    // short the segment's way through it. Either source gives the same nodes.
    constexpr float GRID_REACH = 6.0f;
    const Vec3 d = sub(to, from);
    bool short_segment = std::fabs(d.x) <= GRID_REACH && std::fabs(d.y) <= GRID_REACH && std::fabs(d.z) <= GRID_REACH;
    if (!short_segment && mesh.grid) {
        const double cells =
            (std::fabs(static_cast<double>(d.x)) + std::fabs(static_cast<double>(d.y)) +
             std::fabs(static_cast<double>(d.z))) / static_cast<double>(mesh.grid->cell_size);
        short_segment = cells * 2.0 <= static_cast<double>(mesh.blocks.size());
    }
    if (mesh.grid && !mesh.blocks.empty() && short_segment && walkable(from) && walkable(to)) {
        const WorldGrid& grid = *mesh.grid;
        if (std::optional<GridWalk> walk = start_walk(grid, from, to)) {
            // Each node is looked at once, however many visited cells hold it,
            // and kept when the segment passes its box and its block's box
            // (in that order: most nodes fail their own box, and the answer of
            // the two pure tests does not depend on their order). The kept
            // nodes, sorted, are the set the cells list, sorted, less the
            // nodes the segment cannot touch.
            VisitStamps& seen = candidate_stamps;
            const std::uint32_t stamp = next_stamp(seen, mesh.nodes.size());
            // The scalar box test, set up only when needed, as in any_hit.
            std::optional<SegmentSlab> slab;
            // This thread's list, kept with its capacity from call to call.
            thread_local std::vector<std::uint32_t> kept;
            std::vector<std::uint32_t>& list = kept;
            list.clear();
            auto take = [&](std::uint32_t n) {
                if (seen.marks[n] == stamp) return;
                seen.marks[n] = stamp;
                const Node& node = mesh.nodes[n];
                const NodeBlock& block = mesh.blocks[n / BLOCK_NODES];
                if (slab->overlaps(node.min, node.max) && slab->overlaps(block.min, block.max)) list.push_back(n);
            };
            // The listed nodes' boxes are valid: the three-lane test without
            // the block's, as in any_hit.
            const CellSlab cell_slab(from, d);
            std::uint32_t* const marks = seen.marks.data();
            const Node* const node_boxes = mesh.nodes.data();
            if (cell_slab.usable()) {
                run_walk_ahead(grid, *walk, [&](std::uint64_t cell) {
                    for (const std::uint32_t n : cell_items(grid, cell)) {
                        if (marks[n] == stamp) continue;
                        marks[n] = stamp;
                        if (cell_slab.overlaps(node_boxes[n])) {
                            // The caller tests every kept node's triangles next.
                            prefetch_triangles(mesh, node_boxes[n]);
                            list.push_back(n);
                        }
                    }
                    return false;
                });
            } else {
                slab.emplace(from, d);
                run_walk(grid, *walk, [&](std::uint64_t cell) {
                    for (const std::uint32_t n : cell_items(grid, cell)) take(n);
                    return false;
                });
            }
            if (!grid.overflow_nodes.empty() && !slab) slab.emplace(from, d);
            for (const std::uint32_t n : grid.overflow_nodes) take(n);
            if (list.size() < 21) insertion_sort(list);
            else std::sort(list.begin(), list.end());

            if (verify_on()) {
                std::vector<std::uint32_t> scan;
                NodeCandidates nodes = NodeCandidates::blocks(mesh, from, d);
                while (const std::optional<std::uint32_t> n = nodes.next()) scan.push_back(*n);
                if (scan != list) verify_failed("candidates differ", from, to, list, scan);
            }
            return NodeCandidates::list(mesh, list);
        }
    }
    return mesh.blocks.empty() ? NodeCandidates::all_nodes(mesh, from, d) : NodeCandidates::blocks(mesh, from, d);
}

bool grid_nodes_overlapping(const CollisionMesh& mesh, const Vec3& min, const Vec3& max,
                            std::vector<std::uint32_t>& out) {
    if (!mesh.grid || !box_valid(min, max)) return false;
    const WorldGrid& grid = *mesh.grid;
    // The box's cells are found as the build found each node's: a node whose
    // box overlaps the query box is listed in a cell of this range or in the
    // overflow list. Per axis, node.min <= max and min <= node.max; every step
    // of the cell formula (the 0.05 margins, the origin, the division, floor,
    // the saturation and the clamp to the grid) is rounded monotonically, so
    // the node's first cell is at most the box's last and the box's first at
    // most the node's last: the two clamped ranges meet. The block walk's
    // own block test changes nothing: a block's box holds each of its nodes'
    // boxes, so a node that passes its own test passes its block's.
    const std::array<std::uint64_t, 3> axis_cells{grid.cells_x, grid.cells_y, grid.cells_z};
    std::array<std::uint64_t, 3> lo{}, hi{};
    std::uint64_t covered = 1;
    for (std::size_t a = 0; a < 3; ++a) {
        const float o = axis_of(grid.origin, a);
        const auto last = static_cast<std::int64_t>(axis_cells[a]) - 1;
        const std::int64_t l =
            saturate_i64(static_cast<double>(std::floor((axis_of(min, a) - 0.05f - o) / grid.cell_size)));
        const std::int64_t h =
            saturate_i64(static_cast<double>(std::floor((axis_of(max, a) + 0.05f - o) / grid.cell_size)));
        lo[a] = static_cast<std::uint64_t>(std::clamp<std::int64_t>(l, 0, last));
        hi[a] = static_cast<std::uint64_t>(std::clamp<std::int64_t>(h, 0, last));
        covered *= hi[a] - lo[a] + 1;
    }
    // Past one cell per block (and a few cells more in a small mesh) the
    // block walk is the cheaper of the two.
    if (covered > std::max<std::size_t>(mesh.blocks.size(), 64)) return false;

    VisitStamps& seen = candidate_stamps;
    const std::uint32_t stamp = next_stamp(seen, mesh.nodes.size());
    std::uint32_t* const marks = seen.marks.data();
    const std::size_t first = out.size();
    auto take = [&](std::uint32_t n) {
        if (marks[n] == stamp) return;
        marks[n] = stamp;
        const Node& node = mesh.nodes[n];
        if (boxes_overlap(min, max, node.min, node.max)) out.push_back(n);
    };
    for (std::uint64_t z = lo[2]; z <= hi[2]; ++z)
        for (std::uint64_t y = lo[1]; y <= hi[1]; ++y)
            for (std::uint64_t x = lo[0]; x <= hi[0]; ++x)
                for (const std::uint32_t n : cell_items(grid, x + grid.cells_x * (y + grid.cells_y * z))) take(n);
    for (const std::uint32_t n : grid.overflow_nodes) take(n);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());

    if (verify_on()) {
        std::vector<std::uint32_t> scan;
        NodesInBox nodes(mesh, min, max);
        while (const std::optional<std::uint32_t> n = nodes.next())
            if (boxes_overlap(min, max, mesh.nodes[*n].min, mesh.nodes[*n].max)) scan.push_back(*n);
        const std::vector<std::uint32_t> grid_list(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        if (scan != grid_list) verify_failed("box nodes differ", min, max, grid_list, scan);
    }
    return true;
}

NodeCandidates NodeCandidates::list(const CollisionMesh& mesh, std::span<const std::uint32_t> nodes) {
    NodeCandidates c(mesh, Mode::List, {}, {});
    if (nodes.size() <= INLINE_NODES) std::copy(nodes.begin(), nodes.end(), c.inline_.begin());
    else c.list_.assign(nodes.begin(), nodes.end());
    c.listed_ = nodes.size();
    return c;
}

NodeCandidates NodeCandidates::all_nodes(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction) {
    return NodeCandidates(mesh, Mode::AllNodes, from, direction);
}

NodeCandidates NodeCandidates::blocks(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction) {
    return NodeCandidates(mesh, Mode::Blocks, from, direction);
}

std::optional<std::uint32_t> NodeCandidates::next() {
    const std::vector<Node>& nodes = mesh_->nodes;
    switch (mode_) {
    case Mode::List: {
        if (at_ >= listed_) return std::nullopt;
        const std::uint32_t n = listed_ <= INLINE_NODES ? inline_[at_] : list_[at_];
        // Lists are made from this mesh's grid; a node outside the mesh is a broken grid.
        if (n >= nodes.size()) std::abort();
        ++at_;
        return n;
    }
    case Mode::AllNodes:
        while (at_ < nodes.size()) {
            const std::size_t n = at_++;
            if (slab_.overlaps(nodes[n].min, nodes[n].max)) return static_cast<std::uint32_t>(n);
        }
        return std::nullopt;
    case Mode::Blocks:
        for (;;) {
            while (block_node_ < block_end_) {
                const std::uint64_t n = block_node_++;
                if (slab_.overlaps(nodes[n].min, nodes[n].max)) return static_cast<std::uint32_t>(n);
            }
            const std::vector<NodeBlock>& blocks = mesh_->blocks;
            while (block_ < blocks.size() &&
                   !slab_.overlaps(blocks[block_].min, blocks[block_].max))
                ++block_;
            if (block_ >= blocks.size()) return std::nullopt;
            block_node_ = blocks[block_].first;
            block_end_ = std::min<std::uint64_t>(blocks[block_].end, nodes.size());
            ++block_;
        }
    }
    return std::nullopt;
}

bool NodeHitAnyOptions::operator()(std::uint32_t node) const {
    const Node& n = mesh->nodes[node];
    return node_triangles_hit(*mesh, n.first, n.end, from, direction, skip_marked, skip_class_16).hit;
}

bool NodeHitAnyRange::operator()(std::uint64_t first, std::uint64_t end) const {
    return node_triangles_hit(*mesh, first, end, from, direction, skip_marked, skip_class_16).hit;
}

bool NodeHitAnyPlain::operator()(std::uint32_t node) const {
    const Node& n = mesh->nodes[node];
    return node_triangles_hit(*mesh, n.first, n.end, from, direction, false, false).hit;
}

bool NodeHitAnyUnlisted::operator()(std::uint32_t node) const {
    if (use_exclusion && std::find(excluded.begin(), excluded.end(), node) != excluded.end()) return false;
    const Node& n = mesh->nodes[node];
    return node_triangles_hit(*mesh, n.first, n.end, from, direction, true, false).hit;
}

bool NodeHitAnyRayable::operator()(std::uint32_t node) const {
    if (motions != nullptr && node < motions->size() && ((*motions)[node].key & KEY_RAYS_IGNORE) != 0) return false;
    const Node& n = mesh->nodes[node];
    return node_triangles_hit(*mesh, n.first, n.end, from, direction, false, false).hit;
}

NodeHitAnyOptions node_hit_any_options(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                       bool skip_marked, bool skip_class_16) {
    return {&mesh, from, direction, skip_marked, skip_class_16};
}

NodeHitAnyRange node_hit_any_range(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                   bool skip_marked, bool skip_class_16) {
    return {&mesh, from, direction, skip_marked, skip_class_16};
}

NodeHitAnyPlain node_hit_any_plain(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction) {
    return {&mesh, from, direction};
}

NodeHitAnyUnlisted node_hit_any_unlisted(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                         std::span<const std::uint32_t> excluded, bool use_exclusion) {
    return {&mesh, from, direction, excluded, use_exclusion};
}

NodeHitAnyRayable node_hit_any_rayable(const CollisionMesh& mesh, const Vec3& from, const Vec3& direction,
                                       const std::vector<ObjectMotion>& motions) {
    return {&mesh, from, direction, &motions};
}

}  // namespace gw::world

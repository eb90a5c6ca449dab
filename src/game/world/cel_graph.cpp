#include "game/world/cel_graph.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "core/switches.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {

namespace {

constexpr std::uint64_t WALK_BUDGET = 100;    // portal steps per walk
constexpr std::uint64_t WALK_MAX_DEPTH = 45;  // the deepest cell whose portals are examined
constexpr std::size_t WALK_MAX_CELLS = 64;    // cells in a walk's result
constexpr std::size_t FRUSTUM_SLOTS = 48;
constexpr float DUPLICATE_POINT = 1e-7f;  // squared distance below which a point repeats the next
constexpr const char* PORTAL_DEBUG = "GW_PORTAL_DEBUG";

float plane_value(const Plane& plane, const Vec3& p) {
    return ((plane[0] * p.x + plane[1] * p.y) + plane[2] * p.z) + plane[3];
}

float plane_dot(const Plane& plane, const Vec3& v) { return (plane[0] * v.x + plane[1] * v.y) + plane[2] * v.z; }

}  // namespace

std::vector<Vec3> clip_polygon(std::span<const Vec3> polygon, const Plane& plane) {
    std::vector<Vec3> out;
    out.reserve(polygon.size() + 1);
    const std::size_t n = polygon.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3& current = polygon[k];
        const Vec3& next = polygon[(k + 1) % n];
        const float dist_current = plane_value(plane, current);
        const float dist_next = plane_value(plane, next);
        const bool current_in = dist_current >= 0.0f;
        const bool next_in = dist_next >= 0.0f;
        auto crossing = [&] {
            const Vec3 back = sub(current, next);
            const float denominator = plane_dot(plane, back);
            if (denominator == 0.0f) return;
            const float x = -dist_next / denominator;
            out.push_back(add(next, scale(back, x)));
        };
        if (current_in && next_in) {
            out.push_back(next);
        } else if (current_in) {
            crossing();
        } else if (next_in) {
            crossing();
            out.push_back(next);
        }
    }
    // Points that repeat their successor would give edge planes of no use.
    const std::size_t m = out.size();
    std::vector<std::uint8_t> repeat(m, 0);
    for (std::size_t k = 0; k < m; ++k) {
        const Vec3 gap = sub(out[(k + 1) % m], out[k]);
        repeat[k] = dot(gap, gap) <= DUPLICATE_POINT ? 1 : 0;
    }
    std::vector<Vec3> kept;
    kept.reserve(m);
    for (std::size_t k = 0; k < m; ++k)
        if (repeat[k] == 0) kept.push_back(out[k]);
    return kept;
}

namespace {

// The portals that touch each cell, in portal order: the walk examines only
// these, with the same answers as going over every portal.
struct PortalIndex {
    std::vector<std::uint32_t> starts;  // per cell plus one
    std::vector<std::uint32_t> items;

    explicit PortalIndex(const CelGraph& graph) {
        const std::size_t cells = graph.cells.size();
        starts.assign(cells + 1, 0);
        // A portal from a cell to itself is listed once; a cell the graph
        // lacks lists nothing.
        auto each_cell = [&](const CelGraphPortal& p, auto&& take) {
            if (p.cell_a < cells) take(p.cell_a);
            if (p.cell_b < cells && p.cell_b != p.cell_a) take(p.cell_b);
        };
        for (const CelGraphPortal& p : graph.portals) each_cell(p, [&](std::uint64_t c) { ++starts[c + 1]; });
        for (std::size_t c = 0; c < cells; ++c) starts[c + 1] += starts[c];
        items.resize(starts[cells]);
        std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
        for (std::size_t i = 0; i < graph.portals.size(); ++i)
            each_cell(graph.portals[i], [&](std::uint64_t c) { items[fill[c]++] = static_cast<std::uint32_t>(i); });
    }
};

struct Walk {
    const CelGraph& graph;
    const PortalIndex& index;
    const Vec3& eye;
    std::optional<std::span<const std::uint8_t>> door_shut;
    bool debug;
    std::vector<std::uint8_t> visited;
    std::array<std::vector<Plane>, FRUSTUM_SLOTS> frusta{};
    std::uint64_t budget = 0;
    std::vector<VisibleCell> result;

    void portals_of(std::uint64_t c, std::uint64_t k) {
        budget += 1;
        if (budget > WALK_BUDGET || k > WALK_MAX_DEPTH) return;
        const std::vector<Plane>& frustum = frusta[k];
        for (std::uint32_t p = index.starts[c]; p < index.starts[c + 1]; ++p) {
            const std::uint32_t portal_index = index.items[p];
            const CelGraphPortal& portal = graph.portals[portal_index];
            std::uint64_t next = 0;
            std::uint16_t side = 0;
            Plane facing{};
            std::array<int, 4> order{};
            if (portal.cell_a == c) {
                next = portal.cell_b;
                side = 1;
                facing = {-portal.plane[0], -portal.plane[1], -portal.plane[2], -portal.plane[3]};
                order = {3, 2, 1, 0};
            } else {
                next = portal.cell_a;
                side = 2;
                facing = portal.plane;
                order = {0, 1, 2, 3};
            }
            if ((portal.flags & side) != 0) {
                // Read again at every closed side, like the game does.
                if (switch_present(PORTAL_DEBUG))
                    fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: side closed (flags {})\n", k, c, next,
                               portal.flags);
                continue;
            }
            if (plane_value(facing, eye) >= 0.0f) {
                if (debug)
                    fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: eye on the wrong side of the portal plane\n", k, c,
                               next);
                continue;
            }
            if (door_shut && portal_index < graph.portal_doors.size()) {
                const PortalDoor& door = graph.portal_doors[portal_index];
                if (door.present == 1 && door.door < door_shut->size() && (*door_shut)[door.door] != 0) {
                    if (debug)
                        fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: linked door {} is shut\n", k, c, next,
                                   door.door);
                    continue;
                }
            }
            std::vector<Vec3> polygon;
            polygon.reserve(4 + frustum.size());
            for (const int corner : order) polygon.push_back(portal.corners[static_cast<std::size_t>(corner)]);
            for (const Plane& plane : frustum) {
                bool outside = false;
                for (const Vec3& point : polygon) outside = outside || plane_value(plane, point) < 0.0f;
                if (outside) polygon = clip_polygon(polygon, plane);
            }
            if (polygon.empty()) {
                if (debug)
                    fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: poly empty after clip (n0 {})\n", k, c, next,
                               frustum.size());
                continue;
            }
            // A portal into a cell the graph lacks leads nowhere.
            if (next >= graph.cells.size()) continue;
            bool added = false;
            if (visited[next] == 0 && result.size() < WALK_MAX_CELLS) {
                visited[next] = 1;
                result.push_back({next, static_cast<std::uint16_t>(k + 1)});
                added = true;
            }
            if (debug)
                fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: poly {} (n0 {}, budget {}, {} new)\n", k, c, next,
                           polygon.size(), frustum.size(), budget, added);
            if (polygon.size() >= 3) {
                std::vector<Plane> narrowed = frustum_planes_from_polygon(eye, polygon);
                narrowed.push_back(facing);
                frusta[k + 1] = std::move(narrowed);
                portals_of(next, k + 1);
                if (budget > WALK_BUDGET) return;
            }
        }
    }
};

std::vector<VisibleCell> walk_cells(const CelGraph& graph, std::uint64_t start, const Vec3& eye,
                                    std::span<const Plane, 5> view,
                                    std::optional<std::span<const std::uint8_t>> door_shut) {
    if (start >= graph.cells.size()) return {};
    const PortalIndex index(graph);
    Walk walk{graph, index, eye, door_shut, switch_present(PORTAL_DEBUG), {}, {}, 0, {}};
    walk.visited.assign(graph.cells.size(), 0);
    walk.frusta[0].assign(view.begin(), view.end());
    walk.result.reserve(WALK_MAX_CELLS);
    walk.result.push_back({start, 0});
    walk.visited[start] = 1;
    walk.portals_of(start, 0);
    sort_by_depth(walk.result);
    return std::move(walk.result);
}

}  // namespace

std::vector<Plane> frustum_planes_from_polygon(const Vec3& eye, std::span<const Vec3> points) {
    std::vector<Plane> planes;
    planes.reserve(points.size() + 1);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 a = sub(points[i], eye);
        const Vec3 b = sub(points[(i + 1) % n], points[i]);
        const Vec3 normal = cross(a, b);
        const float length2 = dot(normal, normal);
        if (length2 != 0.0f) {
            const float length = std::sqrt(length2);
            const Vec3 unit{normal.x / length, normal.y / length, normal.z / length};
            planes.push_back({unit.x, unit.y, unit.z, -dot(unit, eye)});
        } else {
            planes.push_back({0, 0, 0, 0});
        }
    }
    return planes;
}

void sort_by_depth(std::span<VisibleCell> v) {
    const auto n = static_cast<std::int64_t>(v.size());
    if (n < 2) return;
    std::vector<std::pair<std::int64_t, std::int64_t>> stack;
    std::int64_t lo = 0, hi = n - 1;
    auto at = [&](std::int64_t i) -> VisibleCell& { return v[static_cast<std::size_t>(i)]; };
    for (;;) {
        std::swap(at(lo), at(lo + (hi - lo + 1) / 2));
        const std::uint16_t pivot = at(lo).depth;
        std::int64_t i = lo + 1, j = hi + 1, m = lo;
        for (;;) {
            while (i <= hi && at(i).depth <= pivot) ++i;
            while (j - 1 > lo && at(j - 1).depth >= pivot) --j;
            m = j - 1;
            if (m < i) break;
            std::swap(at(i), at(m));
            ++i;
            j = m;
        }
        std::swap(at(lo), at(m));
        const std::int64_t right_span = i > hi ? 0 : hi - i;
        const bool left_ok = m - 1 - lo >= 1, right_ok = hi - i >= 1;
        bool have_next = false;
        std::pair<std::int64_t, std::int64_t> next{};
        if (m - lo > right_span) {
            if (left_ok) stack.emplace_back(lo, m - 1);
            if (right_ok) next = {i, hi}, have_next = true;
        } else {
            if (right_ok) stack.emplace_back(i, hi);
            if (left_ok) next = {lo, m - 1}, have_next = true;
        }
        if (!have_next) {
            if (stack.empty()) return;
            next = stack.back();
            stack.pop_back();
        }
        lo = next.first;
        hi = next.second;
    }
}

std::vector<std::uint64_t> CelGraph::walk(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view,
                                          std::optional<std::span<const std::uint8_t>> door_shut) const {
    const std::vector<VisibleCell> seen = walk_cells(*this, start, eye, view, door_shut);
    std::vector<std::uint64_t> out;
    out.reserve(seen.size());
    for (const VisibleCell& c : seen) out.push_back(c.cell);
    return out;
}

std::vector<std::uint8_t> CelGraph::visible_flags(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view,
                                                  std::optional<std::span<const std::uint8_t>> door_shut) const {
    std::vector<std::uint8_t> flags(cells.size(), 0);
    for (const std::uint64_t c : walk(start, eye, view, door_shut)) flags[c] = 1;
    return flags;
}

std::vector<std::uint8_t> CelGraph::visible_flags_culled(std::uint64_t start, const Vec3& eye,
                                                         std::span<const Plane, 5> view,
                                                         std::optional<std::span<const std::uint8_t>> door_shut,
                                                         std::span<const Plane, 4> cull) const {
    const std::vector<std::uint64_t> walked = walk(start, eye, view, door_shut);
    std::vector<std::uint8_t> flags(cells.size(), 0);
    for (const std::uint64_t c : walked) flags[c] = 1;
    if (walked.empty()) return flags;
    const bool skip_8018 = cells[start].kind() == CELL_KIND_C023;
    for (const std::uint64_t c : walked) {
        if (c >= attached_cells.size()) continue;
        for (const std::uint32_t a : attached_cells[c]) {
            // An attached cell the graph lacks cannot be shown.
            if (a >= cells.size() || flags[a] != 0) continue;
            const CelGraphCell& cell = cells[a];
            if (skip_8018 && cell.kind() == CELL_KIND_8018) continue;
            bool in_view = true;
            for (const Plane& plane : cull) in_view = in_view && plane_value(plane, cell.centre) + cell.radius >= 0.0f;
            if (in_view) flags[a] = 1;
        }
    }
    return flags;
}

}  // namespace gw::world

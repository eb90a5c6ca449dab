#include "game/nav/ai_points.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "game/world/world.hpp"

namespace gw::nav {
namespace {

// Compared with the whole kind word, as the AI volumes' kinds are.
constexpr std::uint32_t AI_POINT_KIND = 233;
constexpr float ENTRY_SEARCH_LIMIT = 625.0f;  // a box of ±25 around the point
constexpr float MAP_REACH = 255.0f;

float horizontal_distance(Vec3 a, Vec3 b) {
    const float dz = a.z - b.z, dx = a.x - b.x;
    return std::sqrt(dz * dz + dx * dx);
}

std::uint8_t quantise(float d) {
    // NaN compares false with everything below; it must not reach the cast.
    if (d == MAP_REACH || std::isnan(d)) return UNREACHED;
    const float q = std::min(std::fabs(d * (1.0f / 256.0f)) * 255.0f, 254.0f);
    return static_cast<std::uint8_t>(saturate_u32(q));
}

}  // namespace

std::optional<std::uint16_t> nav_entry_node(const NavGraph& graph, const world::World& world, std::uint64_t path_index,
                                            Vec3 point) {
    if (path_index >= graph.paths.size()) return std::nullopt;
    const NavPath& path = graph.paths[path_index];
    for (const std::uint16_t n : nav_nodes_near(graph.paths, path_index, point, ENTRY_SEARCH_LIMIT)) {
        const LinkVerdict v = nav_link_ok(graph, world, point, path.nodes[n].position(), false, false);
        if (v.kind == LinkVerdict::Kind::Accepted) return n;
        if (v.kind == LinkVerdict::Kind::Crossing) return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> nav_distance_map(const NavGraph& graph, const world::World& world, std::uint64_t path_index,
                                           Vec3 point) {
    if (path_index >= graph.paths.size()) return {};
    const NavPath& path = graph.paths[path_index];
    const std::size_t count = path.nodes.size();
    std::vector<float> d(count, MAP_REACH);
    std::vector<std::uint8_t> seen(count, 0);  // in the open list, or already expanded
    const std::optional<std::uint16_t> entry = nav_entry_node(graph, world, path_index, point);
    if (entry) {
        const std::uint16_t e = *entry;
        d[e] = horizontal_distance(point, path.nodes[e].position());
        seen[e] = 1;
        // Not a priority queue: a node already open keeps its place when its
        // distance drops, and an expanded node is updated but not reopened.
        // The maps the guards compare are the ones this order gives.
        std::vector<std::uint16_t> open{e};
        // A link from a node to itself reopens that node each time it is
        // expanded (for ever when its length is 0); the cap ends such a search
        // with the map as it stands and is far above what any other graph needs.
        const std::uint64_t cap = 16 * (static_cast<std::uint64_t>(count) + path.links.size()) + 64;
        for (std::uint64_t expanded = 0; !open.empty() && expanded < cap; ++expanded) {
            const std::uint16_t x = open.front();
            open.erase(open.begin());
            seen[x] = 0;
            for (const std::uint16_t li : path.node_links[x]) {
                const NavLink& l = path.links[li];
                const std::uint16_t y = l.from == x ? l.to : l.from;
                const float n = d[x] + l.length;
                if (n > MAP_REACH) continue;
                if (seen[y] != 0 && n >= d[y]) continue;
                d[y] = n;
                if (seen[y] != 0) continue;
                const auto at = std::find_if(open.begin(), open.end(), [&](std::uint16_t o) { return d[o] > n; });
                open.insert(at, y);
                seen[y] = 1;
            }
            seen[x] = 1;
        }
    }
    std::vector<std::uint8_t> map(count);
    std::transform(d.begin(), d.end(), map.begin(), quantise);
    return map;
}

std::vector<AiPoint> build_ai_points(std::span<const Placement> placements, const NavGraph& graph,
                                     const world::World& world) {
    std::vector<AiPoint> out;
    for (const Placement& p : placements) {
        if (p.kind_word != AI_POINT_KIND) continue;
        AiPoint a;
        a.kind = static_cast<std::uint16_t>(p.param(0) & 0xFFFF);
        a.value = static_cast<float>(p.param(1));
        a.group = static_cast<std::int32_t>(p.param(2));
        a.position = p.position;
        a.heading = p.angles.y;

        if (const std::optional<std::uint64_t> path = nearest_nav_node(graph.paths, a.position)) {
            a.path = *path;
            a.map = nav_distance_map(graph, world, *path, a.position);
        }
        out.push_back(std::move(a));
    }
    return out;
}

std::optional<std::size_t> AiPoints::pick(std::span<const AiPoint> points, const NavGraph& graph,
                                          const world::World& world, std::optional<std::uint64_t> guard_path,
                                          Vec3 guard_position, std::uint16_t kind, std::uint32_t group) {
    if (!guard_path || points.empty()) return std::nullopt;
    const std::optional<std::uint16_t> entry = nav_entry_node(graph, world, *guard_path, guard_position);
    if (!entry) return std::nullopt;
    std::optional<std::size_t> best;
    bool best_matches = false;
    std::uint8_t best_value = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const AiPoint& a = points[i];
        // A map made for another graph may be short; its point is no candidate.
        if (a.kind != kind || a.path != guard_path || a.map.size() <= *entry) continue;
        const std::uint8_t v = a.map[*entry];
        if (v == UNREACHED) continue;
        // The group is compared as the 32-bit word both sides store.
        const bool matches = a.group != 0 && static_cast<std::uint32_t>(a.group) == group;
        const bool better = !best || (matches && !best_matches) || (matches == best_matches && v < best_value);
        if (!better) continue;
        best = i;
        best_matches = matches;
        best_value = v;
    }
    return best;
}

}  // namespace gw::nav

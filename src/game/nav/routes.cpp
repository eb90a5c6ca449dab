/*
 * Plans routes over the navigation graph and walks characters along them. Planning tries one
 * straight move first, then searches a single path from a node near the start to a goal node
 * chosen beforehand; a patrol route is instead read off the links that chain on from its start
 * node. Either way the result is a NavRoute, where node_index picks the current segment and
 * step_index the point on it. Repeated calls of nav_path_walk move both on and set steer_point,
 * the place to head for. Marks put on links near a point make those links dearer to a search that
 * is handed them.
 */
#include "game/nav/routes.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "game/world/world.hpp"

namespace gw::nav {
namespace {

using objects::NavRoute;

// Failure codes, given back as the error of a search or of route finding; none equals a success
// code from the next line.
constexpr std::uint8_t NO_GOAL_NODE = 4, NO_START_NODE = 5, UNREACHABLE = 6, NO_PATH = 8;
constexpr std::uint8_t ROUTE_TO_GOAL = 0, ROUTE_TO_FALLBACK = 1, STRAIGHT_ROUTE = 2;
// Only MODE_LOOP is ever tested here: its index wraps round, while found and patrol routes both
// run out to the goal.
constexpr std::uint8_t MODE_FOUND = 0, MODE_PATROL = 1, MODE_LOOP = 2;

constexpr std::uint32_t DOOR_NODE = 0x2;            // with another such node: the link may be shut
constexpr std::uint32_t WALL_CROSSING_NODES = 0x6;  // a pair sharing one of these keeps its link
constexpr std::uint32_t STOP_NODE = 0x000F007F;     // the walker waits to reach such a node
constexpr std::uint32_t CLOSED_PATH = 0x4;
constexpr std::uint32_t PATROL_FIRST_LINK_MASK = 0x14;  // with 0x4 alone, a patrol starts on the second link

// The box reaches the square root of this to each side, so a reach of 30 would need 900.
constexpr float START_NODE_LIMIT = 625.0f;  // nodes within 25 of the start may begin a search
// The inverse, 2.5 steps per unit, is written out in set_steps, so the two must change together.
constexpr float STEP = 0.4f;
constexpr float ROUTE_RADIUS = 2.0f;
constexpr float PATROL_END_RADIUS = 0.5f;
constexpr float PATROL_OVERSHOOT = 0.5f;

// Height is ignored: a point straight above another is 0 away.
float horizontal(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Neither index is checked, so a route must be used with the graph it was built from.
Vec3 node_position(const NavGraph& graph, std::uint64_t path, std::uint16_t node) {
    return graph.paths[path].nodes[node].position();
}

// `from` + k·step, each coordinate by one product and one sum.
Vec3 step_point(const NavRoute& r, std::int64_t k) {
    // Worked out from the segment's start rather than by adding to the last point, so rounding
    // does not pile up and going back to k - 1 gives exactly the earlier point.
    const float m = static_cast<float>(k);
    return {r.seg_from.x + m * r.step.x, r.seg_from.y + m * r.step.y, r.seg_from.z + m * r.step.z};
}

// Every change of segment goes through here, which keeps the ends, the step vector and the step
// count in agreement.
void set_steps(NavRoute& r, Vec3 from, Vec3 to) {
    r.seg_from = from;
    r.seg_to = to;
    const Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float len = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
    if (len > STEP) {
        // The steps can end well short of seg_to: the two steps of a 1.9 segment stop at 0.8. With
        // no steps at all, the next walk call moves straight on to the following segment.
        r.step = {STEP * d.x / len, STEP * d.y / len, STEP * d.z / len};
        // The whole units first: a segment of 1.9 has two steps, one of 0.9 none.
        r.step_count = saturate_i32(std::trunc(len) * 2.5f);
    } else {
        // A segment of 0.4 or less is one step right onto its end, which also keeps a zero length
        // out of the division.
        r.step = d;
        r.step_count = 1;
    }
    r.step_index = 0;
}

// A fresh route of mode 0 before its first segment is chosen.
NavRoute route_from(std::uint64_t path_index, Vec3 start, Vec3 goal) {
    NavRoute r;
    r.path_index = path_index;
    r.node_index = 0;
    r.start = start;
    r.goal = goal;
    r.steer_point = start;
    // The real distance is filled in by the first nav_path_walk.
    r.remaining = 0.0f;
    r.arrive_radius = ROUTE_RADIUS;
    r.step_reach = ROUTE_RADIUS;
    r.mode = MODE_FOUND;
    return r;
}

bool accepted(const LinkVerdict& v) { return v.kind == LinkVerdict::Kind::Accepted; }

}  // namespace

// Picks the node from which the goal is entered. Candidates come nearest first, so the first with
// an accepted straight move to the point wins. When none has one, the fallback is the nearest
// candidate that passed the zone filter. An unknown path leaves both empty, which nav_search
// answers with NO_GOAL_NODE.
GoalNodes nav_goal_node(const NavGraph& graph, const world::World& world, std::uint64_t path_index, Vec3 point,
                        float limit, bool filter, std::uint64_t zone_key) {
    GoalNodes out;
    if (path_index >= graph.paths.size()) return out;
    const NavPath& path = graph.paths[path_index];
    for (const std::uint16_t n : nav_nodes_near(graph.paths, path_index, point, limit)) {
        // A node without a zone never equals the key, so the filter drops it too.
        if (filter && path.nodes[n].zone != std::optional<std::uint64_t>(zone_key)) continue;
        if (accepted(nav_link_ok(graph, world, path.nodes[n].position(), point, false, false))) {
            out.reachable = n;
            return out;
        }
        // May stay set next to a reachable node found later; nav_search looks at the reachable one
        // first.
        if (!out.fallback) out.fallback = n;
    }
    return out;
}

// An A* search: g is the cost from the start position, f adds the horizontal distance left to the
// goal. The result runs from first node to target with links[i] joining nodes[i] and nodes[i + 1],
// so there is one link fewer than nodes. Later code relies on that pairing.
std::expected<SearchResult, std::uint8_t> nav_search(const NavGraph& graph, const world::World& world,
                                                     std::uint64_t path_index, Vec3 start, Vec3 goal,
                                                     const GoalNodes& goal_nodes,
                                                     std::span<const std::uint16_t> link_marks,
                                                     StopLinkTest stop_link) {
    SearchResult out;
    std::uint16_t target = 0;
    if (goal_nodes.reachable) {
        target = *goal_nodes.reachable;
    } else if (goal_nodes.fallback) {
        target = *goal_nodes.fallback;
        out.via_fallback = true;
    } else {
        return std::unexpected(NO_GOAL_NODE);
    }
    if (path_index >= graph.paths.size()) return std::unexpected(NO_START_NODE);
    const NavPath& path = graph.paths[path_index];
    const std::size_t n = path.nodes.size();

    // How a node was reached; an entry that is not valid ends the walk back from the target.
    struct CameFrom {
        bool valid = false;
        std::uint16_t node = 0;
        std::uint16_t link = 0;
    };
    std::vector<float> g(n, 0.0f), f(n, 0.0f);
    // 1 once a node has a cost, whether it still waits on the open list or was already expanded.
    std::vector<char> seen(n, 0);
    std::vector<CameFrom> came(n);
    // Sorted by f; a plain vector, as the path's node count is small.
    std::vector<std::uint16_t> open;

    // One node seeds the search: the nearest with an accepted straight move from the start, even
    // if a farther one would give a shorter route.
    std::optional<std::uint16_t> first;
    for (const std::uint16_t s : nav_nodes_near(graph.paths, path_index, start, START_NODE_LIMIT)) {
        const LinkVerdict v = nav_link_ok(graph, world, start, path.nodes[s].position(), false, false);
        if (v.kind == LinkVerdict::Kind::Crossing) break;
        if (accepted(v)) {
            first = s;
            break;
        }
    }
    if (!first) return std::unexpected(NO_START_NODE);
    const std::uint16_t s = *first;
    g[s] = horizontal(start, path.nodes[s].position());
    f[s] = g[s] + horizontal(path.nodes[s].position(), goal);
    seen[s] = 1;
    open.push_back(s);

    // A link from a node to itself puts the node back on the open list each
    // time it is expanded; the cap ends such a search as unreachable.
    const std::size_t cap = 16 * (n + path.links.size()) + 64;
    std::size_t expansions = 0;
    while (!open.empty()) {
        // With 10 nodes and 12 links the cap is 16 * 22 + 64 = 416 expansions.
        if (expansions++ == cap) return std::unexpected(UNREACHABLE);
        const std::uint16_t x = open.front();
        open.erase(open.begin());
        // Cleared while x is being expanded and set again after the loop; this gap is what lets a
        // link from x to itself queue x again.
        seen[x] = 0;
        // Tested when the node is taken off the list, not when it is first reached, so a cheaper
        // way found in between still counts.
        if (x == target) {
            out.nodes.push_back(target);
            // A came-from chain may loop (through a node's link to itself):
            // the walk back stops past n entries.
            for (std::uint16_t at = target; came[at].valid && out.nodes.size() <= n;) {
                out.links.push_back(came[at].link);
                out.nodes.push_back(came[at].node);
                at = came[at].node;
            }
            std::reverse(out.nodes.begin(), out.nodes.end());
            std::reverse(out.links.begin(), out.links.end());
            return out;
        }
        const bool x_door = (path.nodes[x].flags & DOOR_NODE) != 0;
        for (const std::uint16_t l : path.node_links[x]) {
            const NavLink& link = path.links[l];
            const std::uint16_t y = link.from == x ? link.to : link.from;
            if (y >= n) continue;  // a link to a node the path lacks leads nowhere
            // The caller's test is asked only when both ends carry the door flag. It is told the
            // path and the node being left, not the link.
            if (x_door && (path.nodes[y].flags & DOOR_NODE) != 0 && stop_link(path_index, x)) continue;
            float cost = link.length;
            // A mark of 3 makes a link count as four times its length. The mark is used as a
            // number, so higher bits weigh more; links past the end of the marks cost their plain
            // length.
            if (l < link_marks.size()) cost = cost * (static_cast<float>(link_marks[l]) + 1.0f);
            const float ng = g[x] + cost;
            // A known node is changed only by a strictly cheaper way. Its cost and origin are then
            // updated, but it is neither moved in the list nor expanded again, so the route found
            // is not certain to be the shortest.
            if (seen[y] != 0 && ng >= g[y]) continue;
            came[y] = {true, x, l};
            g[y] = ng;
            f[y] = ng + horizontal(path.nodes[y].position(), goal);
            if (seen[y] != 0) continue;  // stays where it is on the open list
            const float fy = f[y];
            // Goes in before the first entry with a larger f, so of equal ones the earlier comes
            // out first.
            const auto before = std::find_if(open.begin(), open.end(), [&](std::uint16_t e) { return f[e] > fy; });
            open.insert(before, y);
            seen[y] = 1;
        }
        seen[x] = 1;
    }
    return std::unexpected(UNREACHABLE);
}

// The straight move comes first and needs neither path nor goal nodes; the path is checked only
// once that move is refused.
std::expected<RouteResult, std::uint8_t> nav_find_route(const NavGraph& graph, const world::World& world,
                                                        std::optional<std::uint64_t> path_index, Vec3 start, Vec3 goal,
                                                        const GoalNodes& goal_nodes,
                                                        std::span<const std::uint16_t> link_marks,
                                                        StopLinkTest stop_link) {
    if (accepted(nav_link_ok(graph, world, start, goal, true, false))) {
        // Without a path the route says 0, which does no harm: it has no nodes, so walking it
        // never looks a path up.
        RouteResult direct{route_from(path_index.value_or(0), start, goal), STRAIGHT_ROUTE};
        set_steps(direct.route, start, goal);
        return direct;
    }
    if (!path_index || *path_index >= graph.paths.size() || graph.paths[*path_index].nodes.empty())
        return std::unexpected(NO_PATH);
    auto found = nav_search(graph, world, *path_index, start, goal, goal_nodes, link_marks, stop_link);
    if (!found) return std::unexpected(found.error());
    const NavPath& path = graph.paths[*path_index];
    std::vector<std::uint16_t>& nodes = found->nodes;
    std::vector<std::uint16_t>& links = found->links;
    // The two nodes must have the same bit: 0x2 and 0x4 share nothing, 0x6 and 0x4 share 0x4.
    const auto share_crossing = [&](std::uint16_t a, std::uint16_t b) {
        return (path.nodes[a].flags & path.nodes[b].flags & WALL_CROSSING_NODES) != 0;
    };
    // Skip an end node that a straight move passes by, unless the node and
    // its neighbour hold a wall crossing between them.
    if (nodes.size() > 1 && !share_crossing(nodes[0], nodes[1]) &&
        accepted(nav_link_ok(graph, world, start, path.nodes[nodes[1]].position(), true, false))) {
        // Node and link go together to keep the pairing: nodes A, B, C with links 0, 1 become B, C
        // with link 1.
        nodes.erase(nodes.begin());
        links.erase(links.begin());
    }
    // Sizes are read again after the front was trimmed, so at least one node remains. Each end
    // loses one node at most.
    if (nodes.size() > 1 && !share_crossing(nodes[nodes.size() - 1], nodes[nodes.size() - 2]) &&
        accepted(nav_link_ok(graph, world, goal, path.nodes[nodes[nodes.size() - 2]].position(), true, false))) {
        nodes.pop_back();
        if (!links.empty()) links.pop_back();
    }
    RouteResult out{route_from(*path_index, start, goal), found->via_fallback ? ROUTE_TO_FALLBACK : ROUTE_TO_GOAL};
    out.route.nodes = std::move(nodes);
    out.route.links = std::move(links);
    // Must follow the two moves above, since it reads the route's node list.
    set_segment(out.route, graph, 0);
    // The character is first sent to the first node kept, not back to the start.
    out.route.steer_point = out.route.seg_from;
    return out;
}

// Lays the steps for one index: below 0 from the start to a node, on an inner node to the next
// one, from the last node on to the goal, or in a loop back to the first node. It leaves
// node_index and steer_point to the caller.
void set_segment(NavRoute& route, const NavGraph& graph, std::int32_t index) {
    const auto c = static_cast<std::int64_t>(route.nodes.size());
    if (c == 0) {
        route.at_stop = false;
        set_steps(route, route.start, route.goal);
        return;
    }
    const std::int64_t a = index;
    // In a loop of 4 nodes, index 3 leads to 0; the added c keeps the result from going negative.
    // Otherwise the last node is its own next, which selects the goal segment below.
    const std::int64_t next = route.mode == MODE_LOOP ? ((a + 1) % c + c) % c : std::min(c - 1, a + 1);
    const Vec3 next_position = node_position(graph, route.path_index, route.nodes[static_cast<std::size_t>(next)]);
    if (a < 0) {
        route.at_stop = false;
        set_steps(route, route.start, next_position);
    } else if (a < c && a != next) {
        const std::uint16_t node = route.nodes[static_cast<std::size_t>(a)];
        route.stop_node = node;
        route.at_stop = (graph.paths[route.path_index].nodes[node].flags & STOP_NODE) != 0;
        set_steps(route, node_position(graph, route.path_index, node), next_position);
    } else {
        // A last node that runs on to the goal is never waited for, whatever its stop flags.
        route.at_stop = false;
        const std::uint16_t last = route.nodes[static_cast<std::size_t>(std::min(c - 1, a))];
        set_steps(route, node_position(graph, route.path_index, last), route.goal);
    }
}

// Moves the route by whole nodes and steers to the start of the new segment. Outside a loop the
// index stays between -1 (still before the first node) and the node count (past the last, making
// for the goal).
void advance_by(NavRoute& route, const NavGraph& graph, std::int32_t delta) {
    const auto c = static_cast<std::int64_t>(route.nodes.size());
    std::int64_t i = static_cast<std::int64_t>(route.node_index) + delta;
    if (route.mode != MODE_LOOP) {
        if (i >= c) {
            route.node_index = static_cast<std::int32_t>(c);
            route.at_stop = false;
            // Starts at the current steer point, as the steps before may have stopped short: after
            // a last segment of 1.9, 1.1 is still ahead. Once these steps are used up, the next
            // advance lays the rest again.
            set_steps(route, route.steer_point, route.goal);
            return;
        }
        i = std::max<std::int64_t>(i, -1);
    } else if (i >= c) {
        i = 0;
    } else if (i < 0) {
        i = c - 1;
    }
    route.node_index = static_cast<std::int32_t>(i);
    set_segment(route, graph, route.node_index);
    route.steer_point = route.seg_from;
}

// Adds the way to the next node, the links after it and the stretch from the last node to the
// goal. With no node ahead it is the straight distance to the goal.
float remaining_length(const NavRoute& route, const NavGraph& graph, Vec3 position) {
    const auto c = static_cast<std::int64_t>(route.nodes.size());
    const std::int64_t next = std::max<std::int64_t>(static_cast<std::int64_t>(route.node_index) + 1, 0);
    if (next >= c) return horizontal(position, route.goal);
    const NavPath& path = graph.paths[route.path_index];
    float r = horizontal(position, path.nodes[route.nodes[static_cast<std::size_t>(next)]].position());
    // Link i leaves node i, so with four nodes and node 1 next, links 1 and 2 are added.
    for (std::size_t i = static_cast<std::size_t>(next); i < route.links.size(); ++i)
        r += path.links[route.links[i]].length;
    return r + horizontal(path.nodes[route.nodes.back()].position(), route.goal);
}

// Gives the distance to the next node and the change of heading there, towards the node after it
// or, past the last, the goal. Empty when no node is ahead.
std::optional<Turn> next_turn(const NavRoute& route, const NavGraph& graph, Vec3 position) {
    const std::size_t c = route.nodes.size();
    const std::int64_t next_signed = std::max<std::int64_t>(static_cast<std::int64_t>(route.node_index) + 1, 0);
    const auto next = static_cast<std::size_t>(next_signed);
    if (next >= c) return std::nullopt;
    const Vec3 n = node_position(graph, route.path_index, route.nodes[next]);
    const Vec3 a = next + 1 < c ? node_position(graph, route.path_index, route.nodes[next + 1]) : route.goal;
    const float h1 = console_atan2(n.x - position.x, n.z - position.z);
    const float h2 = console_atan2(a.x - n.x, a.z - n.z);
    const float dz = position.z - n.z, dx = position.x - n.x;
    return Turn{std::sqrt(dz * dz + dx * dx), wrapped_angle_delta(h1, h2)};
}

// Takes at most one step or one change of segment per call. The order matters: arrival, then
// waiting at a stop, then backing off from walls, and only then moving on.
WalkStatus nav_path_walk(NavRoute& route, const NavGraph& graph, Vec3 position, ArriveTest arrive_at_stop,
                         bool no_backoff) {
    const auto c = static_cast<std::int64_t>(route.nodes.size());
    route.remaining = remaining_length(route, graph, position);
    // The index must be past the last node, so passing near the goal earlier does not end the
    // route. A straight route has no nodes and can arrive on its first call.
    if (route.node_index >= c && route.mode != MODE_LOOP && route.remaining < route.arrive_radius)
        return {WalkStatus::ARRIVED, std::nullopt};

    // A stop node is reported by every return after it was reached, so that
    // the caller hears of it exactly once.
    WalkStatus status;
    if (route.at_stop) {
        const Vec3 stop = node_position(graph, route.path_index, route.stop_node);
        route.steer_point = stop;
        const float d = horizontal(position, stop);
        // From 1.0 away the walker keeps waiting, below 0.4 the stop counts as reached, and in
        // between the caller's test decides.
        if (d >= 1.0f || (d >= 0.4f && d < 1.0f && !arrive_at_stop(stop))) return status;
        route.at_stop = false;
        status.stop_node = route.stop_node;
    }

    // When the line to the steer point comes too close to a wall end, steering falls back to an
    // earlier point. Points less than 1.0 away are not tested.
    if (!no_backoff && graph.has_walls && horizontal(position, route.steer_point) >= 1.0f &&
        !nav_clear_of_wall_ends(graph, 0.2f, position, route.steer_point)) {
        const std::int32_t k = route.step_index;
        if (k <= 0) {
            // On step 0 the segment has no earlier point, so the route returns to the node before;
            // on the first node there is none and the walker is blocked.
            if (k == 0 && route.node_index > 0) {
                advance_by(route, graph, -1);
                return status;
            }
            status.kind = WalkStatus::BLOCKED;
            return status;
        }
        // On step 3 the steer point is point 3, so this is point 2. It is tested with a radius of
        // 0.1 instead of 0.2, so a tighter line is still accepted for going back.
        const Vec3 back = step_point(route, static_cast<std::int64_t>(k) - 1);
        if (horizontal(position, back) >= 1.0f && !nav_clear_of_wall_ends(graph, 0.1f, position, back)) {
            status.kind = WalkStatus::BLOCKED;
            return status;
        }
        route.step_index = k - 1;
        route.steer_point = back;
        return status;
    }

    if (route.step_index < route.step_count) {
        const Vec3 s = step_point(route, static_cast<std::int64_t>(route.step_index) + 1);
        const float h = horizontal(position, s);
        // The steer point runs ahead of the character, but only to points less than step_reach
        // away. From 1.0 on, the line must also clear wall ends by 0.4, wider than the 0.2 that
        // triggers backing off, so a point just taken is not given up at once.
        if (h < route.step_reach &&
            (!graph.has_walls || h * h < 1.0f || h < 0.4f || nav_clear_of_wall_ends(graph, 0.4f, position, s))) {
            ++route.step_index;
            route.steer_point = s;
        }
    } else {
        advance_by(route, graph, 1);
    }
    return status;
}

// Follows the links from the start node as a chain until a dead end, a fork or the node count
// stops it. Path and start are not checked and must name an existing node.
NavRoute nav_patrol_route(const NavGraph& graph, std::uint64_t path_index, std::uint16_t start) {
    const NavPath& path = graph.paths[path_index];
    NavRoute r;
    r.nodes = {start};
    const auto other_end = [&](std::uint16_t link, std::uint16_t from) {
        const NavLink& l = path.links[link];
        return l.from == from ? l.to : l.from;
    };
    // A closed ring of 4 gives 4 nodes and 3 links; the closing link is not listed, as loop mode
    // wraps by index.
    while (r.nodes.size() < path.nodes.size()) {
        const std::uint16_t at = r.nodes.back();
        const std::vector<std::uint16_t>& touching = path.node_links[at];
        const bool first_move = r.nodes.size() == 1;
        std::optional<std::uint16_t> take;
        if (touching.size() == 1) {
            // After the first move, a node's single link can only lead back, so the chain ends
            // there.
            if (first_move) take = touching[0];
        } else if (touching.size() == 2) {
            if (first_move) {
                // The choice sets the direction round a ring: flags of 0x4 take the second link,
                // 0x14 or 0x10 the first.
                take = (path.flags & PATROL_FIRST_LINK_MASK) == CLOSED_PATH ? touching[1] : touching[0];
            } else {
                // Compared by node, not by link: if both links lead to the previous node, nothing
                // is taken and the chain ends.
                const std::uint16_t previous = r.nodes[r.nodes.size() - 2];
                if (other_end(touching[0], at) != previous)
                    take = touching[0];
                else if (other_end(touching[1], at) != previous)
                    take = touching[1];
            }
        }
        if (!take) break;
        const std::uint16_t to = other_end(*take, at);
        if (to >= path.nodes.size()) break;  // a link to a node the path lacks ends the chain
        r.links.push_back(*take);
        r.nodes.push_back(to);
    }
    const Vec3 p = path.nodes[start].position();
    r.path_index = path_index;
    r.node_index = 0;
    // A chain of one node keeps its goal on that node.
    r.start = r.goal = r.steer_point = p;
    r.remaining = 0.0f;
    r.arrive_radius = ROUTE_RADIUS;
    r.step_reach = ROUTE_RADIUS;
    r.mode = (path.flags & CLOSED_PATH) != 0 ? MODE_LOOP : MODE_PATROL;
    if (r.nodes.size() > 1) {
        // The goal lies a little past the last node, so that walking on to it
        // carries the character over that node.
        const Vec3 last = path.nodes[r.nodes.back()].position();
        const Vec3 before = path.nodes[r.nodes[r.nodes.size() - 2]].position();
        const Vec3 v{last.x - before.x, last.y - before.y, last.z - before.z};
        // The lower bound avoids dividing by zero when the last two nodes coincide; the goal then
        // stays on the last node.
        const float len = std::max(std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z), 1e-6f);
        r.goal = {last.x + v.x * PATROL_OVERSHOOT / len, last.y + v.y * PATROL_OVERSHOOT / len,
                  last.z + v.z * PATROL_OVERSHOOT / len};
        // On level ground from x = 0 to x = 10 the goal is at 10.5. Standing on the node is
        // exactly 0.5 away, not yet less, so the walker must pass it to arrive.
        r.arrive_radius = PATROL_END_RADIUS;
    }
    set_segment(r, graph, 0);
    r.steer_point = r.seg_from;
    return r;
}

// Clears first and sets second, so a bit given in both masks ends up just on the links now near
// the point.
void nav_mark_links_near(const NavGraph& graph, LinkMarks& marks, Vec3 point, float radius, std::uint16_t set_bits,
                         std::uint16_t clear_bits) {
    if (clear_bits != 0)
        for (std::vector<std::uint16_t>& list : marks)
            for (std::uint16_t& m : list) m = static_cast<std::uint16_t>(m & ~clear_bits);
    const float r2 = radius * radius;
    const std::size_t paths = std::min(graph.paths.size(), marks.size());
    for (std::size_t i = 0; i < paths; ++i) {
        const NavPath& path = graph.paths[i];
        std::vector<std::uint16_t>& list = marks[i];
        // A marks list shorter than the path's links leaves the rest unmarked.
        const std::size_t links = std::min(path.links.size(), list.size());
        for (std::size_t j = 0; j < links; ++j) {
            const NavLink& l = path.links[j];
            // Without both ends there is no line to measure; the clearing above still applied to
            // such a link.
            if (l.from >= path.nodes.size() || l.to >= path.nodes.size()) continue;
            const Vec3 a = path.nodes[l.from].position(), b = path.nodes[l.to].position();
            // A link between heights 0 and 3 is considered for a point from -2 to 5.
            if (point.y + 2.0f < std::min(a.y, b.y) || point.y - 2.0f > std::max(a.y, b.y)) continue;
            const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
            const float l2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
            Vec3 c = a;
            // A link of zero length is measured from its first end, avoiding the division.
            if (l2 > 0.0f) {
                const float t = std::clamp(
                    (((point.x - a.x) * d.x + (point.y - a.y) * d.y) + (point.z - a.z) * d.z) / l2, 0.0f, 1.0f);
                c = {a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
            }
            // The nearest point is found in three dimensions but its distance is taken
            // horizontally; height counts through the test above.
            const float cx = c.x - point.x, cz = c.z - point.z;
            if (cx * cx + cz * cz <= r2) list[j] = static_cast<std::uint16_t>(list[j] | set_bits);
        }
    }
}

}  // namespace gw::nav

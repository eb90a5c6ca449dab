// Routes over the navigation graph: the choice of the node a route ends at,
// the best-first search over one path and the route request around it, the
// follower that cuts a route into straight segments of 0.4 steps and walks a
// character along it tick by tick, patrol routes along a path's chain of
// nodes, and the per-link marks that make links dearer to the search.
//
// Error codes of the route requests: 4 no goal node, 5 no start node, 6 the
// goal node cannot be reached, 8 no path to search.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/nav/graph.hpp"
#include "game/objects/drone.hpp"

namespace gw::world {
class World;
}

namespace gw::nav {

// A borrowed callable: two words, never an allocation. It must outlive the
// call it is passed to (a lambda written in the call's arguments does).
template <typename Sig>
class CallRef;
template <typename R, typename... A>
class CallRef<R(A...)> {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, CallRef> && std::is_invocable_r_v<R, F&, A...>) CallRef(F&& f)
    noexcept  // implicit, so that a lambda can be passed in place
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), call_([](void* o, A... a) -> R {
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(o), std::forward<A>(a)...);
          }) {}
    R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

private:
    void* object_;
    R (*call_)(void*, A...);
};

// Whether the link out of a node between two 0x2 nodes is closed (a locked
// door): asked with the path index and the node being left.
using StopLinkTest = CallRef<bool(std::uint64_t path, std::uint16_t node)>;
// Whether a character near a stop node counts as there: asked with the node's position.
using ArriveTest = CallRef<bool(Vec3 stop)>;

// Per path, one mark per link; a link's mark m multiplies its cost by m + 1.
using LinkMarks = std::vector<std::vector<std::uint16_t>>;

struct GoalNodes {
    std::optional<std::uint16_t> reachable;  // the nearest node with a clear straight line to the point
    std::optional<std::uint16_t> fallback;   // the first node tried before it and refused
    bool operator==(const GoalNodes&) const = default;
};

// The nodes of path `path_index` near `point` (limit as nav_nodes_near), and
// with `filter` only those whose zone is `zone_key`.
GoalNodes nav_goal_node(const NavGraph& graph, const world::World& world, std::uint64_t path_index, Vec3 point,
                        float limit, bool filter, std::uint64_t zone_key);

struct SearchResult {
    std::vector<std::uint16_t> nodes;  // from the start node to the goal node
    bool via_fallback = false;         // the goal node is the fallback one
    std::vector<std::uint16_t> links;  // links[i] joins nodes[i] and nodes[i + 1]
    bool operator==(const SearchResult&) const = default;
};

// The cheapest-first search over one path from the first node near `start`
// that a straight move reaches to the goal node of `goal_nodes`. Errors 4, 5, 6.
std::expected<SearchResult, std::uint8_t> nav_search(const NavGraph& graph, const world::World& world,
                                                     std::uint64_t path_index, Vec3 start, Vec3 goal,
                                                     const GoalNodes& goal_nodes,
                                                     std::span<const std::uint16_t> link_marks, StopLinkTest stop_link);

struct RouteResult {
    objects::NavRoute route;
    std::uint8_t kind = 0;  // 0 to the reachable goal node, 1 to the fallback one, 2 straight
};

// A straight route when the move start → goal is clear, else a searched one
// over the path (its ends trimmed where a straight move skips a node).
// Errors 4, 5, 6 and 8.
std::expected<RouteResult, std::uint8_t> nav_find_route(const NavGraph& graph, const world::World& world,
                                                        std::optional<std::uint64_t> path_index, Vec3 start, Vec3 goal,
                                                        const GoalNodes& goal_nodes,
                                                        std::span<const std::uint16_t> link_marks,
                                                        StopLinkTest stop_link);

// The segment that starts at route node `index` (-1: at the route's start;
// the last node or past it: towards the goal), its step at 0 of its count.
void set_segment(objects::NavRoute& route, const NavGraph& graph, std::int32_t index);

// Moves the segment by `delta` nodes; an open route's last segment runs from
// the steer point to the goal.
void advance_by(objects::NavRoute& route, const NavGraph& graph, std::int32_t delta);

// The length still to walk from `position`: to the next node, along the
// route's remaining links and from the last node to the goal.
float remaining_length(const objects::NavRoute& route, const NavGraph& graph, Vec3 position);

struct Turn {
    float distance = 0.0f;  // to the next node
    float turn = 0.0f;      // heading change there, in [-π, π]
    bool operator==(const Turn&) const = default;
};
// The turn at the next route node; none past the last node.
std::optional<Turn> next_turn(const objects::NavRoute& route, const NavGraph& graph, Vec3 position);

struct WalkStatus {
    enum : std::uint8_t { WALKING = 0, ARRIVED = 3, BLOCKED = 12 };
    std::uint8_t kind = WALKING;
    std::optional<std::uint16_t> stop_node;  // a stop node reached during the call
    bool operator==(const WalkStatus&) const = default;
};

// One tick of walking the route from `position`: moves the steer point on
// (waiting at stop nodes, backing off from wall ends unless `no_backoff`).
// Allocates nothing.
WalkStatus nav_path_walk(objects::NavRoute& route, const NavGraph& graph, Vec3 position, ArriveTest arrive_at_stop,
                         bool no_backoff);

// The patrol along path `path_index`'s chain of nodes from `start`, which
// must be a node of the path; a closed path gives a loop.
objects::NavRoute nav_patrol_route(const NavGraph& graph, std::uint64_t path_index, std::uint16_t start);

// Clears `clear_bits` from every mark, then sets `set_bits` on the marks of
// the links that pass within `radius` of `point` horizontally (and within
// about 2 of its height).
void nav_mark_links_near(const NavGraph& graph, LinkMarks& marks, Vec3 point, float radius, std::uint16_t set_bits,
                         std::uint16_t clear_bits);

}  // namespace gw::nav

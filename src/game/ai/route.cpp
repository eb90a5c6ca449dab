/*
 * Moves a guard along the navigation graph by means of a route kept on the guard. move_to_goal and
 * move_to_target plan only when the kept route does not fit, then advance it and walk a step
 * through walk_step, which also answers reached nodes and counts links. The route's target_version
 * tells the two kinds apart: -1 for a goal, otherwise the target's version. A goal route does not
 * record which goal it was planned for, so code that sets a new goal must reset move_route first,
 * as the helpers here do. Their status codes decide what follows: below 3 the guard is under way,
 * 3 is arrival, and higher values mostly mean failure.
 */
#include "game/ai/route.hpp"

#include <algorithm>
#include <cmath>

#include "core/host_libm.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/guard_world.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// How far a guard's or the player's position lies above the feet; planning and walking start from
// the feet.
constexpr float FEET_DROP = 0.6f;

Vec3 feet_of(const Drone& g) { return {g.pos.x, g.pos.y - FEET_DROP, g.pos.z}; }

float horizontal_sq(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Null when the path or the node is out of range. Callers skip such a node or treat it as one
// without flags.
const NavNode* node_at(const NavGraph& nav, std::uint64_t area, std::uint16_t node) {
    if (area >= nav.paths.size() || node >= nav.paths[area].nodes.size()) return nullptr;
    return &nav.paths[area].nodes[node];
}

// A state request that remembers the state it leaves, for the stops that come back.
void request_remembering(Drone& g, std::uint8_t s) {
    // A repeated request for the state already held keeps previous_state, which would otherwise
    // name the stop itself and leave no way back.
    if (g.state != s) g.previous_state = g.state;
    request_state(g, s);
}

// Null unless the guard's area is known (state 1) and has a counter list; the planner is handed
// the result as it is.
const std::vector<std::uint16_t>* counters_of(const Drone& g) {
    if (g.nav_area_state != 1 || g.nav_area >= g.link_use.size()) return nullptr;
    return &g.link_use[g.nav_area];
}

// Adds one for every link from the one before node_index to the route's end, at each walked step:
// with node_index 5 and 8 links, links 4 to 7 are counted. The subtraction is signed so that
// node_index 0 gives -1 and is clamped to 0. The planner gets these counters back through
// counters_of.
void count_links(Drone& g, const NavRoute& route) {
    if (route.path_index >= g.link_use.size()) return;
    std::vector<std::uint16_t>& counters = g.link_use[route.path_index];
    const std::int64_t start = std::max<std::int64_t>(std::int64_t{route.node_index} - 1, 0);
    for (std::size_t i = static_cast<std::size_t>(start); i < route.links.size(); ++i) {
        const std::uint16_t link = route.links[i];
        if (link < counters.size()) ++counters[link];
    }
}

// Steps 5 to 8 shared by both moves: walk, answer a reached node, count the
// links, face the waypoint. Returns the walk's status.
std::uint8_t walk_step(Drone& g, const TickRefs& refs) {
    // The caller must have set move_route; both moves do so before they come here.
    NavRoute& route = *g.move_route;
    const WalkParams params{g.other_guards, g.id, g.player_pos};
    const Occupancy taken{params};
    const WalkResult w = refs.setup->nav_path_walk(route, *refs.nav, feet_of(g), params, taken,
                                                   static_cast<std::uint8_t>(g.walk_mode & 0xFF));
    if (w.node_reached) {
        std::optional<std::uint16_t> next;
        // The first match decides. The route's last node has no successor, which on_route_node
        // reads as a next node without flags.
        for (std::size_t i = 0; i < route.nodes.size(); ++i) {
            if (route.nodes[i] != w.node) continue;
            if (i + 1 < route.nodes.size()) next = route.nodes[i + 1];
            break;
        }
        on_route_node(g, *refs.nav, route.path_index, w.node, next);
    }
    count_links(g, route);
    g.facing_goal = console_atan2(route.steer_point.x - g.pos.x, route.steer_point.z - g.pos.z);
    return w.status;
}

// Lets a trial goal be undone. Only goal, route and radius come back; other effects of the trial
// walk, such as a looked-up area or raised link counters, remain.
struct SavedGoal {
    std::optional<Vec3> goal;
    std::optional<NavRoute> route;
    float radius;
    explicit SavedGoal(const Drone& g) : goal(g.goal), route(g.move_route), radius(g.goal_radius) {}
    void restore(Drone& g) const {
        g.goal = goal;
        g.move_route = route;
        g.goal_radius = radius;
    }
};

}  // namespace

// Taken means within 0.55 of the player or 0.4 of another guard across (the constants are the
// squares), and less than 2 apart in height. An offset of 0.3 and 0.2 from a guard gives 0.13,
// below 0.16, so the spot is taken. The guard's own entry is skipped, or it would block itself.
bool Occupancy::operator()(Vec3 p) const {
    if (horizontal_sq(p, params.player_pos) < 0.3025f && std::fabs(p.y - params.player_pos.y) < 2.0f) return true;
    for (const objects::GuardSpot& o : params.others) {
        if (o.id == params.own_id) continue;
        if (horizontal_sq(p, o.position) < 0.16f && std::fabs(p.y - o.position.y) < 2.0f) return true;
    }
    return false;
}

// Each half of the word holds one node: bit 0 says it is present, bits 16 to 31 hold its number.
// The mark keeps node 0 apart from no node. Reachable 5 and no fallback give 0x50001.
std::uint64_t hint_word(const NavHint& h) {
    const auto field = [](const std::optional<std::uint16_t>& n, int at) {
        return n ? (std::uint64_t{1} | std::uint64_t{*n} << 16) << at : std::uint64_t{0};
    };
    return field(h.reachable, 0) | field(h.fallback, 32);
}

// Undoes hint_word: 0x50001 gives reachable 5 and no fallback, and a word of 0 gives an empty
// hint.
NavHint hint_from_word(std::uint64_t word) {
    const auto field = [&](int at) -> std::optional<std::uint16_t> {
        if (((word >> at) & 0xFFFF) == 0) return std::nullopt;
        return static_cast<std::uint16_t>(word >> (at + 16));
    };
    return {field(0), field(32)};
}

// State 2 asks for a look-up, 1 means nav_area is valid and 0 that none was found. Both answers
// stay until the state is set to 2 again, so the search does not run on every move.
void find_nav_area(Drone& guard, const NavGraph& nav) {
    if (guard.nav_area_state != 2) return;
    const std::optional<std::uint64_t> area = nav::nearest_nav_node(nav.paths, feet_of(guard));
    guard.nav_area_state = area ? 1 : 0;
    if (area) guard.nav_area = *area;
}

// Answers 8 without a goal or network, the planner's status when no route is found, 3 on arrival,
// 12 as the walk reports it, and 0 for any other walk status.
std::uint8_t move_to_goal(Drone& guard, const TickRefs& refs, float arrive_radius) {
    if (!guard.goal) return 8;
    if (refs.nav == nullptr || refs.setup == nullptr) return 8;  // a level without a network: no route
    const NavGraph& nav = *refs.nav;
    GuardSetup& svc = *refs.setup;
    find_nav_area(guard, nav);
    const Vec3 feet = feet_of(guard);
    // Only the mark is compared, not the goal: a route marked -1 is followed even if guard.goal
    // has changed since.
    if (!guard.move_route || guard.move_route->target_version != -1) {
        // The world's cells stand for the zones of the goal look-up.
        const std::optional<std::uint64_t> zone = world_cell_at(refs.world, *guard.goal);
        NavHint hint;
        if (guard.nav_area_state == 1)
            hint = svc.nav_route_step(nav, guard.nav_area, *guard.goal, zone.has_value(), zone.value_or(0));
        PlanResult plan = svc.nav_find_route(nav, guard.nav_area_state, guard.nav_area, feet, *guard.goal, hint,
                                             counters_of(guard), guard.lent_blocked_links);
        // A failed plan also drops the old route, so the next call plans again.
        if (!plan.route) {
            guard.move_route.reset();
            return plan.status;
        }
        plan.route->arrive_radius = arrive_radius;
        plan.route->target_version = -1;
        guard.move_route = std::move(plan.route);
    }
    const float remaining = svc.route_advance(*guard.move_route, nav, feet);
    // Checked before the walk, so a guard that has arrived takes no further step.
    if (remaining < guard.goal_radius) return 3;
    const std::uint8_t s = walk_step(guard, refs);
    return s == 3 || s == 12 ? s : std::uint8_t{0};
}

// Like move_to_goal, but towards target_point: the hint comes packed from area_hints, arrival is
// fixed at 2 units, and without `walk` the route is only planned and advanced.
std::uint8_t move_to_target(Drone& guard, const TickRefs& refs, bool walk) {
    if (refs.nav == nullptr || refs.setup == nullptr) return 8;  // a level without a network: no route
    const NavGraph& nav = *refs.nav;
    GuardSetup& svc = *refs.setup;
    find_nav_area(guard, nav);
    const Vec3 feet = feet_of(guard);
    const auto version = static_cast<std::int32_t>(guard.target_version);
    // A new target version makes the kept route stale, and so does a route left by move_to_goal
    // with its -1.
    if (!guard.move_route || guard.move_route->target_version != version) {
        NavHint hint;
        if (guard.nav_area_state == 1 && guard.nav_area < guard.area_hints.size())
            hint = hint_from_word(guard.area_hints[guard.nav_area]);
        PlanResult plan = svc.nav_find_route(nav, guard.nav_area_state, guard.nav_area, feet, guard.target_point, hint,
                                             counters_of(guard), guard.lent_blocked_links);
        if (!plan.route) {
            guard.move_route.reset();
            return plan.status;
        }
        plan.route->target_version = version;
        guard.move_route = std::move(plan.route);
    }
    const float remaining = svc.route_advance(*guard.move_route, nav, feet);
    if (remaining < 2.0f) return 3;
    if (!walk) return 0;
    const std::uint8_t s = walk_step(guard, refs);
    // A walk that reports 0 on a route without nodes is answered as 2, so the caller can tell it
    // from ordinary progress.
    if (s == 0 && guard.move_route->nodes.empty()) return 2;
    return s == 2 || s == 3 || s == 12 ? s : std::uint8_t{0};
}

// True when the node calls for a stop. The flags are tried in a fixed order and only the first
// match acts: a node with both 0x02 and 0x04 is handled as 0x02. walk_step ignores the answer; the
// effect lies in the requested state and the marks left on the guard.
bool on_route_node(Drone& guard, const NavGraph& nav, std::uint64_t area, std::uint16_t node,
                   std::optional<std::uint16_t> next) {
    const NavNode* here = node_at(nav, area, node);
    const std::uint32_t flags = here == nullptr ? 0 : here->flags;
    const NavNode* after = next ? node_at(nav, area, *next) : nullptr;
    const std::uint32_t next_flags = after == nullptr ? 0 : after->flags;

    constexpr std::pair<std::uint32_t, std::uint64_t> SOUNDS[] = {
        {0x10000, 0x44}, {0x40000, 0x46}, {0x20000, 0x45}, {0x80000, 0x47}};
    // The sound bits are independent of the chain below, and a node with several of them queues
    // several requests.
    for (const auto& [bit, sound] : SOUNDS)
        if ((flags & bit) != 0) guard.speech_requests.push_back({sound, 0});

    if ((flags & 0x02) != 0) {
        if ((next_flags & 0x02) != 0) {
            // The same node may be reported again while the guard is near it; the mark keeps it
            // from requesting 0x81 a second time.
            if (guard.flag2_node == node) return true;
            guard.flag2_node = node;
            guard.flag2_first = node;
            request_remembering(guard, 0x81);
            return true;
        }
        if (guard.keep_pair_mark != 0) {
            guard.walk_mode = 0;
            guard.flag2_node.reset();
        }
    } else if ((flags & 0x04) != 0) {
        // The node is noted while the next one has the flag too; otherwise the run ends and
        // walk_mode_b is cleared.
        if ((next_flags & 0x04) != 0)
            guard.flag4_node = node;
        else
            guard.walk_mode_b = 0;
        guard.flag2_node.reset();
        guard.walk_mode = 0;
    } else if ((flags & 0x08) != 0) {
        request_remembering(guard, 0x83);
        return true;
    } else if ((flags & 0x20) != 0) {
        guard.flag20_node = node;
    } else if ((flags & 0x40) != 0) {
        request_remembering(guard, 0x84);
        return true;
    }
    return false;
}

void walk_to_goal(Drone& guard, const TickRefs& refs, std::uint8_t default_state) {
    const std::uint8_t s = move_to_goal(guard, refs, 2.0f);
    if (s < 3) {
        // The route is tested because a planner status below 3 can come back without one. From 10
        // units up the guard uses 0x1E, closer in 0x35, unless 0x0F or 0x35 already plays.
        if (guard.move_route && guard.move_route->remaining >= 10.0f)
            request_anim_state(guard, *refs.anim_tables, 0x1E, 0, 0, DroneMsg::None);
        else if (guard.anim_state != 0x0F && guard.anim_state != 0x35)
            request_anim_state(guard, *refs.anim_tables, 0x35, 0, 0, DroneMsg::None);
        return;
    }
    switch (s) {
        case 3: request_state(guard, guard.after_arrival_state != 0 ? guard.after_arrival_state : 0x65); return;
        case 6: request_state(guard, 0x5F); return;
        // Status 10 changes nothing, so the goal is tried again at the next call.
        case 10: return;
        default:
            // The walk has failed. Releasing return_held lets nearby_event_reaction store a new
            // return place. return_state goes before default_state, and with both 0 no state is
            // requested.
            guard.return_held = 0;
            if (guard.return_state != 0)
                request_state(guard, guard.return_state);
            else if (default_state != 0)
                request_state(guard, default_state);
            return;
    }
}

// Unlike the two moves, this uses refs.setup and refs.nav without a test, so the caller must have
// both.
bool try_goal_near_target(Drone& guard, const TickRefs& refs) {
    const auto p = refs.setup->nav_wall_crossing(*refs.nav, guard.pos, guard.target_point);
    if (!p) return false;
    if (world_has_cells(refs.world) && !world_cell_at(refs.world, *p)) return false;
    const SavedGoal saved(guard);
    // Without this, move_to_goal would follow an old goal route to the wrong place.
    guard.move_route.reset();
    guard.goal = *p;
    guard.goal_radius = 3.0f;
    // Arrival (3) counts as failure here: a point already within the 3 unit radius is no new goal,
    // and the old one is put back.
    if (move_to_goal(guard, refs, 2.0f) < 3) return true;
    saved.restore(guard);
    return false;
}

bool try_goal_at_ally(Drone& guard, const TickRefs& refs, Rng& rng) {
    const SharedList<objects::AllySpot> allies = guard.allies;  // kept whatever the goal's walk changes
    for (const objects::AllySpot& a : allies) {
        // An entry whose flags are exactly 2 ends the search; the ones after it are not looked at.
        if (a.flags == 2) break;
        if (a.id == guard.id || (a.flags & 1) == 0) continue;
        rng.step();
        // Two generator bits must both be 0, so about one ally in four is tried. The generator
        // steps only for allies that pass the test above.
        if (((rng.b >> 14) & 3u) != 0) continue;
        const SavedGoal saved(guard);
        guard.move_route.reset();
        guard.goal = a.position;
        guard.goal_radius = 3.0f;
        const std::uint8_t s = move_to_goal(guard, refs, 2.0f);
        if (s == 0 || s == 2) return true;
        saved.restore(guard);
    }
    return false;
}

// Picks a patrol node to go back to. True means a node less than 20 units away with a usable link
// was chosen, whatever the walk then answers; false means the guard got state 0x63 or the player's
// position as its goal.
bool rejoin_patrol(Drone& guard, const TickRefs& refs) {
    const NavGraph& nav = *refs.nav;
    const auto to_player = [&] {
        guard.move_route.reset();
        guard.goal = guard.player_pos;
        guard.goal_radius = 2.0f;
    };
    std::optional<std::size_t> best, nearest;
    float limit = 400.0f, nearest_sq = 0.0f;
    const Vec3 feet = feet_of(guard);
    if (guard.patrol_route) {
        const NavRoute& patrol = *guard.patrol_route;
        for (std::size_t i = 0; i < patrol.nodes.size(); ++i) {
            const NavNode* n = node_at(nav, patrol.path_index, patrol.nodes[i]);
            // Missing nodes are skipped, so `best` and `nearest` name nodes that exist, which the
            // dereference after the loop relies on.
            if (n == nullptr) continue;
            const float h2 = horizontal_sq(n->position(), guard.pos);
            // The limit shrinks with each find, so the link test runs only for nodes closer than
            // the best so far. A guard with `stay` set never gets a best node, only the nearest.
            if (h2 < limit && guard.stay == 0 && refs.setup->nav_link_ok(nav, feet, n->position())) {
                best = i;
                limit = h2;
            }
            if (!nearest || h2 < nearest_sq) {
                nearest = i;
                nearest_sq = h2;
            }
        }
    }
    if (!nearest) {
        to_player();
        return false;
    }
    const std::size_t chosen = best.value_or(*nearest);
    NavRoute& patrol = *guard.patrol_route;
    guard.patrol_index = static_cast<std::int32_t>(chosen);
    refs.setup->route_step(patrol, nav, static_cast<std::uint32_t>(chosen));
    guard.move_route.reset();
    guard.goal = node_at(nav, patrol.path_index, patrol.nodes[chosen])->position();
    guard.goal_radius = 1.0f;
    const std::uint8_t s = move_to_goal(guard, refs, 2.0f);
    if (best) return true;
    if (s < 4) {
        request_state(guard, 0x63);
        return false;
    }
    to_player();
    return false;
}

// The signed length along the patrol from the guard's current node to the node closest to (x, z)
// among those the player could reach directly. It is 0 without a patrol, without such a node, or
// when both are the same node.
float patrol_offset_to(const Drone& guard, const NavGraph& nav, float x, float z) {
    if (!guard.patrol_route || guard.patrol_route->nodes.empty()) return 0.0f;
    const NavRoute& patrol = *guard.patrol_route;
    const Vec3 R{guard.player_pos.x, guard.player_pos.y - FEET_DROP, guard.player_pos.z};
    const Vec3 xz{x, 0.0f, z};
    std::optional<std::size_t> best;
    float best_sq = 0.0f;
    for (std::size_t i = 0; i < patrol.nodes.size(); ++i) {
        const NavNode* n = node_at(nav, patrol.path_index, patrol.nodes[i]);
        if (n == nullptr) continue;
        const float dy = n->position().y - R.y;
        const float h2 = horizontal_sq(n->position(), R);
        // At most 4 in height and 30 in all. The comparisons are written negated so that a NaN
        // distance is rejected too.
        if (!(std::fabs(dy) <= 4.0f) || !(dy * dy + h2 <= 900.0f)) continue;
        // The slope uses the host's single-precision arctangent, as the game's own build of this test does.
        if (!(std::fabs(dy) <= nav.climb_limit) && !(host_atan2f(std::fabs(dy), std::sqrt(h2)) <= nav.slope_limit))
            continue;
        // The wall test comes last, so it runs only for nodes that passed the distance and slope
        // tests.
        if (nav.has_walls &&
            nav::nav_link_clear(nav, R, n->position(), false, false).kind != nav::LinkVerdict::Kind::Accepted)
            continue;
        const float sq = horizontal_sq(n->position(), xz);
        if (!best || sq < best_sq) {
            best = i;
            best_sq = sq;
        }
    }
    if (!best) return 0.0f;
    const auto last = static_cast<std::int64_t>(patrol.nodes.size()) - 1;
    // patrol_index may lie outside the route, so it is clamped to an existing node.
    const auto c = static_cast<std::size_t>(std::clamp<std::int64_t>(guard.patrol_index, 0, last));
    if (*best == c) return 0.0f;
    const std::size_t lo = std::min(*best, c), hi = std::max(*best, c);
    float sum = 0.0f;
    const std::vector<nav::NavLink>* links =
        patrol.path_index < nav.paths.size() ? &nav.paths[patrol.path_index].links : nullptr;
    // Link i joins nodes i and i + 1: from node 2 to node 5 the lengths of links 2, 3 and 4 are
    // added. Links missing from the path's table add nothing.
    for (std::size_t i = lo; i < hi && i < patrol.links.size(); ++i) {
        const std::uint16_t link = patrol.links[i];
        if (links != nullptr && link < links->size()) sum += (*links)[link].length;
    }
    // Positive when the node lies further along the patrol than the guard's own, negative when it
    // lies behind.
    return *best > c ? sum : -sum;
}

}  // namespace gw::ai

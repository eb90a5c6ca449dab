#include "game/mp/bots/bot_route.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/profiler.hpp"
#include "game/mp/bots/bot_math.hpp"
#include "game/player/walk_clear.hpp"
#include "game/world/world.hpp"

namespace gw::mp {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// Replanning: never sooner than this many ticks after the last plan, then when
// the target has left the destination or the plan has grown old.
constexpr std::uint32_t REPLAN_MIN_TICKS = 19;
constexpr std::uint32_t REPLAN_MAX_TICKS = 240;
constexpr float REPLAN_MOVE = 3.0f;
constexpr float REPLAN_CLIMB = 1.5f;

// Walking straight needs the target on the bot's own floor.
constexpr float SAME_FLOOR = 1.5f;
// Segments are cut into steps of this length; the sub-waypoints lie on them.
constexpr float STEP_LENGTH = 0.4f;
constexpr float STEPS_PER_METRE = 2.5f;
// Following: a waypoint nearer than this counts as reached; the next
// sub-waypoint must be nearer than NEXT_STEP_RANGE.
constexpr float REACH = 1.0f;
constexpr float NEXT_STEP_RANGE = 2.0f;
constexpr float MIN_STEER = 0.0001f;
constexpr float STEER_TURN_LIMIT = 0.25f;

// Point candidates: the box searched, the number examined, the number kept.
constexpr float CANDIDATE_RANGE = 30.0f;
constexpr float CANDIDATE_HEIGHT = 3.0f;
constexpr std::size_t CANDIDATES_EXAMINED = 10;
constexpr std::size_t CANDIDATES_KEPT = 3;
constexpr float UPPER_DROP = -0.1f, LOWER_DROP = -0.75f;
constexpr std::uint32_t WALK_FLAGS = 12;

// Point flag words: two points that both carry one of these are not cut short.
constexpr std::uint32_t KEEP_PAIR_A = 1u << 1, KEEP_PAIR_B = 1u << 2;

float distance3(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
Vec3 raised(Vec3 p, float by) { return {p.x, p.y + by, p.z}; }

// Point indices are u16 with 0xFFFF meaning none, so an area's points past
// that are never read.
std::size_t usable_points(const nav::NavPath& area) {
    return std::min<std::size_t>(area.nodes.size(), NO_POINT);
}

const nav::NavPath* route_area(const MpBot& bot, const nav::NavGraph* graph) {
    if (graph == nullptr || bot.route_area >= graph->paths.size()) return nullptr;
    return &graph->paths[bot.route_area];
}

// Point k of the route at a walker's eye height; nothing when the route or
// its area does not hold it.
std::optional<Vec3> route_point(const MpBot& bot, const nav::NavPath* area, std::uint64_t k) {
    if (area == nullptr || k >= bot.route.size()) return std::nullopt;
    const std::uint16_t p = bot.route[k];
    if (p >= usable_points(*area)) return std::nullopt;
    return raised(area->nodes[p].position(), MpBot::EYE_RAISE);
}

bool shortcut_allowed(std::uint32_t a, std::uint32_t b) {
    if ((a & KEEP_PAIR_A) != 0 && (b & KEEP_PAIR_A) != 0) return false;
    return !((a & KEEP_PAIR_B) != 0 && (b & KEEP_PAIR_B) != 0);
}

std::int32_t saturating_i32(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

// The first point of the route from k on that its area holds; the
// destination past the last.
Vec3 next_held_point(const MpBot& bot, const nav::NavPath* area, std::uint64_t k) {
    for (; k < bot.route.size(); ++k)
        if (const std::optional<Vec3> p = route_point(bot, area, k)) return *p;
    return bot.destination;
}

// The segment from route point k toward the next (the destination after the
// last). Points the area does not hold are skipped: the segment runs on to the
// next held point, and a missing point's own segment has no length.
void set_up_segment(MpBot& bot, const nav::NavPath* area, std::uint64_t k) {
    Vec3 p = bot.destination, q = bot.destination;
    if (k < bot.route.size()) {
        q = next_held_point(bot, area, k + 1);
        p = route_point(bot, area, k).value_or(q);
    }
    const Vec3 d{q.x - p.x, q.y - p.y, q.z - p.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > STEP_LENGTH) {
        const float scale = STEP_LENGTH / length;
        bot.segment_step = {d.x * scale, d.y * scale, d.z * scale};
        bot.segment_steps = saturating_i32(std::trunc(std::trunc(length) * STEPS_PER_METRE));
    } else {
        bot.segment_step = d;
        bot.segment_steps = 1;
    }
    bot.segment_index = 0;
    bot.segment_start = p;
    bot.waypoint = p;
}

Vec3 sub_waypoint(const MpBot& bot, std::int32_t index) {
    const float f = static_cast<float>(index);
    return {bot.segment_start.x + f * bot.segment_step.x, bot.segment_start.y + f * bot.segment_step.y,
            bot.segment_start.z + f * bot.segment_step.z};
}

bool replan_needed(const MpBot& bot, Vec3 target) {
    if (bot.route_valid == 0) return true;
    // Tick counts wrap as the u32 words they are.
    const std::uint32_t age = bot.think_ticks - bot.plan_tick;
    if (age <= REPLAN_MIN_TICKS) return false;
    return horizontal_distance(bot.destination, target) > REPLAN_MOVE ||
           std::fabs(bot.destination.y - target.y) > REPLAN_CLIMB || age > REPLAN_MAX_TICKS;
}

void plan(MpBot& bot, const BotContext& ctx, Vec3 from, Vec3 target) {
    ProfScope scope("bots: plan_route");
    bot.route.clear();
    bot.route_area = 0;
    bot.route_cursor = 0;
    bot.destination = target;
    bot.plan_tick = bot.think_ticks;
    bot.segment_start = {};
    bot.segment_step = {};
    bot.segment_steps = 0;
    bot.segment_index = 0;
    bot.route_valid = 1;

    const world::World& world = *ctx.world;
    if (std::fabs(target.y - from.y) < SAME_FLOOR && player::walk_clear_between(world, from, target)) return;
    const std::optional<std::uint64_t> chosen = nav::nearest_nav_node(ctx.nav->paths, from);
    if (!chosen) return;
    bot.route_area = *chosen;
    const nav::NavPath& area = ctx.nav->paths[*chosen];

    const std::vector<NavCandidate> starts = nav_point_candidates(area, world, from);
    const std::vector<NavCandidate> ends = nav_point_candidates(area, world, target);
    if (starts.empty() || ends.empty()) return;
    bot.route = bot_route_points(area, bot_shortest_paths(area, starts), ends);

    auto flags = [&](std::size_t k) { return area.nodes[bot.route[k]].flags; };
    auto eye_point = [&](std::size_t k) { return raised(area.nodes[bot.route[k]].position(), MpBot::EYE_RAISE); };
    if (bot.route.size() > 1 && shortcut_allowed(flags(0), flags(1)) &&
        player::walk_clear_between(world, from, eye_point(1)))
        bot.route.erase(bot.route.begin());
    const std::size_t n = bot.route.size();
    if (n > 1 && shortcut_allowed(flags(n - 2), flags(n - 1)) &&
        player::walk_clear_between(world, target, eye_point(n - 2)))
        bot.route.pop_back();
    set_up_segment(bot, &area, 0);
}

// One step along the route: the waypoint reached, passed on, or backed away from.
void follow(MpBot& bot, const BotContext& ctx, Vec3 feet) {
    const nav::NavPath* area = route_area(bot, ctx.nav);
    const world::World& world = *ctx.world;
    const bool near = horizontal_distance(feet, bot.waypoint) < REACH;
    if (!near && !player::walk_clear_between(world, bot.waypoint, feet)) {
        if (bot.segment_index >= 1) {
            const Vec3 back = sub_waypoint(bot, bot.segment_index - 1);
            if (player::walk_clear_between(world, back, feet)) bot.waypoint = back;
        } else if (bot.segment_index == 0 && bot.route_cursor > 0) {
            --bot.route_cursor;
            set_up_segment(bot, area, bot.route_cursor);
        }
        return;
    }
    if (bot.segment_index < bot.segment_steps) {
        const Vec3 next = sub_waypoint(bot, bot.segment_index + 1);
        const float d = horizontal_distance(feet, next);
        if (d < NEXT_STEP_RANGE && (d < STEP_LENGTH || player::walk_clear_between(world, next, feet))) {
            bot.waypoint = next;
            ++bot.segment_index;
        }
    } else {
        ++bot.route_cursor;
        set_up_segment(bot, area, bot.route_cursor);
    }
}

void steer_toward(MpBot& bot, Vec3 toward, float strength) {
    const float dx = toward.x - bot.position.x, dz = toward.z - bot.position.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > MIN_STEER)) return;
    bot.steer_flag = 1;
    bot.steer_x = dx / length;
    bot.steer_z = dz / length;
    bot.steer_strength = strength;
    const float turn = std::clamp(wrapped_angle_delta(bot.yaw, console_atan2(bot.steer_z, bot.steer_x)),
                                  -STEER_TURN_LIMIT, STEER_TURN_LIMIT);
    float yaw = bot.yaw + turn;
    if (yaw > PI) yaw -= TWO_PI;
    if (yaw < -PI) yaw += TWO_PI;
    bot.yaw = yaw;
}

}  // namespace

BotPathTree bot_shortest_paths(const nav::NavPath& area, std::span<const NavCandidate> starts) {
    const std::size_t n = usable_points(area);
    BotPathTree tree{.cost = std::vector<float>(n, INF), .previous = std::vector<std::uint16_t>(n, NO_POINT)};
    for (const NavCandidate& c : starts)
        if (c.point < n) tree.cost[c.point] = std::min(tree.cost[c.point], c.distance);
    // Each round settles the cheapest point not yet settled, the lowest index
    // of equal costs first, by a plain scan: no heap, so the order of equal
    // costs stays obvious. The scan covers only the open points (reached, not
    // yet settled), which picks exactly the point a scan of the whole area
    // would, at a fraction of its work on a large area.
    std::vector<std::uint8_t> visited(n, 0), opened(n, 0);
    std::vector<std::uint16_t> open;
    const auto reach = [&](std::size_t p) {
        if (visited[p] == 0 && opened[p] == 0 && tree.cost[p] < INF) {
            opened[p] = 1;
            open.push_back(static_cast<std::uint16_t>(p));
        }
    };
    for (std::size_t p = 0; p < n; ++p) reach(p);
    while (!open.empty()) {
        std::size_t at = 0;
        for (std::size_t k = 1; k < open.size(); ++k) {
            const float ck = tree.cost[open[k]], cb = tree.cost[open[at]];
            if (ck < cb || (ck == cb && open[k] < open[at])) at = k;
        }
        const std::size_t u = open[at];
        open[at] = open.back();
        open.pop_back();
        visited[u] = 1;
        if (u >= area.node_links.size()) continue;
        for (const std::uint16_t e : area.node_links[u]) {
            if (e >= area.links.size()) continue;
            const nav::NavLink& link = area.links[e];
            if (link.from >= n || link.to >= n) continue;
            const std::uint16_t other = link.from == u ? link.to : link.from;
            const float c = tree.cost[u] + link.length;
            if (c < tree.cost[other]) {
                tree.cost[other] = c;
                tree.previous[other] = static_cast<std::uint16_t>(u);
                reach(other);
            }
        }
    }
    return tree;
}

std::vector<std::uint16_t> bot_route_points(const nav::NavPath& area, const BotPathTree& tree,
                                            std::span<const NavCandidate> ends) {
    const std::size_t n = std::min(usable_points(area), tree.cost.size());
    std::optional<std::uint16_t> goal;
    float best = INF;
    for (const NavCandidate& c : ends) {
        if (c.point >= n) continue;
        const float total = c.distance + tree.cost[c.point];
        if (total < best) {
            best = total;
            goal = c.point;
        }
    }
    std::vector<std::uint16_t> route;
    if (!goal) return route;
    // A chain of predecessors ends at a start; the cap ends a chain that
    // negative edge costs have bent into a loop.
    for (std::uint16_t p = *goal; p != NO_POINT && p < n && route.size() < n;
         p = p < tree.previous.size() ? tree.previous[p] : NO_POINT)
        route.push_back(p);
    std::reverse(route.begin(), route.end());
    return route;
}

bool plan_route(MpBot& bot, const BotContext& ctx, Vec3 target, float strength) {
    const Vec3 feet = raised(bot.position, -MpBot::EYE_RAISE);
    if (ctx.nav == nullptr || !bot_world_solid(ctx.world)) {
        steer_toward(bot, target, strength);
        return bot.stuck_count < 3;
    }
    if (replan_needed(bot, target)) plan(bot, ctx, feet, target);
    if (bot.route_cursor < bot.route.size()) follow(bot, ctx, feet);
    if (bot.route_cursor >= bot.route.size()) bot.waypoint = bot.destination;
    steer_toward(bot, bot.route.empty() ? target : bot.waypoint, strength);
    return bot.stuck_count < 3;
}

std::vector<NavCandidate> nav_point_candidates(const nav::NavPath& area, const world::World& world, Vec3 point) {
    std::vector<NavCandidate> near;
    const std::size_t n = usable_points(area);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 p = area.nodes[i].position();
        const float d = horizontal_distance(p, point);
        if (d < CANDIDATE_RANGE && std::fabs(p.y + MpBot::EYE_RAISE - point.y) < CANDIDATE_HEIGHT)
            near.push_back({.point = static_cast<std::uint16_t>(i), .distance = d});
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const NavCandidate& a, const NavCandidate& b) { return a.distance < b.distance; });
    std::vector<NavCandidate> out;
    for (std::size_t k = 0; k < near.size() && k < CANDIDATES_EXAMINED && out.size() < CANDIDATES_KEPT; ++k) {
        const Vec3 c = raised(area.nodes[near[k].point].position(), MpBot::EYE_RAISE);
        if (!(std::fabs(c.y - point.y) < SAME_FLOOR)) continue;
        if (world.segment_clear_simple(raised(point, UPPER_DROP), raised(c, UPPER_DROP), WALK_FLAGS) &&
            world.segment_clear_simple(raised(point, LOWER_DROP), raised(c, LOWER_DROP), WALK_FLAGS))
            out.push_back(near[k]);
    }
    return out;
}

float remaining_route_length(const MpBot& bot, const nav::NavGraph& graph) {
    const nav::NavPath* area = route_area(bot, &graph);
    if (bot.route_valid == 0 || bot.route.empty() || area == nullptr) return 0.0f;
    const Vec3 feet = raised(bot.position, -MpBot::EYE_RAISE);
    float total = distance3(feet, bot.waypoint);
    Vec3 at = bot.waypoint;
    for (std::uint64_t k = bot.route_cursor + 1; k < bot.route.size(); ++k) {
        const std::optional<Vec3> p = route_point(bot, area, k);
        if (!p) continue;
        total += distance3(at, *p);
        at = *p;
    }
    return total + distance3(at, bot.destination);
}

}  // namespace gw::mp

/*
 * Answers the guard code's set-up requests by checking what a request needs, passing it to the
 * navigation, pose or captain code and reshaping the result. Null assets or tables end a request
 * early with an empty answer or no change. The collision world is held by pointer from
 * construction, while graph, guard and route come with the call. The route calls work on the
 * caller's NavRoute in place, so its fields carry the progress from one call to the next.
 */
#include "game/ai/setup/game_setup.hpp"

#include <algorithm>

#include "formats/exe/weapon.hpp"
#include "game/ai/body/posed_skeleton.hpp"
#include "game/ai/setup/guard_type.hpp"
#include "game/nav/ai_points.hpp"
#include "game/nav/graph.hpp"
#include "game/nav/routes.hpp"

namespace gw::ai {

bool blocks_link_from(std::span<const objects::BlockedLink> blocked, std::uint64_t path, std::uint16_t node) {
    // With 0 as the third value the search lands on the first entry for this path and node, or on
    // a later one when there is none. With {2, 6, 1} stored, asking for path 2, node 5 finds that
    // entry, and the node comparison then answers false.
    const auto it = std::ranges::lower_bound(blocked, objects::BlockedLink{path, node, 0});
    return it != blocked.end() && it->path == path && it->node == node;
}

namespace {

constexpr std::uint8_t NO_EFFECT_BYTE = 0xFF;

}  // namespace

std::optional<std::vector<PosedBone>> GameSetup::pose_bones(const Drone& guard, const TickRefs& refs) {
    if (refs.pose_assets == nullptr) return std::nullopt;
    const std::optional<anim::ChannelList> channels = sample_guard_channels(guard, *refs.pose_assets);
    if (!channels) return std::nullopt;
    std::vector<PosedBone> out;
    out.reserve(channels->size());
    // The position in the channel list becomes the bone number, so the order of the channels must
    // be kept.
    for (std::size_t i = 0; i < channels->size(); ++i)
        out.push_back({static_cast<std::uint32_t>(i), (*channels)[i].translation, (*channels)[i].rotation});
    return out;
}

std::optional<std::vector<Mat4>> GameSetup::resolve_parts(const Drone& guard, const TickRefs& refs) {
    if (refs.pose_assets == nullptr) return std::nullopt;
    return world_bones(guard, *refs.pose_assets);
}

std::optional<Mat4> GameSetup::use_type_table(const Drone& guard, const TickRefs& refs, std::uint8_t part) {
    if (refs.pose_assets == nullptr) return std::nullopt;
    return attachment_matrix(guard, *refs.pose_assets, part);
}

std::vector<BodyBox> GameSetup::body_boxes(const Drone& guard, const TickRefs& refs) {
    std::vector<BodyBox> out;
    GameSetup::body_boxes_into(guard, refs, out);
    return out;
}

void GameSetup::body_boxes_into(const Drone& guard, const TickRefs& refs, std::vector<BodyBox>& out) {
    // Clearing first lets a caller reuse one vector for many guards: without pose assets it comes
    // back empty rather than holding the last guard's boxes.
    out.clear();
    if (refs.pose_assets == nullptr) return;
    for (const anim::HitVolume& v : hit_volumes(guard, *refs.pose_assets)) {
        const Mat4& m = v.matrix;
        out.push_back({.axes = {Vec3{m[0][0], m[0][1], m[0][2]}, Vec3{m[1][0], m[1][1], m[1][2]},
                                Vec3{m[2][0], m[2][1], m[2][2]}},
                       .centre = {m[3][0], m[3][1], m[3][2]},
                       .half = {v.size_x, v.size_y, v.depth}});
    }
}

std::optional<std::pair<float, float>> GameSetup::head_look_angles(const Drone& guard, const TickRefs& refs,
                                                                   Vec3 point) {
    if (refs.pose_assets == nullptr) return std::nullopt;
    return ai::head_look_angles(guard, *refs.pose_assets, point);
}

std::optional<Mat4> GameSetup::gun_matrix(const Drone& guard, const TickRefs& refs) {
    if (refs.pose_assets == nullptr || refs.weapons == nullptr) return std::nullopt;
    // The weapon number is cut to its low 8 bits for this lookup. A weapon without an effect gives
    // no matrix, which differs from the 0xFF byte, where attachment 0 is used.
    const std::optional<WeaponEffect> effect = refs.weapons->effect(static_cast<std::uint8_t>(guard.held_weapon));
    if (!effect) return std::nullopt;
    const std::uint8_t index = effect->byte == NO_EFFECT_BYTE ? 0 : effect->byte;
    return attachment_matrix(guard, *refs.pose_assets, index);
}

void GameSetup::apply_placement_bits(Drone& guard, const TickRefs& refs) {
    if (refs.drone_types == nullptr) return;
    // The modifiers are built from the tuning on each call, so a change in the tuning reaches the
    // next call.
    promote_captain(guard, *refs.drone_types, refs.difficulty, captain_modifiers(refs.tuning));
}

std::optional<Vec3> GameSetup::snap_point(const NavGraph& nav, Vec3 point, float reach) {
    if (!nav.has_walls) return std::nullopt;
    return nav::nav_push_out_of_walls(nav, point, reach);
}

NavHint GameSetup::nav_route_step(const NavGraph& nav, std::uint64_t area, Vec3 goal, bool zone_found,
                                  std::uint64_t zone) {
    if (area >= nav.paths.size()) return {};
    return nav::nav_goal_node(nav, *world_, area, goal, 0.0f, zone_found, zone);
}

PlanResult GameSetup::nav_find_route(const NavGraph& nav, std::uint64_t area_known, std::uint64_t area, Vec3 from,
                                     Vec3 to, NavHint hint, const std::vector<std::uint16_t>* link_use,
                                     std::span<const objects::BlockedLink> blocked_links) {
    std::optional<std::uint64_t> path;
    // The area is passed on as the path only when it is flagged known with exactly 1 and lies in
    // the graph; otherwise the search runs without a path and is not refused.
    if (area_known == 1 && area < nav.paths.size()) path = area;
    const std::span<const std::uint16_t> marks =
        link_use != nullptr ? std::span(*link_use) : std::span<const std::uint16_t>{};
    // A link between two door nodes is closed while a locked door blocks a
    // link out of the node being left.
    const auto stop = [&](std::uint64_t p, std::uint16_t n) { return blocks_link_from(blocked_links, p, n); };
    auto found = nav::nav_find_route(nav, *world_, path, from, to, hint, marks, stop);
    // A failed search gives its error code and no route; code 0 goes with a route.
    if (!found) return {found.error(), std::nullopt};
    return {0, std::move(found->route)};
}

float GameSetup::route_advance(objects::NavRoute& route, const NavGraph& nav, Vec3 point) {
    route.remaining = nav::remaining_length(route, nav, point);
    return route.remaining;
}

WalkResult GameSetup::nav_path_walk(objects::NavRoute& route, const NavGraph& nav, Vec3 feet, const WalkParams&,
                                    const Occupancy& taken, std::uint8_t flag) {
    // Near a stop that someone else stands on, the guard counts as there; on
    // a flagged stretch (through doors or objects) it never backs off walls.
    const auto arrive = [&](Vec3 stop) { return taken(stop); };
    const nav::WalkStatus w = nav::nav_path_walk(route, nav, feet, arrive, flag != 0);
    // The flag beside the node tells a stop at node 0 from no stop, since both carry 0.
    return {w.kind, w.stop_node.has_value(), w.stop_node.value_or(0)};
}

void GameSetup::route_step(objects::NavRoute& route, const NavGraph& nav, std::uint32_t index) {
    // node_index is signed: without the cap an index of 0xFFFFFFFF would turn into -1.
    route.node_index = static_cast<std::int32_t>(std::min<std::uint32_t>(index, 0x7FFFFFFF));
    nav::set_segment(route, nav, route.node_index);
    // Read after set_segment, so the steer point takes seg_from as that call leaves it for the new
    // index.
    route.steer_point = route.seg_from;
}

std::optional<Vec3> GameSetup::nav_wall_crossing(const NavGraph& nav, Vec3 from, Vec3 to) {
    return nav::nav_wall_crossing(nav, from, to);
}

bool GameSetup::nav_link_ok(const NavGraph& nav, Vec3 from, Vec3 to) {
    return nav::nav_link_ok(nav, *world_, from, to, false, false).kind == nav::LinkVerdict::Kind::Accepted;
}

NextTurn GameSetup::next_turn(const objects::NavRoute& route, const NavGraph& nav, Vec3 point) {
    const std::optional<nav::Turn> t = nav::next_turn(route, nav, point);
    if (!t) return {};
    return {true, t->distance, t->turn};
}

std::optional<std::uint16_t> GameSetup::nav_nearest_node(const NavGraph& nav, std::uint64_t area, Vec3 point) {
    if (area >= nav.paths.size()) return std::nullopt;
    return nav::nav_entry_node(nav, *world_, area, point);
}

std::optional<std::uint64_t> GameSetup::ai_point_pick(std::span<const AiPoint> points, const NavGraph& nav,
                                                      std::uint64_t area_known, std::uint64_t area, Vec3 point,
                                                      std::uint16_t kind, std::uint32_t group) {
    std::optional<std::uint64_t> path;
    // Same rule as in nav_find_route: an unknown or out-of-range area leaves the path open and the
    // choice still goes ahead.
    if (area_known == 1 && area < nav.paths.size()) path = area;
    return nav::AiPoints::pick(points, nav, *world_, path, point, kind, group);
}

std::optional<objects::NavRoute> GameSetup::path_route(const NavGraph& nav, std::uint64_t area, std::uint16_t node) {
    // The area is tested first because the node test indexes the paths with it; a bad area would
    // read past the end.
    if (area >= nav.paths.size() || node >= nav.paths[area].nodes.size()) return std::nullopt;
    return nav::nav_patrol_route(nav, area, node);
}

void GameSharedServices::mark_danger(std::vector<std::vector<std::uint16_t>>& marks, const NavGraph* nav, Vec3 point,
                                     float radius, std::uint16_t mark) {
    if (nav != nullptr) nav::nav_mark_links_near(*nav, marks, point, radius, mark, 0);
}

}  // namespace gw::ai

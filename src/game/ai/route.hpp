// A guard's side of route following: when a route to a goal or to the target
// point is planned and re-planned, how arrival is decided, how flagged nodes
// are answered, and the clearance of a straight move against the network's
// walls. The network itself (planning, walking a route) sits behind
// `NavServices`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/nav_stub.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

using objects::NavRoute;

struct NavHint {
    bool found = false;
    std::uint16_t node = 0;
    bool operator==(const NavHint&) const = default;
};

struct PlanResult {
    std::uint8_t status = 0;
    std::optional<NavRoute> route;
};

struct WalkParams {
    std::span<const objects::GuardSpot> others;
    std::uint64_t own_id = 0;
    Vec3 player_pos;
};

// Whether a point is taken by the player or by another guard.
struct Occupancy {
    WalkParams params;
    bool operator()(Vec3 p) const;
};

struct WalkResult {
    std::uint8_t status = 0;  // 0 walking, 2 straight, 3 arrived, 7 stop, 12 blocked
    bool node_reached = false;
    std::uint16_t node = 0;
};

// The network's and the world's operations that route following calls.
class NavServices {
public:
    virtual ~NavServices() = default;
    virtual bool has_zones() const { return false; }
    virtual std::optional<std::uint64_t> zone_at(Vec3 /*point*/) const { return std::nullopt; }
    virtual NavHint route_step(const NavGraph& nav, std::uint64_t area, Vec3 goal, bool zone_found,
                               std::uint64_t zone) const = 0;
    virtual PlanResult find_route(const NavGraph& nav, std::uint64_t area_known, std::uint64_t area, Vec3 from,
                                  Vec3 to, NavHint hint, const std::vector<std::uint16_t>* link_use,
                                  std::span<const std::uint32_t> blocked) const = 0;
    virtual float advance(NavRoute& route, const NavGraph& nav, Vec3 point) const = 0;
    virtual WalkResult path_walk(NavRoute& route, const NavGraph& nav, Vec3 feet, const WalkParams& params,
                                 const Occupancy& taken, std::uint8_t flag) const = 0;
    virtual void move_route_to(NavRoute& route, const NavGraph& nav, std::uint32_t index) const = 0;
    virtual std::optional<Vec3> wall_crossing(const NavGraph& nav, Vec3 from, Vec3 to) const = 0;
    virtual bool link_ok(const NavGraph& nav, Vec3 from, Vec3 to) const = 0;
};

// What route following reads of the level besides the guard.
struct RouteRefs {
    const NavGraph* nav = nullptr;
    const NavServices* services = nullptr;
    const DroneAnimTables* anim_tables = nullptr;  // for the walking animation requests
};

struct LinkClear {
    std::int32_t tag = 1;  // 0 blocked, 1 clear, -1 crossing at `point`
    Vec3 point;
    bool operator==(const LinkClear&) const = default;
};
LinkClear nav_link_clear(const NavGraph& nav, Vec3 from, Vec3 to, bool end_check, bool want_crossing);

// Settles `nav_area_state` and `nav_area` while the state is 2.
void find_nav_area(objects::Drone& guard, const NavGraph& nav);

std::uint8_t move_to_goal(objects::Drone& guard, const RouteRefs& refs, float arrive_radius);
std::uint8_t move_to_target(objects::Drone& guard, const RouteRefs& refs, bool walk);
bool on_route_node(objects::Drone& guard, const NavGraph& nav, std::uint64_t area, std::uint16_t node,
                   std::optional<std::uint16_t> next);
// `default_state`: the guard's default state for its behaviour kind (0: none).
void walk_to_goal(objects::Drone& guard, const RouteRefs& refs, std::uint8_t default_state);
bool try_goal_near_target(objects::Drone& guard, const RouteRefs& refs);
bool try_goal_at_ally(objects::Drone& guard, const RouteRefs& refs, Rng& rng);
bool rejoin_patrol(objects::Drone& guard, const RouteRefs& refs);
float patrol_offset_to(const objects::Drone& guard, const NavGraph& nav, float x, float z);

}  // namespace gw::ai

// The guard code's set-up services as the game answers them: captains for
// guards made from templates; route goals, searches, walking and the
// straight-move test over the level's navigation graph and collision world,
// AI point choice, patrol routes and the push out of walls. The shared passes' danger marks go on the graph's links.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/shared_services.hpp"
#include "game/ai/tick_refs.hpp"

namespace gw::world {
class World;
}

namespace gw::ai {

// Whether the blocked links hold a link out of `node` of path `path` (the set
// is sorted, as `BlockedLinks` keeps it).
bool blocks_link_from(std::span<const objects::BlockedLink> blocked, std::uint64_t path, std::uint16_t node);

class GameSetup : public GuardSetup {
public:
    // The world must outlive the services; the graph comes with each call.
    explicit GameSetup(const world::World& world) : world_(&world) {}

    // A guard the tick makes from a template becomes a captain as a placed one would.
    void apply_placement_bits(Drone& guard, const TickRefs& refs) override;
    std::optional<Vec3> snap_point(const NavGraph& nav, Vec3 point, float reach) override;
    NavHint nav_route_step(const NavGraph& nav, std::uint64_t area, Vec3 goal, bool zone_found,
                           std::uint64_t zone) override;
    PlanResult nav_find_route(const NavGraph& nav, std::uint64_t area_known, std::uint64_t area, Vec3 from, Vec3 to,
                              NavHint hint, const std::vector<std::uint16_t>* link_use,
                              std::span<const objects::BlockedLink> blocked_links) override;
    float route_advance(objects::NavRoute& route, const NavGraph& nav, Vec3 point) override;
    WalkResult nav_path_walk(objects::NavRoute& route, const NavGraph& nav, Vec3 feet, const WalkParams& params,
                             const Occupancy& taken, std::uint8_t flag) override;
    void route_step(objects::NavRoute& route, const NavGraph& nav, std::uint32_t index) override;
    std::optional<Vec3> nav_wall_crossing(const NavGraph& nav, Vec3 from, Vec3 to) override;
    bool nav_link_ok(const NavGraph& nav, Vec3 from, Vec3 to) override;
    NextTurn next_turn(const objects::NavRoute& route, const NavGraph& nav, Vec3 point) override;
    std::optional<std::uint16_t> nav_nearest_node(const NavGraph& nav, std::uint64_t area, Vec3 point) override;
    std::optional<std::uint64_t> ai_point_pick(std::span<const AiPoint> points, const NavGraph& nav,
                                               std::uint64_t area_known, std::uint64_t area, Vec3 point,
                                               std::uint16_t kind, std::uint32_t group) override;
    std::optional<objects::NavRoute> path_route(const NavGraph& nav, std::uint64_t area, std::uint16_t node) override;

    // The posed body, from the level's character assets (`TickRefs::pose_assets`;
    // without them nothing is posed). The sampled channels, one per bone.
    std::optional<std::vector<PosedBone>> pose_bones(const Drone& guard, const TickRefs& refs) override;
    // The world bones.
    std::optional<std::vector<Mat4>> resolve_parts(const Drone& guard, const TickRefs& refs) override;
    // The attachment matrix of attachment index `part`.
    std::optional<Mat4> use_type_table(const Drone& guard, const TickRefs& refs, std::uint8_t part) override;
    // The hit volumes: axes their rows 0 to 2, centre row 3, half extents their three sizes.
    std::vector<BodyBox> body_boxes(const Drone& guard, const TickRefs& refs) override;
    void body_boxes_into(const Drone& guard, const TickRefs& refs, std::vector<BodyBox>& out) override;
    std::optional<std::pair<float, float>> head_look_angles(const Drone& guard, const TickRefs& refs,
                                                            Vec3 point) override;
    // The attachment matrix of the held weapon's effect byte (0 when the byte is 0xFF).
    std::optional<Mat4> gun_matrix(const Drone& guard, const TickRefs& refs) override;
    SpawnResult spawner_tick(Spawner& spawner, const SpawnerContext& context) override { return spawner.step(context); }

private:
    const world::World* world_;
};

class GameSharedServices : public SharedPassServices {
public:
    void mark_danger(std::vector<std::vector<std::uint16_t>>& marks, const NavGraph* nav, Vec3 point, float radius,
                     std::uint16_t mark) override;
};

}  // namespace gw::ai

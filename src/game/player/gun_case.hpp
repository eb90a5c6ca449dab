// The gun case gadget: the case record of a placed case, the room test and
// the deployment in front of the player, the use action that folds cases
// within reach, and the hand-over of remote control. The case's tick is the
// guard tick's gun-case pass.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/tick/tick.hpp"
#include "game/shots/turret.hpp"

namespace gw::world {
class World;
}

namespace gw::script {

inline constexpr std::uint32_t CASE_BODY_SCRIPT = 0x6000045;
inline constexpr std::uint32_t CASE_GUN_SCRIPT = 0x6000044;
inline constexpr std::uint32_t CASE_REACH_SPHERE = 0x2000359;
inline constexpr std::uint32_t CASE_PICKUP_ITEM = 0x2000366;
inline constexpr std::uint32_t CASE_BLAST_EFFECT = 0x6000052;
inline constexpr std::size_t ROOM_NEAR_LIMIT = 166;

// A placed case from the placement's (tag, value) pairs; none unless tags 2
// and 3 are both non-zero. The first pair of a tag counts.
std::optional<ai::Turret> gun_case_from_placement(std::int64_t placement_index, std::span<const PlacementParam> params);

// The level build's gun-case hook: appends the case of a kind-0x38
// placement, standing at the placement's position, to `d`'s case list.
std::function<void(std::uint64_t, std::span<const PlacementParam>, Vec3)> gun_case_constructor(ai::Drones& d);

// The stand point in front of the player, or none when there is no ground
// within 2.95 below `point` or no flat room for the case.
std::optional<Vec3> gun_case_room_test(const world::World& world, Vec3 point, Vec3 facing);

// The near-triangle and support walk of the room test over given triangles
// (what `gun_case_room_test` does after its ground sweep).
std::optional<Vec3> gun_case_room_on(std::span<const world::Triangle> triangles, Vec3 start, Vec3 normal,
                                     float fraction, Vec3 facing);

// The squared distance from `p` to the closest point of the triangle.
float gun_case_squared_distance(Vec3 p, const world::Triangle& t);

// Deploys a case in front of `position` (`facing` horizontal and of unit
// length); the new case's index, or none (nothing changed).
std::optional<std::size_t> deploy_gun_case(ai::Drones& d, const ai::TickRefs& refs, Vec3 position, Vec3 facing);

// The use action at `point`: folds the free-standing cases within reach.
bool fold_gun_cases(ai::Drones& d, const ai::TickRefs& refs, Vec3 point);

// 1 control taken; 0 the first free-standing case is not in state 4; 2 none stands.
std::uint32_t take_gun_case_control(ai::Drones& d);

}  // namespace gw::script

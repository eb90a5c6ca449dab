// Small records that the guard tick's references and services hand to the
// animation and route code: characters, posed bones, and what the navigation
// network answers when a route is planned and walked.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/model/skin.hpp"
#include "game/nav/routes.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// What the guard code reads of a character record.
struct GuardCharacter {
    std::uint8_t skeleton_key = 0;
    std::uint8_t root_filter = 0;  // 0: none; else the channel count of root blocks to pass over
};
using CharacterMap = std::map<std::uint32_t, GuardCharacter>;

// Where a character holds things: a body part's transform on a bone, as the
// skin's attachment records give it.
using CharacterAttachment = AttachPoint;
using AttachmentMap = std::map<std::uint32_t, std::vector<CharacterAttachment>>;

// One posed bone of a guard's skeleton.
struct PosedBone {
    std::uint32_t index = 0;
    Vec3 position;
    Quat rotation;
};

// The planner's hint: the nodes of the area at which a route to the goal
// would end (as `nav_goal_node` chooses them).
using NavHint = nav::GoalNodes;

// Packs a hint into one word as four 16-bit fields, low first: reachable
// present, its node, fallback present, its node.
std::uint64_t hint_word(const NavHint& h);
NavHint hint_from_word(std::uint64_t word);

struct PlanResult {
    std::uint8_t status = 0;  // the planner's failure status when there is no route
    std::optional<objects::NavRoute> route;
};

struct WalkParams {
    std::span<const objects::GuardSpot> others;
    std::uint64_t own_id = 0;
    Vec3 player_pos;
};

// Whether a point is taken: within 0.55 of the player or 0.4 of another guard
// (horizontally), less than 2.0 apart in height.
struct Occupancy {
    WalkParams params;
    bool operator()(Vec3 p) const;
};

struct WalkResult {
    std::uint8_t status = 0;  // 0 walking, 2 straight, 3 arrived, 7 stop, 12 blocked
    bool node_reached = false;
    std::uint16_t node = 0;
};

}  // namespace gw::ai

// Cover points: spots of the level where a guard can hide from a target,
// built once per level from the placements of kinds 229 (a wall to crouch or
// stand behind, open on chosen sides) and 230 (a corner to lean out of).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "formats/level/level.hpp"

namespace gw::world {
class World;
}  // namespace gw::world

namespace gw::nav {
struct NavGraph;
}

namespace gw::ai {

using nav::NavGraph;

// Where a cover point sits in the navigation network: its area and, per node
// of that area, how far the point is to reach from there (0xFF: unreachable).
struct CoverNavLinks {
    std::uint8_t found = 0;  // 0: no area was found near the point
    std::uint64_t area = 0;
    std::vector<std::uint8_t> node_class;
    bool operator==(const CoverNavLinks&) const = default;
};

// What the guard system keeps beside each cover point.
struct CoverState {
    std::optional<std::uint64_t> occupant;  // the guard that has taken the point
    std::uint32_t code = 0;                 // the last check code of `CoverPoint::rate`
    bool operator==(const CoverState&) const = default;
};

// A standing spot at a cover point with its posture mode (1 left, 2 right, 3 centre).
struct CoverStand {
    Vec3 position;
    std::uint32_t mode = 0;
    bool operator==(const CoverStand&) const = default;
};

struct CoverPoint {
    static constexpr std::uint8_t WALL_KIND = 229;
    static constexpr std::uint8_t CORNER_KIND = 230;

    CoverNavLinks nav_links;  // empty until the list is built
    float offset_a = 0.0f;    // sideways offset of the lateral posture
    float offset_b = 0.0f;    // the same for the other side
    float arc = 0.0f;         // radians; 0 for a corner
    std::uint32_t sides = 0;  // posture and side bits
    Vec3 position;
    float yaw = 0.0f;
    std::uint16_t value_a = 0;  // animation states of a corner
    std::uint16_t value_b = 0;
    std::uint8_t corner = 0;           // 1: kind 230
    std::uint8_t enable_channel = 0;   // 0: none
    std::uint8_t disable_channel = 0;  // 0: none

    bool operator==(const CoverPoint&) const = default;

    // Rates the point against a target seen from `eye`: true when the point
    // is on the far side from the target; the check code goes into the state.
    bool rate(CoverState& state, const world::World& world, const Channels& channels, std::uint32_t level_id,
              Vec3 target, Vec3 eye) const;
    // The spot a guard takes for a check code; none for a code without a
    // posture bit. `alternate` picks the posture's second spot.
    std::optional<CoverStand> stand_point(std::uint32_t code, bool alternate) const;
};

// Check codes of `CoverPoint::rate`.
namespace cover_code {
inline constexpr std::uint32_t TOO_CLOSE = 0x80;
inline constexpr std::uint32_t WRONG_SIDE = 0x200;
}  // namespace cover_code

// The cover point a placement makes; none for kinds other than 229 and 230.
std::optional<CoverPoint> cover_from_placement(const Placement& placement);

// The navigation search that places a cover point in the network.
using CoverNavSearch = std::function<CoverNavLinks(const NavGraph* nav, const world::World* world, Vec3 point)>;

// The level's cover points, in placement order of its primary part, each
// placed in the network by `search` (none: left unplaced).
std::vector<CoverPoint> collect_cover_points(const Level& level, const NavGraph* nav, const world::World* world,
                                             const CoverNavSearch& search);

}  // namespace gw::ai

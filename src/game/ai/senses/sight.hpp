// What guards see of the player, and what the player's view sees of guards:
// the view gate against the player's view, a guard's sight test of one of the
// player's body points, the two weapon checks, and the tick's one sight pass
// in two stages (close range and sight value for every guard, then sight
// rays for a few guards in rotation on a shared ray budget).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/console_math.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/guard_state.hpp"
#include "game/ai/senses/view.hpp"

namespace gw::ai {

// What the sight pass reads besides the guards.
struct SightContext {
    const GuardWorld& world;
    const PlayerView& view;
    const TickRefs& refs;  // the weapon table and the guards' attachment points
};

struct SightAnswer {
    bool visible = false;
    bool tested = false;  // the world line test was made (one sight ray)
    bool operator==(const SightAnswer&) const = default;
};

using PlayerPoints = std::optional<std::array<Vec3, 7>>;

// The frustum test of a point against the player's view.
bool drone_in_view(const PlayerView& view, Vec3 point);
// The frustum and up to five sight lines from the eye (see view.hpp).
bool drone_drawn_test(const PlayerView& view, const GuardWorld& world, Vec3 point, Vec3 head);

// The segment a guard's sight test casts, after its cel check: none when the
// cel check answers no, or for an index past the seven points.
std::optional<std::pair<Vec3, Vec3>> sight_segment(const objects::Drone& guard, const GuardWorld& world,
                                                   const PlayerView& view, const PlayerPoints& points,
                                                   std::uint64_t index);
// The world line test of that segment: true when clear.
bool sight_line_clear(const GuardWorld& world, const PlayerView& view, Vec3 a, Vec3 b);

// The guard's sight test of the player's body point `index` (or of the aim
// point without body points). `blocker(a, b)` answers true when something
// besides the world blocks the segment; it is asked only after a clear line.
template <class Blocker>
requires std::invocable<Blocker&, const Vec3&, const Vec3&> SightAnswer
drone_sees_point(const objects::Drone& guard, const GuardWorld& world, const PlayerView& view,
                 const PlayerPoints& points, Blocker&& blocker, std::uint64_t index) {
    const std::optional<std::pair<Vec3, Vec3>> seg = sight_segment(guard, world, view, points, index);
    if (!seg) return {false, false};
    if (!sight_line_clear(world, view, seg->first, seg->second)) return {false, true};
    return {!blocker(seg->first, seg->second), true};
}

// The guard holds a firearm up in one of its shooting states.
bool drone_weapon_ready(const objects::Drone& guard);
// The guard's gun pokes into a wall: the line from near its body to the muzzle is blocked.
bool drone_weapon_blocked(const objects::Drone& guard, const TickRefs& refs, const GuardWorld& world);

// Whether the segment passes through the body of any guard but `self`.
bool segment_meets_other_guards(std::span<const objects::Drone> guards, std::uint64_t self, Vec3 a, Vec3 b);

// A guard takes part in the sight pass: in play, not dead, allowed to see,
// and targeting the player or another guard.
bool joins_sight_pass(const objects::Drone& guard);
// The sight value formula from distance, view angle and light (0 below 0.7).
float sight_value(const objects::Drone& guard);

// The first stage: every guard's sight value, with the close-range test.
// Answers the ray budget mark (`ray_count` before any ray of the pass).
std::uint16_t sight_close_range(GuardState& drones, const SightContext& ctx);

}  // namespace gw::ai

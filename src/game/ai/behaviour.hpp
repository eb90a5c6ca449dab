// Small decisions that many guard states share: the state a guard falls back
// to, how a watchful guard answers a sound or an alarm, the start of a flight
// from an explosive, two tests on where the player stands, joining the path
// underfoot, letting go of and facing a claimed cover point, and the set-up of
// a firing burst. None of them writes `state`: they answer a state or request one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw {
struct WeaponTable;
}

namespace gw::ai {

// Levels whose guards answer differently.
inline constexpr std::uint32_t LEVEL_SPECIAL_VOICE_A = 0x700000C;
inline constexpr std::uint32_t LEVEL_SPECIAL_VOICE_B = 0x700000D;
inline constexpr std::uint32_t LEVEL_QUIET_1B = 0x7000014;
inline constexpr std::uint32_t LEVEL_COVER_UNARMED_A = 0x7000009;
inline constexpr std::uint32_t LEVEL_COVER_UNARMED_B = 0x700000A;

inline constexpr std::uint32_t CAUSE_SOUND = 0x10000000u;
inline constexpr std::uint32_t CAUSE_ALARM = 0x40000000u;

// The state to fall back to: the type row's default, else by guard type; a
// fully alert guard off team 2 takes the alert form of it.
DroneState default_state(const objects::Drone& guard, const TickRefs& refs);
// The remap of a default state for an alert guard (0x08, 0x85 and 0x37 stay).
DroneState alert_default(DroneState s);

// The answer to a heard sound (any message but 30) or an alarm (30) in state
// `s`; none: the guard stays. Records the return state and point first unless held.
std::optional<DroneState> hear_or_alarm(objects::Drone& guard, const TickRefs& refs, DroneState s,
                                        std::uint8_t message);

// Consumes `flee_request`; a guard that may flee starts its flight (state 0x86).
// `fallback`: the state to come back to when the request names none.
void flee_explosive(objects::Drone& guard, const TickRefs& refs, DroneState fallback);

// An armed player within 2 units, behind the guard, looking at it.
bool player_behind(const objects::Drone& guard, const TickRefs& refs);
bool may_take_cover(const objects::Drone& guard, const TickRefs& refs);

// Joins the path of an area (flag byte AND mask) whose node lies under the
// guard's feet; false when none lies within 0.3.
bool join_path_here(objects::Drone& guard, const TickRefs& refs, std::uint32_t mask);
// The (area, node) that `join_path_here` would join.
struct PathSpot {
    std::uint64_t area = 0;
    std::uint16_t node = 0;
    bool operator==(const PathSpot&) const = default;
};
std::optional<PathSpot> path_spot_here(const objects::Drone& guard, const NavGraph& nav, std::uint32_t mask);

void release_cover(objects::Drone& guard);
void face_cover(objects::Drone& guard, const std::vector<CoverPoint>* cover_points);

// Sets the burst's shot count (`burst_rounds`), `last_shot_tick` and
// `next_shot_tick`. One or two draws.
void start_burst(objects::Drone& guard, const WeaponTable* weapons, Rng& rng, std::uint32_t now);

}  // namespace gw::ai

// The tick's own blasts and its explosion list. A blast of the tick's list
// spreads its damage itself (mines, live charges, props, breakables, guards
// and the player); the explosion list is then handed record by record to the
// one explosion routine. What either sets off waits for a later call.
#pragma once

#include <cstdint>
#include <span>

#include "core/console_math.hpp"
#include "game/shots/blasts.hpp"

namespace gw {
struct WeaponTable;
}  // namespace gw

namespace gw::ai {

struct ShotState;
struct TickRefs;

// A blast that the tick spreads itself.
struct TickBlast {
    Vec3 centre;
    float radius = 0.0f;
    float strength = 0.0f;
    std::int64_t owner = BLAST_NO_SOURCE;  // -1: the player
    bool operator==(const TickBlast&) const = default;
};

inline constexpr std::uint8_t MINE_SET_OFF = 3;
inline constexpr std::uint8_t CHARGE_SPENT = 2;

// Sets off every live charge lying within reach of a blast (weapons 43, 52 to
// 55 and 58 whose row explodes when hit): each queues its own explosion, drops
// the trip beams that start at it when its weapon leaves them, and is spent.
// A dead blast (radius or strength below the minimum) sets off nothing.
void set_off_charges(ShotState& d, const WeaponTable* weapons, Vec3 centre, float radius, float strength);

// Triggers the props a blast reached (in order) and queues the explosions of
// those that go off, under the blast's owner.
void set_off_props(ShotState& d, const TickRefs& refs, std::span<const std::uint64_t> props, std::int64_t owner,
                   std::uint32_t frame);

// Spreads the tick's blast list (taken whole) over the level.
void spread_blasts(ShotState& d, const TickRefs& refs);

// Takes the explosion list whole and applies each record in order; records
// queued meanwhile stay for the next call.
void drain_impact_effects(ShotState& d, const TickRefs& refs);

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void blast_pass(ShotState& d, const TickArgs& a);

}  // namespace gw::ai

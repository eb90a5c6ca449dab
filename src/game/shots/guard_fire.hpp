// A guard's shots: whether the brain's fire request becomes a shot this tick,
// how likely the shot is to hit, and what it leaves in the world (flash light
// and record, projectiles, sound, tracer, casing, burst bookkeeping); then the
// door the guard deals with.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/objects/drones.hpp"

namespace gw {
struct WeaponTable;
}  // namespace gw

namespace gw::ai {

struct ShotState;
struct TickRefs;
struct PlayerView;

// The firing records a guard keeps: the newest this many entries of each.
inline constexpr std::size_t FIRING_RECORDS_KEPT = 32;

// One shot's projectiles: what `make_shots` needs besides the table and the generator.
struct ShotOrder {
    Vec3 muzzle;
    Vec3 dir;  // need not be unit length
    float spread_factor = 1.0f;
    std::uint16_t weapon = 0;
    std::int64_t owner = -1;  // guard index
};

// One projectile per pellet (byte 24 of the weapon row, so 0 makes none),
// each scattered by the spread at 0x24 (times the order's factor except for
// weapons 99 to 102; 0 under bit 22 of the word at 0x68): three draws each.
// A weapon outside the table makes none and draws nothing.
std::vector<objects::Shot> make_shots(const WeaponTable& weapons, const ShotOrder& order, Rng& rng);

// The firing step of one guard (inside its profiler scope): target motion,
// fire gate and at most one shot, whose projectiles join the shot list.
void guard_fire_step(ShotState& d, const TickRefs& refs, const PlayerView& view, std::uint64_t guard);

// Keeps the newest `FIRING_RECORDS_KEPT` entries of a firing record list.
template <typename T>
void keep_newest(std::vector<T>& list) {
    if (list.size() > FIRING_RECORDS_KEPT)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - FIRING_RECORDS_KEPT));
}

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void guard_firing(ShotState& d, const TickArgs& a, std::uint64_t guard);

}  // namespace gw::ai

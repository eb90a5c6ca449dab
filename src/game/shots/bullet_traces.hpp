// The tail's pass over the player's bullets: the world segments the bullets
// phase queued are traced through up to eight surfaces (decals, impacts,
// ricochets, explosions), the guard hits the firing code queued are applied in
// bullet order between them, smoke trails follow the bullets, and finished
// bullets leave the list.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"

namespace gw::ai {

struct ShotState;
struct TickRefs;
struct PlayerBullet;

// A guard hit queued for the bullet `bullet`, applied by the trace pass in
// bullet order.
struct QueuedShotHit {
    std::uint64_t bullet = 0;
    std::uint64_t guard = 0;
    std::uint16_t body_part = 0;
    Vec3 point;
    Vec3 seg;
    bool operator==(const QueuedShotHit&) const = default;
};

// A bullet mark left on the first surface a trace stops at.
struct Decal {
    std::uint16_t kind = 1;
    Vec3 position;
    bool operator==(const Decal&) const = default;
};

inline constexpr std::size_t MAX_TRAIL_EMITTERS = 512;
inline constexpr std::uint32_t TRAIL_EFFECT = 0x2000481;
inline constexpr std::uint32_t TRACE_PASSES = 8;

// One piece of a bullet's smoke trail; entries are reused once the effect
// code frees them (active 0).
struct TrailEmitter {
    std::uint32_t active = 1;
    Vec3 head;  // follows the bullet
    Vec3 tail;  // the previous piece's head
    std::uint32_t effect = TRAIL_EFFECT;
    std::uint16_t trail_kind = 0;
    std::uint16_t trail_size = 1;
    std::uint8_t alive = 1;
    bool operator==(const TrailEmitter&) const = default;
};

// Stops the voices of done bullets and removes the done bullets; the others
// keep their order. The only place bullets leave the list.
void compact_player_bullets(ShotState& d);

// Traces one queued world segment of bullet `index` (start, start + seg).
void trace_bullet_segment(ShotState& d, const TickRefs& refs, std::uint64_t index, Vec3 start, Vec3 seg);

// Speeds up accelerating bullets and lays their trail pieces.
void step_bullet_trails(ShotState& d, const TickRefs& refs);

// The whole pass: segments and queued hits in bullet order, trails, compaction.
void trace_bullets(ShotState& d, const TickRefs& refs);

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void bullet_trace_pass(ShotState& d, const TickArgs& a);

}  // namespace gw::ai

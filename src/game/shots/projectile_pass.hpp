// The tail's projectile pass: every shot in flight (the guards' and gun
// cases' shots, rockets, darts, timed charges) moves one tick, its first
// contact is resolved (a surface, the player, a guard, a breakable, a near
// miss) and what follows is queued: damage, noises, explosions, tracers and
// gun-case damage. Finished shots leave the list the same tick.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/shots/shots.hpp"

namespace gw::ai {

struct ShotState;
struct TickRefs;
struct PlayerView;

// Most surfaces one shot passes through in one tick; after them it flies on
// from the last surface, so a wall of many thin panes cannot stall a tick.
inline constexpr int MAX_PASS_THROUGHS = 8;

// One contact of the tick, kept until the next projectile pass.
struct ContactLogEntry {
    std::uint16_t kind = 0;  // 0 surface, 1 player, 2 near miss, 3 guard, 4 blocking object
    std::uint16_t part = 0;
    float value = 0.0f;
    std::uint64_t word_a = 0;  // the guard's index for a guard contact
    std::uint64_t word_b = 0;
    std::vector<WorldHitPoint> surfaces;  // surface contacts only
    bool operator==(const ContactLogEntry&) const = default;
};
struct ScriptObjectDamage {
    std::uint64_t object = 0;
    float damage = 0.0f;
    bool operator==(const ScriptObjectDamage&) const = default;
};
struct ScriptObjectTouch {
    std::uint64_t object = 0;
    std::uint16_t hit_kind = 0;  // the weapon's u16 at byte 0x10
    bool operator==(const ScriptObjectTouch&) const = default;
};
// A shot's path of one tick, for the tracer effects.
struct ShotTracer {
    Vec3 start, end;
    std::uint16_t weapon_kind = 0;
    bool operator==(const ShotTracer&) const = default;
};
struct GuardHitLogEntry {
    std::int64_t owner = 0;
    std::uint32_t frame = 0;
    std::uint64_t guard = 0;
    bool operator==(const GuardHitLogEntry&) const = default;
};
// One part of a gun case as shots see it: an actor of one of its two script
// objects, posed by the level's sphere table.
struct GunCaseSphere {
    std::uint64_t case_index = 0;  // in the gun-case list
    std::uint8_t part = 0;         // 0 its first script object, 1 its second: which damage value grows
    std::uint64_t owner = 0;       // the owner word its script objects carry
    std::uint64_t entity = 0;      // the actor entity's index times 64
    Vec3 centre;
    float radius = 0.0f;
    bool operator==(const GunCaseSphere&) const = default;
};
struct GunCaseHit {
    std::uint64_t case_index = 0;
    std::uint8_t part = 0;
    float fraction = 0.0f;
};

// What the projectile pass asks of the gun cases' code. The game's answer is
// the gun cases' hit spheres; tests may pose their own.
class ProjectileServices {
public:
    virtual ~ProjectileServices() = default;
    virtual std::vector<GunCaseSphere> gun_case_spheres(const ShotState& d, const TickRefs& refs);
    static ProjectileServices& game();
};

// The nearest gun-case sphere the segment enters (0 for a start inside).
std::optional<GunCaseHit> gun_case_sphere_hit(std::span<const GunCaseSphere> spheres, const Vec3& from, const Vec3& to);

// The player's upright body as projectiles see it.
PlayerCylinder projectile_player_body(const PlayerView& view);

// The side of the HUD's hurt marker for a hit coming from `source`: 0 none,
// 12 the front, 4 or 8 left or right, 1 or 2 below or above.
std::uint8_t hud_hit_side(const PlayerView& view, const Vec3& source);

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void projectile_pass(ShotState& d, const TickArgs& a);

}  // namespace gw::ai

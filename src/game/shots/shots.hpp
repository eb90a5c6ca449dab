// Shots that fly a step a tick (the helicopter's): `fire_shot` makes one from
// an origin, an aim and a weapon number, and `shot_step` moves it one tick
// and answers the first thing it hit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/world/ray_cast.hpp"

namespace gw::objects {
struct Drones;
}
namespace gw {
struct WeaponTable;
}  // namespace gw

namespace gw::world {
class World;
}  // namespace gw::world

namespace gw::ai {

using objects::Shot;

// The player's body as shots see it: an upright cylinder.
struct PlayerCylinder {
    float x = 0.0f;  // centre
    float z = 0.0f;
    float bottom = 0.0f;
    float height = 0.0f;
    float radius = 0.0f;
};

// One world hit of a world answer, placed on the tested segment.
struct WorldHitPoint {
    Vec3 point;
    world::RayHit hit;
};

// The answer of one `shot_step`. The tags are the console's contact kinds.
struct ShotHit {
    enum class Kind : std::int16_t { None = -1, World = 0, Player = 1, NearMiss = 2, TargetA = 3, TargetB = 4 };
    Kind kind = Kind::None;
    Vec3 point;                             // every kind but None
    std::vector<WorldHitPoint> world_hits;  // World
    float damage = 0.0f;                    // Player
    std::uint16_t part = 0;                 // TargetA: the guard's body part
    Vec3 rest;                              // TargetA: the rest of the segment
    std::uint64_t guard = 0;                // TargetA
};

// The tick's two target tests of one shot: the nearest guard along the
// segment (an empty function: the shot cannot hit guards) and the nearest
// solid breakable within a limit t.
using ShotGuardTest = std::function<NearestGuard(const Vec3& start, const Vec3& end)>;
using ShotBreakableTest = std::function<BreakablesHit(const Vec3& start, const Vec3& end, float limit)>;

// Appends one shot of weapon `weapon` from `origin` along `aim` scattered by
// the weapon's spread (three draws); a weapon past the table appends nothing
// and draws nothing.
void fire_shot(objects::Drones& drones, const WeaponTable& weapons, Vec3 origin, Vec3 aim, std::uint16_t weapon);

// A level gun's projectile (scripted shooters, gun cases): no spread and no
// draw; only the fields the level guns name are set. Their long-blast choice
// is the opposite of `fire_shot`'s: 300 with bit 16 of the word at 0x70 clear.
// A weapon past the table gives a bare record of that weapon.
Shot level_gun_shot(const WeaponTable& weapons, Vec3 origin, Vec3 dir, std::uint16_t weapon);

// The segment against the player's cylinder: the entry t in [0, 1] (0 for a
// start inside the circle) when the height there lies on the cylinder.
std::optional<float> shot_cylinder_hit(const Vec3& start, const Vec3& end, const PlayerCylinder& player);

// One tick of flight. `world` may be null (nothing to hit there). Draws one
// number on a shot's first step and one for a near miss that may be heard.
ShotHit shot_step(Shot& shot, const world::World* world, const PlayerCylinder& player, Vec3 listener, Rng& rng,
                  const ShotGuardTest& set_a, const ShotBreakableTest& set_b);

}  // namespace gw::ai

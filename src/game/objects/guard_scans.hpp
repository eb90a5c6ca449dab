// Element builders that the guards' tick and guard set-up run over their
// lists: each guard's nearest visible ally, the hit spheres of the character
// instances for the pick-up pass, the bullets of one guard shot, and the
// level's keypad codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"
#include "game/objects/drones.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

inline constexpr float NO_ALLY_DISTANCE = 3.4028235e38f;

struct AllyScan {
    float distance = NO_ALLY_DISTANCE;
    std::int32_t ally = -1;
    bool operator==(const AllyScan&) const = default;
};

struct PartSphere {
    Vec3 centre;
    float radius = 0.0f;
    bool operator==(const PartSphere&) const = default;
};

// One part record of a character refresh: bit 0 of `flag` marks a part in use.
struct PartRecord {
    std::uint8_t flag = 0;
    PartSphere sphere;
};

struct CharacterRefresh {
    std::array<PartRecord, 9> parts{};
    std::uint16_t mask = 0;
};

struct CharacterSpheres {
    std::uint64_t instance = 0;
    std::vector<PartSphere> spheres;
};

// Refreshes one character instance (by its index) and reports its parts.
using RefreshCharacter = std::function<CharacterRefresh(std::size_t instance)>;

// One guard shot as the guards' firing hands it over.
struct GuardShot {
    Vec3 aim;  // need not be unit length
    Vec3 origin;
    std::uint32_t weapon = 0;  // index in the weapon table
    float value = 0.0f;        // the shot's spread: `guard_shot_spread`
    std::uint64_t shooter = 0;  // index in the guard list
    std::uint8_t first = 0;     // bullet numbers first..last, none when last <= first
    std::uint8_t last = 0;
};

// Whether a guard counts as an ally for the scan: standing on team 1, past its
// first update, not dead, shown, with health left and a firearm in hand.
bool qualifies_as_ally(const Drone& guard);

// For guards [first, first + count) of `guards`: the nearest qualifying ally
// within 20 m whose eyes it can see.
void scan_nearest_allies(std::span<const Drone> guards, std::size_t first, std::size_t count, const world::World& world,
                         std::vector<AllyScan>& out);

// For instances [first, first + count): the sphere of part 2 when the refresh
// marks it, else nothing.
void collect_character_spheres(std::size_t first, std::size_t count, const RefreshCharacter& refresh,
                               std::vector<CharacterSpheres>& out);

// The spread a guard's shot carries: the weapon's spread (f32 at 0x24) times
// the guard's own factor, except for weapons 99 to 102, which keep theirs.
float guard_shot_spread(const WeaponTable& weapons, std::uint32_t weapon, float spread_factor);

// The one maker of a guard's bullets: one per bullet number of the shot, each
// scattered by the shot's value (0 under bit 22 of the weapon's word at 0x68)
// with three draws. Each keeps the value in `Shot::value` and starts its flight
// at `travelled` 0; a class-59 weapon's tracer starts at the shot's origin.
// Fields the record does not name stay zero (no damage of its own: the shot
// passes read the weapon's). A weapon past the table reads as an all-zero record.
void build_shot_bullets(const GuardShot& shot, const WeaponTable& weapons, Rng& rng, std::vector<Shot>& out);

// The 51 keypad codes of the level: four digits "0" to "8" and a zero byte each.
std::array<std::uint8_t, 255> generate_keypad_codes(Rng& rng, std::uint8_t skip);

// A melee strike's one projectile: no spread, no draw; speed 0x20, range 0x1C,
// damage 0x0C, blast 210. A weapon outside the table gives a bare record.
Shot melee_shot(const WeaponTable& weapons, Vec3 origin, Vec3 dir, std::uint16_t weapon, std::int64_t owner);

}  // namespace gw::objects

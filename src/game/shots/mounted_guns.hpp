// Mounted guns: fixed guns of the level that the player sits at, turns with
// the stick and fires with the gun's own cadence, heat and overheating. A
// shot becomes one of the player's bullets plus an at-once tracer segment.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "core/rng.hpp"

namespace gw {
struct WeaponTable;
}  // namespace gw

namespace gw::world {
class World;
}  // namespace gw::world

namespace gw::objects {
struct ParticleList;
}  // namespace gw::objects

namespace gw::ai {

struct ShotState;

struct MountedGun {
    std::uint32_t firing = 0;  // 1: fired this tick
    Vec3 tracer_start;
    Vec3 tracer_end;
    Vec3 pivot;
    float base_yaw = 0.0f;
    float pitch_goal = 0.0f;  // kept within [-π/2, π/4]
    float yaw_goal = 0.0f;    // relative to `base_yaw`, not limited
    float pitch = 0.0f;
    float yaw = 0.0f;
    float heat = 0.0f;
    float cooldown = 0.0f;  // ticks
    float seat_radius = 0.0f;
    std::uint32_t smoke_param = 0;
    std::uint32_t voice_link = 0;  // 1 + the firing loop's voice; 0 none
    std::uint8_t in_use = 0;
    std::uint8_t overheated = 0;
    std::uint8_t kind = 0;  // 0..11; larger reads as 11
    std::uint8_t id = 0;

    // The muzzle point and the unit aim direction of the current aim.
    Vec3 muzzle() const;
    Vec3 aim_dir() const;
    bool operator==(const MountedGun&) const = default;
};

// One row of the gun kinds: the muzzle offset in the gun's frame (x right, y
// up, z forward), ticks between shots, the sound and the weapon number.
struct MountKind {
    Vec3 muzzle;
    float cooldown = 0.0f;
    std::uint32_t sound = 0;
    std::uint16_t weapon = 0;
};
extern const std::array<MountKind, 12> MOUNT_KINDS;
const MountKind& mount_kind(std::uint8_t kind);

// The player's view while seated: written by the step.
struct MountView {
    Vec3 pos;
    float yaw = 0.0f;
    float pitch = 0.0f;
    std::array<std::uint32_t, 2> words{};  // cleared by the step
    bool operator==(const MountView&) const = default;
};

// What the step reads besides the guns.
struct MountInput {
    float pitch = 0.0f;
    float yaw = 0.0f;
    bool fire = false;
    bool release = false;
};

// One tick of the gun in use: with `by_id`, the first in use whose id is
// `id`; otherwise the first in use. No gun: nothing happens.
void mounted_gun_step(ShotState& d, bool by_id, std::uint8_t id, const WeaponTable& weapons, const world::World* world,
                      const MountInput& input, MountView& view);
void mounted_gun_step_first(ShotState& d, const WeaponTable& weapons, const world::World* world, const MountInput& input,
                            MountView& view);

// One overheating smoke particle: seven draws, made also on a full list.
void steam_puff(objects::ParticleList& particles, Rng& rng, Vec3 pos, Vec3 dir, std::uint32_t param,
                std::optional<std::uint64_t> body);

// A fixed gun as the use key sees it: the placement it came from, whether the
// player is mounted on it, and the flag byte that mounting clears.
struct FixedGun {
    std::uint64_t placement = 0;
    std::uint8_t mounted = 0;
    std::uint8_t flags = 0;
    bool operator==(const FixedGun&) const = default;
};

// Where a fixed gun is used from: its position and the reach around it.
struct UseTarget {
    Vec3 position;
    float radius = 0.0f;
    bool operator==(const UseTarget&) const = default;
};

// The use target can be used from `point`: the point lies within its radius
// (equal counts) and, with a world, nothing solid lies between them.
bool use_target_test(const UseTarget& target, const world::World* world, Vec3 point);

// The gun whose use target lies nearest `point` among those that `free(i)`
// leaves to be taken and whose target can be used from there; the first of
// equal distances.
template <class Free>
std::optional<std::size_t> nearest_free_gun(std::span<const UseTarget> targets, const world::World* world, Vec3 point,
                                            Free free) {
    std::optional<std::size_t> best;
    float best_distance = 0.0f;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!free(i) || !use_target_test(targets[i], world, point)) continue;
        const Vec3 t = targets[i].position;
        const float dx = t.x - point.x, dy = t.y - point.y, dz = t.z - point.z;
        const float distance = std::sqrt((dx * dx + dy * dy) + dz * dz);
        if (!best || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace gw::ai

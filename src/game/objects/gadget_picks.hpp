// Small queries and steps over level objects for the player tick, the scene's
// game step, the script tick and the gun code: the picks along the player's
// view ray (locks and keypads, use objects, sphere markers, the first world
// hit), script trigger volumes, one tick of a reload and the colour blend of
// cut-scene keys. None keeps state of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/markers.hpp"
#include "game/objects/use_objects.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

// How far the lock and use-object picks look along the view direction.
inline constexpr float PICK_RAY_LENGTH = 50.0f;
// How far view_ray_segment looks.
inline constexpr float VIEW_RAY_LENGTH = 100.0f;

struct LockPickResult {
    std::uint64_t flag = 0;  // 1: the chosen lock can be worked
    std::uint64_t index = 0;
    bool operator==(const LockPickResult&) const = default;
};

// The lock or keypad the aiming gadget points at: the nearest lock along the
// ray whose sphere the ray meets, no farther than the first wall allows and
// within `max_distance` of the player. The nearest one wins even when it
// cannot be worked (flag 0); a farther usable one is not looked at then.
// With GW_DECPICK_DEBUG set the ray and sphere rejections are logged.
LockPickResult lock_pick(Vec3 origin, Vec3 direction, Vec3 player, std::span<const Lock> locks,
                         const world::World& world, float max_distance);

struct UseRayPick {
    bool found = false;
    std::uint64_t index = 0;  // into the use objects
    float fraction = 0.0f;    // along the 50-unit ray
    bool operator==(const UseRayPick&) const = default;
};

// The use object whose model triangles the view ray meets first (front faces
// only; triangles of a material above 63 are passed where the model has that byte).
UseRayPick use_object_ray_pick(std::span<const UseObject> objects, Vec3 origin, Vec3 direction,
                               const world::World& world);

// A world point taken into an object's frame: Rᵀ(p − T), R the three axes of
// `transform`, T its translation (a rotation's inverse is its transpose).
Vec3 into_object_frame(const Mat4& transform, Vec3 p);

// The centre of the marker whose grown sphere (radius + 1) the ray enters
// first within `range`; none when that entry lies beyond a world hit
// (`world_hit` 1) at `world_distance`.
std::optional<Vec3> ray_nearest_object(std::span<const SphereMarker> markers, Vec3 origin, Vec3 direction, float range,
                                       std::uint32_t world_hit, float world_distance);

// The 100-unit view ray cut at its first world hit.
SegmentEnds view_ray_segment(const world::World& world, Vec3 origin, Vec3 direction);

struct RayHitDistance {
    std::uint32_t hit = 0;
    float distance = 0.0f;
    bool operator==(const RayHitDistance&) const = default;
};

// The distance to the first world hit along `direction`, looking `distance` far.
RayHitDistance ray_hit_distance(const world::World& world, std::uint64_t mode, std::uint64_t start_cell, Vec3 start,
                                Vec3 direction, float distance, bool pass_class16);

// True when the segment crosses or touches any of the triangles.
bool segment_meets_triangles(Vec3 start, Vec3 end, std::span<const world::Triangle> triangles);

// The plane (unit normal, distance) of each triangle; (0, 0, 0, 0) for a
// degenerate one.
std::vector<std::array<float, 4>> triangle_planes(std::span<const world::Triangle> triangles);

// The held gun's reload state and the gun's reload figures.
struct GunState {
    std::uint32_t clip = 0;
    std::uint32_t reserve = 0;
    std::uint32_t aux = 0;    // cleared when a reload ends
    std::uint32_t timer = 0;  // ticks left in the current phase
    std::uint8_t aux_flag = 0;
    std::uint8_t more = 0;  // 1 on a tick where one-by-one loading goes on
    std::uint8_t state = 0;
    bool operator==(const GunState&) const = default;
};

inline constexpr std::uint8_t RELOAD_IDLE = 0, RELOAD_STARTING = 5, RELOAD_LOADING = 6, RELOAD_FINISHING = 7;

struct ReloadParams {
    std::uint32_t capacity = 0;
    std::uint32_t load_time = 0;
    std::uint32_t finish_time = 0;
    std::uint8_t one_by_one = 0;
};

// One tick of a reload; returns the state after it. Every phase lasts at least one tick.
std::uint8_t reload_step(GunState& gun, bool cancel, const ReloadParams& params);

// A key of a cut-scene colour stream: the four colour bytes the blend reads.
struct ColourKey {
    std::array<std::uint8_t, 4> colour{};
};

// Three channels of keys a and b blended by t, never passing key b's value,
// packed low byte first. A key index outside the list reads as black, a
// channel index above 3 as 0.
std::uint32_t blend_colour_keys(const std::array<std::uint8_t, 3>& order, std::span<const ColourKey> keys,
                                std::size_t a, std::size_t b, float t);

// Whether `key` is in the list, for a caller whose flag word has bit 0x20000.
bool find_u16_key(bool enabled, std::uint32_t flags, std::uint16_t key, std::span<const std::uint16_t> list);

}  // namespace gw::objects

// Where a bullet that flew through a pane crossed its mesh, and what it leaves
// there. The bullets phase records the crossings; the tick's tail drains them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"

namespace gw::ai {

struct ShotState;
struct TickRefs;
struct GlassHit;

struct MeshHit {
    bool hit = false;
    float t = 0.0f;
    Vec3 normal;  // unit length
    std::uint8_t material = 0;
    bool operator==(const MeshHit&) const = default;
};

// The segment `from` to `to` against the shape's triangles placed by
// `matrix`; the nearest front face wins and an equal t keeps the earlier
// triangle. A triangle whose cross product has no length is passed over, and
// a triangle past the end of the material list reads material 16.
MeshHit mesh_ray_hit(std::span<const world::Triangle> triangles, std::span<const std::uint8_t> materials,
                     const Mat4& matrix, const Vec3& from, const Vec3& to);

// The impact, sound and effects of one glass crossing.
void glass_hit_effects(ShotState& d, const TickRefs& refs, const GlassHit& hit);

struct ShotState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void glass_hit_drain(ShotState& d, const TickArgs& a);  // this tick's glass hits, in list order

}  // namespace gw::ai

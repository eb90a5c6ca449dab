// The world queries between the moving objects and the line and capsule
// queries: what the portal flood reaches from a cell, the ride on a moving
// object, the nearest surface within a sphere, line of sight grouped by
// object, the cell-restricted ray cast, and the capsule walks over the whole
// level; with the per-triangle pieces they are made of.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "core/console_math.hpp"
#include "game/world/collision_mesh.hpp"
#include "game/world/geometry.hpp"
#include "game/world/segment_geometry.hpp"  // segment_hits_triangles

namespace gw::world {

struct Portal;

// A borrowed test of one portal: may a flood pass through it? Holds the
// caller's callable (and whatever context it captured) by address, so the
// flood allocates nothing for it; the callable must outlive the call.
class PortalFilter {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, PortalFilter>)
        PortalFilter(const F& test)  // NOLINT: converting on purpose, like a function reference
        : object_(static_cast<const void*>(std::addressof(test))), call_([](const void* object, const Portal& portal) {
              return static_cast<bool>((*static_cast<const F*>(object))(portal));
          }) {}
    bool operator()(const Portal& portal) const { return call_(object_, portal); }

private:
    const void* object_;
    bool (*call_)(const void*, const Portal&);
};

// The ride of a probe on a moving object (World::ride_below). The other
// fields mean something only when `found` is 1.
struct RideMotion {
    std::uint32_t found = 0;
    Vec3 delta;      // the object's position now minus at the update before
    float turn = 0;  // its turn about +y since then, radians in [-pi, pi]
    Vec3 position;   // its position now
};

// The nearest front-facing surface within a sphere (World::sphere_contact).
// The other fields mean something only when `found` is 1.
struct SphereContact {
    std::uint32_t found = 0;
    Vec3 point;   // the closest point of the nearest triangle
    Vec3 normal;  // that triangle's unit normal
    std::uint8_t material = 0;
    float distance = 0;
};

// A capsule being pushed or retracted: top centre A, bottom centre B, radius
// and box margin (radius + 0.1), with what the walk gathered so far. Every
// push moves A and B by the same vector.
struct CapsuleState {
    Vec3 top, bottom;
    float radius = 0, margin = 0;
    Vec3 push;                 // the sum of every push applied
    bool supported = false;    // a floor contact below the bottom centre
    bool floor_touch = false;  // any floor contact
};

// Material byte standing for a triangle whose object is marked one-sided: it
// pushes a capsule only from its front side.
inline constexpr std::uint8_t MATERIAL_ONE_SIDED = 0xC0;

// What a capsule walk over the level yields: the summed push and whether a
// floor below the bottom centre was met.
struct CapsulePush {
    Vec3 push;
    bool supported = false;
};

// A retraction's result: how far A moved, and whether a floor below the
// bottom centre was met.
struct CapsuleRetraction {
    Vec3 displacement;
    bool supported = false;
};

// Pulls a capsule back along its move `move` out of one triangle. The
// material counts only for its surface class 14 (never acts).
void capsule_retract_triangle(const Triangle& triangle, std::uint8_t material, CapsuleState& capsule, const Vec3& move,
                              bool wall_skip);

// The box of A and B grown by the margin; a NaN coordinate of one point
// leaves the other to decide.
// A capsule with nothing gathered yet; its margin is radius + 0.1.
CapsuleState capsule_at(const Vec3& top, const Vec3& bottom, float radius);
// Whether, on some axis, the triangle's box and the box of A and B grown by the
// margin are apart (a NaN coordinate counts as apart).
bool triangle_outside_capsule_box(const Triangle& triangle, const CapsuleState& capsule);
// The material byte a capsule walk hands to the per-triangle step: a triangle
// of a one-sided object counts as MATERIAL_ONE_SIDED.
std::uint8_t capsule_material(const CollisionMesh& mesh, std::uint64_t i);

struct CapsuleBox {
    Vec3 min, max;
};
CapsuleBox capsule_box(const CapsuleState& capsule);

}  // namespace gw::world

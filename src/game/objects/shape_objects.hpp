// Placed objects with a collision shape: the player's aim ray against their
// shapes (and against the doors' shapes), and which of them the renderer draws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

struct ShapeObject {
    std::array<Vec3, 3> rotation{};  // rows: the object's axes in the world
    Vec3 translation;
    std::uint32_t shape_id = 0;  // a model of the world's shape map
    std::uint16_t state_a = 0;   // 1: always drawn
    std::uint16_t link = 0;      // 1..100: drawn while that group state is 2; 0: `state_b` decides
    std::uint16_t state_b = 0;   // 2: drawn (without a link)
};

struct ObjectRayHit {
    bool hit = false;
    std::uint64_t index = 0;
    float fraction = 0.0f;  // along the 50-unit ray
    bool operator==(const ObjectRayHit&) const = default;
};

inline constexpr std::size_t DRAW_STATE_COUNT = 101;
inline constexpr float OBJECT_RAY_LENGTH = 50.0f;

// The nearest front face of any object's shape met by the 50-unit ray from
// `origin` along `direction`; faces seen from behind never count.
ObjectRayHit objects_ray_hit(std::span<const ShapeObject> objects, const world::World& world, Vec3 origin,
                             Vec3 direction);

// One byte per object: 1 when it is drawn.
std::vector<std::uint8_t> objects_draw_flags(std::span<const ShapeObject> objects,
                                             std::span<const std::uint16_t, DRAW_STATE_COUNT> states);

struct Door;

// The door whose shape (its model at its current transform) the 50-unit view
// ray meets first, front faces only; none unless that hit lies below `limit`,
// a fraction of the ray. The earlier of two doors at the same fraction wins.
std::optional<ObjectRayHit> door_under_view(std::span<const Door> doors, const world::World& world, Vec3 eye, Vec3 view,
                                            float limit);

}  // namespace gw::objects

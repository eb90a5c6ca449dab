// Segment tests for shots: every shot (the player's bullets and the guards'
// shots) is a straight segment from a start to an end point, and each test
// answers whether something was hit and the parameter t in [0, 1] of the hit
// along the segment. Also the per-tick snapshots the bullets phase builds
// once and shares between its bullets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/placement_services.hpp"
#include "game/shots/blasts.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {
class World;
struct ObjectBox;
}  // namespace gw::world

namespace gw::objects {
struct Drone;
struct Breakable;
}  // namespace gw::objects

namespace gw::ai {

struct SphereRow;

// A hit of one object test: whether, where along the segment, and the
// material byte of the triangle hit (0 without material bytes).
struct ObjectShotHit {
    bool hit = false;
    float t = 0.0f;
    std::uint8_t material = 0;
    bool operator==(const ObjectShotHit&) const = default;
};

// The closest point of the segment to `p`; a segment shorter than 1e-6
// answers its start.
Vec3 segment_closest(const Vec3& start, const Vec3& end, const Vec3& p);
// Squared distance from `p` to the closest point of the segment.
float segment_distance_sq(const Vec3& start, const Vec3& end, const Vec3& p);

// The slab test of a segment against an axis-aligned box, without widening:
// the entry t in [0, 1], 0 for a start inside the box.
std::optional<float> segment_box(const Vec3& start, const Vec3& end, const Vec3& min, const Vec3& max);

// The segment against a sphere: 0 for a start inside (|c|^2 - r^2 <= 0),
// else the entry t, none when the discriminant is negative or t lies outside
// [0, 1]. A segment of no length meets nothing unless it starts inside.
std::optional<float> segment_sphere(const Vec3& start, const Vec3& seg, const Vec3& centre, float radius);

// The World's shape and material maps plus the shape lookup of the tick.
struct ShapeMaps {
    const world::World* world = nullptr;
    const std::map<std::uint32_t, SphereRow>* spheres = nullptr;
};

ObjectShotHit object_mesh_test(const ThrownWeapon& record, const SphereRow& sphere,
                               std::span<const world::Triangle> triangles,
                               std::optional<std::span<const std::uint8_t>> materials, const Vec3& start,
                               const Vec3& end);
ObjectShotHit object_hit(const ShapeMaps& maps, const Vec3& start, const Vec3& end, const ThrownWeapon& record);

struct NearestObject {
    bool hit = false;
    std::uint64_t index = 0;
    float t = 0.0f;
    std::uint8_t material = 0;
};
// Replaces `out` only with a hit at a strictly smaller t (or the first hit).
void nearest_object_hit(const ShapeMaps& maps, const Vec3& start, const Vec3& end, NearestObject& out,
                        std::uint64_t index, const ThrownWeapon& record);

// A script character's hit sphere, with its part mesh when it has one.
struct HitSphere {
    std::uint64_t character = 0;
    Vec3 centre;
    float radius = 0.0f;
    std::optional<std::uint32_t> part_shape;  // shape key of the part mesh
    Mat4 part_matrix{};
};
// Inclusive sphere test, then the part mesh within `limit` + 1e-4.
bool sphere_mesh_hit(const world::World* world, const Vec3& start, const Vec3& end, float limit,
                     const HitSphere& sphere);

// The segment in the part's frame (each coordinate the dot product with a
// matrix axis over that axis's squared length, floored at 1e-9).
std::optional<float> part_mesh_test(const Mat4& part, std::span<const world::Triangle> triangles, const Vec3& start,
                                    const Vec3& end);
// The segment in the body's frame (the transpose of its rotation).
std::optional<float> body_mesh_test(const Mat4& body, std::span<const world::Triangle> triangles, const Vec3& start,
                                    const Vec3& end);

// A mine of the level as the bullets read it.
struct Mine {
    std::uint64_t placement = 0;
    std::uint8_t trigger = 0;  // 2: set off by a bullet
    std::uint8_t gone_off = 0;
    Vec3 centre;
    float radius = 0.0f;
    std::vector<world::Triangle> triangles;  // world space
};
std::optional<float> mine_test(const Mine& mine, const Vec3& start, const Vec3& end);

// One item hit shape (one attached part of one of an item's two holders).
struct ItemShape {
    std::uint64_t item = 0;
    std::uint8_t sub = 0;  // which holder: 0 or 1
    std::uint64_t owner_key = 0;
    std::uint64_t handle = 0;  // the World object
    Vec3 centre;
    float radius = 0.0f;
};
struct ItemShapeHit {
    bool hit = false;
    std::uint64_t item = 0;
    std::uint8_t sub = 0;
    float t = 0.0f;
};
ItemShapeHit item_shapes_test(std::span<const ItemShape> shapes, const world::World* world, const Vec3& start,
                              const Vec3& end, bool owner_set, std::uint64_t owner_key);

// A guard's answer to a segment: hit, the body part and t.
struct GuardClearance {
    bool hit = false;
    std::uint16_t part = 0;
    float t = 0.0f;
};
using SegmentClearanceFn = std::function<GuardClearance(const objects::Drone&, const Vec3&, const Vec3&)>;

struct NearestGuard {
    bool found = false;
    std::uint64_t guard = 0;
    std::uint16_t part = 0;
    float t = 0.0f;
};
// Keeps `out`'s guard, part and t when nothing is hit.
void shot_nearest_guard(std::uint8_t enable, std::span<const objects::Drone> guards, std::uint64_t shooter,
                        const SegmentClearanceFn& clearance, const Vec3& start, const Vec3& end, NearestGuard& out);

struct BreakableCrossing {
    std::uint64_t breakable = 0;
    Vec3 start, end;
    bool operator==(const BreakableCrossing&) const = default;
};
struct BreakablesHit {
    bool hit = false;
    float t = 0.0f;
};
BreakablesHit shot_breakables(std::uint8_t slot_views, std::span<const objects::Breakable> breakables,
                              std::uint16_t class_word, std::uint8_t pass_through, const world::World* world,
                              std::vector<BreakableCrossing>& out, const Vec3& start, const Vec3& end, float limit);

struct SpotEntry {
    std::uint64_t id = 0;
    Vec3 position;
};
bool spot_taken(const Vec3& reference, std::span<const SpotEntry> entries, std::uint64_t excluded, const Vec3& point);

// Whether a material byte marks glass (low six bits 0x10).
constexpr bool is_glass_material(std::uint8_t m) { return (m & 0x3F) == 0x10; }

// List builders of the bullets phase.
struct TaggedBox {
    std::uint64_t index = 0;  // the key's low 36 bits
    Vec3 min, max;
};
std::vector<TaggedBox> tag2_boxes(std::span<const world::ObjectBox> boxes);

}  // namespace gw::ai

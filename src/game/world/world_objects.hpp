// The moving part of the collision world: each tick the level's moving objects
// (a key, a model id and a transform each) become the dynamic mesh, one node
// per object, with the object's transform before and now beside it.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/collision_mesh.hpp"

namespace gw::world {

// Bits of an object key that the world and its queries read. The rest of the
// key is the caller's: bits 40 to 47 name the list an object comes from.
inline constexpr std::uint64_t KEY_RAYS_IGNORE = std::uint64_t{1} << 42;  // pass-through marks, unseen by rays
inline constexpr std::uint64_t KEY_NO_EXCLUSION = std::uint64_t{1} << 43;  // segment tests ignore the exclusion bits
inline constexpr std::uint64_t KEY_EXCLUSION_10 = std::uint64_t{1} << 45;  // segment tests add exclusion bit 0x10
inline constexpr std::uint64_t KEY_PATH_OBJECT = std::uint64_t{1} << 46;   // a keyed-path object of the scene

// One moving collision object as handed to the world. A model point p is
// placed at ((p.x * row 0 + p.y * row 1) + p.z * row 2) + row 3.
struct WorldObject {
    std::uint64_t key = 0;    // stable from tick to tick for the same object
    std::uint32_t model = 0;  // key into the world's model maps
    Mat4 transform{};
};

// What one taking-part object did in the last update. `key` and `transform`
// are the owner record that hits on the object report.
struct ObjectMotion {
    Mat4 previous{};  // the transform at the update before; the current one for a new object
    std::uint64_t key = 0;
    Mat4 transform{};
};

struct ObjectIdentity {
    std::uint64_t key = 0;
    std::int32_t model = 0;
    bool operator==(const ObjectIdentity&) const = default;
};

// The dynamic part, behind the world's read-write lock. Node i of the mesh and
// entry i of `motions`, `objects` and `exclusion` describe the same object;
// the mesh has no blocks, owners or grid.
struct WorldDynamic {
    CollisionMesh mesh;
    std::vector<ObjectMotion> motions;
    std::vector<ObjectIdentity> identities;  // every object of the last update, taking part or not
    std::vector<WorldObject> objects;
    std::vector<std::uint32_t> exclusion;  // each object's model flag word, 0 without one
    // Looked up by key only, never walked, so its order cannot leak into results.
    std::unordered_map<std::uint64_t, Mat4> last_transforms;
};

struct ObjectBox {
    std::uint64_t key = 0;
    Vec3 min, max;
};

// The model maps the update reads (owned by the world).
struct ModelTables {
    const std::unordered_map<std::uint32_t, std::vector<Triangle>>* triangles;
    const std::unordered_map<std::uint32_t, std::vector<std::uint8_t>>* materials;
    const std::unordered_map<std::uint32_t, std::uint32_t>* flags_meshed;
};

// True when all sixteen elements compare equal as floats: -0 equals +0 and a
// NaN element never matches.
bool same_transform(const Mat4& a, const Mat4& b);

// Brings the dynamic part up to `objects` (the body of World::update_objects,
// run under its write lock): nothing when nothing changed, only the motions
// when nothing moved, else a rebuild that reuses the triangles of every object
// that kept its place in the list and its transform.
void update_dynamic(WorldDynamic& dynamic, std::span<const WorldObject> objects, const ModelTables& models);

// Whether the object's model is in the list.
bool object_listed(std::span<const std::uint32_t> models, const WorldObject& object);

}  // namespace gw::world

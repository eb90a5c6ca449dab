// Read-only views of the level's script objects and of the entities their
// scripts bind: hit spheres for bullets and segment tests, the spheres the use
// action tests, points and matrices other objects take from a script object,
// the active camera, whether a sequence plays, and the lit script points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "game/script/scene.hpp"
#include "game/script/script_object.hpp"

namespace gw::script {

struct ObjectSphere {
    std::uint64_t object = 0;
    Vec3 centre;
    float radius = 0.0f;
    std::uint32_t keyed = 0;  // 1: an actor's sphere; `id` and `matrix` are filled
    std::uint32_t id = 0;
    Mat4 matrix{};
    bool operator==(const ObjectSphere&) const = default;
};

struct UseSphere {
    Vec3 centre;
    float radius = 0.0f;
    Vec3 axis;      // the actor's third row
    Vec3 position;  // its fourth row
    std::uint32_t id = 0;
    Mat4 matrix{};
    bool operator==(const UseSphere&) const = default;
};

struct EntityRequest {
    std::uint64_t entity = 0;
    std::uint32_t id = 0;
};
using EntityRequests = std::array<std::optional<EntityRequest>, 9>;

struct BoundPoint {
    Vec3 centre;
    float radius = 0.0f;
    bool operator==(const BoundPoint&) const = default;
};
struct BoundPoints {
    std::array<std::optional<BoundPoint>, 9> points{};
    std::uint16_t mask = 0;  // bit i: entry i present
};
struct BoundMatrices {
    std::array<std::optional<Mat4>, 9> matrices{};
};

struct ScriptPoint {
    Vec3 position;
    float level = 0.0f;
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t value = 0;
    bool operator==(const ScriptPoint&) const = default;
};

// An object is running while not finished with a player in its current slot.
bool running(const ScriptObject& object);

std::vector<ObjectSphere> script_object_spheres(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                                WorldAccess& world);
// Only the running objects that take damage and whose player waits (delay not 0).
std::vector<ObjectSphere> script_object_spheres_damageable(std::span<const ScriptObject> objects,
                                                           const ScriptScene& scene, WorldAccess& world);
std::vector<UseSphere> script_object_use_spheres(const ScriptObject& object, const ScriptScene& scene,
                                                 WorldAccess& world);
BoundPoints script_object_points(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                 std::uint64_t placement, const EntityRequests& requests, WorldAccess& world);
BoundMatrices script_object_matrices(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                     std::uint64_t placement, const EntityRequests& requests, WorldAccess& world);
std::vector<std::uint32_t> script_object_actor_ids(std::span<const ScriptObject> objects, const ScriptScene& scene,
                                                   std::uint64_t placement);
struct ActiveCamera {
    Mat4 matrix{};
    float parameter = 0.0f;
};
// The last camera entity of the scene.
std::optional<ActiveCamera> active_script_camera(const ScriptScene& scene);
bool script_objects_playing(std::span<const ScriptObject> objects);
std::vector<ScriptPoint> script_points(const ScriptScene& scene);
// One debug line per script object: "#{placement} scripts {id}/{id} state {}
// cur {} act {pulse}", the pulse as "true" or "false".
std::vector<std::string> script_player_lines(std::span<const ScriptObject> objects);

// (x, y, z) as a point through the matrix: x·row0 + y·row1 + z·row2 + row3.
Vec3 through(const Mat4& m, float x, float y, float z);

}  // namespace gw::script

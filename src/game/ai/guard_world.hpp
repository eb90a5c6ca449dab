// The collision world's queries as the guards' ground, step and sight code
// makes them. An interface, so that the guard code runs against the level's
// collision world in play and against small scripted worlds in tests; every
// query has a neutral default (nothing met, nothing blocks).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/console_math.hpp"

namespace gw::world {
class World;
}

namespace gw::ai {

// A ray's hit flag and the fraction of its nearest hit along the segment.
struct RayProbe {
    bool hit = false;
    float fraction = 1.0f;
};

// The walk step's push out of the static geometry and the four further
// values it returns (kept by the guard as they come).
struct WalkPush {
    float dx = 0.0f;
    float dz = 0.0f;
    std::array<float, 4> contact{};
};

// A moving object met below the feet and its motion this tick: translation,
// turn about +y, and the pivot of that turn.
struct GroundMotion {
    Vec3 delta;
    float turn = 0.0f;
    float pivot_x = 0.0f;
    float pivot_z = 0.0f;
};

// A line query's surface: kind 0 nothing met, 2 no usable surface, any other
// a surface of the class byte (1: a wall a guard may slide along).
struct LineSurface {
    std::uint32_t kind = 0;
    std::uint8_t surface_class = 0;
    Vec3 normal;
};

class GuardWorld {
public:
    virtual ~GuardWorld() = default;
    virtual float gravity() const { return -9.8f; }
    virtual WalkPush walk_step(Vec3 /*start*/, Vec3 /*end*/, float /*step*/) const { return {}; }
    virtual RayProbe cast_ray(Vec3 /*from*/, Vec3 /*to*/, bool /*a*/, bool /*b*/, bool /*c*/) const { return {}; }
    virtual std::optional<GroundMotion> object_query(Vec3 /*from*/, Vec3 /*to*/) const { return std::nullopt; }
    // True when nothing the flags select blocks the segment.
    virtual bool segment_clear(Vec3 /*from*/, Vec3 /*to*/, std::uint32_t /*flags*/) const { return true; }
    // The same, skipping the object that the ignore pair names (mode 1: a world object id).
    virtual bool query_g(std::uint64_t /*mode*/, std::uint64_t /*object*/, Vec3 /*from*/, Vec3 /*to*/,
                         std::uint32_t /*flags*/) const {
        return true;
    }
    virtual bool body_line_clear(Vec3 /*from*/, Vec3 /*to*/) const { return true; }
    virtual LineSurface ray_query_e(Vec3 /*from*/, Vec3 /*to*/) const { return {}; }
    // True when the line is blocked.
    virtual bool ray_query_d(Vec3 /*from*/, Vec3 /*to*/, bool /*a*/, bool /*b*/) const { return false; }
    // 1 when the segment followed from `start_cel` passes through `target`, 0 when not, 2 without cels.
    virtual std::uint8_t segment_reaches_cel(std::uint64_t /*start_cel*/, Vec3 /*from*/, Vec3 /*to*/,
                                             std::uint64_t /*target*/) const {
        return 2;
    }

    static const GuardWorld& neutral();
};

// The cells of the level's collision world as the guards locate themselves,
// the player and their goals in them. Without a world, or in a world without
// a cell graph, no point lies in a cell.
bool world_has_cells(const world::World* world);
// The cell whose box holds the point (overlaps settled by the nearest floor or ceiling).
std::optional<std::uint64_t> world_cell_at(const world::World* world, Vec3 point);
// The cell of a point that moved from `from` to `to`, found from the cell it
// was in (none: unknown); none when the new point lies in no cell.
std::optional<std::uint64_t> world_track_cell(const world::World* world, std::optional<std::uint64_t> cell, Vec3 from,
                                              Vec3 to);

// The queries answered by the level's collision world.
class CollisionGuardWorld final : public GuardWorld {
public:
    explicit CollisionGuardWorld(const world::World& world) : world_(world) {}
    float gravity() const override;
    WalkPush walk_step(Vec3 start, Vec3 end, float step) const override;
    RayProbe cast_ray(Vec3 from, Vec3 to, bool a, bool b, bool c) const override;
    std::optional<GroundMotion> object_query(Vec3 from, Vec3 to) const override;
    bool segment_clear(Vec3 from, Vec3 to, std::uint32_t flags) const override;
    bool query_g(std::uint64_t mode, std::uint64_t object, Vec3 from, Vec3 to, std::uint32_t flags) const override;
    bool body_line_clear(Vec3 from, Vec3 to) const override;
    LineSurface ray_query_e(Vec3 from, Vec3 to) const override;
    bool ray_query_d(Vec3 from, Vec3 to, bool a, bool b) const override;
    std::uint8_t segment_reaches_cel(std::uint64_t start_cel, Vec3 from, Vec3 to, std::uint64_t target) const override;

private:
    const world::World& world_;
};

}  // namespace gw::ai

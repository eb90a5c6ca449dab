// The slot bodies' test kit: a match simulation over a world of two cells side
// by side with a floor, a wall, a moving platform and a sphere marker, the
// grapple weapons in its table, and bodies standing where a test puts them.
// Inline, so the support library needs no simulation code.
//
//   cell 0: x 0..10, cell 1: x 10..20 (y -1..6, z 0..10), the whole face
//   x = 10 their portal; floor at y 0 over both; a wall x 18..18.5 in cell 1;
//   the platform (4 x 4, top at 0.5) turning about (4, 8); no cell is grouped,
//   so every cell sees all geometry.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/weapon.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/slot_bodies.hpp"
#include "game/world/body.hpp"
#include "game/world/world.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test::slot_bodies {

inline constexpr std::uint32_t PLATFORM_MODEL = 12;
inline constexpr std::uint64_t PLATFORM_KEY = object_key::path_object(0);
inline constexpr Vec3 PLATFORM_PIVOT{4.0f, 0.5f, 8.0f};
inline constexpr float WALL_X = 18.0f;
inline constexpr float CELL_MARGIN = 1.0576f;
inline constexpr std::uint8_t GRAPPLE = 80;        // reaches 20
inline constexpr std::uint8_t SHORT_GRAPPLE = 81;  // reaches 3
inline constexpr std::uint8_t RIFLE = 3;
inline constexpr std::size_t ACTION = 7;

// The platform's transform: turned by `turn` about +y (row 2 is (sin, 0, cos)), standing at `at`.
inline Mat4 platform_at(Vec3 at, float turn) {
    Mat4 m = identity_transform();
    m[0] = {std::cos(turn), 0, -std::sin(turn), 0};
    m[2] = {std::sin(turn), 0, std::cos(turn), 0};
    m[3] = {at.x, at.y, at.z, 1};
    return m;
}

// The world's last two updates of the platform: what a ride reads as its move and turn.
inline void move_platform(world::World& w, Vec3 from, float from_turn, Vec3 to, float to_turn) {
    w.update_objects(std::vector<world::WorldObject>{{PLATFORM_KEY, PLATFORM_MODEL, platform_at(from, from_turn)}});
    w.update_objects(std::vector<world::WorldObject>{{PLATFORM_KEY, PLATFORM_MODEL, platform_at(to, to_turn)}});
}

inline world::Portal face_portal(float x, Vec3 min, Vec3 max, std::uint64_t a, std::uint64_t b) {
    world::Portal p;
    const Vec3 p0{x, min.y, min.z}, p1{x, max.y, min.z}, p2{x, max.y, max.z}, p3{x, min.y, max.z};
    p.triangles = {world::Triangle{p0, p1, p2}, world::Triangle{p0, p2, p3}};
    p.cell_a = a;
    p.cell_b = b;
    p.centre = {x, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    return p;
}

inline std::unique_ptr<world::World> two_cell_world() {
    kit::LevelKit kit;
    const std::size_t part = kit.primary();
    const EntityRef floor = kit.model({.name = "floor", .id = 1, .collision = floor_grid({0, 0, 0}, 10, 5, 2)});
    kit.place_instance(part, floor, 0x0001, identity_transform());
    const EntityRef wall = kit.model(
        {.name = "wall", .id = 2, .collision = box({WALL_X, 0, 0}, {WALL_X + 0.5f, 5, 10}, Facing::Outside)});
    kit.place_instance(part, wall, 0x0001, identity_transform());
    kit.model({.name = "platform", .id = static_cast<std::int32_t>(PLATFORM_MODEL), .flags = object_flag::NOT_STATIC,
               .collision = floor_grid({-2, 0, -2}, 2, 2, 2)});
    world::WorldCellInput cells;
    cells.cell_boxes = {{{0, -1, 0}, {10, 6, 10}}, {{10, -1, 0}, {20, 6, 10}}};
    cells.portals = {face_portal(10, {10, -1, 0}, {10, 6, 10}, 0, 1)};
    cells.cell_locate = {1, 1};
    std::unique_ptr<world::World> w = kit.world(cells);
    move_platform(*w, PLATFORM_PIVOT, 0, PLATFORM_PIVOT, 0);
    return w;
}

inline WeaponTable grapple_table() {
    WeaponTableBuilder b(GRAPPLE + 2);
    b.weapon(GRAPPLE).range(20.0f);
    b.weapon(SHORT_GRAPPLE).range(3.0f);
    b.weapon(RIFLE).range(100.0f);
    return b.build();
}

// A match simulation over the two cells; slot 0 is played here.
inline sim::Sim bodies_sim() {
    sim::Sim sim;
    sim.world = two_cell_world();
    sim.weapons = grapple_table();
    sim.drones.rng = Rng::from_seed(5);
    return sim;
}

// A body standing on whatever lies below `p` (the floor puts its eye at 1.1).
inline world::Body& stand(sim::Sim& sim, std::size_t slot, Vec3 p, float heading = 0.0f) {
    sim.slots[slot].body = world::Body::spawn(*sim.world, p, heading);
    return *sim.slots[slot].body;
}

inline std::array<sim::WalkInput, 16> no_walk() { return {}; }

inline std::array<sim::SlotInput, 16> frame_pressing(std::size_t slot, std::uint8_t weapon) {
    std::array<sim::SlotInput, 16> frame{};
    frame[slot].weapon = weapon;
    frame[slot].buttons[ACTION] = 1;
    return frame;
}

}  // namespace gw::test::slot_bodies

// The projectile tests' kit: a world that is one wide wall across the z axis,
// targets and projectiles in flight built by field, and the look pairs of a
// tick. Inline, so the support library needs no simulation code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/console_math.hpp"
#include "game/mp/combat_state.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// A two-sided wall in the plane z = `wall_z`, 400 wide and 200 high about the
// origin: every segment that crosses that plane near the origin is blocked.
inline std::unique_ptr<world::World> wall_world(float wall_z) {
    LevelFixture f;
    f.add_part(1, "wall");
    const Triangles wall = thin_wall({-200.0f, -100.0f, wall_z}, 400.0f, 200.0f, 0.0f);
    f.add_placed(0, f.add_object(0, MapObject{"WALL", 1, 0, wall}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the wall world did not build: " + built.error().message());
    return std::move(*built);
}

// A body standing with its feet at `feet`, its head `head_above` higher.
inline mp::ShotTarget body_at(std::uint64_t id, Vec3 feet, float heading = 0.0f, float head_above = 1.6f) {
    mp::ShotTarget t;
    t.id = id;
    t.position = feet;
    t.head_height = feet.y + head_above;
    t.heading = heading;
    t.alive = 1;
    return t;
}

// A plain round past its first step: no random part, no arc, no homing.
inline mp::Projectile round_at(Vec3 position, Vec3 direction, float speed, std::uint64_t owner = 0) {
    mp::Projectile p;
    p.owner = owner;
    p.position = position;
    p.direction = direction;
    p.speed = speed;
    p.max_speed = speed;
    p.range = 1000.0f;
    p.damage = 10.0f;
    p.blast_radius = 2.0f;
    p.weapon = 7;
    return p;
}

inline std::array<mp::LookPair, mp::COMBAT_SLOTS> still_looks() { return {}; }

}  // namespace gw::test

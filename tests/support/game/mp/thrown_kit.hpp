// The thrown-object tests' kit: a floor of strips of different materials with
// a wall across it, thrown objects and shot targets built by field, and a
// weapon table with the placed and thrown weapons.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/console_math.hpp"
#include "formats/exe/weapon.hpp"
#include "game/mp/combat_state.hpp"
#include "game/world/world.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// Floor strips at y = 0 facing up, z from -100 to 100 (the wall aside): x in
// [-60, -20] material 13, [-20, 20] material 0, [20, 60] material 15,
// [60, 100] material 22. A wall across the floor at z = 50 faces -z, 10 high.
inline std::unique_ptr<world::World> thrown_world() {
    LevelFixture f;
    f.add_part(1, "strips");
    Triangles geometry;
    const auto strip = [&](float x0, float x1, std::uint8_t m) {
        append(geometry, quad({x0, 0, -100}, {x0, 0, 100}, {x1, 0, 100}, {x1, 0, -100}, m));
    };
    strip(-60, -20, 13);
    strip(-20, 20, 0);
    strip(20, 60, 15);
    strip(60, 100, 22);
    append(geometry, quad({-100, 0, 50}, {-100, 10, 50}, {100, 10, 50}, {100, 0, 50}));
    f.add_placed(0, f.add_object(0, MapObject{"STRIPS", 1, 0, geometry}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the strips did not build: " + built.error().message());
    return std::move(*built);
}

// A thrown object of `weapon` at `at` with `velocity`, in flight after its
// first step (state 1), its fuse far off.
inline mp::ThrownObject thrown_object(std::uint16_t weapon, Vec3 at, Vec3 velocity = {}, std::int64_t owner = 0) {
    mp::ThrownObject o;
    o.weapon = weapon;
    o.position = at;
    o.velocity = velocity;
    o.owner = owner;
    o.state = 1;
    o.life = 100000.0f;
    o.radius = 4.0f;
    o.strength = 60.0f;
    return o;
}

// An object of `weapon` stuck to the floor at `at`, facing up.
inline mp::ThrownObject placed_object(std::uint16_t weapon, Vec3 at, std::int64_t owner = 0) {
    mp::ThrownObject o = thrown_object(weapon, at, {}, owner);
    o.landed = 1;
    ai::ThrownAttachment a;
    a.beam = {0, 1, 0};
    a.back = {0, -1, 0};
    o.attachment = a;
    return o;
}

inline mp::ShotTarget shot_target(std::uint64_t id, Vec3 feet, float heading = 0.0f, std::uint8_t alive = 1) {
    return {id, feet, feet.y + 1.6f, heading, alive};
}

// Weapons 43, 52..61 and 69 with their own ids as kinds, then the flag words
// and kinds given.
inline WeaponTable thrown_weapon_table(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> flags = {},
                                       std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> kinds = {}) {
    WeaponTableBuilder b(120);
    constexpr std::uint16_t OWN[] = {43, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 69};
    for (const std::uint16_t w : OWN) b.weapon(w).id_lo(w).slot(w);
    for (const auto& [w, f] : flags) b.weapon(w).flags_70(f);
    for (const auto& [w, k] : kinds) b.weapon(w).slot(k);
    return b.build();
}

}  // namespace gw::test

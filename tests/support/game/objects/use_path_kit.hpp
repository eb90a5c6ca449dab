// Use objects, wall switches, keyed-path objects and path rotators in memory:
// their placements with tags, script characters with hit shapes, shot
// segments, and a small walled room for sight tests.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/objects/use_objects.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// A placement of any kind with its tags, at `position`.
struct ObjectSpec {
    std::uint32_t kind_word = 0;
    std::vector<PlacementParam> tags;
    Vec3 position{};
    Vec3 angles{};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    std::uint16_t key_count = 0;
    std::uint16_t rate = 0;
    std::uint16_t block = 0;
    std::int32_t entity_id = -1;
    std::uint16_t entity_index = 0;
};
Placement placement(const ObjectSpec& spec);
// A placement with only a kind word and a position.
Placement of_kind(std::uint32_t kind_word, Vec3 position = {});

// Kind 0x35: message (tag 0), channel (1), usable (2), shootable (3).
Placement use_object_placement(Vec3 position, std::uint32_t message, std::uint32_t channel, std::uint32_t usable,
                               std::uint32_t shootable);
// Kind 0x29: channel (tag 0), hold time (2), rest value (3), once (4), disable channel (5), slot (6).
Placement switch_placement(Vec3 position, std::uint32_t channel, std::uint32_t hold_time = 0,
                           std::uint32_t rest_value = 0, std::uint32_t once = 0, std::uint32_t disable = 0,
                           std::uint32_t slot = 0);
// Kind 0x28 with a full cone of `cone_degrees`, a beam of `beam` metres,
// alarm channel (tag 3) and disable channel (tag 4), keys `count` at `rate`.
Placement rotator_placement(Vec3 position, Vec3 angles, std::uint32_t cone_degrees, std::int32_t beam,
                            std::uint32_t alarm_channel, std::uint32_t disable_channel, std::uint16_t key_count,
                            std::uint16_t rate, std::uint16_t block = 0, std::uint32_t beam_mode = 0);

// A level archive whose primary chain holds a use object on a map object
// (radius 0.5 at its own centre), a wall switch, a keyed-path object, a
// rotator camera and one of the rotator kind with bit 15 set, which is none,
// with two key-path blocks (4 turning keys; 5 keys and 3 trailing bytes).
std::vector<std::uint8_t> use_path_archive();

// A script character that accepts a use, with one hit shape of `radius` at
// `centre` facing +z from there, slot 0 animating with timer 1.
objects::CharacterInstance usable_character(Vec3 centre, float radius, std::uint32_t model_id = 0);

// A shot segment along x through `through`, 4 m long.
objects::SegmentRecord shot_through(Vec3 through, std::uint16_t kind = 88);

// Key-path keys turning about y from `from` to `to` radians in `count` keys, at `position`.
std::vector<std::uint8_t> turning_block(Vec3 position, double from, double to, int count);

// A level whose only object is a wall: the two-sided quad x = `wall_x` across
// y -5..5, z -5..5. Inline, so the support library needs no simulation code.
inline std::unique_ptr<world::World> walled_world(float wall_x) {
    LevelFixture f;
    f.add_part(1, "main");
    Triangles wall = quad({wall_x, -5, -5}, {wall_x, 5, -5}, {wall_x, 5, 5}, {wall_x, -5, 5});
    append(wall, flipped(wall));
    f.add_placed(0, f.add_object(0, MapObject{"WALL", 1, 0, wall}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the wall level did not build: " + built.error().message());
    return std::move(*built);
}

}  // namespace gw::test

// What the demo disc's levels draw, as graphics blocks for the level kit's
// models (and the rooms' collision of the same faces): rooms whose floor,
// ceiling and four walls each have a colour of
// their own, shaded by the room's lamp in the vertex colours (the walls
// between neighbours keep a doorway), solid boxes for the door, the pick-up
// and the exit, and the guard's body as skinned boxes on its root bone. No
// strip names a texture, so every colour on the picture comes from here.
//
//   kit.model({.name = "room", ..., .graphics = test::room_graphics({.x0 = 0, .index = 0, .east_door = true})});
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/console_math.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/model/gfx_builder.hpp"

namespace gw::test {

namespace demo {
using Colour = std::array<std::uint8_t, 4>;  // R, G, B, A; 128 is 1.0
inline constexpr float ROOM_WIDTH = 20, ROOM_HEIGHT = 4, ROOM_HALF_DEPTH = 10;
// The doorway in a wall between two rooms, and the door that closes it.
inline constexpr float DOOR_HALF_WIDTH = 1, DOOR_HEIGHT = 3, DOOR_HALF_THICKNESS = 0.125f;
// A room's surfaces before the lamp: floor, ceiling, then the walls facing
// -z, +z, -x and +x; each room tints them its own way (`surface_colour`).
enum class Surface : std::uint8_t { Floor, Ceiling, SouthWall, NorthWall, WestWall, EastWall };
inline constexpr std::size_t SURFACE_COUNT = 6;
// How far inside its room's box each wall is drawn.
inline constexpr float DRAWN_WALL_INSET = 0.01f;
inline constexpr std::array<Colour, SURFACE_COUNT> SURFACE_COLOURS{{{70, 62, 52, 128},
                                                                    {96, 100, 110, 128},
                                                                    {120, 58, 46, 128},
                                                                    {46, 86, 120, 128},
                                                                    {58, 108, 58, 128},
                                                                    {116, 108, 44, 128}}};
inline constexpr Colour DOOR_COLOUR{100, 64, 30, 128}, PICKUP_COLOUR{230, 150, 20, 128}, EXIT_COLOUR{30, 220, 90, 128},
    CRATE_COLOUR{84, 64, 40, 128};
// The guard's body, in its root bone's frame (y up, the root 0.2 above the
// feet): legs, torso and the helmeted head, each box of one colour; the
// helmet's is far from every room's.
inline constexpr Colour GUARD_LEGS{30, 40, 110, 128}, GUARD_TORSO{70, 110, 40, 128}, GUARD_HEAD{50, 200, 240, 128};
inline constexpr float GUARD_FEET = -0.2f, GUARD_HIP = 0.7f, GUARD_NECK = 1.25f, GUARD_TOP = 1.6f;
inline constexpr float GUARD_HALF_WIDTH = 0.3f, GUARD_HEAD_HALF = 0.2f;
// How much of a surface's colour the lamp at the middle of each room's
// ceiling leaves: full within reach 0, falling to SHADE_FLOOR at LAMP_REACH.
inline constexpr float SHADE_FLOOR = 0.55f, LAMP_REACH = 16;
}  // namespace demo

// Surface `surface` of room `room`: the base colour with the room's tint.
demo::Colour surface_colour(std::size_t room, demo::Surface surface);
// A colour under the room lamp at `lamp`, seen at `at`.
demo::Colour lamp_lit(demo::Colour colour, Vec3 at, Vec3 lamp);

struct RoomShape {
    float x0 = 0;            // the west wall; the room spans demo::ROOM_WIDTH along x
    std::size_t index = 0;   // the room's tint
    bool west_door = false;  // a doorway in the west wall
    bool east_door = false;
};
GfxBlockBuilder room_graphics(const RoomShape& room);
// Where the room's lamp hangs: the middle of its ceiling.
Vec3 room_lamp(const RoomShape& room);
// The same floor, ceiling and walls as collision, each face toward the
// inside, so the doorways let bodies through.
Triangles room_collision(const RoomShape& room);
// A box of one colour, unlit.
GfxBlockBuilder box_graphics(Vec3 lo, Vec3 hi, demo::Colour colour);
// The guard's body: skinned boxes, every vertex on bone 0.
GfxBlockBuilder guard_body_graphics();

}  // namespace gw::test

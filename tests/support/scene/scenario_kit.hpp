// A level for the developer scenarios, built straight into a scene's
// simulation: a floor with three guards (one gated by a channel that is
// clear, one shut in a one-metre corridor, one in the open off its own nav
// path), a door, a wire whose end has floor on one side only, searchlight
// parts (a head with a spot on the floor, one without a spot, one whose spot
// missed the ground), a weapon table and the player standing at the origin.
//
//   scene::Scene scene = test::scenario_scene();
//   app::place_player_near_guard(scene, 8.0f, print);   // beside guard OPEN_GUARD
#pragma once

#include <array>
#include <cstdint>

#include "core/console_math.hpp"
#include "scene/scene.hpp"

namespace gw::test::scenario {

inline constexpr std::uint32_t LEVEL = 0x07000001, FUSEBOX_LEVEL = 0x07000014;

// Guards in list order. The gated one waits on channel GATE_CHANNEL, which is
// clear; the corridor runs along z, one metre wide, from z -1 to 9.5, 4 high.
inline constexpr std::uint64_t GATED_GUARD = 0, SEALED_GUARD = 1, OPEN_GUARD = 2;
inline constexpr std::uint8_t GATE_CHANNEL = 9;
inline constexpr std::array<Vec3, 3> GUARD_AT{{{0.0f, 1.0f, -20.0f}, {-10.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 0.0f}}};
inline constexpr float CORRIDOR_END = 9.5f;
inline constexpr std::uint64_t GUARD_PLACEMENT = 40;  // the open guard's placement index
inline constexpr std::uint8_t GUARD_TEAM = 1, GUARD_MODE = 3, GUARD_STATE = 0x21;
inline constexpr std::uint16_t GUARD_ANIM_SET = 0x1A;
inline constexpr float GUARD_HEALTH = 75.0f;

// The floor: y 0 over x and z from -32 to 32; the player starts standing
// on it at the origin, facing +z.
inline constexpr float FLOOR_EDGE = 32.0f;

// The wire: a kind-0x22 block centred at WIRE_CENTRE, 2 long each way along
// x, its first end (62, 3, 0) at the mouth of a pocket that runs toward +x:
// floor from x 62 to 68 and z -1 to 1, walls 4 high at z -1 and 1 (from x
// 58) and across x = 68.
inline constexpr Vec3 WIRE_CENTRE{60.0f, 3.0f, 0.0f};
inline constexpr float WIRE_HALF = 2.0f;
inline constexpr float POCKET_START = 62.0f, POCKET_END = 68.0f;

// Searchlight parts in list order: a mount, head A with spot A on the floor,
// a beam, a corona, head B without a spot, head C with a spot that missed.
inline constexpr std::uint64_t HEAD_A = 1, SPOT_A = 2, HEAD_B = 5, HEAD_C = 6, SPOT_C = 7;
inline constexpr Vec3 HEAD_A_AT{0.0f, 10.0f, 20.0f}, SPOT_A_AT{0.0f, 0.01f, 25.0f};
inline constexpr Vec3 HEAD_B_AT{5.0f, 10.0f, 20.0f}, HEAD_C_AT{-5.0f, 10.0f, 20.0f};
inline constexpr float HEAD_A_MID = 0.5f;

inline constexpr std::uint32_t DOOR_MODEL = 0x0A000100;

// The weapon table: 80 records, weapon n using ammunition kind n % 16, the
// word the gun's idle script reads 0x100 + n.
inline constexpr std::size_t WEAPONS = 80, AMMO_KINDS = 16;
constexpr std::uint32_t idle_script_of(std::size_t weapon) { return 0x100u + static_cast<std::uint32_t>(weapon); }

}  // namespace gw::test::scenario

namespace gw::test {

// The scenario level's scene with its simulation, at level `level_id`.
scene::Scene scenario_scene(std::uint32_t level_id = scenario::LEVEL);

// The placement search's worst case: `guards` active guards in a row along
// x, 4 apart, each but the last shut in a closed 1 x 1 box 4 high (floor all
// round it, no spot that sees it), the last one in the open 40 further on.
scene::Scene boxed_guards_scene(std::size_t guards);

}  // namespace gw::test

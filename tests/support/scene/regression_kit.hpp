// Whole levels for the scene build's regression: written as level archive
// bytes (graphics, collision, skins, scripts, textures and placements) and
// read back through the level reader, so that the reader and the build are
// frozen together. Beside the bytes, the executable's tables, the skeletons
// and animation banks that a level load hands to the build.
//
//   const test::RegressionLevel level = test::mission_level();
//   const scene::Scene scene = test::build_regression(level);
//   for (const test::ListDigest& d : test::list_digests(scene)) ...
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/state_hash.hpp"
#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/build_tables.hpp"
#include "scene/scene.hpp"

namespace gw::test {

namespace regression {
inline constexpr std::uint32_t MISSION_LEVEL = 0x07000005, ARENA_LEVEL = 0x07000011;
// Models of the effect pools (the level holds each).
inline constexpr std::uint32_t SHOT_A = 0x02000600, SHOT_B = 0x02000601;  // weapons' loaded ammunition
inline constexpr std::uint32_t IMPACT_KIND = 0x02000700, LISTED_EFFECT = 0x02000800;
inline constexpr std::uint32_t PARTICLE = 0x02000039, DEBRIS = 0x0200012B, SECOND_FAMILY = 0x02000918;
inline constexpr std::uint32_t OCCLUDER = 0x02000273, MARKER = 0x020002CA, DIGIT_0 = 0x02000791;
// Skins on the kit's skeleton, three skinned parts each: the four the guards
// and match slots wear, then the three that guard classes change into by
// difficulty.
inline constexpr std::array<std::uint32_t, 7> SKIN_IDS{0x05000036, 0x05000078, 0x0500001E, 0x05000026,
                                                       0x05000038, 0x0500002F, 0x05000006};
inline constexpr std::uint32_t WORN_SKINS = 4, FIRST_PART = 0x02000101;
inline constexpr std::uint32_t OBJECT_SCRIPT = 0x06000201;
inline constexpr std::uint32_t MISSION_GUARDS = 8;  // the guards of the mission levels by default
// The patrol of `patrol_mission_level`: guard 0 joins a loop of nodes (file
// positions, on the floor), each linked to the next and the last to the
// first, starting where it stands. It walks the loop from its own node along
// the link to the last node, straight ahead of it (+z), then turns toward -x.
inline constexpr std::uint32_t PATROL_GUARD = 0;
inline constexpr std::array<std::array<float, 3>, 4> PATROL_NODES{{{4, 0, 2}, {2, 0, 2}, {2, 0, 6}, {4, 0, 6}}};
// The bones of the guards' hit volumes there: the head box on bone 5, the
// torso box between bones 2 and 0.
inline constexpr std::uint16_t HEAD_BONE = 5, TORSO_BONE = 2;
}  // namespace regression

struct RegressionLevel {
    std::string name;
    std::vector<std::uint8_t> bytes;  // the level archive
    Level level;                      // read from `bytes`
    bool flagged_only = true;
    std::map<std::uint8_t, Skeleton> skeletons;
    sim::AnimBanks banks;
    sim::SceneBuildTables tables;
    std::optional<mp::MatchStart> match;
    std::uint32_t difficulty = 2;
};

// A mission level: rooms in a row with portals and doors, guards over four
// skins (the first four marked for their class's skin variant, which one
// class has), pick-ups, a script object, searchlights,
// breakables, coronas, wires and ladders (one of each kind left out by its
// model's flags), a scan placement and markers, textures, and the weapon and
// effect tables that make every effect pool.
RegressionLevel mission_level(bool flagged_only = true);
// The mission level with what a guard needs to patrol and to be hit: the
// patrol path and guard 0 marked to walk it, guard type 0 standing watch by
// default, animation tables in which every calm animation state plays a
// standing body (the walking ones stride forward, 0.05 a frame), and
// collision bones that give every guard a head and a torso box. The mission
// level's own bytes and tables stay as they are. More than the eight
// guards stand in rows along the rooms' walls, the rooms taken in turn.
RegressionLevel patrol_mission_level(std::uint32_t guards = regression::MISSION_GUARDS);
// A match arena: 8 players (4 humans, 4 bots) dressed from the match skins,
// gun turrets, destructibles, vehicles (mode 3), and the effect pools.
RegressionLevel match_arena();
// The match arena with one human and `bots` bots in the slots after it, and
// the patrol level's animation tables, in which the players' bodies stand
// and walk.
RegressionLevel match_arena_with_bots(std::uint32_t bots);

scene::Scene build_regression(const RegressionLevel& level);
// The level's scene with its match started as a level load starts it (the
// build leaves that to the load): the match state from the level's settings,
// two spawn points per room (one per side), the clock, the objectives and
// the bots. A level without a match is only built.
scene::Scene build_regression_match(const RegressionLevel& level);

// One list of the scene, hashed element by element, each element fed field
// by field.
struct ListDigest {
    std::string list;
    std::uint64_t count = 0;
    std::uint64_t hash = 0;              // over the count and every element's hash
    std::vector<std::uint64_t> elements;  // one hash per element
};
// The vertex, index, vertex-extra, draw, instance and skinned-model lists.
std::vector<ListDigest> list_digests(const scene::Scene& scene);
// The combination of the digests' hashes.
std::uint64_t lists_hash(const std::vector<ListDigest>& digests);
// Where two scenes' lists first differ: list, element and field; empty when
// they agree.
std::string first_list_difference(const scene::Scene& a, const scene::Scene& b);

// The lists a load hands to the frame code: instances, skinned models, the
// light rows (fixture and object) and the simulation's pick-ups.
std::uint64_t placed_lists_hash(const scene::Scene& scene);

}  // namespace gw::test
